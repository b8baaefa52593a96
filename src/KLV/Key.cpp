/*
 * Holds 16-byte KLV keys, converts them from and to text, and sorts them into kinds such as local
 * sets, fill items, metadata and essence. Most kinds are told by the five-byte group prefix, then
 * byte 5, then a comparison of some later bytes. For local sets, byte 5 also gives the width of
 * the tag and length fields. The fill key exists twice, as a byte array and as a Key, and both
 * must carry the same version.
 */
#include "KLV/Key.h"

#include "KLV/Key_impl.h"
#include "KLV/StringRepresentation.h"
#include "Templates/auto_ptr.h"

#include <cstring>

namespace Velmora {
namespace KLV {

unsigned char FILL_ITEM_PACK_KEY[16] = {0x06, 0x0e, 0x2b, 0x34, 0x01, 0x01, 0x01, 0x01,
                                        0x03, 0x01, 0x02, 0x10, 0x01, 0x00, 0x00, 0x00};
const unsigned char INDEXTABLE_SEGMENT_KEY[16] = {0x06, 0x0e, 0x2b, 0x34, 0x02, 0x53, 0x01, 0x01,
                                                  0x0d, 0x01, 0x02, 0x01, 0x01, 0x10, 0x01, 0x00};
const unsigned char groupKeyPattern[8] = {0x06, 0x0e, 0x2b, 0x34, 0x02, 0x00, 0x00, 0x00};
const unsigned char mxfStructuralKeyPattern[8] = {0x01, 0x01, 0x0d, 0x01, 0x01, 0x01, 0x01, 0x00};
const unsigned char mxfDescriptiveKeyPattern[8] = {0x01, 0x01, 0x0d, 0x01, 0x04, 0x01, 0x00, 0x00};
const unsigned char mxfEssenceDictionaryGenericContainerV1Keys[12] = {0x06, 0x0e, 0x2b, 0x34, 0x01, 0x02,
                                                                      0x01, 0x01, 0x0d, 0x01, 0x03, 0x01};
const unsigned char mxfGroupsDictionaryGCApplicationsV1_byte6[6] = {0x01, 0x01, 0x0d, 0x01, 0x03, 0x01};
const unsigned char mxfEssenceContainerLabels[16] = {0x06, 0x0e, 0x2b, 0x34, 0x04, 0x01, 0x01, 0x01,
                                                     0x0d, 0x01, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00};

namespace {

// The object identifier form: arcs 1.3.52.2 stand for the bytes 06 0e 2b 34 02.
const unsigned char oidArcs[4] = {1, 3, 52, 2};
// Four arcs take five bytes: 06 and 0e are the BER tag and length, 2b packs the first two arcs as
// 1 * 40 + 3, and 34 and 02 are 52 and 2.
const unsigned short oidPrefixBytes = 5;

bool hasGroupPrefix(const unsigned char* k)
{
    return std::memcmp(k, groupKeyPattern, 5) == 0;
}

bool isCodedLocalSet(const unsigned char* k)
{
    // The mask leaves out bits 3 to 6, which code the field widths: 0x53 and 0x13 both give 0x03
    // and pass, while 0x05 does not.
    return hasGroupPrefix(k) && (k[5] & 0x87) == 0x03;
}

Key& fillKeyStorage()
{
    // The Key copies the array's bytes, so a later change to the array does not reach it. Being
    // function-local, it is built for whichever load-time initialiser asks first.
    static Key key(FILL_ITEM_PACK_KEY);
    return key;
}

// Builds the key at load like the other constants.
const Key& fillKeyAtLoad = fillKeyStorage();

} // namespace

void Key::Impl::loadFromString(const unsigned short* text, Types::StringRepresentationEncodingType representation)
{
    switch (representation) {
    case Types::DOTTED_HEX:
        loadFromStringDottedHexadecimal(text, data, 16);
        return;
    case Types::OID:
    case Types::NATURAL:
        loadFromStringOID(text, data, 16, oidArcs, 4, groupKeyPattern, oidPrefixBytes);
        return;
    default:
        VELMORA_THROW(InvalidFormat, VELMORA_W("Don't know how to initialize Key in the given string representation format"));
    }
}

Templates::wstring Key::Impl::typeToString(Types::StringRepresentationEncodingType representation) const
{
    // Only the OID forms are written here; any other representation, DOTTED_HEX included, throws.
    if (representation != Types::OID && representation != Types::NATURAL)
        VELMORA_THROW(InvalidFormat, VELMORA_W("Don't know how to represent Key in the given string representation format"));
    // The arcs only stand for the prefix bytes: another start has no OID text.
    if (!hasGroupPrefix(data)) {
        Templates::wstring message(VELMORA_W("Can't represent Key "));
        message += toStringDottedHexadecimal(data, 16);
        message += VELMORA_W(" in OID form: it does not start with 06.0e.2b.34.02");
        VELMORA_THROW(InvalidFormat, message.c_str());
    }
    return toStringOID(data, oidArcs, 4, oidPrefixBytes, 16);
}

Key::Key(const unsigned char* bytes) : impl_(new Impl)
{
    // The caller must supply 16 readable bytes.
    std::memcpy(impl_->data, bytes, 16);
}

Key::Key(Value& value) : impl_(new Impl(value))
{
}

Key::Key(const unsigned short* text, Types::StringRepresentationEncodingType representation) : impl_(nullptr)
{
    // If the text is malformed and loading throws, the Key destructor does not run, so the
    // auto_ptr has to free the Impl.
    Templates::auto_ptr<Impl> impl(new Impl);
    impl->loadFromString(text, representation);
    impl_ = impl.release();
}

Key::Key(const Key& other) : impl_(new Impl(*other.impl_))
{
}

Key& Key::operator=(const Key& other)
{
    // Copies into the existing buffer, so pointers from rawBuffer() stay valid; memmove also
    // allows self-assignment.
    std::memmove(impl_->data, other.impl_->data, 16);
    return *this;
}

Key::~Key()
{
    delete impl_;
}

Templates::wstring Key::toString(Types::StringRepresentationEncodingType representation) const
{
    return impl_->toString(representation);
}

unsigned char Key::operator[](int i) const
{
    // The index is not checked and must be 0 to 15.
    return impl_->data[i];
}

unsigned char& Key::operator[](int i)
{
    return impl_->data[i];
}

unsigned short Key::size() const
{
    return 16;
}

unsigned short Key::serializedSize() const
{
    return 16;
}

const unsigned char* Key::rawBuffer() const
{
    return impl_->data;
}

unsigned char Key::localTagFieldLength() const
{
    const unsigned char* k = impl_->data;
    if (!isCodedLocalSet(k))
        return 0;
    // Bits 3 and 4 choose the tag width: 0x53 & 0x18 is 0x10, so two bytes.
    switch (k[5] & 0x18) {
    case 0x18:
        return 4;
    case 0x10:
        return 2;
    default:
        return 1;
    }
}

unsigned char Key::lengthFieldLength() const
{
    const unsigned char* k = impl_->data;
    if (!isCodedLocalSet(k))
        return 0;
    // The top bits give the length width directly, except that 3 stands for four bytes: 0x53 >> 5
    // is 2, 0x33 >> 5 is 1. A local set such as 0x13 gives 0, the same result as a key that is no
    // local set.
    if ((k[5] & 0xe0) == 0x60)
        return 4;
    return static_cast<unsigned char>(k[5] >> 5);
}

bool operator==(const Key& a, const Key& b)
{
    return std::memcmp(a.rawBuffer(), b.rawBuffer(), 16) == 0;
}

bool operator!=(const Key& a, const Key& b)
{
    return !(a == b);
}

bool operator<(const Key& a, const Key& b)
{
    return std::memcmp(a.rawBuffer(), b.rawBuffer(), 16) < 0;
}

bool isLocalSet(const Key& key)
{
    return isCodedLocalSet(key.rawBuffer());
}

bool isFixedPack(const Key& key)
{
    const unsigned char* k = key.rawBuffer();
    return hasGroupPrefix(k) && k[5] == 0x05;
}

bool isMXFDefaultLocalSet(const Key& key)
{
    const unsigned char* k = key.rawBuffer();
    return hasGroupPrefix(k) && k[5] == 0x53;
}

bool isIndexTableKlvSegment(const Key& key)
{
    // All 16 bytes must match, the version in byte 7 included.
    return std::memcmp(key.rawBuffer(), INDEXTABLE_SEGMENT_KEY, 16) == 0;
}

bool isFillItem(const Key& key)
{
    const unsigned char* k = key.rawBuffer();
    // Byte 7 is left out, so fill items of any version are recognised, whatever fillItemKey last
    // set.
    return std::memcmp(k, FILL_ITEM_PACK_KEY, 7) == 0 && std::memcmp(k + 8, FILL_ITEM_PACK_KEY + 8, 8) == 0;
}

bool isStructuralMetadataSet(const Key& key)
{
    const unsigned char* k = key.rawBuffer();
    // Compares bytes 6 to 12 and requires 0 in byte 15; bytes 13 and 14 may hold anything, as they
    // tell the sets apart.
    return hasGroupPrefix(k) && k[5] == 0x53 && std::memcmp(k + 6, mxfStructuralKeyPattern, 7) == 0 &&
           k[15] == 0x00;
}

bool isDescriptiveMetadataSet(const Key& key)
{
    // Accepts any coding of the local set, not just 0x53, and leaves the bytes from 12 on open.
    return isLocalSet(key) && std::memcmp(key.rawBuffer() + 6, mxfDescriptiveKeyPattern, 6) == 0;
}

bool isMetadataSet(const Key& key)
{
    return isStructuralMetadataSet(key) || isDescriptiveMetadataSet(key);
}

bool isEssence(const Key& key)
{
    const unsigned char* k = key.rawBuffer();
    if (std::memcmp(k, mxfEssenceDictionaryGenericContainerV1Keys, 12) == 0)
        return true;
    // Besides the essence prefix tested above, local sets and fixed packs count as essence when
    // bytes 6 to 11 match.
    return (isLocalSet(key) || isFixedPack(key)) &&
           std::memcmp(k + 6, mxfGroupsDictionaryGCApplicationsV1_byte6, 6) == 0;
}

const Key& fillItemKey()
{
    return fillKeyStorage();
}

void fillItemKey(unsigned char version)
{
    // Both copies change together. References already obtained from fillItemKey() show the new
    // version too, since they refer to the same Key.
    FILL_ITEM_PACK_KEY[7] = version;
    fillKeyStorage()[7] = version;
}

} // namespace KLV
} // namespace Velmora
