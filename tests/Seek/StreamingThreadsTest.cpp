// The streaming index provider's own state is locked: polls, searches and
// last-segment questions from two threads at once (under ThreadSanitizer in
// the threads build).
#include "SeekTesting.h"

#include "ImmediatePollProfile.h"

#include "MXFIO/IndexTableProvider.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace Velmora;
using namespace SeekTesting;

namespace {

TEST(StreamingThreads, PollsSearchesAndLastSegmentTogether)
{
    Opened opened(PartitionTesting::fileBytes("op1a_mpeg2_longgop_bodies.mxf"), true);
    Templates::SharedPtr<MXFIO::IndexTableCache> cache(new MXFIO::IndexTableCompleteCache(2, 1), true);
    VelmoraTest::ImmediatePollProfile profile;
    MXFIO::IndexTableStreamingProvider provider(cache, *opened.reader, 2, &profile);
    std::atomic<int> found{0};
    std::thread poller([&] {
        for (int i = 0; i < 200; ++i) {
            provider.refresh();
            if (provider.lastSegment().get() != nullptr)
                ++found;
        }
    });
    std::thread searcher([&] {
        for (long long n = 262; n >= 0; --n)
            provider.loadSegment(n);
    });
    poller.join();
    searcher.join();
    EXPECT_EQ(200, found.load());
    for (long long n = 0; n < 263; ++n)
        ASSERT_NE(nullptr, provider.segment(n).get()) << n;
    EXPECT_EQ(260, provider.lastSegment()->indexStartPosition().value());
}

} // namespace
