// The GOP records of index table segments: derivation and completion on
// small segments, and on the long-GOP fixture against what ffprobe reads
// from it (tests/data/capture_longgop_packets.sh).
#include "PackTesting.h"

#include "IndexTables/IndexEntry.h"
#include "IndexTables/IndexTableSegment.h"
#include "IndexTables/IndexTableSegmentWithGOPInfo.h"
#include "KLV/Key.h"
#include "Types/Integers.h"
#include "Types/Rational.h"

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace Velmora;
using namespace PackTesting;
using IndexTables::GOPInfo;
using IndexTables::IndexTableSegment;
using IndexTables::IndexTableSegmentWithGOPInfo;

namespace {

using Segment = std::unique_ptr<IndexTableSegmentWithGOPInfo>;

// Splits the text at commas. "u" becomes INT_MIN, the value expected in a display GOP index that
// has not been settled. It cannot share -1 with the positions, because -1 is also a real GOP
// number once a segment has gained a GOP from the one before it. Empty text gives an empty vector.
std::vector<int> numbers(const std::string& text)
{
    std::vector<int> out;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ','))
        out.push_back(item == "u" ? INT_MIN : std::stoi(item));
    return out;
}

// The segment as another writer would store it, parsed with GOP records.
Segment parsed(const IndexTableSegment& segment)
{
    // Going through the stored bytes means the GOP records are derived from what a written segment
    // holds, not from the object that was just filled. The packet is local, so the returned
    // segment has to stand on its own after it is gone.
    PacketOf packet(serialized(segment));
    return Segment(new IndexTableSegmentWithGOPInfo(*packet, nullptr));
}

// A segment of the given frame kinds: I (no prediction), P (forward), B
// (both). KeyFrameOffsets default to the distance back to the last I (0
// before the first), TemporalOffsets to 0. A negative duration is the entry
// count; no kinds give an empty index entry array.
struct Spec {
    long long start;
    // Can be set apart from the number of kinds on purpose: 20 with ten kinds is the previous
    // segment that completion passes over.
    long long duration;
    const char* kinds;
    // Relative to the entry itself, in entries. For "IIP" an offset of -3 at entry 2 leads to -1,
    // before the key frame at 1, so GOP 1 is expected open; an offset of -1 leads to that key
    // frame and keeps it closed.
    const char* keyFrameOffsets;
    // The offset at entry i leads to the stored entry shown in display slot i. With 0,1,1,-2 slot
    // 1 shows entry 2, slot 2 shows entry 3 and slot 3 shows entry 1, which is why "IPBB" expects
    // display positions 0,3,1,2.
    const char* temporalOffsets;
};

// Turns a Spec into a plain segment, entry by entry, and returns it through parsed(). The kinds
// must not be null here, since they go straight into a std::string; the test checks that for the
// neighbours before it calls this.
Segment build(const Spec& spec)
{
    const std::string kinds = spec.kinds;
    // A null list becomes an empty one, so the bounds checks in the loop give every entry its
    // default. A list shorter than the kinds would default only the entries past its end.
    const std::vector<int> kfo = spec.keyFrameOffsets ? numbers(spec.keyFrameOffsets) : std::vector<int>();
    const std::vector<int> to = spec.temporalOffsets ? numbers(spec.temporalOffsets) : std::vector<int>();
    IndexTableSegment segment;
    segment.indexStartPosition(Types::Position(spec.start));
    segment.indexDuration(
        Types::Length(spec.duration < 0 ? static_cast<long long>(kinds.size()) : spec.duration));
    // One entry is added and taken away again so that the entry array is there with nothing in it.
    // The loop below then runs zero times.
    if (kinds.empty()) {
        segment.addIndexEntry(0, IndexTables::IndexEntry(0ull));
        segment.removeIndexEntry(0);
    }
    // Stays -1 until the first I, which tells leading entries without a key frame apart from
    // entries that follow one at index 0.
    int lastKey = -1;
    for (unsigned i = 0; i < kinds.size(); ++i) {
        const bool key = kinds[i] == 'I';
        if (key)
            lastKey = static_cast<int>(i);
        // For "IPPPPIPPPP" entry 7 gets 5 - 7 = -2. In "PPPI" the first three entries get 0, as
        // there is no key frame to point back to.
        const int keyFrameOffset =
            i < kfo.size() ? kfo[i] : (key || lastKey < 0 ? 0 : lastKey - static_cast<int>(i));
        const int temporalOffset = i < to.size() ? to[i] : 0;
        segment.addIndexEntry(i, IndexTables::IndexEntry(static_cast<signed char>(temporalOffset),
                                                         static_cast<signed char>(keyFrameOffset), key, key,
                                                         !key, kinds[i] == 'B', 100ull * i));
    }
    return parsed(segment);
}

// "0:7:c,1:5:o,2:3:?": number, size, closed (c), open (o) or either (?).
void expectMap(const std::string& expected, const IndexTableSegmentWithGOPInfo& segment)
{
    // Both sides are brought to the same form, GOP number to "size:flag", so one comparison
    // catches a missing GOP, an extra one and a wrong size, and a failure prints both maps whole.
    // The number is cut at the first colon, so "-1:2:c" gives GOP -1.
    std::map<int, std::string> want;
    std::stringstream in(expected);
    std::string item;
    while (std::getline(in, item, ',')) {
        const size_t colon = item.find(':');
        want[std::stoi(item.substr(0, colon))] = item.substr(colon + 1);
    }
    std::map<int, std::string> got;
    for (const auto& gop : segment.gopIndex2SizeMap()) {
        auto w = want.find(gop.first);
        // Where the expectation leaves the flag open, the actual flag is replaced by "?" too: a
        // closed GOP of 5 entries becomes "5:?" and equals the expected "5:?". The size is still
        // compared.
        const bool anyFlag = w != want.end() && w->second.back() == '?';
        got[gop.first] = std::to_string(gop.second.gopSize) + ":" +
                         (anyFlag             ? "?"
                          : gop.second.closed ? "c"
                                              : "o");
    }
    EXPECT_EQ(want, got);
}

// Collects one member of the GOP records over all entries, so that a whole segment can be compared
// with one list. A name other than gp, dgp and gi selects displayGopIndex.
std::vector<int> field(const IndexTableSegmentWithGOPInfo& segment, const std::string& name)
{
    std::vector<int> out;
    for (unsigned i = 0; i < segment.indexEntryCount(); ++i) {
        const GOPInfo& info = segment.gopInfo(i);
        out.push_back(name == "gp"    ? info.gopPosition
                      : name == "dgp" ? info.displayGopPosition
                      : name == "gi"  ? info.gopIndex
                                      : info.displayGopIndex);
    }
    return out;
}

// "gp=0,1 gi=0,0 dgp=... dgi=... map=..." for the segment; "previous." and
// "next." for its neighbours.
void expectRecords(const std::string& expected, const IndexTableSegmentWithGOPInfo* previous,
                   const IndexTableSegmentWithGOPInfo& segment, const IndexTableSegmentWithGOPInfo* next)
{
    // Items are separated by white space, so the lists inside them must be written without blanks.
    // Empty text yields no item and therefore checks nothing, which the rows expecting an
    // exception rely on.
    std::stringstream in(expected);
    std::string item;
    while (in >> item) {
        SCOPED_TRACE(item);
        const size_t eq = item.find('=');
        std::string name = item.substr(0, eq);
        const std::string value = item.substr(eq + 1);
        const IndexTableSegmentWithGOPInfo* target = &segment;
        if (name.compare(0, 5, "next.") == 0) {
            name = name.substr(5);
            target = next;
        } else if (name.compare(0, 9, "previous.") == 0) {
            name = name.substr(9);
            target = previous;
        }
        // A row may name a neighbour only if it also describes one. The assertion leaves the
        // function before the null pointer would be dereferenced below.
        ASSERT_NE(nullptr, target);
        if (name == "map")
            expectMap(value, *target);
        else
            EXPECT_EQ(numbers(value), field(*target, name));
    }
}

// What a row does once its segments are built. DERIVE calls nothing further, because the records
// are already derived when the segment is parsed.
enum Action { DERIVE, GOP_INFO_PAST_END, COMPLETE, MISSING_INDEX };

// The cast works on the pointer, so a different exception type gives false instead of throwing
// std::bad_cast. Instances of this template are stored in Case::thrown, which lets a table row
// name the type it expects.
template <typename E> bool isA(const Exceptions::BaseException& e)
{
    return dynamic_cast<const E*>(&e) != nullptr;
}

struct Case {
    const char* name;
    Spec previous; // kinds null: none
    Spec segment;
    Spec next;
    Action action;
    unsigned index; // of MISSING_INDEX
    // Read by expectRecords() after the action, whether or not the action threw.
    const char* expected;
    // Null together with message in rows that expect no exception; the test looks at message first
    // and calls this only if that is set.
    bool (*thrown)(const Exceptions::BaseException&);
    const char* message;
};

// The null kinds are what marks an absent neighbour: the test then builds nothing and passes a
// null pointer on.
const Spec NONE = {0, 0, nullptr, nullptr, nullptr};
// These texts are compared whole, the failed condition with its spacing as well as the explanation
// after it. Rewording either in the library has to be matched here.
const char* const PAST_END =
    "index < gopInfoVector_.size (): The IndexTableSegment is smaller than the given index.";
// Expected when the previous segment is "PPPPP": without a key frame its last entry has GOP
// position -1, so there is no position to continue counting from.
const char* const NO_KEY_FRAME = "lastInfoFromPrevious.gopPosition >= 0: Not supported: IndexTableSegment "
                                 "duration is smaller than GOP length.";
const char* const NOT_AFTER_PREVIOUS =
    "previous -> indexStartPosition ().value () + previous -> indexDuration ().value () == "
    "this -> indexStartPosition ().value (): Trying to update non-consecutive "
    "IndexTableSegmentWithGOPInfo's.";
const char* const NOT_BEFORE_NEXT =
    "this -> indexStartPosition ().value () + this -> indexDuration ().value () == "
    "next -> indexStartPosition ().value (): Trying to update non-consecutive "
    "IndexTableSegmentWithGOPInfo's.";

// clang-format off
const Case CASES[] = {
    {"I P B B P B B", NONE, {0, -1, "IPBBPBB", "0,-1,-2,-3,-4,-5,-6", "0,1,1,-2,1,1,-2"}, NONE, DERIVE, 0,
     "map=0:7:c gp=0,1,2,3,4,5,6 gi=0,0,0,0,0,0,0 dgp=0,3,1,2,6,4,5 dgi=0,0,0,0,0,0,0", nullptr, nullptr},
    {"key frames at 0 and 5", NONE, {0, -1, "IPPPPIPPPP", nullptr, nullptr}, NONE, DERIVE, 0,
     "map=0:5:?,1:5:? gp=0,1,2,3,4,0,1,2,3,4 gi=0,0,0,0,0,1,1,1,1,1", nullptr, nullptr},
    {"first key frame at 3", NONE, {0, -1, "PPPIPPPPPP", nullptr, nullptr}, NONE, DERIVE, 0,
     "map=0:3:?,1:7:? gp=-1,-1,-1,0,1,2,3,4,5,6 gi=0,0,0,1,1,1,1,1,1,1 dgp=-1,-1,-1,0,1,2,3,4,5,6", nullptr,
     nullptr},
    {"no key frame", NONE, {0, -1, "PPPPP", nullptr, nullptr}, NONE, DERIVE, 0,
     "map=0:5:? gp=-1,-1,-1,-1,-1 gi=0,0,0,0,0 dgi=u,u,u,u,u", nullptr, nullptr},
    {"a reference before the GOP's key frame opens it", NONE, {0, -1, "IIP", "0,0,-3", nullptr}, NONE, DERIVE, 0,
     "map=0:1:c,1:2:o", nullptr, nullptr},
    {"a reference to the GOP's key frame keeps it closed", NONE, {0, -1, "IIP", "0,0,-1", nullptr}, NONE, DERIVE, 0,
     "map=0:1:c,1:2:c", nullptr, nullptr},
    {"record past the last", NONE, {0, -1, "IPBBPBB", nullptr, nullptr}, NONE, GOP_INFO_PAST_END, 0, "",
     &isA<Exceptions::IndexOutOfBounds>, PAST_END},
    {"completing from a segment without key frame", {0, -1, "PPPPP", nullptr, nullptr},
     {5, -1, "IPPPP", nullptr, nullptr}, NONE, COMPLETE, 0, "", &isA<Exceptions::NotImplemented>, NO_KEY_FRAME},
    {"completing from a segment without records", {0, 0, "", nullptr, nullptr}, {0, -1, "IPP", nullptr, nullptr},
     NONE, COMPLETE, 0, "", &isA<Exceptions::IndexOutOfBounds>, PAST_END},
    {"previous does not end where this starts", {0, 10, "IPPPPPPPPP", nullptr, nullptr},
     {12, -1, "IPP", nullptr, nullptr}, NONE, COMPLETE, 0, "", &isA<Exceptions::InvalidIndexSegment>,
     NOT_AFTER_PREVIOUS},
    {"this does not end where next starts", NONE, {0, -1, "IPP", nullptr, nullptr},
     {4, -1, "PPI", nullptr, nullptr}, COMPLETE, 0, "", &isA<Exceptions::InvalidIndexSegment>, NOT_BEFORE_NEXT},
    {"a previous whose entry count is not its duration is passed over", {0, 20, "IPPPPPPPPP", nullptr, nullptr},
     {12, -1, "PPI", nullptr, nullptr}, NONE, COMPLETE, 0, "gp=-1,-1,0 map=0:2:?,1:1:?", nullptr, nullptr},
    {"leading entries renumbered after the previous GOP", {0, 5, "IPPPP", nullptr, nullptr},
     {5, -1, "PPIPP", nullptr, nullptr}, NONE, COMPLETE, 0, "gp=5,6,0,1,2 gi=0,0,1,1,1 map=0:7:c,1:3:?", nullptr,
     nullptr},
    // Display slot 3 shows the first frame of the segment, and its slot 4
    // the key frame stored last in previous.
    {"display positions across the boundary", {0, -1, "IPBI", "0,-1,-2,0", "0,1,-1,1"},
     {4, -1, "BP", "-1,-2", "-1,0"}, NONE, COMPLETE, 0,
     "gp=1,2 dgp=0,2 dgi=0,u map=0:3:c previous.dgp=0,2,1,1 previous.dgi=0,0,0,1 previous.map=0:3:c,1:3:c",
     nullptr, nullptr},
    // The middle segment has no key frame: once it is completed its last
    // position exceeds its length, and the next starts from its first entry.
    {"a GOP across three segments", {0, 4, "IPPP", nullptr, nullptr}, {4, 2, "PP", nullptr, nullptr},
     {6, -1, "PPIP", nullptr, nullptr}, COMPLETE, 0, "gp=4,5 map=0:8:c next.gp=6,7,0,1 next.map=0:8:c,1:2:?",
     nullptr, nullptr},
    // The middle segment gains GOP -1 from the first; the last segment still
    // continues the middle one's own last GOP, 0.
    {"a completed segment keeps its last GOP", {0, 2, "IP", "0,-1", "0,1"}, {2, 3, "IPP", "0,-1,-2", "0,0,1"},
     {5, -1, "PPI", "-3,-4,0", "-1,0,0"}, COMPLETE, 0,
     "map=-1:2:c,0:5:c next.gp=3,4,0 next.dgp=2,4,0 next.dgi=0,u,1 next.map=0:5:c,1:1:?", nullptr, nullptr},
    {"missing index at the file start", NONE, {0, -1, "PPIPP", nullptr, nullptr}, NONE, MISSING_INDEX, 0,
     "dgp=-1,-1,0,1,2", nullptr, nullptr},
    {"missing index past the duration", NONE, {10, -1, "PPIPP", nullptr, nullptr}, NONE, MISSING_INDEX, 5,
     "dgp=-1,-1,0,1,2", nullptr, nullptr},
    {"missing index estimated from the duration", NONE, {10, -1, "PPIPP", nullptr, nullptr}, NONE, MISSING_INDEX, 1,
     "dgp=-1,3,0,1,2", nullptr, nullptr},
};
// clang-format on

TEST(GOPInfo, Cases)
{
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        // Neighbours are owned here and lent to the calls as raw pointers. They live until the end
        // of the iteration, because the records of a neighbour may change as well and are checked
        // last.
        Segment previous = c.previous.kinds ? build(c.previous) : nullptr;
        Segment segment = build(c.segment);
        Segment next = c.next.kinds ? build(c.next) : nullptr;
        try {
            switch (c.action) {
            case DERIVE:
                break;
            case GOP_INFO_PAST_END:
                // The entry count is the first index that is out of range.
                segment->gopInfo(segment->indexEntryCount());
                break;
            case COMPLETE:
                // Leading entries carry on from the previous segment. After "IPPPP", whose last
                // position is 4, the segment "PPIPP" gets 5,6,0,1,2, and the GOP size grows to 5 +
                // 2 = 7.
                segment->updateMissingInfo(previous.get(), next.get());
                // A second completion must not move anything: positions 5,6 have to stay and the
                // size 7 must not count the two leading entries again. In the rows that throw, the
                // first call already leaves the block.
                segment->updateMissingInfo(previous.get(), next.get()); // the same again
                break;
            case MISSING_INDEX:
                // The segment is passed as its own second argument. Of the three rows only index 1
                // changes a record, giving entry 1 display position 3; index 0 and index 5, one
                // past the five entries, leave both leading entries at -1.
                segment->updateMissingIndex(c.index, segment.get());
                break;
            }
            // Reached only if nothing was thrown, so it fails for a row that names a message.
            EXPECT_EQ(nullptr, c.message) << "nothing thrown";
        } catch (const Exceptions::BaseException& e) {
            // Must come before the two checks below: a row without a message also has a null
            // function in thrown, which would otherwise be called.
            ASSERT_NE(nullptr, c.message) << messageOf(e);
            EXPECT_TRUE(c.thrown(e)) << messageOf(e);
            EXPECT_EQ(c.message, messageOf(e));
        }
        expectRecords(c.expected, previous.get(), *segment, next.get());
    }
}

// The long-GOP fixture: its index segments, and ffprobe's packets.
struct Packet {
    // Compared directly with display positions, so one step of pts has to equal one edit unit.
    int pts;
    bool key;
};

std::vector<Packet> ffprobePackets()
{
    std::ifstream in(std::string(VELMORA_TEST_DATA) + "/op1a_mpeg2_longgop_bodies.packets.csv");
    std::vector<Packet> out;
    std::string line;
    while (std::getline(in, line)) {
        const size_t comma = line.find(',');
        // Each line is the pts, a comma and the flags, of which a leading K marks a key frame. The
        // line order is kept, as a packet's place in the vector serves as its edit unit number.
        out.push_back({std::stoi(line.substr(0, comma)), line[comma + 1] == 'K'});
    }
    return out;
}

std::vector<Segment> fixtureSegments()
{
    const Bytes file = fileBytes("op1a_mpeg2_longgop_bodies.mxf");
    DataIO::Memory::MemoryDataSource source(file.data(), file.size());
    KLV::Reader reader(source);
    std::vector<Segment> out;
    while (!source.endOfStream()) {
        unsigned long long skipped = 0;
        Templates::auto_ptr<KLV::Packet> packet = reader.nextKLV(skipped, 0);
        if (packet->key() == IndexTableSegment::key())
            out.emplace_back(new IndexTableSegmentWithGOPInfo(*packet, nullptr));
        // Passes over what is left of the value, so that the next read starts at the following
        // key, whether or not this packet was an index segment.
        packet->value().discard();
    }
    return out;
}

// gopPosition and displayGopPosition of edit unit k as ffprobe sees them:
// distance from the last key frame in stored order, and pts distance.
void expectAsFfprobe(const IndexTableSegmentWithGOPInfo& segment, const std::vector<Packet>& packets,
                     long long start)
{
    for (unsigned i = 0; i < segment.indexEntryCount(); ++i) {
        const long long k = start + i;
        SCOPED_TRACE(testing::Message() << "edit unit " << k);
        ASSERT_LT(k, static_cast<long long>(packets.size()));
        // Walks back to the nearest key frame at or before k, over the start of the segment if
        // need be. For edit unit 257 it stops at 250, so the GOP position must be 7. The loop also
        // ends at 0, hence the check that a key frame was really found.
        long long key = k;
        while (key > 0 && !packets[key].key)
            --key;
        ASSERT_TRUE(packets[key].key);
        EXPECT_EQ(k - key, segment.gopInfo(i).gopPosition);
        EXPECT_EQ(packets[k].pts - packets[key].pts, segment.gopInfo(i).displayGopPosition);
    }
}

TEST(GOPInfoFixture, BothSegmentsAgreeWithFfprobe)
{
    const std::vector<Packet> packets = ffprobePackets();
    ASSERT_EQ(263u, packets.size());
    const std::vector<Segment> segments = fixtureSegments();
    ASSERT_EQ(2u, segments.size());
    // Sum of the entries seen so far. Each segment has to start exactly there, which rules out
    // gaps and overlaps; 260 entries and then 3 give the 263 packets.
    long long start = 0;
    for (const Segment& segment : segments) {
        SCOPED_TRACE(testing::Message() << "segment at " << start);
        ASSERT_EQ(start, segment->indexStartPosition().value());
        expectAsFfprobe(*segment, packets, start);
        start += segment->indexEntryCount();
    }
    EXPECT_EQ(263, start);

    const IndexTableSegmentWithGOPInfo::GOPIndex2SizeMap& gops = segments[0]->gopIndex2SizeMap();
    ASSERT_EQ(26u, gops.size());
    // The map is ordered by GOP number, so counting along with it proves the numbers run from 0 to
    // 25 without a gap; 26 GOPs of 10 make up the 260 entries.
    int number = 0;
    for (const auto& gop : gops) {
        EXPECT_EQ(number++, gop.first);
        EXPECT_EQ(10u, gop.second.gopSize);
        EXPECT_TRUE(gop.second.closed);
    }
}

// A copy of entries [from, to) of a segment, starting at its edit unit from.
Segment piece(const IndexTableSegment& whole, unsigned from, unsigned to)
{
    IndexTableSegment part;
    part.indexEditRate(whole.indexEditRate());
    part.bodySID(whole.bodySID());
    // The optional properties come as pointers that are null when absent. Only those present are
    // copied, so the piece lacks exactly what the whole lacks.
    if (whole.indexSID())
        part.indexSID(*whole.indexSID());
    if (whole.sliceCount())
        part.sliceCount(*whole.sliceCount());
    if (whole.posTableCount())
        part.posTableCount(*whole.posTableCount());
    part.indexStartPosition(Types::Position(whole.indexStartPosition().value() + from));
    part.indexDuration(Types::Length(to - from));
    // Entries are renumbered from 0 but otherwise taken over unchanged, so their key frame and
    // temporal offsets may lead outside the piece. That is what leaves its records incomplete
    // after parsing.
    for (unsigned i = from; i < to; ++i)
        part.addIndexEntry(i - from, whole.indexEntry(i));
    return parsed(part);
}

TEST(GOPInfoFixture, ThreePiecesCompletedGiveTheUncutRecords)
{
    const std::vector<Segment> segments = fixtureSegments();
    ASSERT_EQ(2u, segments.size());
    const IndexTableSegmentWithGOPInfo& whole = *segments[0];
    const unsigned count = whole.indexEntryCount();
    ASSERT_EQ(260u, count);
    // All cuts fall inside the GOP at entries 250 to 259: 252 + 5 + 3 = 260. The middle piece
    // therefore depends on both neighbours.
    const Segment pieces[] = {piece(whole, 0, 252), piece(whole, 252, 257), piece(whole, 257, count)};
    EXPECT_EQ(-1, pieces[1]->gopInfo(0).gopPosition) << "the middle piece has no key frame";

    // One call on the middle piece has to complete all three, since every piece is compared with
    // the uncut segment afterwards.
    pieces[1]->updateMissingInfo(pieces[0].get(), pieces[2].get());
    unsigned k = 0;
    for (const Segment& part : pieces) {
        for (unsigned i = 0; i < part->indexEntryCount(); ++i, ++k) {
            SCOPED_TRACE(testing::Message() << "entry " << k);
            EXPECT_EQ(whole.gopInfo(k).gopPosition, part->gopInfo(i).gopPosition);
            EXPECT_EQ(whole.gopInfo(k).displayGopPosition, part->gopInfo(i).displayGopPosition);
        }
    }
    EXPECT_EQ(count, k);
    // The GOP at 250 runs through all three pieces.
    EXPECT_EQ(7u, pieces[0]->gopIndex2SizeMap().rbegin()->second.gopSize);
    // The first piece holds 2 entries of this GOP and the middle one 5, which gives the 7 above;
    // the 3 entries of the last piece bring it to 10. There it is the first GOP in the map, in the
    // first piece the last.
    EXPECT_EQ(10u, pieces[2]->gopIndex2SizeMap().begin()->second.gopSize);
}

} // namespace
