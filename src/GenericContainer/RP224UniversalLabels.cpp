/*
 * Classifies an essence container label by kind and wrapping. A table pairs each known label with
 * a mask, the kind it stands for, the byte that tells the wrapping and the rule for reading that
 * byte. The lookup compares the given label with the rows in order, and the first match decides
 * the result. Some rules reject an unexpected wrapping byte with an exception, while others accept
 * it and leave the wrapping as it was initialized.
 */
#include "GenericContainer/RP224UniversalLabels.h"

#include "Exceptions/Exceptions.h"
#include "Platform/Portability.h"
#include "Templates/WideText.h"

#include <sstream>

namespace Velmora {
namespace GenericContainer {
namespace RP224UniversalLabels {

namespace {

using Types::UniversalLabel;

UniversalLabel label(const unsigned short* text) { return UniversalLabel(text, Types::DOTTED_HEX); }

// Ignores the version byte and bytes 14 and 15.
const UniversalLabel maskA = label(VELMORA_W("FF.FF.FF.FF.FF.FF.FF.00.FF.FF.FF.FF.FF.FF.00.00"));
// Ignores the version byte and bytes 13 to 15.
const UniversalLabel maskB = label(VELMORA_W("FF.FF.FF.FF.FF.FF.FF.00.FF.FF.FF.FF.FF.00.00.00"));

// Byte 7, the version, differs between these labels (01 for dvDif, 07 for jpeg2000), but both
// masks leave it out, so a label with another version still matches.
const UniversalLabel dvDif = label(VELMORA_W("06.0E.2B.34.04.01.01.01.0D.01.03.01.02.02.00.00"));
const UniversalLabel d10 = label(VELMORA_W("06.0E.2B.34.04.01.01.01.0D.01.03.01.02.01.00.00"));
const UniversalLabel mpegEs = label(VELMORA_W("06.0E.2B.34.04.01.01.02.0D.01.03.01.02.04.00.00"));
const UniversalLabel uncompressed = label(VELMORA_W("06.0E.2B.34.04.01.01.01.0D.01.03.01.02.05.00.00"));
const UniversalLabel aesBwf = label(VELMORA_W("06.0E.2B.34.04.01.01.01.0D.01.03.01.02.06.00.00"));
const UniversalLabel mpegPs = label(VELMORA_W("06.0E.2B.34.04.01.01.02.0D.01.03.01.02.08.00.00"));
const UniversalLabel mpegTs = label(VELMORA_W("06.0E.2B.34.04.01.01.02.0D.01.03.01.02.09.00.00"));
const UniversalLabel aLaw = label(VELMORA_W("06.0E.2B.34.04.01.01.03.0D.01.03.01.02.0A.00.00"));
const UniversalLabel jpeg2000 = label(VELMORA_W("06.0E.2B.34.04.01.01.07.0D.01.03.01.02.0C.00.00"));
const UniversalLabel avcNalUnits = label(VELMORA_W("06.0E.2B.34.04.01.01.02.0D.01.03.01.02.0F.00.00"));
const UniversalLabel avcByteStream = label(VELMORA_W("06.0E.2B.34.04.01.01.02.0D.01.03.01.02.10.00.00"));
const UniversalLabel mpegPictureCoding = label(VELMORA_W("06.0E.2B.34.04.01.01.08.04.01.02.02.01.00.00.00"));

// How a row reads its wrapping byte.
enum Rule {
    DV_RULE,        // 1 frame, 2 clip, else fails
    D10_RULE,       // always frame
    FRAME_OR_CLIP,  // 1 frame, 2 clip, else custom
    CLIP_ONLY,      // 2 clip, else custom
    AES_BWF_RULE,   // byte 14 gives kind and wrapping
    ALAW_RULE,      // 1 frame, 2 clip, 3 custom, else fails
    JPEG2000_RULE   // 1, 4, 6 frame, 2 clip, 3, 5 custom, else fails
};

// One known label. wrappingByte is an index counted from 0, so 14 is the last byte but one; -1
// means that the rule needs no byte. The label and mask are references to the constants above,
// which must outlive the table.
struct Row {
    const UniversalLabel& label;
    const UniversalLabel& mask;
    EssenceContainerKind kind;
    int wrappingByte;
    Rule rule;
};

// The rows under maskA differ from each other in byte 13, and the maskB row differs from them in
// byte 8, so a label can match only one row. A new row that overlaps another would make the order
// matter.
const Row rows[] = {
    {dvDif, maskA, EC_DV_DIF, 15, DV_RULE},
    {d10, maskA, EC_D10, -1, D10_RULE},
    {mpegEs, maskA, EC_MPEG_ES, 15, FRAME_OR_CLIP},
    {uncompressed, maskA, EC_UNCOMPRESSED, 15, FRAME_OR_CLIP},
    {aesBwf, maskA, EC_BWF, 14, AES_BWF_RULE},
    {mpegPs, maskA, EC_MPEG_PS, 15, CLIP_ONLY},
    {mpegTs, maskA, EC_MPEG_TS, 15, CLIP_ONLY},
    {aLaw, maskA, EC_ALAW, 14, ALAW_RULE},
    {jpeg2000, maskA, EC_JPEG2000, 14, JPEG2000_RULE},
    {avcNalUnits, maskA, EC_AVC_NAL_UNITS, 15, CLIP_ONLY},
    {avcByteStream, maskA, EC_AVC_BYTE_STREAM, 15, CLIP_ONLY},
    {mpegPictureCoding, maskB, EC_MPEG_PICTURE_CODING, 15, FRAME_OR_CLIP},
};

[[noreturn]] void fail(const char* lead, unsigned char value, const char* container, const UniversalLabel& label)
{
    std::basic_ostringstream<char> text;
    // The cast makes the stream print a number: a byte of 7 appears as "7" and not as a control
    // character.
    text << lead << static_cast<unsigned int>(value) << container;
    Templates::wstring message = Platform::stringToWstring(text.str().c_str());
    message += label.toString(Types::DOTTED_HEX);
    throw Exceptions::InvalidValue(message.c_str(), __FILE__, __LINE__);
}

} // namespace

// Example: a label ending in 02.0C.06.00 matches the jpeg2000 row, whose wrapping byte is 14. That
// byte is 6, so the result is EC_JPEG2000 with FRAME_WRAPPED.
EssenceContainerInfo essenceContainerInfo(const UniversalLabel& label)
{
    EssenceContainerInfo info;
    for (const Row& row : rows) {
        if (!Types::compareMasked(row.label, label, row.mask))
            continue;
        info.kind = row.kind;
        // The test for a negative index comes first, since D10_RULE has no byte to read; the 0 it
        // gets instead is not used.
        const unsigned char b = row.wrappingByte < 0 ? 0 : label[row.wrappingByte];
        switch (row.rule) {
        case DV_RULE:
            if (b == 1)
                info.wrapping = FRAME_WRAPPED;
            else if (b == 2)
                info.wrapping = CLIP_WRAPPED;
            else
                fail("Invalid wrap kind value ", b, ", in the Essence Container UL, ", label);
            break;
        case D10_RULE:
            info.wrapping = FRAME_WRAPPED;
            break;
        case FRAME_OR_CLIP:
            // Values other than 1 and 2 are no error here: info.wrapping keeps its initial value,
            // which the Rule comments give as custom. CLIP_ONLY works the same way, so there even
            // a 1 does not count as frame wrapping.
            if (b == 1)
                info.wrapping = FRAME_WRAPPED;
            else if (b == 2)
                info.wrapping = CLIP_WRAPPED;
            break;
        case CLIP_ONLY:
            if (b == 2)
                info.wrapping = CLIP_WRAPPED;
            break;
        // One row covers two kinds, so the byte also replaces the kind set from the row: 3 turns
        // EC_BWF into EC_AES3 with frame wrapping. The message calls the byte 15 because it counts
        // from 1, while the table's index 14 counts from 0.
        case AES_BWF_RULE:
            switch (b) {
            case 1: info.kind = EC_BWF; info.wrapping = FRAME_WRAPPED; break;
            case 2: info.kind = EC_BWF; info.wrapping = CLIP_WRAPPED; break;
            case 8: info.kind = EC_BWF; info.wrapping = CUSTOM_WRAPPED; break;
            case 3: info.kind = EC_AES3; info.wrapping = FRAME_WRAPPED; break;
            case 4: info.kind = EC_AES3; info.wrapping = CLIP_WRAPPED; break;
            case 9: info.kind = EC_AES3; info.wrapping = CUSTOM_WRAPPED; break;
            default: fail("Invalid value, byte 15, ", b, ", in the AES/BWF Wave Essence Container UL, ", label);
            }
            break;
        case ALAW_RULE:
            if (b == 1)
                info.wrapping = FRAME_WRAPPED;
            else if (b == 2)
                info.wrapping = CLIP_WRAPPED;
            else if (b == 3)
                info.wrapping = CUSTOM_WRAPPED;
            else
                fail("Invalid wrap kind value ", b, ", in the A-Law Essence Container UL, ", label);
            break;
        case JPEG2000_RULE:
            // 1 FU, 2 Cn, 3 I1, 4 I2, 5 F1, 6 P1: a KLV per frame (4, 6) is
            // frame wrapping, one per field (3, 5) a custom one.
            if (b == 1 || b == 4 || b == 6)
                info.wrapping = FRAME_WRAPPED;
            else if (b == 2)
                info.wrapping = CLIP_WRAPPED;
            else if (b == 3 || b == 5)
                info.wrapping = CUSTOM_WRAPPED;
            else
                fail("Invalid wrap kind value ", b, ", in the JPEG2000 Essence Container UL, ", label);
            break;
        }
        return info;
    }
    // A label without a row is not an error; the caller gets the info as it was initialized. This
    // includes labels with 0D or 0E in byte 13, as the S436M analyzers use them.
    return info;
}

} // namespace RP224UniversalLabels
} // namespace GenericContainer
} // namespace Velmora
