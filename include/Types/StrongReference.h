// A strong reference: the owning link from one header-metadata set to
// another, by the target's instance identifier.
#pragma once

#include "Platform/Memory.h"
#include "Types/Detail/ReferenceValue.h"

namespace Velmora {
namespace KLV {
class Value;
}
namespace Types {

class StrongReference : public Detail::ReferenceValue<StrongReference> {
public:
    VELMORA_CLASS_ALLOCATION

    // The identifier from 16 raw bytes.
    explicit StrongReference(const unsigned char* bytes);
    // Reads exactly 16 bytes; fewer throw Exceptions::InvalidLength.
    explicit StrongReference(KLV::Value& value);
    explicit StrongReference(const UUID& target);
    // The DOTTED_HEX form only.
    explicit StrongReference(const unsigned short* text);
    StrongReference(const StrongReference& other);
    StrongReference& operator=(const StrongReference& other);
    ~StrongReference() override;

private:
    struct Impl;
};

} // namespace Types
} // namespace Velmora
