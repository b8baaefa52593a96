// A weak reference: the non-owning link from one header-metadata set to
// another, by the target's instance identifier.
#pragma once

#include "Platform/Memory.h"
#include "Types/Detail/ReferenceValue.h"

namespace Velmora {
namespace KLV {
class Value;
}
namespace Types {

class WeakReference : public Detail::ReferenceValue<WeakReference> {
public:
    VELMORA_CLASS_ALLOCATION

    // The identifier from 16 raw bytes.
    explicit WeakReference(const unsigned char* bytes);
    // Reads exactly 16 bytes; fewer throw Exceptions::InvalidLength.
    explicit WeakReference(KLV::Value& value);
    explicit WeakReference(const UUID& target);
    // The DOTTED_HEX form only.
    explicit WeakReference(const unsigned short* text);
    WeakReference(const WeakReference& other);
    WeakReference& operator=(const WeakReference& other);
    ~WeakReference() override;

private:
    struct Impl;
};

} // namespace Types
} // namespace Velmora
