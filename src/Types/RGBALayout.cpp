/*
 * Keeps eight component pairs in 16 bytes, the code at an even offset and the depth right after
 * it. get and set use the same offsets and both throw for an index above 7. Equality covers all
 * eight slots, whether or not they were set.
 */
#include "Types/RGBALayout.h"

#include "Exceptions/Exceptions.h"
#include "Templates/WideText.h"
#include "Types/Detail/FixedSizeValue_impl.h"

namespace Velmora {
namespace Types {

namespace Detail {
template class FixedSizeValue<RGBALayout, 16>;
}

RGBALayout::RGBALayout() {}

RGBALayout::RGBALayout(KLV::Value& value) : FixedSizeValue(value) {}

RGBALayout::RGBALayout(const RGBALayout& other) : FixedSizeValue(other) {}

RGBALayout& RGBALayout::operator=(const RGBALayout& other)
{
    FixedSizeValue::operator=(other);
    return *this;
}

RGBALayout::~RGBALayout() {}

RGBALayout::RGBAComponent RGBALayout::get(unsigned int index) const
{
    // Index 7 reaches bytes 14 and 15, the last pair. A negative argument turns into a large
    // unsigned number and fails here too.
    if (index > 7)
        VELMORA_THROW(InvalidValue, VELMORA_W("Cannot get from this index"));
    RGBAComponent component = {bytes()[2 * index], bytes()[2 * index + 1]};
    return component;
}

void RGBALayout::set(unsigned int index, RGBAComponent component)
{
    if (index > 7)
        VELMORA_THROW(InvalidValue, VELMORA_W("Cannot set in this index"));
    bytes()[2 * index] = component.code;
    bytes()[2 * index + 1] = component.depth;
}

bool operator==(const RGBALayout& a, const RGBALayout& b)
{
    return std::memcmp(a.rawBuffer(), b.rawBuffer(), 16) == 0;
}

} // namespace Types
} // namespace Velmora
