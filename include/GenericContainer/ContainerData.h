// The configuration a generic-container builder hands to its worker (copied,
// never shared), and one element of every content package.
#pragma once

#include "GenericContainer/EssenceAnalyzer.h"
#include "GenericContainer/TimecodeHandler.h"
#include "KLV/Key.h"
#include "Metadata/PartitionMetadata.h"
#include "Platform/Memory.h"
#include "Templates/Containers.h"
#include "Templates/Rational.h"
#include "Templates/SharedPtr.h"
#include "Types/UniversalLabel.h"

namespace Velmora {
namespace Metadata {
namespace Structural {
class SourcePackage;
}
} // namespace Metadata

namespace GenericContainer {

struct AnalyzerEntry {
    VELMORA_CLASS_ALLOCATION

    AnalyzerEntry();

    Templates::SharedPtr<EssenceAnalyzer> analyzer;
    // Written before every element of the analyzer; all zero for the system item.
    KLV::Key key;
    // Seconds of essence delivered so far.
    Templates::Rational<long long> position;
    // Bytes of key, length, value and fill in every package; 0 for a
    // variable size.
    unsigned int entryByteCount = 0;
    // Seconds by which the element's timeline starts after the container's.
    Templates::Rational<long long> temporalOffset;
    // The element's index entries need a position-table entry.
    bool extendedEntry = false;
    // No key and length are written before its elements; it receives the
    // largest precharge and is left out of done when all essence is
    // multiplexed.
    bool systemItem = false;
    unsigned long long clipByteCount = 0;
    // The element closes a padded item (or the padded package).
    bool padded = false;
    // A fill item at a fixed offset follows the element.
    bool fillFollows = false;
    // Padded size of the element's item, 0 when none.
    unsigned int itemPadSize = 0;
    // The analyzer's finalize was called; it is not called again.
    bool finalized = false;
};

enum ItemKind { ITEM_SYSTEM = 0, ITEM_COMPOUND = 1, ITEM_PICTURE = 2, ITEM_SOUND = 3, ITEM_DATA = 4, ITEM_KINDS = 5 };

struct ContainerData {
    VELMORA_CLASS_ALLOCATION

    // metadata may be empty when the builder was given only a package.
    ContainerData(Templates::SharedPtr<Metadata::PartitionMetadata> metadata, const Templates::Rational<int>& rate,
                  unsigned int kagSize, const Types::UniversalLabel& essenceContainerUL,
                  Metadata::Structural::SourcePackage* package);

    void suppressTimecodeDiscontinuities(bool value);
    void generateTimecodeTrack(bool value);
    // Also marks the start timecode as defined.
    void defaultStartTimecode(bool overrideSourceTimecode, unsigned char hours, unsigned char minutes,
                              unsigned char seconds, unsigned char frames);

    Templates::SharedPtr<Metadata::PartitionMetadata> partitionMetadata;
    Metadata::Structural::SourcePackage* sourcePackage;
    Templates::Rational<int> rate_;
    unsigned int kagSize;
    // Points into one of the entries' analyzers; may be null.
    EssenceAnalyzer* timecodeAnalyzer = nullptr;
    Templates::SharedPtr<EssenceAnalyzer> system_;
    // In the order the elements appear in every content package.
    Templates::list<AnalyzerEntry> entries;
    // Some element needs position-table entries in the index.
    bool extendedTable = false;
    Types::UniversalLabel essenceContainerUL;
    bool indexFillPackets = false;
    bool multiplexAllEssence = false;
    // Padded sizes of the package and of the items (ItemKind order); below 1:
    // not padded.
    int editUnitPadding = -1;
    int itemPadding[ITEM_KINDS] = {-1, -1, -1, -1, -1};
    TimecodeInfo timecodeInfo;
};

} // namespace GenericContainer
} // namespace Velmora
