// mxfdump on the reading fixtures: the structures it reads wholly exit 0
// with every element counted; what it could read only in part, or not at
// all, it says and exits non-zero.
#include "ReadingTesting.h"

#include "TestSupport.h"

#include <algorithm>

using namespace ReadingTesting;

TEST(ReadingMxfdump, ExitsNonZeroWhenItCouldNotReadTheWholeFile)
{
    struct Case {
        const char* fixture;
        bool whole;
        const char* says;
    };
    const Case cases[] = {
        {"clip_pcm_frame_index", true, "  track 2: 1 elements\n"},
        {"private_key_data", true, "  track 3: 10 elements\n"},
        {"rip_without_body", true, "  track 3: 10 elements\n"},
        {"private_descriptor", false, "  not readable: "},
        {"index_past_end", false, "where the container holds no data."},
        {"duplicate_track_number", false, "have the same track number 0x15010500"},
        {"set_past_area", false, "runs past the end of the header metadata"},
        {"hbc_inside_set", false, "runs past the end of the header metadata"},
        {"truncated_no_index", false, "partial: the header names the footer at 60928, past the file's 45568 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        const Dump dump = mxfdump(readingPath(c.fixture));
        EXPECT_EQ(c.whole, dump.status == 0) << dump.status;
        EXPECT_NE(std::string::npos, dump.output.find(c.says)) << dump.output;
        if (c.whole) {
            EXPECT_EQ(std::string::npos, dump.output.find("read only in part")) << dump.output;
            EXPECT_EQ(std::string::npos, dump.output.find("not readable")) << dump.output;
        }
    }
}

// The file cut inside its footer pack, with the header's FooterPartition
// cleared as in an open header: the partition walk ends quietly there, so
// mxfdump looks at how the file ends.
TEST(ReadingMxfdump, AFileCutInsideAPartitionPackIsPartial)
{
    Bytes bytes = VelmoraTest::fixtureBytes("op1a_mpeg2_pcm.mxf");
    std::size_t head = 0;
    VelmoraTest::berLengthAt(bytes, 0, head);
    const std::size_t field = head + 24; // FooterPartition
    std::size_t footer = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        footer = footer << 8 | bytes.at(field + i);
        bytes[field + i] = 0;
    }
    const Bytes footerKey = VelmoraTest::hex("06 0e 2b 34 02 05 01 01 0d 01 02 01 01 04");
    ASSERT_TRUE(std::equal(footerKey.begin(), footerKey.end(), bytes.begin() + footer));

    VelmoraTest::TempDir dir;
    const std::string whole = dir.file("whole.mxf");
    VelmoraTest::writeFile(whole, bytes);
    const Dump complete = mxfdump(whole);
    EXPECT_EQ(0, complete.status) << complete.output;
    EXPECT_EQ(std::string::npos, complete.output.find("partial")) << complete.output;
    // Inside the value, the length and the key.
    for (const std::size_t end : {footer + 40, footer + 17, footer + 10}) {
        SCOPED_TRACE(end - footer);
        const std::string cut = dir.file("cut.mxf");
        VelmoraTest::writeFile(cut, Bytes(bytes.begin(), bytes.begin() + end));
        const Dump dump = mxfdump(cut);
        EXPECT_NE(0, dump.status) << dump.output;
        EXPECT_NE(std::string::npos, dump.output.find("partial: the file ends inside the triplet at " +
                                                      std::to_string(footer)))
            << dump.output;
    }
}
