// Essence-container labels: every row, its wrapping byte, the bytes each
// mask ignores, and the failures with their texts.
#include "GenericContainer/RP224UniversalLabels.h"

#include "TestSupport.h"

#include <string>

using namespace Velmora;
using namespace Velmora::GenericContainer::RP224UniversalLabels;

namespace {

// Only a pointer is handed on, without a length, so the text must spell out all 16 bytes of a
// label.
Types::UniversalLabel ul(const char* hexText)
{
    const std::vector<unsigned char> bytes = VelmoraTest::hex(hexText);
    return Types::UniversalLabel(bytes.data());
}

// The label is kept as text because it also serves as the trace message that names a failing row.
struct Case {
    const char* label;
    EssenceContainerKind kind;
    WrappingKind wrapping;
};

// Byte numbers in the notes below count from 0: in a label ending 02.41.01, byte 13 is 02, byte 14
// is 41 and byte 15 is 01. Bytes that should not matter vary between rows, such as 41 and 3F for
// DV-DIF or the version in byte 7. The same value can mean different things by kind: 01 in byte 15
// is frame wrapping for DV-DIF but custom for MPEG PS. A new row should therefore state both
// expected values from its own kind's rule.
const Case cases[] = {
    // DV-DIF, byte 15
    {"06.0E.2B.34.04.01.01.01.0D.01.03.01.02.02.41.01", EC_DV_DIF, FRAME_WRAPPED},
    {"06.0E.2B.34.04.01.01.01.0D.01.03.01.02.02.3F.02", EC_DV_DIF, CLIP_WRAPPED},
    // D-10: bytes 14 and 15 not read
    {"06.0E.2B.34.04.01.01.01.0D.01.03.01.02.01.05.7F", EC_D10, FRAME_WRAPPED},
    {"06.0E.2B.34.04.01.01.01.0D.01.03.01.02.01.01.02", EC_D10, FRAME_WRAPPED},
    // MPEG ES, byte 15; another version byte
    {"06.0E.2B.34.04.01.01.0A.0D.01.03.01.02.04.60.01", EC_MPEG_ES, FRAME_WRAPPED},
    {"06.0E.2B.34.04.01.01.02.0D.01.03.01.02.04.60.02", EC_MPEG_ES, CLIP_WRAPPED},
    {"06.0E.2B.34.04.01.01.02.0D.01.03.01.02.04.60.03", EC_MPEG_ES, CUSTOM_WRAPPED},
    // Uncompressed pictures, byte 15
    {"06.0E.2B.34.04.01.01.01.0D.01.03.01.02.05.7F.01", EC_UNCOMPRESSED, FRAME_WRAPPED},
    {"06.0E.2B.34.04.01.01.01.0D.01.03.01.02.05.7F.02", EC_UNCOMPRESSED, CLIP_WRAPPED},
    {"06.0E.2B.34.04.01.01.01.0D.01.03.01.02.05.7F.00", EC_UNCOMPRESSED, CUSTOM_WRAPPED},
    // AES/BWF, byte 14 decides both
    {"06.0E.2B.34.04.01.01.01.0D.01.03.01.02.06.01.00", EC_BWF, FRAME_WRAPPED},
    {"06.0E.2B.34.04.01.01.01.0D.01.03.01.02.06.02.00", EC_BWF, CLIP_WRAPPED},
    {"06.0E.2B.34.04.01.01.01.0D.01.03.01.02.06.08.00", EC_BWF, CUSTOM_WRAPPED},
    {"06.0E.2B.34.04.01.01.01.0D.01.03.01.02.06.03.00", EC_AES3, FRAME_WRAPPED},
    {"06.0E.2B.34.04.01.01.01.0D.01.03.01.02.06.04.00", EC_AES3, CLIP_WRAPPED},
    {"06.0E.2B.34.04.01.01.01.0D.01.03.01.02.06.09.00", EC_AES3, CUSTOM_WRAPPED},
    // MPEG PS / TS, AVC: only 2 is clip, 1 stays custom
    {"06.0E.2B.34.04.01.01.02.0D.01.03.01.02.08.E0.01", EC_MPEG_PS, CUSTOM_WRAPPED},
    {"06.0E.2B.34.04.01.01.02.0D.01.03.01.02.08.E0.02", EC_MPEG_PS, CLIP_WRAPPED},
    {"06.0E.2B.34.04.01.01.02.0D.01.03.01.02.09.E0.02", EC_MPEG_TS, CLIP_WRAPPED},
    {"06.0E.2B.34.04.01.01.02.0D.01.03.01.02.09.E0.01", EC_MPEG_TS, CUSTOM_WRAPPED},
    {"06.0E.2B.34.04.01.01.02.0D.01.03.01.02.0F.60.02", EC_AVC_NAL_UNITS, CLIP_WRAPPED},
    {"06.0E.2B.34.04.01.01.02.0D.01.03.01.02.0F.60.01", EC_AVC_NAL_UNITS, CUSTOM_WRAPPED},
    {"06.0E.2B.34.04.01.01.02.0D.01.03.01.02.10.60.02", EC_AVC_BYTE_STREAM, CLIP_WRAPPED},
    {"06.0E.2B.34.04.01.01.02.0D.01.03.01.02.10.60.01", EC_AVC_BYTE_STREAM, CUSTOM_WRAPPED},
    // A-law, byte 14
    {"06.0E.2B.34.04.01.01.03.0D.01.03.01.02.0A.01.00", EC_ALAW, FRAME_WRAPPED},
    {"06.0E.2B.34.04.01.01.03.0D.01.03.01.02.0A.02.00", EC_ALAW, CLIP_WRAPPED},
    {"06.0E.2B.34.04.01.01.03.0D.01.03.01.02.0A.03.00", EC_ALAW, CUSTOM_WRAPPED},
    // JPEG 2000, byte 14
    {"06.0E.2B.34.04.01.01.07.0D.01.03.01.02.0C.01.00", EC_JPEG2000, FRAME_WRAPPED},
    {"06.0E.2B.34.04.01.01.07.0D.01.03.01.02.0C.02.00", EC_JPEG2000, CLIP_WRAPPED},
    {"06.0E.2B.34.04.01.01.0D.0D.01.03.01.02.0C.03.00", EC_JPEG2000, CUSTOM_WRAPPED},
    {"06.0E.2B.34.04.01.01.0D.0D.01.03.01.02.0C.04.00", EC_JPEG2000, FRAME_WRAPPED},
    {"06.0E.2B.34.04.01.01.0D.0D.01.03.01.02.0C.05.00", EC_JPEG2000, CUSTOM_WRAPPED},
    {"06.0E.2B.34.04.01.01.0D.0D.01.03.01.02.0C.06.00", EC_JPEG2000, FRAME_WRAPPED},
    // Picture coding through mask B: byte 13 ignored, byte 15 read
    {"06.0E.2B.34.04.01.01.08.04.01.02.02.01.04.03.01", EC_MPEG_PICTURE_CODING, FRAME_WRAPPED},
    {"06.0E.2B.34.04.01.01.03.04.01.02.02.01.7F.03.02", EC_MPEG_PICTURE_CODING, CLIP_WRAPPED},
    {"06.0E.2B.34.04.01.01.03.04.01.02.02.01.7F.03.00", EC_MPEG_PICTURE_CODING, CUSTOM_WRAPPED},
    // Foreign labels: an operational pattern, the multiple wrapping, VC-3
    {"06.0E.2B.34.04.01.01.01.0D.01.02.01.01.01.09.00", EC_UNKNOWN, CUSTOM_WRAPPED},
    {"06.0E.2B.34.04.01.01.03.0D.01.03.01.02.7F.01.00", EC_UNKNOWN, CUSTOM_WRAPPED},
    {"06.0E.2B.34.04.01.01.0A.0D.01.03.01.02.11.01.00", EC_UNKNOWN, CUSTOM_WRAPPED},
    // Byte 12 differs from every row
    {"06.0E.2B.34.04.01.01.01.0D.01.03.01.03.02.41.01", EC_UNKNOWN, CUSTOM_WRAPPED},
};

} // namespace

// Looks up each label once and checks kind and wrapping separately, so a wrong row reports which
// half differs and the remaining rows still run. The label ending 06.04.00, for example, must give
// EC_AES3 from its byte 14 together with CLIP_WRAPPED. Foreign labels are part of the table
// because they must come back as unknown and custom; an exception for one of them would fail the
// test.
TEST(EssenceContainerLabels, EveryRowAndWrappingByte)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const EssenceContainerInfo info = essenceContainerInfo(ul(c.label));
        EXPECT_EQ(c.kind, info.kind);
        EXPECT_EQ(c.wrapping, info.wrapping);
    }
}

TEST(EssenceContainerLabels, DefaultIsUnknownCustom)
{
    // A const object without an initialiser compiles only if its type sets its own defaults, so
    // this line already fails to build if they are removed. The expected pair is the one the table
    // demands for labels that match no row.
    const EssenceContainerInfo info;
    EXPECT_EQ(EC_UNKNOWN, info.kind);
    EXPECT_EQ(CUSTOM_WRAPPED, info.wrapping);
}

// A label whose kind is recognised but whose wrapping value is not accepted must throw
// InvalidValue, and not fall back to unknown or custom. The message has to name the value and
// repeat the whole label.
TEST(EssenceContainerLabels, BadWrappingBytesFailWithTheirTexts)
{
    // The label is given in upper case and the message shows it in lower case, because the text is
    // built from the parsed bytes and not from the input string.
    struct Bad {
        const char* label;
        const char* message;
    };
    // The values lie just outside the accepted ones: DV-DIF takes 1 and 2, so 0 and 3 fail, and
    // JPEG 2000 takes 1 to 6, so 0 and 7 fail. This strictness depends on the kind, since 03 for
    // MPEG ES and 00 for uncompressed pictures count as custom in the table above. The value is
    // printed in decimal, so 0A appears as 10 while the label still shows 0a. The AES/BWF text
    // counts bytes from 1: its byte 15 is byte 14 in the table's notes.
    const Bad bad[] = {
        {"06.0E.2B.34.04.01.01.01.0D.01.03.01.02.02.41.03",
         "Invalid wrap kind value 3, in the Essence Container UL, 06.0e.2b.34.04.01.01.01.0d.01.03.01.02.02.41.03"},
        {"06.0E.2B.34.04.01.01.01.0D.01.03.01.02.02.41.00",
         "Invalid wrap kind value 0, in the Essence Container UL, 06.0e.2b.34.04.01.01.01.0d.01.03.01.02.02.41.00"},
        {"06.0E.2B.34.04.01.01.01.0D.01.03.01.02.06.05.00",
         "Invalid value, byte 15, 5, in the AES/BWF Wave Essence Container UL, "
         "06.0e.2b.34.04.01.01.01.0d.01.03.01.02.06.05.00"},
        {"06.0E.2B.34.04.01.01.01.0D.01.03.01.02.06.00.00",
         "Invalid value, byte 15, 0, in the AES/BWF Wave Essence Container UL, "
         "06.0e.2b.34.04.01.01.01.0d.01.03.01.02.06.00.00"},
        {"06.0E.2B.34.04.01.01.01.0D.01.03.01.02.06.0A.00",
         "Invalid value, byte 15, 10, in the AES/BWF Wave Essence Container UL, "
         "06.0e.2b.34.04.01.01.01.0d.01.03.01.02.06.0a.00"},
        {"06.0E.2B.34.04.01.01.03.0D.01.03.01.02.0A.04.00",
         "Invalid wrap kind value 4, in the A-Law Essence Container UL, 06.0e.2b.34.04.01.01.03.0d.01.03.01.02.0a.04.00"},
        {"06.0E.2B.34.04.01.01.07.0D.01.03.01.02.0C.07.00",
         "Invalid wrap kind value 7, in the JPEG2000 Essence Container UL, "
         "06.0e.2b.34.04.01.01.07.0d.01.03.01.02.0c.07.00"},
        {"06.0E.2B.34.04.01.01.07.0D.01.03.01.02.0C.00.00",
         "Invalid wrap kind value 0, in the JPEG2000 Essence Container UL, "
         "06.0e.2b.34.04.01.01.07.0d.01.03.01.02.0c.00.00"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.label);
        // Both the exception type and its text are checked, so rewording a message in the label
        // code means changing the row here too.
        EXPECT_THROW_MESSAGE(essenceContainerInfo(ul(b.label)), Exceptions::InvalidValue, b.message);
    }
}
