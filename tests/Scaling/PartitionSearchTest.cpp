// The RIP search of the partition providers: the first and the last byte of
// every body lead to that body's partition, offsets between and past the
// bodies to none, whatever the estimate says and in whatever order the
// bodies were learnt, and a search reads about log2(count) partitions at
// most, also when the estimate is far off. On bodies out of order a search
// with a fixed count answers as a new provider does, whatever it learnt.
#include "CraftedFiles.h"
#include "SeekTesting.h"

#include "ImmediatePollProfile.h"

#include "MXFIO/PartitionProvider.h"
#include "Packs/PartitionPack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace Velmora;
using namespace SeekTesting;

namespace {

using Templates::SharedPtr;

PartitionPlan partition(int kind, unsigned long long bodyOffset, unsigned long long bodyBytes)
{
    PartitionPlan p;
    p.kind = kind;
    p.bodySID = kind == 3 ? 1 : 0;
    p.bodyOffset = bodyOffset;
    if (bodyBytes != 0)
        p.body = klv(elementKey(0x15010500), bodyBytes - 20);
    return p;
}

// Bodies of the given sizes (0: an empty body, else at least 20 bytes) one
// after the other in the stream, between a header and a footer.
Bytes layout(const std::vector<unsigned long long>& sizes)
{
    std::vector<PartitionPlan> plans = {partition(2, 0, 0)};
    unsigned long long offset = 0;
    for (unsigned long long size : sizes) {
        plans.push_back(partition(3, offset, size));
        offset += size;
    }
    plans.push_back(partition(4, 0, 0));
    return craftFile(plans);
}

// Counts the partitions a search reads: each one is told to learn.
template <typename Provider> class Counting : public Provider {
public:
    using Provider::Provider;
    void learn(MXFIO::Partition* partition) override
    {
        ++reads;
        Provider::learn(partition);
    }
    unsigned int reads = 0;
};

struct Case {
    const char* name;
    std::vector<unsigned long long> sizes;
};

std::vector<Case> cases()
{
    std::vector<Case> all = {
        {"one partition", {100}},
        {"one empty partition", {0}},
        {"two", {100, 300}},
        {"empty first and last", {0, 100, 100, 0}},
        {"empty runs", {100, 0, 0, 0, 40, 0, 500, 0, 0, 60}},
    };
    Case even{"64 even", std::vector<unsigned long long>(64, 100)};
    all.push_back(even);
    // Sizes that make the mean miss most bodies, with empty ones among them.
    Case uneven{"200 uneven", {}};
    for (unsigned int i = 0; i < 200; ++i)
        uneven.sizes.push_back(i % 17 == 5 ? 0 : 20 + (i * 7919) % 500 + (i / 50) * 400);
    all.push_back(uneven);
    Case growing{"100 growing", {}};
    for (unsigned int i = 0; i < 100; ++i)
        growing.sizes.push_back(20 + i * i);
    all.push_back(growing);
    return all;
}

// The body that holds offset, by a walk over the sizes; -1 for none.
long long holder(const std::vector<unsigned long long>& sizes, unsigned long long offset)
{
    unsigned long long start = 0;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        if (offset >= start && offset - start < sizes[i])
            return static_cast<long long>(i);
        start += sizes[i];
    }
    return -1;
}

template <typename Provider>
void expectEveryBodyFound(const Case& c, Provider& provider, long long (*hint)(unsigned long long offset))
{
    std::vector<unsigned long long> starts;
    unsigned long long end = 0;
    for (unsigned long long size : c.sizes) {
        starts.push_back(end);
        end += size;
    }
    std::vector<unsigned long long> offsets = {end, end + 1, end + 1000, ~0ULL, ~0ULL - 1};
    for (std::size_t i = 0; i < c.sizes.size(); ++i) {
        if (c.sizes[i] == 0)
            continue;
        offsets.push_back(starts[i]);
        offsets.push_back(starts[i] + c.sizes[i] - 1);
        offsets.push_back(starts[i] + c.sizes[i] / 2);
    }
    // Then the same offsets shuffled, twice: the bodies are learnt in no
    // order, and the second round finds most of them in what was learnt.
    std::vector<unsigned long long> shuffled = offsets;
    std::mt19937 random(7);
    for (int round = 0; round < 2; ++round) {
        std::shuffle(shuffled.begin(), shuffled.end(), random);
        offsets.insert(offsets.end(), shuffled.begin(), shuffled.end());
    }
    // Two reads per halving, and the estimate and the last one.
    const unsigned int bound = 2 * static_cast<unsigned int>(std::ceil(std::log2(c.sizes.size() + 1))) + 2;
    for (unsigned long long offset : offsets) {
        SCOPED_TRACE("offset " + std::to_string(offset));
        provider.reads = 0;
        MXFIO::Partition* found = provider.partitionFor(offset, hint(offset));
        const long long expected = holder(c.sizes, offset);
        if (expected < 0) {
            EXPECT_EQ(nullptr, found);
        } else {
            ASSERT_NE(nullptr, found);
            EXPECT_EQ(starts[static_cast<std::size_t>(expected)], found->partitionPack().bodyOffset());
            EXPECT_NE(0u, c.sizes[static_cast<std::size_t>(expected)]);
        }
        EXPECT_LE(provider.reads, bound);
    }
}

long long noHint(unsigned long long)
{
    return 0;
}
long long farHint(unsigned long long offset)
{
    return static_cast<long long>(offset % 7 == 0 ? 0 : ~0ULL >> 2);
}
long long fairHint(unsigned long long offset)
{
    return static_cast<long long>(offset / 150);
}

TEST(PartitionSearch, FindsTheFirstAndLastByteOfEveryBody)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        Opened opened(layout(c.sizes), true);
        MXFIO::Reader2& reader = static_cast<MXFIO::Reader2&>(*opened.reader);
        ASSERT_TRUE(reader.loadRIP());
        {
            SCOPED_TRACE("estimate");
            Counting<MXFIO::EstimatePartitionProvider> estimate(reader, *reader.rip(), 1);
            expectEveryBodyFound(c, estimate, noHint);
        }
        VelmoraTest::ImmediatePollProfile* profile = new VelmoraTest::ImmediatePollProfile;
        profile->editUnits = 1;
        SharedPtr<MXFIO::ContentStorageProfile> shared(profile, true);
        for (auto hint : {noHint, farHint, fairHint}) {
            SCOPED_TRACE("fixed edit units");
            Counting<MXFIO::FixedEditUnitCountPartitionProvider> fixed(reader, *reader.rip(), 1, shared);
            expectEveryBodyFound(c, fixed, hint);
        }
    }
}

TEST(PartitionSearch, SearchesLeaveTheEstimateAsLearnt)
{
    // Bodies of 100 bytes, then ten times as large: the mean learnt from the
    // first searches points far too low for the later ones.
    std::vector<unsigned long long> sizes(40, 100);
    for (int i = 0; i < 40; ++i)
        sizes.push_back(1000);
    Opened opened(layout(sizes), true);
    MXFIO::Reader2& reader = static_cast<MXFIO::Reader2&>(*opened.reader);
    ASSERT_TRUE(reader.loadRIP());
    Counting<MXFIO::EstimatePartitionProvider> estimate(reader, *reader.rip(), 1);
    const unsigned long long mean = estimate.meanBodySize();
    EXPECT_EQ(1000u, mean);
    for (unsigned long long offset = 0; offset < 44000; offset += 997) {
        MXFIO::Partition* found = estimate.partitionFor(offset, 0);
        ASSERT_NE(nullptr, found) << offset;
        const unsigned long long start = found->partitionPack().bodyOffset();
        EXPECT_LE(start, offset);
        EXPECT_LT(offset - start, start < 4000 ? 100u : 1000u);
    }
}

TEST(PartitionSearch, BodiesOutOfOrderGiveTheAnswersOfAFreshSearch)
{
    // BodyOffsets that fall back, jump ahead or overlap an earlier body: the
    // search with a fixed count answers from its hint alone, so a provider
    // that has learnt every body answers as a new one does.
    const std::vector<std::pair<unsigned long long, unsigned long long>> bodies = {
        {0, 100}, {100, 100}, {1000, 100}, {200, 100}, {300, 100}, {250, 100}, {400, 100}, {400, 0}, {500, 100}};
    std::vector<PartitionPlan> plans = {partition(2, 0, 0)};
    for (const auto& body : bodies)
        plans.push_back(partition(3, body.first, body.second));
    plans.push_back(partition(4, 0, 0));
    Opened opened(craftFile(plans), true);
    MXFIO::Reader2& reader = static_cast<MXFIO::Reader2&>(*opened.reader);
    ASSERT_TRUE(reader.loadRIP());
    VelmoraTest::ImmediatePollProfile* profile = new VelmoraTest::ImmediatePollProfile;
    profile->editUnits = 1;
    SharedPtr<MXFIO::ContentStorageProfile> shared(profile, true);
    MXFIO::FixedEditUnitCountPartitionProvider learnt(reader, *reader.rip(), 1, shared);
    for (long long hint = 0; hint < static_cast<long long>(bodies.size()); ++hint)
        learnt.partitionFor(~0ULL, hint);
    for (int round = 0; round < 2; ++round) {
        for (unsigned long long offset = 0; offset < 1200; offset += 10) {
            for (long long hint = 0; hint < static_cast<long long>(bodies.size()); ++hint) {
                SCOPED_TRACE("offset " + std::to_string(offset) + " hint " + std::to_string(hint));
                MXFIO::FixedEditUnitCountPartitionProvider fresh(reader, *reader.rip(), 1, shared);
                EXPECT_EQ(fresh.partitionFor(offset, hint), learnt.partitionFor(offset, hint));
            }
        }
    }
}

} // namespace
