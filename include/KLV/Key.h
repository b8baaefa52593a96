// The 16-byte key of a KLV triplet, its predicates and the fixed keys.
#pragma once

#include "Platform/Memory.h"
#include "Templates/Containers.h"
#include "Types/StringRepresentationEncodingType.h"

namespace Velmora {
namespace KLV {

class Value;

class Key {
public:
    VELMORA_CLASS_ALLOCATION

    explicit Key(const unsigned char* bytes);
    // Reads 16 bytes; fewer throw Exceptions::InvalidLength.
    explicit Key(Value& value);
    // DOTTED_HEX, or OID / NATURAL with the prefix 1.3.52.2.
    Key(const unsigned short* text, Types::StringRepresentationEncodingType representation);
    Key(const Key& other);
    Key& operator=(const Key& other);
    ~Key();

    // DOTTED_HEX always; OID / NATURAL only for a key starting 06 0e 2b 34 02.
    Templates::wstring toString(Types::StringRepresentationEncodingType representation) const;

    // No index check: i is 0 to 15.
    unsigned char operator[](int i) const;
    unsigned char& operator[](int i);

    unsigned short size() const;
    unsigned short serializedSize() const;
    const unsigned char* rawBuffer() const;

    // Local tag and length field sizes of a local set; 0 for a key that is
    // no local set (and, for the length, for BER-coded lengths).
    unsigned char localTagFieldLength() const;
    unsigned char lengthFieldLength() const;

private:
    struct Impl;
    Impl* impl_;
};

bool operator==(const Key& a, const Key& b);
bool operator!=(const Key& a, const Key& b);
// Unsigned byte-wise order, first byte first.
bool operator<(const Key& a, const Key& b);

bool isLocalSet(const Key& key);
bool isFixedPack(const Key& key);
bool isMXFDefaultLocalSet(const Key& key);
bool isIndexTableKlvSegment(const Key& key);
// Any version byte (byte 7).
bool isFillItem(const Key& key);
bool isStructuralMetadataSet(const Key& key);
bool isDescriptiveMetadataSet(const Key& key);
bool isMetadataSet(const Key& key);
bool isEssence(const Key& key);

// Byte 7 is the fill item version; change it through fillItemKey(version).
extern unsigned char FILL_ITEM_PACK_KEY[16];
extern const unsigned char INDEXTABLE_SEGMENT_KEY[16];
extern const unsigned char groupKeyPattern[8];                            // bytes 0..4 used
extern const unsigned char mxfStructuralKeyPattern[8];                    // key bytes 6..12
extern const unsigned char mxfDescriptiveKeyPattern[8];                   // key bytes 6..11
extern const unsigned char mxfEssenceDictionaryGenericContainerV1Keys[12]; // key bytes 0..11
extern const unsigned char mxfGroupsDictionaryGCApplicationsV1_byte6[6];  // key bytes 6..11
extern const unsigned char mxfEssenceContainerLabels[16];

const Key& fillItemKey();
// Sets the version byte of FILL_ITEM_PACK_KEY and of fillItemKey(). Not
// thread-safe against other users of fill items.
void fillItemKey(unsigned char version);

} // namespace KLV
} // namespace Velmora
