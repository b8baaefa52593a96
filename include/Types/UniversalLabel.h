// A 16-byte SMPTE universal label, its comparisons and its classification.
#pragma once

#include "Platform/Memory.h"
#include "Types/Detail/FixedIdentifier.h"
#include "Types/UID.h"

namespace Velmora {
namespace KLV {
class Key;
class Value;
} // namespace KLV
namespace Types {

class UniversalLabel : public Detail::FixedIdentifier<UniversalLabel, 16, UID> {
public:
    VELMORA_CLASS_ALLOCATION

    // Copies 16 bytes.
    explicit UniversalLabel(const unsigned char* bytes);
    // Reads exactly 16 bytes; fewer throw Exceptions::InvalidLength.
    explicit UniversalLabel(KLV::Value& value);
    explicit UniversalLabel(const KLV::Key& key);
    // DOTTED_HEX, or OID / NATURAL with the prefix 1.3.52; any other form
    // throws Exceptions::InvalidFormat.
    UniversalLabel(const unsigned short* text, StringRepresentationEncodingType representation);
    UniversalLabel(const UniversalLabel& other);
    UniversalLabel& operator=(const UniversalLabel& other);
    ~UniversalLabel() override;

    unsigned char operator[](int index) const override { return byteAt(index); }
    unsigned char& operator[](int index) { return byteAt(index); }
    unsigned short size() const override { return 16; }
    // DOTTED_HEX, or OID / NATURAL for a label starting 06 0e 2b 34.
    Templates::wstring toString(StringRepresentationEncodingType representation) const override
    {
        return text(representation);
    }

private:
    struct Impl;
};

// Number of leading bytes, from byte 0, in which a and b agree: 0 to 16.
unsigned char compare(const UniversalLabel& a, const UniversalLabel& b);
// True when bytes 0 to n - 1 agree; n = 0 gives true. Throws
// Exceptions::IndexOutOfBounds for n above 16.
bool compareN(const UniversalLabel& a, const UniversalLabel& b, unsigned char n);
// True when (a[i] XOR b[i]) AND mask[i] is 0 for every byte.
bool compareMasked(const UniversalLabel& a, const UniversalLabel& b, const UniversalLabel& mask);

// Classification by byte pattern. isMXFDefaultLocalSet accepts every
// local-set coding of byte 5, unlike the key predicate of that name.
bool isMXFDefaultLocalSet(const UniversalLabel& label);
bool isFixedPack(const UniversalLabel& label);
bool isIndexTableKlvSegment(const UniversalLabel& label);
// Any version byte (byte 7).
bool isFillItem(const UniversalLabel& label);
bool isStructuralMetadataSet(const UniversalLabel& label);
bool isDescriptiveMetadataSet(const UniversalLabel& label);
bool isMetadataSet(const UniversalLabel& label);
bool isEssence(const UniversalLabel& label);

} // namespace Types
} // namespace Velmora
