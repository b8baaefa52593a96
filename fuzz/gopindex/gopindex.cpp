// Arbitrary bytes as the value of an index table segment with GOP records.
// The records must fit the entries; the segment cut into consecutive pieces
// and completed pair by pair must give every entry the stored-order GOP
// position of the uncut segment, and no display position that the uncut
// segment gives otherwise.
//
// Input: a byte whose low 3 bits count the cuts, two bytes of piece
// lengths, then the segment's value.
#include "DataIO/Memory/MemoryDataSink.h"
#include "DataIO/Memory/MemoryDataSource.h"
#include "Exceptions/Exceptions.h"
#include "IndexTables/IndexEntry.h"
#include "IndexTables/IndexTableSegment.h"
#include "IndexTables/IndexTableSegmentWithGOPInfo.h"
#include "KLV/Key.h"
#include "KLV/Packet.h"
#include "KLV/Reader.h"
#include "Templates/auto_ptr.h"
#include "Types/Integers.h"
#include "Types/Rational.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace Velmora;
using IndexTables::GOPInfo;
using IndexTables::IndexTableSegment;
using IndexTables::IndexTableSegmentWithGOPInfo;

namespace {

using Segment = std::unique_ptr<IndexTableSegmentWithGOPInfo>;

void check(bool condition)
{
    if (!condition)
        std::abort();
}

bool isKeyFrame(const IndexTables::IndexEntry& entry)
{
    return !entry.forwardPrediction() && !entry.backwardPrediction();
}

// Records against the entries: one per entry, GOP numbers counting key
// frames, positions counting from the last key frame, sizes adding up.
void checkDerived(const IndexTableSegmentWithGOPInfo& segment)
{
    const unsigned count = segment.indexEntryCount();
    const IndexTableSegmentWithGOPInfo::GOPIndex2SizeMap& gops = segment.gopIndex2SizeMap();
    try {
        segment.gopInfo(count);
        check(false);
    } catch (const Exceptions::IndexOutOfBounds&) {
    }
    unsigned long long total = 0;
    int number = 0;
    for (const auto& gop : gops) {
        check(gop.first == number++ && gop.second.gopSize > 0);
        total += gop.second.gopSize;
    }
    check(total == count);
    long long lastKey = -1;
    int gop = 0;
    for (unsigned i = 0; i < count; ++i) {
        if (isKeyFrame(segment.indexEntry(i))) {
            if (i > 0)
                ++gop;
            lastKey = i;
        }
        const GOPInfo& info = segment.gopInfo(i);
        check(info.gopIndex == gop);
        check(info.gopPosition == (lastKey < 0 ? -1 : static_cast<signed char>(i - lastKey)));
    }
}

Segment reparsed(const IndexTableSegment& segment)
{
    DataIO::Memory::MemoryDataSink sink;
    segment.serialize(sink);
    DataIO::Memory::MemoryDataSource source(sink.rawBuffer(), sink.serializedSize());
    KLV::Reader reader(source);
    unsigned long long skipped = 0;
    Templates::auto_ptr<KLV::Packet> packet = reader.nextKLV(skipped, 0);
    return Segment(new IndexTableSegmentWithGOPInfo(*packet, nullptr));
}

// Entries [from, to) as a segment of their own, starting at edit unit from.
Segment piece(const IndexTableSegment& whole, unsigned from, unsigned to)
{
    IndexTableSegment part;
    if (whole.sliceCount())
        part.sliceCount(*whole.sliceCount());
    if (whole.posTableCount())
        part.posTableCount(*whole.posTableCount());
    part.indexStartPosition(Types::Position(static_cast<long long>(from)));
    part.indexDuration(Types::Length(to - from));
    for (unsigned i = from; i < to; ++i)
        part.addIndexEntry(i - from, whole.indexEntry(i));
    return reparsed(part);
}

struct Record {
    int gopPosition;
    int displayGopPosition;
    bool operator!=(const Record& other) const
    {
        return gopPosition != other.gopPosition || displayGopPosition != other.displayGopPosition;
    }
};

std::vector<Record> records(const std::vector<Segment>& pieces)
{
    std::vector<Record> out;
    for (const Segment& part : pieces)
        for (unsigned i = 0; i < part->indexEntryCount(); ++i)
            out.push_back({part->gopInfo(i).gopPosition, part->gopInfo(i).displayGopPosition});
    return out;
}

// Every GOP, the leading entries included, shorter than 128 entries, and
// no two display slots on one stored entry: the conditions under which the
// pieces must agree with the uncut segment.
bool wellFormed(const IndexTableSegmentWithGOPInfo& whole)
{
    const unsigned count = whole.indexEntryCount();
    for (const auto& gop : whole.gopIndex2SizeMap())
        if (gop.second.gopSize > 127)
            return false;
    std::vector<bool> shown(count, false);
    for (unsigned i = 0; i < count; ++i) {
        const long long t = static_cast<long long>(i) + whole.indexEntry(i).temporalOffset();
        if (t >= 0 && t < count) {
            if (shown[t])
                return false;
            shown[t] = true;
        }
    }
    return true;
}

void cutAndComplete(const IndexTableSegmentWithGOPInfo& whole, const uint8_t* cuts)
{
    const unsigned count = whole.indexEntryCount();
    const unsigned boundaries = cuts[0] & 0x07;
    std::vector<unsigned> at = {0};
    for (unsigned b = 0; b < boundaries; ++b) {
        const unsigned step = 1 + (cuts[1 + (b & 1)] >> (b & 4)) % 16;
        if (at.back() + step >= count)
            break;
        at.push_back(at.back() + step);
    }
    at.push_back(count);
    std::vector<Segment> pieces;
    try {
        for (size_t p = 0; p + 1 < at.size(); ++p)
            pieces.push_back(piece(whole, at[p], at[p + 1]));
    } catch (const Exceptions::BaseException&) {
        return; // entries read with other counts than the segment states
    }

    std::vector<Record> once;
    for (int round = 0; round < 2; ++round) {
        for (size_t p = 1; p < pieces.size(); ++p) {
            try {
                pieces[p]->updateMissingInfo(pieces[p - 1].get(), nullptr);
            } catch (const Exceptions::NotImplemented&) {
                // The earlier piece has no known position yet.
            } catch (const Exceptions::BaseException&) {
                check(false); // consecutive pieces of one segment
            }
        }
        if (round == 0)
            once = records(pieces);
    }
    const std::vector<Record> completed = records(pieces);
    for (size_t i = 0; i < completed.size(); ++i)
        check(!(once[i] != completed[i])); // completing again changes nothing
    if (!wellFormed(whole))
        return;
    for (unsigned i = 0; i < count; ++i) {
        const GOPInfo& uncut = whole.gopInfo(i);
        check(completed[i].gopPosition == uncut.gopPosition);
        check(completed[i].displayGopPosition == -1 ||
              completed[i].displayGopPosition == uncut.displayGopPosition);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    try {
        DataIO::Memory::MemoryDataSource source(data + 3, size - 3);
        KLV::Packet packet(IndexTableSegment::key(), 4, size - 3, source, 0);
        IndexTableSegmentWithGOPInfo whole(packet, nullptr);
        checkDerived(whole);
        if (whole.indexEntryCount() > 0 && whole.indexEntryCount() <= 2000)
            cutAndComplete(whole, data);
        for (unsigned i = 0; i < 4 && i < whole.indexEntryCount(); ++i)
            whole.updateMissingIndex(i, &whole);
    } catch (const Exceptions::BaseException&) {
    }
    return 0;
}
