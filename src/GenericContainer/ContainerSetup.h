// What the multiplexer and the clip wrapper share while they set up a
// container: the rate check, KAG sizes, element numbers and keys, the
// reordering checks and the source package they make.
#pragma once

#include "GenericContainer/EssenceAnalyzer.h"
#include "KLV/Key.h"
#include "Metadata/PartitionMetadata.h"
#include "Templates/Rational.h"
#include "Types/UniversalLabel.h"

namespace Velmora {
namespace Metadata {
namespace Structural {
class MultipleDescriptor;
class SourcePackage;
} // namespace Structural
} // namespace Metadata
namespace GenericContainer {

// Exceptions::InvalidValue unless both terms of the package rate are above 0.
void checkPackageRate(const Templates::Rational<int>& rate);

// Sets the package rate on the analyzer and preloads it; Exceptions::
// InvalidFormat when that fails.
void setUpAnalyzerRate(EssenceAnalyzer& analyzer, const Templates::Rational<int>& rate);

// The rate the analyzer keeps (it may be finer than the package rate);
// Exceptions::InvalidValue unless it is above 0, since its edit units are
// counted against the package rate.
Templates::Rational<int> analyzerRate(EssenceAnalyzer& analyzer);

// The least common multiple; 0 on either side gives 0. Exceptions::InvalidValue
// when it does not fit 32 bits.
unsigned int lcmKAG(unsigned int a, unsigned int b);

// The first element number from `first` on that no entry of the list (items
// with an elementNumber) has; a kind holds at most 128 analyzers, so a free
// one is always found.
template <typename List> unsigned char automaticElementNumber(const List& list, unsigned int first)
{
    unsigned char number = static_cast<unsigned char>(first);
    for (;;) {
        bool taken = false;
        for (const auto& e : list)
            if (e.elementNumber == number) {
                taken = true;
                break;
            }
        if (!taken)
            return number;
        ++number;
    }
}

// The key of an essence element (item type, element count, element type and
// number in bytes 12 to 15) and the track number those bytes make.
KLV::Key essenceElementKey(unsigned char itemType, unsigned char count, unsigned char elementType,
                           unsigned char number, unsigned int& trackNumber);

// For an analyzer with temporal dependencies: Exceptions::InvalidFormat when
// one was seen before in the container or its edit rate is not the package
// rate.
void checkReorderingAnalyzer(EssenceAnalyzer& analyzer, const Templates::Rational<int>& rate, bool seenBefore);

// A new SourcePackage of that material type, appended to the ContentStorage
// of the Preface (Exceptions::InvalidFormat when there is none).
Metadata::Structural::SourcePackage* createContainerSourcePackage(Metadata::PartitionMetadata& metadata,
                                                                  unsigned int materialType);

// A MultipleDescriptor at the package rate for that container, made the
// package's descriptor.
Metadata::Structural::MultipleDescriptor* createMultipleDescriptor(Metadata::PartitionMetadata& metadata,
                                                                    Metadata::Structural::SourcePackage& package,
                                                                    const Templates::Rational<int>& rate,
                                                                    const Types::UniversalLabel& essenceContainer);

} // namespace GenericContainer
} // namespace Velmora
