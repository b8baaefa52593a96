// Partition walks over the fixtures and their undamaged variants agree with
// a straight KLV walk of the same bytes.
#include "PartitionTesting.h"

#include "Exceptions/Exceptions.h"
#include "Packs/PartitionPack.h"

#include <gtest/gtest.h>

using namespace Velmora;
using namespace PartitionTesting;

namespace {

using RipMap = std::map<unsigned long long, unsigned int>;

// One way of presenting a fixture to the reader. runIn is the number of bytes before the header
// pack, and rip tells whether loadRIP should succeed.
struct Form {
    std::string name;
    Bytes bytes;
    unsigned long long runIn;
    bool rip;
};

// The run-in is always put on last, because stripRIP and zeroFooterPartition walk their input from
// offset 0 and would not find the first pack behind garbage.
std::vector<Form> forms(const Bytes& file)
{
    // The forms take away, step by step, what could lead a reader to the end of the file: first
    // the RIP, then the FooterPartition values as well. What remains for finding the last
    // partition is the partitions themselves.
    return {
        {"as written", file, 0, straightWalk(file).hasRIP},
        {"garbage run-in", garbageRunIn(file, 1000), 1000, straightWalk(file).hasRIP},
        {"fill run-in", fillRunIn(file, 300), 300, straightWalk(file).hasRIP},
        {"RIP stripped", stripRIP(file), 0, false},
        {"RIP stripped, FooterPartition zeroed", zeroFooterPartition(stripRIP(file)), 0, false},
        {"run-in, RIP stripped, FooterPartition zeroed", garbageRunIn(zeroFooterPartition(stripRIP(file)), 77), 77,
         false},
    };
}

// Only offset is absolute. thisPartition, previousPartition and footerPartition are counted from
// the run-in's end and stay as they are, whatever the run-in.
std::vector<PackRow> shifted(std::vector<PackRow> rows, unsigned long long by)
{
    for (PackRow& r : rows)
        r.offset += by;
    return rows;
}

} // namespace

// One reader serves all checks of a form, so the later ones run on partitions that the forward
// walk has already loaded. Lookups on readers that have loaded little or nothing are tested
// separately below.
TEST(ReaderWalk, WalksEqualTheStraightWalk)
{
    for (const std::string& name : fixtures()) {
        const Bytes file = fileBytes(name);
        const Layout plain = straightWalk(file);
        for (const Form& form : forms(file)) {
            SCOPED_TRACE(name + ", " + form.name);
            const Layout expected = straightWalk(form.bytes, form.runIn);
            // A run-in moves every absolute offset by exactly its length.
            ASSERT_EQ(shifted(straightWalk(form.runIn ? Bytes(form.bytes.begin() + form.runIn, form.bytes.end())
                                                      : form.bytes)
                                  .partitions,
                              form.runIn),
                      expected.partitions);

            InMemory m(form.bytes);
            MXFIO::Partition* header = m.reader.headerPartition();
            ASSERT_NE(header, nullptr);
            // Compared by address: asking again must give the cached object, not a second one for
            // the same pack.
            EXPECT_EQ(header, m.reader.headerPartition());
            EXPECT_EQ(header->partitionAbsoluteOffset(), form.runIn);
            KLV::Value* runIn = m.reader.runIn();
            if (form.runIn == 0) {
                // A header pack at offset 0 means there is no run-in, which is reported as null
                // and not as an empty value.
                EXPECT_EQ(runIn, nullptr);
            } else {
                ASSERT_NE(runIn, nullptr);
                EXPECT_EQ(runIn->totalLength(), form.runIn);
                EXPECT_EQ(runIn, m.reader.runIn());
                Bytes got(form.runIn);
                runIn->readValue(got.data(), got.size());
                EXPECT_EQ(got, Bytes(form.bytes.begin(), form.bytes.begin() + form.runIn));
            }

            // Keeps the pointers and not just the rows, so that the backward walk can later be
            // held to the very same objects.
            std::vector<MXFIO::Partition*> forward;
            for (MXFIO::Partition* p = header; p != nullptr; p = m.reader.nextPartition(p))
                forward.push_back(p);
            std::vector<PackRow> rows;
            for (MXFIO::Partition* p : forward)
                rows.push_back(rowOf(*p));
            EXPECT_EQ(rows, expected.partitions);
            for (size_t i = 0; i < forward.size(); ++i)
                EXPECT_EQ(forward[i]->metadataAbsoluteOffset(), expected.metadataOffsets[i]) << i;

            MXFIO::Partition* footer = m.reader.footerPartition();
            const bool hasFooter = expected.partitions.back().kind == Packs::PartitionPack::FOOTER_PARTITION;
            EXPECT_EQ(footer, hasFooter ? forward.back() : nullptr);
            EXPECT_EQ(m.reader.lastPartition(), forward.back());
            // An argument ten bytes past the end of the file must still lead to the last
            // partition.
            EXPECT_EQ(m.reader.lastPartition(form.bytes.size() + 10), forward.back());
            // Holds because the forward walk above has loaded every partition up to the last one.
            EXPECT_EQ(m.reader.lastLoadedPartition(), forward.back());

            std::vector<MXFIO::Partition*> backward;
            for (MXFIO::Partition* p = m.reader.lastPartition(); p != nullptr; p = m.reader.previousPartition(p))
                backward.insert(backward.begin(), p);
            EXPECT_EQ(backward, forward);

            EXPECT_EQ(m.reader.loadRIP(), form.rip);
            if (form.rip) {
                RipMap loaded(m.reader.rip()->offsetIndexedBegin(), m.reader.rip()->offsetIndexedEnd());
                // Compared with the RIP of the fixture as it was before any run-in, since the pack
                // offsets in a RIP do not move with the run-in.
                EXPECT_EQ(loaded, plain.rip);
            }
            // A file with a footer must allow the RIP to be rebuilt. Without one either result
            // passes here; FileEndingInABody checks for the false result.
            ASSERT_TRUE(m.reader.loadRipFromFooter() || !hasFooter);
            if (hasFooter) {
                RipMap built(m.reader.rip()->offsetIndexedBegin(), m.reader.rip()->offsetIndexedEnd());
                RipMap fromPacks;
                // Keyed by thisPartition rather than by the absolute offset, so that a run-in does
                // not change the expected map.
                for (const PackRow& r : expected.partitions)
                    fromPacks[r.thisPartition] = r.bodySID;
                EXPECT_EQ(built, fromPacks);
            }
        }
    }
}

TEST(ReaderWalk, FreshReadersFindTheSamePartitionsFromEitherEnd)
{
    for (const std::string& name : fixtures()) {
        SCOPED_TRACE(name);
        // Without a RIP, the backward walk has to find the last partition by other means. The 100
        // bytes in front make a mix-up of absolute and relative offsets show.
        const Bytes file = garbageRunIn(stripRIP(fileBytes(name)), 100);
        const Layout expected = straightWalk(file, 100);
        // Backward first, on a reader that has cached nothing else.
        InMemory back(file);
        std::vector<PackRow> rows;
        for (MXFIO::Partition* p = back.reader.lastPartition(); p != nullptr; p = back.reader.previousPartition(p))
            rows.insert(rows.begin(), rowOf(*p));
        EXPECT_EQ(rows, expected.partitions);
        // Found by pack offset (once the run-in is known), each one the
        // walk's own object.
        InMemory at(file);
        // Must come first: partitionAtOffset is given offsets counted from the run-in's end, and
        // this call establishes where that is.
        ASSERT_NE(at.reader.headerPartition(), nullptr);
        // Moves the source away from where the header search left it, so the lookups cannot depend
        // on that position.
        at.reader.source().seek(0);
        for (const PackRow& r : expected.partitions) {
            MXFIO::Partition* p = at.reader.partitionAtOffset(r.thisPartition);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(rowOf(*p), r);
        }
        MXFIO::Partition* p = at.reader.headerPartition();
        for (const PackRow& r : expected.partitions) {
            ASSERT_NE(p, nullptr);
            // The lookups above have loaded these partitions already, and the walk must hand out
            // the same objects instead of loading its own.
            EXPECT_EQ(p, at.reader.partitionAtOffset(r.thisPartition));
            p = at.reader.nextPartition(p);
        }
        EXPECT_EQ(p, nullptr);
    }
}

// The expected results come from the plain forward walk, filtered here by hand, so they hold only
// as far as that walk is right. WalksEqualTheStraightWalk checks it separately.
TEST(ReaderWalk, FilteredWalksAndFinalMetadata)
{
    for (const std::string& name : fixtures()) {
        SCOPED_TRACE(name);
        const Bytes file = fileBytes(name);
        const Layout expected = straightWalk(file);
        InMemory m(file);
        MXFIO::Partition* header = m.reader.headerPartition();
        std::vector<MXFIO::Partition*> all;
        for (MXFIO::Partition* p = header; p != nullptr; p = m.reader.nextPartition(p))
            all.push_back(p);
        // Starts behind from, so a partition that matches the filter itself is not its own
        // successor. Gives null when nothing later matches.
        auto firstAfter = [&](size_t from, auto pred) -> MXFIO::Partition* {
            for (size_t i = from + 1; i < all.size(); ++i)
                if (pred(all[i]->partitionPack()))
                    return all[i];
            return nullptr;
        };
        for (size_t i = 0; i < all.size(); ++i) {
            const Packs::PartitionPack& pack = all[i]->partitionPack();
            // A BodySID of 0 is a filter value like the others: from a partition without a body,
            // the next one without a body is expected.
            EXPECT_EQ(m.reader.nextPartition(all[i], pack.bodySID()),
                      firstAfter(i, [&](const Packs::PartitionPack& q) { return q.bodySID() == pack.bodySID(); }));
            EXPECT_EQ(m.reader.nextIndexPartition(all[i], 1),
                      firstAfter(i, [](const Packs::PartitionPack& q) { return q.indexSID() == 1; }));
            EXPECT_EQ(m.reader.nextClosedPartition(all[i]),
                      firstAfter(i, [](const Packs::PartitionPack& q) { return !q.isOpen(); }));
            EXPECT_EQ(m.reader.nextCompletePartition(all[i]),
                      firstAfter(i, [](const Packs::PartitionPack& q) { return q.isComplete(); }));
            MXFIO::Partition* previous = nullptr;
            // The decrement in the condition makes j run from i - 1 down to 0 with an unsigned
            // counter. For i = 2 it visits 1 and 0, for i = 0 nothing.
            for (size_t j = i; j-- > 0;)
                if (all[j]->partitionPack().indexSID() == 1) {
                    previous = all[j];
                    break;
                }
            EXPECT_EQ(m.reader.previousIndexPartition(all[i], 1), previous);
        }
        // Expected is the first closed partition that carries header metadata. If there is none,
        // for instance when each partition with metadata is open, the reader falls back to the
        // header partition.
        MXFIO::Partition* final = nullptr;
        for (MXFIO::Partition* p : all)
            if (p->partitionPack().headerByteCount() != 0 && !p->partitionPack().isOpen()) {
                final = p;
                break;
            }
        if (final == nullptr)
            final = header;
        EXPECT_EQ(m.reader.firstPartitionWithFinalMetadata(), final);
        MXFIO::Partition* backward = m.reader.backwardFirstPartitionWithFinalMetadata();
        ASSERT_NE(backward, nullptr);
        // Only the presence of header metadata is required of the backward search; which partition
        // it picks is left open.
        EXPECT_NE(backward->partitionPack().headerByteCount(), 0u);
    }
}

// The budget is the largest run-in accepted, bounds included. A fill item counts with its key and
// length: 300 bytes in all pass a budget of 300, and 301 do not.
TEST(ReaderWalk, RunInBudget)
{
    const Bytes file = stripRIP(fileBytes("op1a_mpeg2_pcm.mxf"));
    struct Case {
        const char* name;
        Bytes bytes;
        unsigned long long maxRunIn;
        bool found;
    } cases[] = {
        {"fill of exactly the budget", fillRunIn(file, 300), 300, true},
        {"fill one byte over", fillRunIn(file, 301), 300, false},
        {"garbage within the budget", garbageRunIn(file, 300), 300, true},
        {"garbage over the budget", garbageRunIn(file, 301), 300, false},
        {"no run-in, budget 0", file, 0, true},
        {"garbage, budget 0", garbageRunIn(file, 1), 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InMemory m(c.bytes, c.maxRunIn);
        MXFIO::Partition* header = m.reader.headerPartition();
        EXPECT_EQ(header != nullptr, c.found);
        if (header == nullptr) {
            // When no header partition is found, the bytes that were searched are not presented as
            // a run-in.
            EXPECT_EQ(m.reader.runIn(), nullptr);
            // This call throws where headerPartition returned null, so callers have to expect both
            // ways of failing.
            EXPECT_THROW(m.reader.firstPartitionWithFinalMetadata(), Exceptions::InvalidFormat);
        }
    }
}

TEST(ReaderWalk, RIPEdgeCases)
{
    const Bytes file = fileBytes("op1a_mpeg2_pcm.mxf");
    const Bytes bare = stripRIP(file);
    // Appends a four-byte big-endian number where a reader looks for the overall length of a RIP,
    // for example 00 00 00 15 for 21. No RIP is put in front of it.
    auto withTail = [&](unsigned int length) {
        Bytes b = bare;
        for (int i = 3; i >= 0; --i)
            b.push_back(static_cast<unsigned char>(length >> (8 * i)));
        return b;
    };
    // A RIP needs at least 21 bytes: 16 for the key, one for the length and four for the overall
    // length. So 20 is too short by itself, while 21 can be refused only by looking at the key it
    // points to. A length equal to the size points to byte 0, where the header pack lies. Three
    // bytes cannot hold the length field.
    struct Case {
        const char* name;
        Bytes bytes;
        bool loads;
    } cases[] = {
        {"file's RIP", file, true},
        {"no RIP", bare, false},
        {"overall length 20", withTail(20), false},
        {"overall length = size", withTail(static_cast<unsigned int>(bare.size() + 4)), false},
        {"overall length 21 on no RIP", withTail(21), false},
        {"three bytes", Bytes{1, 2, 3}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InMemory m(c.bytes);
        EXPECT_EQ(m.reader.loadRIP(), c.loads);
        // A failed load must leave the pointer null, so callers can test rip() instead of keeping
        // the result.
        EXPECT_EQ(m.reader.rip().get() != nullptr, c.loads);
    }
}

TEST(ReaderWalk, FileEndingInABody)
{
    for (const char* name : {"op1a_pipe.mxf", "gst_mpeg2_pcm.mxf", "op1a_mpeg2_longgop_bodies.mxf"}) {
        SCOPED_TRACE(name);
        const Bytes file = fileBytes(name);
        const Layout layout = straightWalk(file);
        // With three or more partitions, the one before the last is not the header, so the cut
        // file still ends in a later partition.
        ASSERT_GE(layout.partitions.size(), 3u);
        // Cut before the footer: the file ends in a body partition and its
        // essence.
        const Bytes cut(file.begin(), file.begin() + static_cast<long>(layout.partitions.back().offset));
        const PackRow& lastBody = layout.partitions[layout.partitions.size() - 2];
        InMemory m(cut);
        EXPECT_EQ(m.reader.footerPartition(), nullptr);
        MXFIO::Partition* last = m.reader.lastPartition();
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(rowOf(*last), lastBody);
        EXPECT_FALSE(m.reader.loadRipFromFooter());
        EXPECT_EQ(m.reader.rip().get(), nullptr);
        // The footer is still not there.
        EXPECT_EQ(m.reader.footerPartition(), nullptr);
    }
}
