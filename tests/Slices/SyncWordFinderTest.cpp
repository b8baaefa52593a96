// The sync word finder against a plain model of its contract, over many
// slicings of the same streams.
#include "SliceTestSupport.h"

#include "DataIO/BufferSliceSource.h"
#include "DataIO/SyncWordFinder.h"

#include <gtest/gtest.h>

#include <random>

using namespace SliceTest;
using Velmora::DataIO::BufferSliceSource;
using Velmora::DataIO::SliceReader;
using Velmora::DataIO::SyncResult;
using Velmora::DataIO::SyncWordFinder;

namespace {

// Stored low byte first, this is the byte run 00 00 01. The mask drops the fourth byte, so 00 00
// 01 B3 and 00 00 01 E0 both match.
const unsigned int START_CODE = 0x10000;
const unsigned int START_CODE_MASK = 0xFFFFFF;

// The caller must make sure that p + 3 is inside the stream. The top byte is widened to unsigned
// before its shift, because a value such as 0xB3 shifted by 24 does not fit a signed int.
unsigned int wordAt(const Bytes& s, size_t p)
{
    return s[p] | s[p + 1] << 8 | s[p + 2] << 16 | static_cast<unsigned int>(s[p + 3]) << 24;
}

// What find promises, computed on the whole stream.
struct Expected {
    bool found;
    unsigned int word;
    unsigned long long consumed;
};

// The limit is inclusive: limit 3 examines offsets 0 to 3. Without a match the lesser of limit and
// available bytes is consumed, even a tail too short for a word, so this describes a stream that
// has ended, not an open queue.
Expected model(const Bytes& s, size_t position, unsigned long long limit, unsigned int word, unsigned int mask)
{
    size_t available = s.size() - position;
    // Adding four to p, rather than taking it from available, keeps streams shorter than a word
    // from wrapping below zero. With a limit of ~0ULL the first condition alone ends the loop.
    for (unsigned long long p = 0; p + 4 <= available && p <= limit; ++p)
        if ((wordAt(s, position + p) & mask) == word)
            return {true, wordAt(s, position + p), p};
    unsigned long long consumed = available < limit ? available : limit;
    return {false, 0, consumed};
}

// Runs find from the reader's position and checks it against the model.
void checkFind(SliceReader& reader, SyncWordFinder& finder, const Bytes& stream, unsigned long long limit,
               unsigned int word, unsigned int mask)
{
    // Taken before the search, because find moves the reader.
    size_t position = reader.absoluteOffset();
    Expected expected = model(stream, position, limit, word, mask);
    SyncResult result;
    // Both fields start with marker values: a failed search must leave the word alone, and the
    // skipped bytes must be appended after the slice already in data.
    result.word = 0xDEAD;
    result.data.push_back(sliceOf({0xEE}));
    ASSERT_EQ(finder.find(limit, result), expected.found);
    ASSERT_EQ(result.found, expected.found);
    ASSERT_EQ(result.word, expected.found ? expected.word : 0xDEADu);
    Bytes data = bytesOf(result.data);
    Bytes want(1, 0xEE);
    want.insert(want.end(), stream.begin() + position, stream.begin() + position + expected.consumed);
    ASSERT_EQ(data, want);
    // After a match the reader stands on the word's first byte, not behind it.
    ASSERT_EQ(reader.absoluteOffset(), position + expected.consumed);
}

} // namespace

TEST(SyncWordFinder, ContractCases)
{
    // Limits near the top of the range catch sums that wrap: ~0ULL - 2 plus a word's four bytes
    // gives 1, while ~0ULL - 5 plus four still fits.
    struct Case {
        const char* name;
        Bytes stream;
        unsigned long long limit;
        unsigned int word, mask;
        bool found;
    } cases[] = {
        {"start code after one byte", {0x7F, 0x00, 0x00, 0x01, 0xB3, 0x00}, 10, START_CODE, START_CODE_MASK, true},
        {"at the position", {0x00, 0x00, 0x01, 0xB3}, 0, START_CODE, START_CODE_MASK, true},
        {"limit 0 looks at one position", {0x7F, 0x00, 0x00, 0x01, 0xB3}, 0, START_CODE, START_CODE_MASK, false},
        {"limit 1 consumes one byte", Bytes(100, 0x55), 1, START_CODE, START_CODE_MASK, false},
        {"match at the limit", {1, 2, 3, 0x00, 0x00, 0x01, 0x00}, 3, START_CODE, START_CODE_MASK, true},
        {"match beyond the limit", {1, 2, 3, 4, 0x00, 0x00, 0x01, 0x00}, 3, START_CODE, START_CODE_MASK, false},
        {"three bytes", {0x00, 0x00, 0x01}, 3, START_CODE, START_CODE_MASK, false},
        {"three bytes, limit 1", {0x00, 0x00, 0x01}, 1, START_CODE, START_CODE_MASK, false},
        {"exact word", {9, 0x44, 0x33, 0x22, 0x11, 0x44, 0x33, 0x22, 0x12}, 100, 0x12223344, 0xFFFFFFFF, true},
        {"huge limit", {5, 5, 5, 5, 5, 5, 0x00, 0x00, 0x01, 0xE0}, ~0ULL, START_CODE, START_CODE_MASK, true},
        {"huge limit, no match", Bytes(9, 0xAA), ~0ULL - 2, START_CODE, START_CODE_MASK, false},
        {"limit above the stream", Bytes(9, 0xAA), ~0ULL - 5, START_CODE, START_CODE_MASK, false},
    };
    // Slices shorter than four bytes make words straddle slice boundaries; 100 is as long as the
    // longest stream in the table.
    const std::vector<std::vector<unsigned long long>> slicings = {{1}, {2}, {3}, {1, 4}, {5}, {100}};
    for (const Case& c : cases) {
        for (const auto& pattern : slicings) {
            SCOPED_TRACE(testing::Message() << c.name << ", slices of " << pattern[0]);
            SliceReader reader(own(new PatternSource(c.stream, pattern)));
            SyncWordFinder finder(reader, c.word, c.mask);
            // Holds the model itself to the outcome written by hand, so that a mistake shared by
            // model and finder does not pass.
            EXPECT_EQ(model(c.stream, 0, c.limit, c.word, c.mask).found, c.found);
            checkFind(reader, finder, c.stream, c.limit, c.word, c.mask);
        }
    }
}

TEST(SyncWordFinder, FoundWordIsReadLittleEndianAndLeftUnread)
{
    SliceReader reader(own(new PatternSource({0x7F, 0x00, 0x00, 0x01, 0xB3, 0x42}, {2})));
    SyncWordFinder finder(reader, START_CODE, START_CODE_MASK);
    SyncResult result;
    ASSERT_TRUE(finder.find(10, result));
    EXPECT_EQ(result.word, 0xB3010000u);
    EXPECT_EQ(bytesOf(result.data), (Bytes{0x7F}));
    EXPECT_EQ(bytesOf(*reader.readAligned(5)), (Bytes{0x00, 0x00, 0x01, 0xB3, 0x42}));
}

TEST(SyncWordFinder, EmptyAndDryStreamsConsumeNothing)
{
    SliceReader empty(own(new PatternSource({}, {4})));
    SyncWordFinder onEmpty(empty, START_CODE, START_CODE_MASK);
    SyncResult result;
    result.data.push_back(sliceOf({1, 2}));
    EXPECT_FALSE(onEmpty.find(100, result));
    EXPECT_EQ(bytesOf(result.data), (Bytes{1, 2}));
    EXPECT_FALSE(onEmpty.find(100));

    // An open queue: bytes may still come, so candidates that could not be
    // examined stay unread.
    BufferSliceSource* queue = new BufferSliceSource();
    // The raw pointer stays in use below to feed the queue that the reader draws from.
    SliceReader reader(own(queue));
    SyncWordFinder finder(reader, START_CODE, START_CODE_MASK);
    EXPECT_FALSE(finder.find(100));
    queue->write(sliceOf({7, 8, 0x00, 0x00}));
    SyncResult partial;
    EXPECT_FALSE(finder.find(100, partial));
    // Of four bytes only offset 0 has a full word, so just the 7 is consumed. The 8 and two zeros
    // wait, and the next write completes the start code behind the 8.
    EXPECT_EQ(bytesOf(partial.data), (Bytes{7}));
    queue->write(sliceOf({0x01, 0x09}));
    queue->close();
    SyncResult found;
    EXPECT_TRUE(finder.find(100, found));
    EXPECT_EQ(bytesOf(found.data), (Bytes{8}));
    EXPECT_EQ(found.word, 0x09010000u);
}

TEST(SyncWordFinder, RandomStreamsAndSlicingsMatchTheModel)
{
    // The fixed seed makes a failing round repeatable.
    std::mt19937 engine(42);
    struct Setting {
        // The pair {0, 0} matches at any offset with four bytes left, and {0x0100, 0xFF00} looks
        // only at whether the second byte is 1.
        unsigned int word, mask;
    } settings[] = {{START_CODE, START_CODE_MASK}, {0xB3010000, 0xFFFFFFFF}, {0, 0}, {0x0100, 0xFF00}};
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        // Sparse start codes in a stream of small values, so that partial
        // matches are frequent.
        Bytes stream(engine() % 60);
        for (auto& b : stream)
            b = static_cast<unsigned char>(engine() % 4 == 0 ? engine() % 3 : 0xB3);
        const Setting& s = settings[engine() % 4];
        std::vector<unsigned long long> pattern;
        for (int i = 0; i < 4; ++i)
            pattern.push_back(1 + engine() % 6);
        SliceReader reader(own(new PatternSource(stream, pattern, engine() % 2 == 0)));
        SyncWordFinder finder(reader, s.word, s.mask);
        // The call count is bounded because a search with limit 0 that finds nothing leaves the
        // reader where it was.
        for (int call = 0; call < 20 && !reader.endOfStream(); ++call) {
            unsigned long long limit = engine() % 3 == 0 ? ~0ULL : engine() % 12;
            // A fatal assertion inside checkFind leaves only that function; this wrapper ends the
            // test as well.
            ASSERT_NO_FATAL_FAILURE(checkFind(reader, finder, stream, limit, s.word, s.mask));
            // Step over a found word, as a parser reads it.
            if (stream.size() - reader.absoluteOffset() >= 4 &&
                (wordAt(stream, reader.absoluteOffset()) & s.mask) == s.word)
                reader.skip(1 + engine() % 4);
        }
    }
}

// No match is reported as the end pointer. From offset 5 the candidates are 5 to 9, which takes in
// the match at 8. The window is given by pointers, so the reader can stay empty.
TEST(SyncWordFinder, FindWindowLooksAtFiveCandidatesAtMost)
{
    SliceReader reader(own(new PatternSource({}, {1})));
    SyncWordFinder finder(reader, START_CODE, START_CODE_MASK);
    Bytes b = {9, 9, 9, 9, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00};
    const unsigned char* begin = b.data();
    EXPECT_EQ(finder.findWindow(begin, begin + b.size()), begin + 4);
    EXPECT_EQ(finder.findWindow(begin + 5, begin + b.size()), begin + 8);
    // The match at offset 6 is beyond the five candidates.
    Bytes late = {9, 9, 9, 9, 9, 9, 0x00, 0x00, 0x01, 0x00};
    EXPECT_EQ(finder.findWindow(late.data(), late.data() + late.size()), late.data() + late.size());
    // Fewer than four bytes: no candidate.
    EXPECT_EQ(finder.findWindow(begin + 4, begin + 7), begin + 7);
    EXPECT_EQ(finder.findWindow(begin, begin), begin);
}
