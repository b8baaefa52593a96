// Storage, copying and dispatch shared by StrongReference and WeakReference:
// the target's UUID in a private implementation derived from UUID.
#pragma once

#include "Templates/Containers.h"
#include "Types/Reference.h"
#include "Types/UUID.h"

#include <cstring>

namespace Velmora {
namespace Types {
namespace Detail {

template <typename Derived> class ReferenceValue : public Reference {
public:
    ~ReferenceValue() override;

    // Calls the visitor's overload for Derived.
    void accept(Visitors::NonConstVisitor& visitor) override;
    void accept(Visitors::Visitor& visitor) const override;

    // The identifier's 16 bytes.
    const unsigned char* rawBuffer() const override;
    unsigned short serializedSize() const override;
    // A new Derived with the same identifier.
    Templates::auto_ptr<SimpleDataType> clone() const override;

    const UUID& uuid() const override;
    virtual int size() const;
    // The identifier in DOTTED_HEX form.
    virtual Templates::wstring toString() const;

    // Byte i of the identifier; throws Exceptions::IndexOutOfBounds outside
    // 0 to 15.
    unsigned char operator[](int index) const;

protected:
    // Takes ownership of target.
    explicit ReferenceValue(UUID* target);
    ReferenceValue(const ReferenceValue&) = delete;
    // Copies the identifier's bytes.
    ReferenceValue& operator=(const ReferenceValue& other);

private:
    UUID* target_;
};

} // namespace Detail

// Compare the identifiers' bytes, unsigned byte-wise.
template <typename D> bool operator==(const Detail::ReferenceValue<D>& a, const Detail::ReferenceValue<D>& b)
{
    return std::memcmp(a.rawBuffer(), b.rawBuffer(), 16) == 0;
}

template <typename D> bool operator<(const Detail::ReferenceValue<D>& a, const Detail::ReferenceValue<D>& b)
{
    return std::memcmp(a.rawBuffer(), b.rawBuffer(), 16) < 0;
}

} // namespace Types
} // namespace Velmora
