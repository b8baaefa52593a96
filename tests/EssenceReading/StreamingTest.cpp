// A file still being written, served through a StreamingDataSource: the DV
// fixture cut before its second element, then before its footer, then whole.
#include "EssenceReadingTesting.h"

#include "MXFIO/ContentStorageProfile.h"
#include "MXFIO/ContentStorageReader.h"
#include "MXFIO/Partition.h"

using namespace Velmora;
using namespace EssenceReadingTesting;
using MXFIO::EssenceReader;
using Templates::Rational;

TEST(Streaming, DurationsFollowTheGrowingFile)
{
    const Bytes dv = VelmoraTest::fixtureBytes("dv_pal.mxf");
    const std::vector<Probed> probed = probedPackets("dv_pal");
    ASSERT_EQ(2u, probed.size());
    // Cut where the body holds exactly one edit unit.
    unsigned long long footer = 0, cut = 0;
    {
        OpenFile whole(dv);
        footer = whole.reader.footerPartition()->partitionAbsoluteOffset();
        MXFIO::ContentStorageReader container(whole.reader, whole.containerData(), true, true,
                                              Templates::SharedPtr<MXFIO::ContentStorageProfile>());
        cut = whole.reader.headerPartition()->bodyAbsoluteOffset() + container.editUnitByteCount();
    }
    ASSERT_LT(cut, probed[1].pos);
    GrowingSource source(dv, cut);
    OpenFile file(source);
    MXFIO::ContentStorageReader container(file.reader, file.containerData(), true, true,
                                          Templates::SharedPtr<MXFIO::ContentStorageProfile>());
    auto reader = essenceReader(file, *file.material());
    // The header metadata says 2 until the source is looked at.
    EXPECT_EQ(2, container.duration());
    container.refreshSource();
    EXPECT_EQ(1, container.duration());
    EXPECT_EQ(Rational<long long>(1, 25), reader->duration());
    std::vector<Delivery> got = readAll(*reader);
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ(probed[0].pos, got[0].offset);

    // More data, still no footer: reading goes on past the earlier end.
    source.setVisible(footer);
    container.refreshSource();
    EXPECT_EQ(2, container.duration());
    reader->refreshSource();
    EXPECT_EQ(Rational<long long>(2, 25), reader->duration());
    got = readAll(*reader);
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ(probed[1].pos, got[0].offset);
    EXPECT_EQ(probed[1].size, got[0].length);

    // The whole file: once its size stops changing and the footer is
    // there, the duration comes from the container and streaming ends.
    source.setVisible(dv.size());
    container.refreshSource();
    container.refreshSource();
    EXPECT_EQ(2, container.duration());
    container.refreshSource();
    EXPECT_EQ(2, container.duration());
    reader->refreshSource();
    reader->refreshSource();
    EXPECT_EQ(Rational<long long>(2, 25), reader->duration());
    EXPECT_TRUE(readAll(*reader).empty());
    reader->rewind();
    EXPECT_EQ(2u, readAll(*reader).size());
}
