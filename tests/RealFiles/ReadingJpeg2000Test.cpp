// JPEG 2000 labels of ST 422:2019 (byte 14: 3 I1, 4 I2, 5 F1, 6 P1) on
// GStreamer's frame-wrapped JPEG 2000 file: every one reads its five
// codestreams as ffprobe does, in both index modes; a byte 14 no mapping
// defines still refuses the container.
#include "ReadingTesting.h"

#include "GenericContainer/RP224UniversalLabels.h"
#include "MXFIO/ContentStorageProfile.h"
#include "MXFIO/ContentStorageReader.h"
#include "Metadata/Structural/FileDescriptor.h"

#include <cstdio>

using namespace Velmora;
using namespace Velmora::Metadata::Structural;
using namespace EssenceReadingTesting;
using namespace ReadingTesting;
using MXFIO::EssenceReader;

namespace {

// Counting bytes from 0, this differs from the label built below in byte 7 (07 there becomes 0d)
// and in byte 14, which is 01 here.
const char* const WRITTEN = "06 0e 2b 34 04 01 01 07 0d 01 03 01 02 0c 01 00";

// The label as IMF tools write it: version byte 0D, the given byte 14.
Bytes withByte14(unsigned int value)
{
    char label[64];
    // %02x keeps byte 14 at two digits, so 3 gives "03" and the text stays 16 spaced pairs: 47
    // characters and the terminator, within the 64.
    std::snprintf(label, sizeof label, "06 0e 2b 34 04 01 01 0d 0d 01 03 01 02 0c %02x 00", value);
    return relabelled(VelmoraTest::fixtureBytes("gst_jpeg2000.mxf"), WRITTEN, label);
}

} // namespace

TEST(ReadingJpeg2000, LabelsOfEveryWrappingReadAsFfprobeDoes)
{
    using namespace GenericContainer::RP224UniversalLabels;
    struct Case {
        unsigned int byte14;
        WrappingKind wrapping;
    };
    // The essence is the same in all four cases; the label alone makes 3 and 5 classify as custom
    // wrapped, 4 and 6 as frame wrapped, and the elements read must not change with it.
    for (const Case& c : {Case{3, CUSTOM_WRAPPED}, Case{4, FRAME_WRAPPED}, Case{5, CUSTOM_WRAPPED},
                          Case{6, FRAME_WRAPPED}}) {
        SCOPED_TRACE("byte 14 = " + std::to_string(c.byte14));
        const Bytes bytes = withByte14(c.byte14);
        OpenFile file(bytes);
        const FileDescriptor* descriptor =
            dynamic_cast<const FileDescriptor*>(file.filePackages().front()->descriptor());
        // A failed cast gives null, and the assertion then ends the whole test before the
        // dereference, leaving later cases unrun.
        ASSERT_NE(nullptr, descriptor);
        EXPECT_EQ(c.wrapping, essenceContainerInfo(*descriptor->essenceContainer()).wrapping);
        expectProbedInBothModes(file, "gst_jpeg2000");
        VelmoraTest::TempDir dir;
        VelmoraTest::writeFile(dir.file("j2k.mxf"), bytes);
        const Dump dump = mxfdump(dir.file("j2k.mxf"));
        EXPECT_EQ(0, dump.status) << dump.output;
        EXPECT_NE(std::string::npos, dump.output.find("track 2: 5 elements")) << dump.output;
    }
}

TEST(ReadingJpeg2000, UndefinedWrappingStillRefusesTheContainer)
{
    // 7 is one past the highest value accepted above, 0 one below the fixture's own 1.
    for (unsigned int byte14 : {0u, 7u}) {
        SCOPED_TRACE("byte 14 = " + std::to_string(byte14));
        OpenFile file(withByte14(byte14));
        // The file itself is opened outside the expectation, so the exception has to come from
        // building the container reader.
        EXPECT_THROW(MXFIO::ContentStorageReader(file.reader, file.containerData(), true, true,
                                                 Templates::SharedPtr<MXFIO::ContentStorageProfile>()),
                     Exceptions::InvalidValue);
        VelmoraTest::TempDir dir;
        VelmoraTest::writeFile(dir.file("j2k.mxf"), withByte14(byte14));
        const Dump dump = mxfdump(dir.file("j2k.mxf"));
        EXPECT_NE(0, dump.status);
        // A non-zero status alone could also come from a crash; the text shows that the tool
        // reported the refusal.
        EXPECT_NE(std::string::npos, dump.output.find("not readable: ")) << dump.output;
    }
}
