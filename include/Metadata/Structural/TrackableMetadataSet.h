// Base of the typed structural sets. The classes keep no state of their own:
// every accessor reads or writes the set's element for its property, and
// references resolve through the owner's value index on every call.
//
// Accessor convention: getters return null (or a count of 0) for a property
// the definition lacks, an empty property, a value of another type and a
// reference that resolves to no set of the accessor's class; setters copy
// their argument, and null clears the property. A property that the
// definition holds in another element kind than the accessor's reads as
// null or 0, and a change to it throws Exceptions::InvalidMetaAttribute.
#pragma once

#include "Metadata/MetadataSet.h"
#include "Platform/Memory.h"

namespace Velmora {
namespace Metadata {

class PartitionMetadata;

namespace Structural {

class Identification;
class Preface;

#define VELMORA_STRUCTURAL_ACCEPT                                                                            \
    void accept(::Velmora::Metadata::Visitors::NonConstMetadataSetVisitor& visitor) override;                \
    void accept(::Velmora::Metadata::Visitors::MetadataSetVisitor& visitor) const override;

class TrackableMetadataSet : public MetadataSet {
public:
    VELMORA_CLASS_ALLOCATION

    ~TrackableMetadataSet() override;
    VELMORA_STRUCTURAL_ACCEPT

    // The identification whose ThisGenerationUID the GenerationUID holds.
    virtual Identification* generation() const;
    // Stores the identification's ThisGenerationUID; null, or an
    // identification without one, clears the property.
    void generation(const Identification* identification);

protected:
    TrackableMetadataSet(const KLV::Key& key, const MetaMetadata::MetaMetadataSet* definition,
                         MetadataSetOwner* owner);
};

// Sets the single reference of label in set to target (null clears it). A
// set whose definition lacks the property is left as it is; the element's
// own checks throw.
void setReferencedMetadataSet(MetadataSet* set, const Types::UniversalLabel& label,
                              const MetadataSet* target);

// The first set with the preface key, null when it is no Preface;
// Exceptions::NotFound when there is none.
Preface* findPreface(const PartitionMetadata& metadata);

} // namespace Structural
} // namespace Metadata
} // namespace Velmora
