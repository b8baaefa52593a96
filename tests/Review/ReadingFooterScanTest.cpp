// The backward scan for the footer of a file whose header names no footer
// and that has no RIP: windows that start 6,144 bytes apart and may search
// 6,160 bytes, so a key across a window's start is found by the window
// before it.
#include "HeaderMetadataTesting.h"
#include "StandardDictionary.h"
#include "TestSupport.h"

#include "DataIO/Memory/MemoryDataSource.h"
#include "MXFIO/Partition.h"
#include "MXFIO/Reader2.h"
#include "Packs/PartitionPack.h"

#include <gtest/gtest.h>

using namespace Velmora;
using namespace HeaderMetadataTesting;

namespace {

// A closed complete partition pack of the kind byte (02 header, 04 footer)
// at pack offset `at`, without essence containers: 108 bytes.
Bytes partitionPack(unsigned char kind, unsigned long long at)
{
    Bytes key = VelmoraTest::hex("06 0e 2b 34 02 05 01 01 0d 01 02 01 01 00 04 00");
    key[13] = kind;
    const Bytes value = be(1, 2) + be(3, 2) + be(1, 4) + be(at, 8) + be(0, 8) + be(0, 8) + be(0, 8) + be(0, 8) +
                        be(0, 4) + be(0, 8) + be(0, 4) +
                        VelmoraTest::hex("06 0e 2b 34 04 01 01 01 0d 01 02 01 01 01 09 00") + be(0, 4) + be(16, 4);
    return klv(key, value);
}

enum Filler { FILL, ESSENCE, OTHER };

// A KLV of `size` bytes in all: a fill item, an essence element or a KLV of
// another kind.
Bytes filler(unsigned long long size, Filler kind)
{
    const char* keys[] = {"06 0e 2b 34 01 01 01 02 03 01 02 10 01 00 00 00",
                          "06 0e 2b 34 01 02 01 01 0d 01 03 01 15 01 05 00",
                          "06 0e 2b 34 01 01 01 01 0f 7f 7f 7f 00 00 00 00"};
    return klv(VelmoraTest::hex(keys[kind]), Bytes(static_cast<std::size_t>(size - 20), 0));
}

// Header pack with its fill item, a KLV the scan does not pass over, then
// the footer pack whose key starts `fromEnd` bytes before the end, closed by
// a fill item.
Bytes fileWithFooterAt(unsigned long long size, unsigned long long fromEnd)
{
    const Bytes header = partitionPack(0x02, 0) + filler(20, FILL);
    const unsigned long long footerAt = size - fromEnd;
    return header + filler(footerAt - header.size(), OTHER) + partitionPack(0x04, footerAt) +
           filler(fromEnd - 108, FILL);
}

TEST(FooterScan, WindowsOf6144BytesSearching6160)
{
    const unsigned long long size = 40000;
    const struct Case {
        const char* name;
        unsigned long long fromEnd;
    } cases[] = {
        {"well inside the last window", 1000},
        {"at the last window's start", 6144},
        {"one byte before it: across the window start", 6145},
        {"16 bytes before it: the window before reaches it", 6160},
        {"just past that reach", 6161},
        {"at the start of the window before", 12288},
        {"across the next window start", 12289},
        {"in the first window of the file", size - 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = fileWithFooterAt(size, c.fromEnd);
        ASSERT_EQ(size, file.size());
        DataIO::Memory::MemoryDataSource source(file.data(), file.size());
        MXFIO::Reader2 reader(source, VelmoraDictionary::standardDictionary(), 65536);
        MXFIO::Partition* footer = reader.footerPartition();
        ASSERT_NE(nullptr, footer);
        EXPECT_EQ(size - c.fromEnd, footer->partitionAbsoluteOffset());
        EXPECT_EQ(size - c.fromEnd, footer->partitionPack().thisPartition());
        EXPECT_EQ(footer, reader.lastPartition());
    }
}

// Bytes after a footer: fill items leave it the file's footer, essence in
// the windows searched first means the file goes on past that footer, so
// none is taken for it; the last partition is still found.
TEST(FooterScan, EssenceAfterTheLastPartitionLeavesNoFooter)
{
    for (bool essence : {false, true}) {
        SCOPED_TRACE(essence ? "essence" : "fill");
        Bytes file = partitionPack(0x02, 0) + partitionPack(0x04, 108);
        for (int i = 0; i < 100; ++i)
            file = file + filler(200, essence ? ESSENCE : FILL);
        DataIO::Memory::MemoryDataSource source(file.data(), file.size());
        MXFIO::Reader2 reader(source, VelmoraDictionary::standardDictionary(), 65536);
        MXFIO::Partition* footer = reader.footerPartition();
        EXPECT_EQ(essence, footer == nullptr);
        MXFIO::Partition* last = reader.lastPartition();
        ASSERT_NE(nullptr, last);
        EXPECT_EQ(108u, last->partitionAbsoluteOffset());
    }
}

} // namespace
