// A UTF-16 string, kept exactly as serialized: code units high byte first.
#pragma once

#include "Platform/Memory.h"
#include "Types/SimpleDataType.h"

namespace Velmora {
namespace KLV {
class Value;
}
namespace Types {

class UTF16String : public SimpleDataType {
public:
    VELMORA_CLASS_ALLOCATION

    // The units of the zero-terminated text and a zero unit.
    explicit UTF16String(const unsigned short* text);
    // Every remaining byte of the value, which must be an even number; no
    // terminator is added. Odd, short or oversized values throw
    // Exceptions::InvalidLength.
    explicit UTF16String(KLV::Value& value);
    UTF16String(const UTF16String& other);
    UTF16String& operator=(const UTF16String& other);
    ~UTF16String() override;

    void accept(Visitors::NonConstVisitor& visitor) override;
    void accept(Visitors::Visitor& visitor) const override;
    // Writes every byte, also beyond 65535.
    void serialize(DataIO::DataSink& sink) const override;
    // Null for an empty value.
    const unsigned char* rawBuffer() const override;
    // The 16-bit counts throw Exceptions::InvalidLength "Type size exceeded"
    // where they cannot state the number.
    unsigned short serializedSize() const override;
    Templates::auto_ptr<SimpleDataType> clone() const override;

    // The decoded units and a zero unit, built on the first call. Not safe to
    // call from two threads at once.
    const unsigned short* value() const;
    // Characters before the first zero unit; a surrogate pair counts once.
    unsigned short stringLength() const;
    // The serialized byte count.
    unsigned short size() const;

private:
    friend bool operator==(const UTF16String& a, const UTF16String& b);
    friend bool operator<(const UTF16String& a, const UTF16String& b);

    struct Impl;
    Impl* impl_;
};

// Equal sizes and bytes; lexicographic unsigned byte order, a prefix first.
bool operator==(const UTF16String& a, const UTF16String& b);
bool operator<(const UTF16String& a, const UTF16String& b);

} // namespace Types
} // namespace Velmora
