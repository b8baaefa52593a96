// The pixel layout of an RGBA picture: eight (component code, depth) pairs.
#pragma once

#include "Platform/Memory.h"
#include "Types/Detail/FixedSizeValue.h"

namespace Velmora {
namespace Types {

class RGBALayout : public Detail::FixedSizeValue<RGBALayout, 16> {
public:
    VELMORA_CLASS_ALLOCATION

    struct RGBAComponent {
        unsigned char code;
        unsigned char depth;
    };

    // Sixteen zero bytes.
    RGBALayout();
    // Reads exactly 16 bytes; fewer throw Exceptions::InvalidLength.
    explicit RGBALayout(KLV::Value& value);
    RGBALayout(const RGBALayout& other);
    RGBALayout& operator=(const RGBALayout& other);
    ~RGBALayout() override;

    // Entry 0 to 7; a larger index throws Exceptions::InvalidValue and
    // changes nothing.
    RGBAComponent get(unsigned int index) const;
    void set(unsigned int index, RGBAComponent component);
};

bool operator==(const RGBALayout& a, const RGBALayout& b);

} // namespace Types
} // namespace Velmora
