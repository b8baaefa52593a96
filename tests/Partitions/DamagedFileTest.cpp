// Every walk over a damaged file ends, with none or a typed exception; a
// walk never returns to a partition it has passed.
#include "PartitionTesting.h"

#include "Exceptions/Exceptions.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

using namespace Velmora;
using namespace PartitionTesting;

namespace {

// Runs one operation; a library exception is an accepted outcome.
void attempt(const std::function<void()>& operation)
{
    try {
        operation();
    } catch (const Exceptions::BaseException&) {
    }
}

void exercise(const Bytes& bytes)
{
    InMemory m(bytes);
    // Each step of a walk meets a partition pack of its own, so no walk can
    // take more steps than there are 17-byte triplets.
    const size_t bound = bytes.size() / 17 + 2;
    std::vector<MXFIO::Partition*> seen;
    attempt([&] {
        MXFIO::Partition* p = m.reader.headerPartition();
        size_t steps = 0;
        unsigned long long offset = 0;
        for (; p != nullptr; p = m.reader.nextPartition(p)) {
            ASSERT_LT(++steps, bound);
            if (steps > 1) {
                ASSERT_GT(p->partitionAbsoluteOffset(), offset);
            }
            offset = p->partitionAbsoluteOffset();
            seen.push_back(p);
        }
    });
    attempt([&] {
        MXFIO::Partition* h = m.reader.headerPartition();
        m.reader.nextPartition(h, 77);
        m.reader.nextIndexPartition(h, 77);
        m.reader.nextClosedPartition(h);
        m.reader.nextCompletePartition(h);
    });
    attempt([&] { m.reader.firstPartitionWithFinalMetadata(); });
    attempt([&] { m.reader.footerPartition(); });
    attempt([&] {
        size_t steps = 0;
        std::set<MXFIO::Partition*> back;
        for (MXFIO::Partition* p = m.reader.lastPartition(); p != nullptr; p = m.reader.previousPartition(p)) {
            ASSERT_LT(++steps, bound);
            ASSERT_TRUE(back.insert(p).second);
        }
    });
    attempt([&] {
        MXFIO::Partition* last = m.reader.lastPartition();
        m.reader.previousPartition(last, 77);
        m.reader.previousIndexPartition(last, 77);
    });
    attempt([&] { m.reader.lastPartition(bytes.size() + 1); });
    attempt([&] { m.reader.lastPartition(7000); });
    attempt([&] { m.reader.backwardFirstPartitionWithFinalMetadata(); });
    attempt([&] { m.reader.loadRIP(); });
    attempt([&] { m.reader.loadRipFromFooter(); });
    attempt([&] {
        if (m.reader.rip().get() == nullptr)
            return;
        for (auto it = m.reader.rip()->offsetIndexedBegin(); it != m.reader.rip()->offsetIndexedEnd(); ++it)
            attempt([&] { m.reader.partitionAtOffset(it->first); });
    });
    // Every partition met so far, through all the walks above.
    std::vector<MXFIO::Partition*> cached;
    for (MXFIO::Partition* p = m.reader.lastLoadedPartition(); p != nullptr && cached.size() < bound;) {
        cached.push_back(p);
        break;
    }
    cached.insert(cached.end(), seen.begin(), seen.end());
    for (MXFIO::Partition* p : cached) {
        attempt([&] { p->metadata(); });
        attempt([&] {
            size_t steps = 0;
            unsigned long long last = 0;
            for (;;) {
                Templates::auto_ptr<KLV::Packet> k = p->nextIndexTableSegmentsKLV();
                if (k.get() == nullptr)
                    break;
                ASSERT_LT(++steps, bound);
                // No segment is handed out twice.
                if (steps > 1) {
                    ASSERT_GT(k->keyAbsoluteOffset(), last);
                }
                last = k->keyAbsoluteOffset();
            }
        });
        attempt([&] {
            size_t steps = 0;
            for (;;) {
                Templates::auto_ptr<KLV::Packet> k = p->nextBodyKLV(16);
                if (k.get() == nullptr)
                    break;
                ASSERT_LT(++steps, bound);
            }
        });
    }
}

} // namespace

TEST(DamagedFiles, EveryWalkEnds)
{
    for (const std::string& name : fixtures()) {
        for (const Variant& v : damagedVariants(fileBytes(name))) {
            SCOPED_TRACE(name + ": " + v.name);
            exercise(v.bytes);
            if (v.name.compare(0, 3, "cut") == 0)
                exercise(garbageRunIn(v.bytes, 40));
        }
    }
}

TEST(DamagedFiles, LinksThatLeadBack)
{
    const Bytes file = fileBytes("op1a_mpeg2_longgop_bodies.mxf");
    const Layout layout = straightWalk(file);
    ASSERT_GE(layout.partitions.size(), 3u);
    const PackRow& body = layout.partitions[1];

    // A PreviousPartition naming the partition itself: the backward step
    // refuses it instead of giving the same partition for ever.
    Bytes self = file;
    const PackRow& footer = layout.partitions.back();
    put64(self, packValueOffset(file, footer.offset) + PREVIOUS_PARTITION, footer.thisPartition);
    InMemory a(self);
    MXFIO::Partition* f = a.reader.footerPartition();
    ASSERT_NE(f, nullptr);
    EXPECT_THROW(a.reader.previousPartition(f), Exceptions::InvalidFormat);
    EXPECT_THROW(a.reader.previousPartition(f, 99), Exceptions::InvalidFormat);
    // Forward, the same link is an inconsistent successor.
    MXFIO::Partition* p = a.reader.headerPartition();
    EXPECT_THROW(
        {
            for (int i = 0; p != nullptr && i < 10; ++i)
                p = a.reader.nextPartition(p);
        },
        Exceptions::InvalidFormat);

    // A ThisPartition missing from the RIP: the walk still goes forward only
    // and reaches the footer.
    Bytes moved = file;
    put64(moved, packValueOffset(file, body.offset) + THIS_PARTITION, body.thisPartition + 3);
    InMemory c(moved);
    ASSERT_TRUE(c.reader.loadRIP());
    std::vector<unsigned long long> offsets;
    for (MXFIO::Partition* p = c.reader.headerPartition(); p != nullptr; p = c.reader.nextPartition(p)) {
        offsets.push_back(p->partitionAbsoluteOffset());
        ASSERT_LE(offsets.size(), layout.partitions.size());
    }
    EXPECT_EQ(offsets.back(), layout.partitions.back().offset);
    // Filtered walks that find nothing end.
    EXPECT_EQ(c.reader.nextPartition(c.reader.headerPartition(), 99), nullptr);
    EXPECT_EQ(c.reader.nextIndexPartition(c.reader.headerPartition(), 99), nullptr);

    // Byte counts whose sum wraps end the footer search's chain instead of
    // sending it back.
    Bytes wrapped = zeroFooterPartition(stripRIP(file));
    const PackRow& lastBody = layout.partitions[layout.partitions.size() - 2];
    put64(wrapped, packValueOffset(file, lastBody.offset) + HEADER_BYTE_COUNT, ~0ull - 10);
    put64(wrapped, packValueOffset(file, lastBody.offset) + INDEX_BYTE_COUNT, 100);
    InMemory d(wrapped);
    attempt([&] { d.reader.footerPartition(); });
    attempt([&] { d.reader.lastPartition(); });
}
