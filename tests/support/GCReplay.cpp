/*
 * Walks a fixture once in the constructor, KLV by KLV, and keeps what it needs in memory;
 * nextEditUnit then hands out one stored picture per call without going back to the fixture.
 * pictures, temporalReferences and entries run in parallel: index i in each belongs to the same
 * picture, and `delivered` is the one cursor over them. The unit count is known only after the
 * walk, so settings.units is filled at the end of the constructor.
 */
#include "GCReplay.h"

#include "MpegPictureHeader.h"
#include "TestSupport.h"

#include "DataIO/Memory/MemoryBlockFactory.h"
#include "DataIO/Memory/MemoryDataSource.h"
#include "DataIO/Slice.h"
#include "IndexTables/IndexEntry.h"
#include "IndexTables/IndexTableSegment.h"
#include "KLV/Key.h"
#include "KLV/Packet.h"
#include "KLV/Reader.h"
#include "KLV/Value.h"
#include "Metadata/Structural/PictureDescriptors.h"
#include "Types/Integers.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <stdexcept>

namespace GCTesting {

using namespace Velmora;

namespace {

// The base class is constructed from these before the fixture has been read, so the number of
// units is not set here.
Settings replaySettings()
{
    Settings s;
    s.cbe = false;
    s.bounded = 0;
    s.unitSize = 0;
    s.temporalDependencies = true;
    return s;
}

} // namespace

ReplayPictureAnalyzer::ReplayPictureAnalyzer(const std::string& fixture) : PictureAnalyzer(replaySettings())
{
    const std::vector<unsigned char> bytes = VelmoraTest::fixtureBytes(fixture);
    DataIO::Memory::MemoryDataSource source(bytes.data(), bytes.size());
    KLV::Reader reader(source);
    // Three of the 16 key bytes are left out of the comparison, so a picture element matches
    // whatever its last three bytes hold.
    const unsigned char picturePrefix[13] = {0x06, 0x0e, 0x2b, 0x34, 0x01, 0x02, 0x01, 0x01,
                                             0x0d, 0x01, 0x03, 0x01, 0x15};
    // Index segments may stand before or after the pictures they describe, so entries are gathered
    // by edit unit first and lined up with the pictures after the walk.
    std::map<long long, FixtureEntry> byUnit;
    while (source.remaining() != 0) {
        unsigned long long skipped = 0;
        Templates::auto_ptr<KLV::Packet> packet = reader.nextKLV(skipped, 0);
        const KLV::Key& key = packet->key();
        if (KLV::isIndexTableKlvSegment(key)) {
            IndexTables::IndexTableSegment segment(*packet, nullptr);
            for (unsigned int i = 0; i < segment.indexEntryCount(); ++i) {
                const IndexTables::IndexEntry& e = segment.indexEntry(i);
                // Entry i belongs to edit unit start + i: in a segment that starts at 12, the
                // third entry lands on unit 14. If a later segment covers the same unit, its entry
                // replaces the earlier one.
                byUnit[segment.indexStartPosition().value() + i] = {e.temporalOffset(), e.keyFrameOffset(),
                                                                    e.flags()};
            }
        } else if (std::equal(picturePrefix, picturePrefix + 13, key.rawBuffer())) {
            std::vector<unsigned char> value(packet->length());
            packet->value().read(value.data(), value.size());
            const VelmoraTest::MpegPictureHeader header = VelmoraTest::readMpegPictureHeader(value.data(), value.size());
            // Stopping here keeps temporalReferences and pictures the same length; a skipped
            // picture would shift every later index.
            if (!header.found)
                throw std::runtime_error("a picture without picture header in " + fixture);
            temporalReferences.push_back(header.temporalReference);
            pictures.push_back(std::move(value));
        }
    }
    // A picture that no segment describes gets an all-zero entry, so entries is as long as
    // pictures and nextEditUnit can use one index for both.
    for (size_t i = 0; i < pictures.size(); ++i)
        entries.push_back(byUnit.count(static_cast<long long>(i)) ? byUnit[static_cast<long long>(i)]
                                                                  : FixtureEntry{0, 0, 0});
    settings.units = pictures.size();
}

Metadata::Structural::FileDescriptor* ReplayPictureAnalyzer::makeDescriptor(Metadata::PartitionMetadata& m)
{
    Metadata::Structural::FileDescriptor* made = PictureAnalyzer::makeDescriptor(m);
    auto* picture = dynamic_cast<Metadata::Structural::GenericPictureEssenceDescriptor*>(made);
    // Added only when the base class left the map empty, so a map that is already filled does not
    // grow by two more lines.
    if (picture != nullptr && picture->videoLineMapCount() == 0) {
        picture->addVideoLineMap(0, Types::Int32(0));
        picture->addVideoLineMap(1, Types::Int32(0));
    }
    return made;
}

bool ReplayPictureAnalyzer::nextEditUnit(GenericContainer::EditUnit& unit)
{
    record("nextEditUnit");
    // The call is recorded before this test, so the final call that delivers nothing is recorded
    // too.
    if (delivered >= pictures.size())
        return false;
    const std::vector<unsigned char>& picture = pictures[delivered];
    // The unit gets a copy in a block of its own, which leaves pictures unchanged for later
    // comparison with the output.
    DataIO::BlockHolder holder = DataIO::Memory::MemoryBlockFactory::instance().create(picture.size());
    std::memcpy(holder.block()->data(), picture.data(), picture.size());
    unit.data.push_back(Templates::auto_ptr<DataIO::Slice>(new DataIO::Slice(holder.block(), 0, picture.size())));
    // A unit lasts the inverse of the rate: 25/1 gives a duration of 1/25.
    unit.duration = Rational<int>(rate.denominator(), rate.numerator());
    unit.flags = static_cast<unsigned char>(entries[delivered].flags);
    unit.keyFrameOffset = static_cast<signed char>(temporalReferences[delivered]);
    unit.valid = true;
    ++delivered;
    return true;
}

} // namespace GCTesting
