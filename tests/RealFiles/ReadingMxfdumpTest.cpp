// mxfdump on the reading fixtures: the structures it reads wholly exit 0
// with every element counted; what it could read only in part, or not at
// all, it says and exits non-zero.
#include "ReadingTesting.h"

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
