// The builder context every proxy and clip works in: the header metadata,
// its Preface, the Identification that stamps every set's GenerationUID, and
// the builder's label whose complexities the proxies raise.
#pragma once

#include "Metadata/Structural/TrackableMetadataSet.h"

namespace Velmora {
namespace Metadata {
class PartitionMetadata;
namespace Structural {
class Identification;
class Preface;
} // namespace Structural
} // namespace Metadata
namespace KLV {
class Key;
}
namespace Templates {
template <typename I>
class Rational;
}
namespace OPBuilders {

class GeneralizedOPLabel;

class ProxyBase {
public:
    ProxyBase(Metadata::PartitionMetadata* metadata, Metadata::Structural::Preface* preface,
              Metadata::Structural::Identification* identification, GeneralizedOPLabel* label)
        : metadata_(metadata), preface_(preface), identification_(identification), label_(label)
    {
    }

protected:
    // A new set of the key's class in the header metadata, stamped with the
    // builder's GenerationUID. A set factory that makes another class for the
    // key (a host's creator) throws Exceptions::InvalidMetadataSet, and the
    // set it made is removed again.
    template <typename S>
    S* createSet(const KLV::Key& key) const
    {
        Metadata::Structural::TrackableMetadataSet* made = createStamped(key);
        S* set = dynamic_cast<S*>(made);
        if (!set)
            refuse(made);
        return set;
    }
    Metadata::Structural::TrackableMetadataSet* createStamped(const KLV::Key& key) const;
    // Removes the set and throws Exceptions::InvalidMetadataSet.
    [[noreturn]] void refuse(Metadata::MetadataSet* made) const;

    Metadata::PartitionMetadata* metadata_;
    Metadata::Structural::Preface* preface_;
    Metadata::Structural::Identification* identification_;
    GeneralizedOPLabel* label_;
};

// Exceptions::InvalidFormat "Track edit rate is 0" unless the numerator is
// positive and the denominator not 0: every duration is divided by it.
void checkEditRate(const Templates::Rational<int>& rate);
// x rounded up to a whole number.
long long roundUp(const Templates::Rational<long long>& x);
// The -1/1 that marks an indefinite clip time.
bool isIndefinite(const Templates::Rational<long long>& time);

} // namespace OPBuilders
} // namespace Velmora
