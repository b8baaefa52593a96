/*
 * Wraps a 16-byte label and sorts labels into kinds by comparing their bytes with known KLV key
 * patterns. Impl handles text, reading dotted hexadecimal or the object identifier form and
 * writing the latter. The comparison functions and the is... tests work on the raw bytes alone and
 * change nothing. Most of those tests first require the five-byte group prefix, then look at byte
 * 5 for the coding and at the bytes from 6 on for the kind.
 */
#include "Types/UniversalLabel.h"

#include "KLV/Key.h"
#include "Types/Detail/FixedIdentifier_impl.h"

#include <cstring>

namespace Velmora {
namespace Types {

namespace Detail {
template class FixedIdentifier<UniversalLabel, 16, UID>;
}

namespace {

// The object identifier form: arcs 1.3.52 stand for the bytes 06 0e 2b 34.
const unsigned char oidArcs[3] = {1, 3, 52};
const unsigned char labelPrefix[4] = {0x06, 0x0e, 0x2b, 0x34};

bool hasGroupPrefix(const UniversalLabel& label)
{
    return std::memcmp(label.rawBuffer(), KLV::groupKeyPattern, 5) == 0;
}

// The mask 0x87 ignores bits 3 to 6, so several codings of a local set pass: 0x53 & 0x87 is 0x03
// and matches, while 0x05 stays 0x05 and does not.
bool isLocalSetCoding(unsigned char byte5)
{
    return (byte5 & 0x87) == 0x03;
}

// The offset applies to the label only; the pattern is read from its own first byte. A caller
// holding a full-length key must advance the pattern itself, and offset + n must not exceed 16.
bool bytesEqual(const UniversalLabel& label, unsigned int offset, const unsigned char* pattern,
                unsigned int n)
{
    return std::memcmp(label.rawBuffer() + offset, pattern, n) == 0;
}

} // namespace

struct UniversalLabel::Impl : public Detail::IdentifierStorage<16> {
    using IdentifierStorage::IdentifierStorage;

    void loadFromString(const unsigned short* text, StringRepresentationEncodingType representation) override
    {
        switch (representation) {
        case DOTTED_HEX:
            KLV::loadFromStringDottedHexadecimal(text, data, 16);
            return;
        case OID:
        case NATURAL:
            KLV::loadFromStringOID(text, data, 16, oidArcs, 3, labelPrefix, 4);
            return;
        default:
            VELMORA_THROW(
                InvalidFormat,
                VELMORA_W(
                    "Don't know how to initialize UniversalLabel in the given string representation format"));
        }
    }

    Templates::wstring typeToString(StringRepresentationEncodingType representation) const override
    {
        if (representation != OID && representation != NATURAL)
            VELMORA_THROW(
                InvalidFormat,
                VELMORA_W(
                    "Don't know how to represent UniversalLabel in the given string representation format"));
        // The arcs only stand for the prefix bytes: another start has no OID text.
        if (std::memcmp(data, labelPrefix, 4) != 0) {
            Templates::wstring message(VELMORA_W("Can't represent UniversalLabel "));
            // Dotted hexadecimal needs no particular prefix, so it can name the very label that
            // has no OID text.
            message += KLV::toStringDottedHexadecimal(data, 16);
            message += VELMORA_W(" in OID form: it does not start with 06.0e.2b.34");
            VELMORA_THROW(InvalidFormat, message.c_str());
        }
        return KLV::toStringOID(data, oidArcs, 3, 4, 16);
    }
};

UniversalLabel::UniversalLabel(const unsigned char* bytes) : FixedIdentifier(new Impl(bytes)) {}

UniversalLabel::UniversalLabel(KLV::Value& value) : FixedIdentifier(new Impl(value)) {}

UniversalLabel::UniversalLabel(const KLV::Key& key) : FixedIdentifier(new Impl(key.rawBuffer())) {}

UniversalLabel::UniversalLabel(const unsigned short* text, StringRepresentationEncodingType representation)
    : FixedIdentifier(Detail::parseIdentifier<Impl>(text, representation))
{
}

UniversalLabel::UniversalLabel(const UniversalLabel& other) : FixedIdentifier(new Impl(other.rawBuffer())) {}

UniversalLabel& UniversalLabel::operator=(const UniversalLabel& other)
{
    FixedIdentifier::operator=(other);
    return *this;
}

UniversalLabel::~UniversalLabel() {}

// Returns the index of the first differing byte, or 16 when the labels are equal. The result is
// therefore not a yes or no: 0 means that already the first bytes differ.
unsigned char compare(const UniversalLabel& a, const UniversalLabel& b)
{
    const unsigned char* x = a.rawBuffer();
    const unsigned char* y = b.rawBuffer();
    unsigned char i = 0;
    while (i < 16 && x[i] == y[i])
        ++i;
    return i;
}

bool compareN(const UniversalLabel& a, const UniversalLabel& b, unsigned char n)
{
    // A larger n would make memcmp read past the end of the labels. With n equal to 0 nothing is
    // compared and the result is true.
    VELMORA_ASSERT(IndexOutOfBounds, n <= 16, "compareN compares at most the 16 bytes of a label");
    return std::memcmp(a.rawBuffer(), b.rawBuffer(), n) == 0;
}

bool compareMasked(const UniversalLabel& a, const UniversalLabel& b, const UniversalLabel& mask)
{
    const unsigned char* x = a.rawBuffer();
    const unsigned char* y = b.rawBuffer();
    const unsigned char* m = mask.rawBuffer();
    // XOR leaves the bits in which the labels differ, and the mask keeps those that count. With
    // 0x01 against 0x02 the difference is 0x03: mask 0x00 ignores it, mask 0x01 rejects it.
    for (unsigned int i = 0; i < 16; ++i)
        if (((x[i] ^ y[i]) & m[i]) != 0)
            return false;
    return true;
}

bool isMXFDefaultLocalSet(const UniversalLabel& label)
{
    return hasGroupPrefix(label) && isLocalSetCoding(label[5]);
}

bool isFixedPack(const UniversalLabel& label)
{
    return hasGroupPrefix(label) && label[5] == 0x05;
}

bool isIndexTableKlvSegment(const UniversalLabel& label)
{
    return bytesEqual(label, 0, KLV::INDEXTABLE_SEGMENT_KEY, 16);
}

// Byte 7 is left out on purpose of the two comparisons, so keys that differ from the fill key only
// there are still fill items.
bool isFillItem(const UniversalLabel& label)
{
    return bytesEqual(label, 0, KLV::FILL_ITEM_PACK_KEY, 7) &&
           bytesEqual(label, 8, KLV::FILL_ITEM_PACK_KEY + 8, 8);
}

// Byte 5 must be exactly 0x53 here, stricter than isLocalSetCoding. Bytes 6 to 12 must match the
// pattern and byte 15 must be zero, which leaves bytes 13 and 14 free to tell the sets apart.
bool isStructuralMetadataSet(const UniversalLabel& label)
{
    return hasGroupPrefix(label) && label[5] == 0x53 &&
           bytesEqual(label, 6, KLV::mxfStructuralKeyPattern, 7) && label[15] == 0x00;
}

// Accepts any coding that isLocalSetCoding passes and compares bytes 6 to 11, so bytes 12 to 15
// may hold anything.
bool isDescriptiveMetadataSet(const UniversalLabel& label)
{
    return hasGroupPrefix(label) && isLocalSetCoding(label[5]) &&
           bytesEqual(label, 6, KLV::mxfDescriptiveKeyPattern, 6);
}

bool isMetadataSet(const UniversalLabel& label)
{
    return isStructuralMetadataSet(label) || isDescriptiveMetadataSet(label);
}

bool isEssence(const UniversalLabel& label)
{
    // Two families count as essence. The first is known by its leading 12 bytes alone; the second
    // needs the group prefix, a local set or fixed pack coding in byte 5, and a match of bytes 6
    // to 11.
    if (bytesEqual(label, 0, KLV::mxfEssenceDictionaryGenericContainerV1Keys, 12))
        return true;
    return hasGroupPrefix(label) && (isLocalSetCoding(label[5]) || label[5] == 0x05) &&
           bytesEqual(label, 6, KLV::mxfGroupsDictionaryGCApplicationsV1_byte6, 6);
}

} // namespace Types
} // namespace Velmora
