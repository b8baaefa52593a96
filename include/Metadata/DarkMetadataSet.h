// A header-metadata packet whose key the meta-dictionary does not define and
// whose key states no 2-byte local tags: kept verbatim and written back
// unchanged.
#pragma once

#include "KLV/Key.h"
#include "Platform/Memory.h"
#include "Templates/auto_ptr.h"
#include "Types/Unknown.h"

namespace Velmora {
namespace DataIO {
class DataSink;
}
namespace KLV {
class Packet;
class Value;
} // namespace KLV
namespace Metadata {

class DarkMetadataSet {
public:
    VELMORA_CLASS_ALLOCATION

    // Key, BER length size and every remaining byte of the packet's value.
    explicit DarkMetadataSet(KLV::Packet& packet);
    DarkMetadataSet(const KLV::Key& key, unsigned char berLength, KLV::Value& value);
    ~DarkMetadataSet();
    DarkMetadataSet(const DarkMetadataSet&) = delete;
    DarkMetadataSet& operator=(const DarkMetadataSet&) = delete;

    const KLV::Key& key() const;
    unsigned char berLength() const;
    const Types::Unknown& value() const;
    // Takes value (left empty) and destroys the previous one; a null value
    // throws Exceptions::InvalidValue.
    void value(Templates::auto_ptr<Types::Unknown> value);

    // 16 + the BER length size written + the value's true byte count (also
    // beyond 65535).
    unsigned long long serializedSize() const;
    // Key, length in the BER length size read (widened to the smallest size
    // that holds a value grown beyond it), value. A BER length size of 0 or
    // above 9 throws Exceptions::InvalidFormat "Invalid BER size" after the key.
    void serialize(DataIO::DataSink& sink) const;

private:
    struct Impl;
    Impl* impl_;
};

} // namespace Metadata
} // namespace Velmora
