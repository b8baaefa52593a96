// A picture analyzer that hands out the MPEG-2 pictures of a committed
// fixture in file order, with the flags of the fixture's own index entries
// and each picture's temporal_reference as the key-frame-offset input.
#pragma once

#include "GCAnalyzers.h"

#include <string>
#include <vector>

namespace GCTesting {

struct FixtureEntry {
    int temporalOffset;
    int keyFrameOffset;
    unsigned int flags;
    bool operator==(const FixtureEntry& o) const
    {
        return temporalOffset == o.temporalOffset && keyFrameOffset == o.keyFrameOffset && flags == o.flags;
    }
};

class ReplayPictureAnalyzer : public PictureAnalyzer {
public:
    // The fixture's picture elements (key byte 12 is 0x15) and index entries.
    explicit ReplayPictureAnalyzer(const std::string& fixture);
    bool nextEditUnit(Velmora::GenericContainer::EditUnit& unit) override;

    std::vector<std::vector<unsigned char>> pictures;
    std::vector<unsigned int> temporalReferences;
    // The fixture's entries by edit unit.
    std::vector<FixtureEntry> entries;

protected:
    // The picture descriptor with its required VideoLineMap filled in.
    Velmora::Metadata::Structural::FileDescriptor* makeDescriptor(Velmora::Metadata::PartitionMetadata& m) override;
};

} // namespace GCTesting
