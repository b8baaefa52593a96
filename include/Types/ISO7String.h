// A string of 8-bit characters, kept exactly as serialized.
#pragma once

#include "Platform/Memory.h"
#include "Types/SimpleDataType.h"

namespace Velmora {
namespace KLV {
class Value;
}
namespace Types {

class ISO7String : public SimpleDataType {
public:
    VELMORA_CLASS_ALLOCATION

    // The characters of text and one zero byte.
    explicit ISO7String(const char* text);
    // Every remaining byte of the value; a value that delivers fewer than it
    // claims, or more than 4,294,967,295, throws Exceptions::InvalidLength.
    explicit ISO7String(KLV::Value& value);
    ISO7String(const ISO7String& other);
    ISO7String& operator=(const ISO7String& other);
    ~ISO7String() override;

    void accept(Visitors::NonConstVisitor& visitor) override;
    void accept(Visitors::Visitor& visitor) const override;
    // Writes every byte, also beyond 65535.
    void serialize(DataIO::DataSink& sink) const override;
    // Never null, also for an empty value.
    const unsigned char* rawBuffer() const override;
    // The 16-bit counts throw Exceptions::InvalidLength "Type size exceeded"
    // where they cannot state the number.
    unsigned short serializedSize() const override;
    Templates::auto_ptr<SimpleDataType> clone() const override;

    // The characters up to the first zero byte, zero-terminated.
    const char* value() const;
    // Characters before the first zero byte.
    unsigned short stringLength() const;
    // Serialized byte count minus 1: the length without the terminating zero
    // of a string built from text, 65535 for an empty value.
    unsigned short size() const;

private:
    struct Impl;
    Impl* impl_;
};

// Compare the texts up to their first zero byte, as unsigned bytes.
bool operator==(const ISO7String& a, const ISO7String& b);
bool operator<(const ISO7String& a, const ISO7String& b);

} // namespace Types
} // namespace Velmora
