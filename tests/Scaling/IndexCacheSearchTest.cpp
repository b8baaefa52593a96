// The complete cache finds a segment without walking back over the segments
// before it: every answer agrees with the plain walk (from the last segment
// starting at or before the edit unit, back to the first one that holds it or
// is open-ended), on layouts with gaps, overlaps, equal starts and open-ended
// segments added in any order.
#include "IndexTables/IndexTableSegment.h"
#include "MXFIO/IndexTableProvider.h"
#include "Types/Integers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

using namespace Velmora;

namespace {

using MXFIO::SegmentPtr;

struct Seg {
    long long start, duration;
};

SegmentPtr tagged(const Seg& s, unsigned int tag)
{
    IndexTables::IndexTableSegment* segment = new IndexTables::IndexTableSegment;
    segment->indexStartPosition(Types::Position(s.start));
    segment->indexDuration(Types::Length(s.duration));
    segment->editUnitByteCount(Types::UInt32(tag));
    segment->bodySID(Types::UInt32(1));
    return SegmentPtr(segment, true);
}

unsigned int tagOf(const SegmentPtr& s)
{
    return s.get() == nullptr ? 0 : s->editUnitByteCount()->value();
}

// The walk, over the segments kept in the cache's order: by start, equal
// starts in the order they were added, repeats of start and duration dropped.
struct Walk {
    struct Kept {
        Seg seg;
        unsigned int tag;
    };
    std::vector<Kept> kept;

    void add(const Seg& s, unsigned int tag)
    {
        for (const Kept& k : kept)
            if (k.seg.start == s.start && k.seg.duration == s.duration)
                return;
        auto at = std::upper_bound(kept.begin(), kept.end(), s.start,
                                   [](long long start, const Kept& k) { return start < k.seg.start; });
        kept.insert(at, Kept{s, tag});
    }

    unsigned int find(long long editUnit) const
    {
        if (kept.empty())
            return 0;
        std::size_t i = 0;
        while (i + 1 < kept.size() && kept[i + 1].seg.start <= editUnit)
            ++i;
        for (;; --i) {
            const Seg& s = kept[i].seg;
            if (s.duration <= 0 || (s.start <= editUnit && editUnit - s.start < s.duration))
                return kept[i].tag;
            if (i == 0)
                return 0;
        }
    }
};

void expectSameAnswers(const std::vector<Seg>& segments, const std::vector<std::size_t>& order)
{
    MXFIO::IndexTableCompleteCache cache(0, 1);
    Walk walk;
    for (std::size_t i : order) {
        cache.add(tagged(segments[i], static_cast<unsigned int>(i + 1)));
        walk.add(segments[i], static_cast<unsigned int>(i + 1));
        // Each state of the cache, not only the last.
        for (long long e = -3; e < 60; ++e)
            ASSERT_EQ(walk.find(e), tagOf(cache.segment(e))) << "edit unit " << e << " after " << i + 1;
    }
}

TEST(IndexCacheSearch, AgreesWithTheWalkOnEveryLayout)
{
    struct Case {
        const char* name;
        std::vector<Seg> segments;
    };
    const Case cases[] = {
        {"adjoining", {{0, 10}, {10, 10}, {20, 10}, {30, 10}}},
        {"gaps", {{0, 5}, {10, 5}, {20, 5}, {40, 5}}},
        {"one long under short ones", {{0, 50}, {5, 2}, {10, 2}, {30, 2}}},
        {"nested", {{0, 40}, {5, 30}, {10, 20}, {15, 5}}},
        {"overlapping neighbours", {{0, 12}, {10, 12}, {20, 12}, {36, 4}}},
        {"equal starts", {{0, 10}, {0, 30}, {0, 5}, {20, 5}, {20, 2}}},
        {"open-ended first", {{0, 0}, {10, 5}, {30, 5}}},
        {"open-ended in the middle", {{0, 5}, {10, 0}, {20, 5}, {40, 5}}},
        {"open-ended last", {{0, 5}, {10, 5}, {25, -1}}},
        {"open-ended and a repeat", {{5, 0}, {5, 0}, {5, 10}, {0, 3}}},
        {"starts after every edit unit", {{100, 10}, {200, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::size_t> order(c.segments.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        expectSameAnswers(c.segments, order);
        std::reverse(order.begin(), order.end());
        expectSameAnswers(c.segments, order);
    }
}

TEST(IndexCacheSearch, AgreesWithTheWalkOnRandomLayouts)
{
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<Seg> segments(1 + random() % 8);
        for (Seg& s : segments) {
            s.start = static_cast<long long>(random() % 50);
            // A few open-ended, the others short or long.
            const unsigned int kind = random() % 10;
            s.duration = kind == 0 ? 0 : kind < 7 ? 1 + random() % 6 : 1 + random() % 30;
        }
        std::vector<std::size_t> order(segments.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::shuffle(order.begin(), order.end(), random);
        expectSameAnswers(segments, order);
    }
}

} // namespace
