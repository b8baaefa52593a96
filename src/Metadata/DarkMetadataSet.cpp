/*
 * Keeps a set as its key, the size of its BER length field and its value, and writes it back as
 * key, length and value. The value's byte count is worked out whenever a value is taken and then
 * feeds both the length field and serializedSize(), so the two agree. Replacing the value changes
 * the count but not the stored BER size, which is adjusted only for writing.
 */
#include "Metadata/DarkMetadataSet.h"

#include "ByteCoders/BER.h"
#include "DataIO/DataSink.h"
#include "Element_impl.h"
#include "Exceptions/Exceptions.h"
#include "KLV/Packet.h"
#include "KLV/Value.h"
#include "Types/Unknown.h"

namespace Velmora {
namespace Metadata {

struct DarkMetadataSet::Impl {
    VELMORA_CLASS_ALLOCATION

    Impl(const KLV::Key& k, unsigned char b, KLV::Value& v) : key(k), berLength(b), value(new Types::Unknown(v))
    {
        size = Detail::trueSize(*value);
    }
    ~Impl() { delete value; }

    // The BER length size written: as read, unless the value outgrew it.
    unsigned char berSizeWritten() const
    {
        // With size 200 and a stored length of 1, the coded length needs 2 bytes (81 C8), so 2 is
        // returned; a stored 4 is wide enough and stays 4.
        if (berLength == 0 || berLength > 9 || ByteCoders::calculateBERSize(size) <= berLength)
            return berLength;
        return ByteCoders::calculateBERSize(size);
    }

    KLV::Key key;
    unsigned char berLength;
    Types::Unknown* value;
    unsigned long long size; // true byte count of value
};

DarkMetadataSet::DarkMetadataSet(KLV::Packet& packet)
    : impl_(new Impl(packet.key(), packet.berLength(), packet.value()))
{
}

DarkMetadataSet::DarkMetadataSet(const KLV::Key& key, unsigned char berLength, KLV::Value& value)
    : impl_(new Impl(key, berLength, value))
{
}

DarkMetadataSet::~DarkMetadataSet() { delete impl_; }

const KLV::Key& DarkMetadataSet::key() const { return impl_->key; }

unsigned char DarkMetadataSet::berLength() const { return impl_->berLength; }

const Types::Unknown& DarkMetadataSet::value() const { return *impl_->value; }

void DarkMetadataSet::value(Templates::auto_ptr<Types::Unknown> value)
{
    if (!value.get())
        VELMORA_THROW(InvalidValue, "A dark metadata set needs a value");
    // Measured before the old value is deleted: if this throws, the set still holds its old value
    // and the matching size.
    const unsigned long long size = Detail::trueSize(*value);
    delete impl_->value;
    impl_->value = value.release();
    impl_->size = size;
}

unsigned long long DarkMetadataSet::serializedSize() const { return 16 + impl_->berSizeWritten() + impl_->size; }

void DarkMetadataSet::serialize(DataIO::DataSink& sink) const
{
    sink.write(impl_->key.rawBuffer(), 16);
    const unsigned char berSize = impl_->berSizeWritten();
    unsigned char ber[9];
    ByteCoders::codeBER(impl_->size, berSize, ber);
    sink.write(ber, berSize);
    impl_->value->serialize(sink);
}

} // namespace Metadata
} // namespace Velmora
