/*
 * Stores three one-byte fields in a fixed three-byte value, in the order ssiz, xrsiz, yrsiz. The
 * field constructor and the getters share these offsets, so they have to change together. Copying
 * and reading from a KLV value are left to the FixedSizeValue base.
 */
#include "Types/J2KPictureComponent.h"

#include "Types/Detail/FixedSizeValue_impl.h"

namespace Velmora {
namespace Types {

namespace Detail {
template class FixedSizeValue<J2KPictureComponent, 3>;
}

J2KPictureComponent::J2KPictureComponent(unsigned char ssiz, unsigned char xrsiz, unsigned char yrsiz)
{
    bytes()[0] = ssiz;
    bytes()[1] = xrsiz;
    bytes()[2] = yrsiz;
}

J2KPictureComponent::J2KPictureComponent(KLV::Value& value) : FixedSizeValue(value) {}

J2KPictureComponent::J2KPictureComponent(const J2KPictureComponent& other) : FixedSizeValue(other) {}

J2KPictureComponent& J2KPictureComponent::operator=(const J2KPictureComponent& other)
{
    FixedSizeValue::operator=(other);
    return *this;
}

J2KPictureComponent::~J2KPictureComponent() {}

unsigned char J2KPictureComponent::sSizi() const
{
    return bytes()[0];
}

unsigned char J2KPictureComponent::xRSizi() const
{
    return bytes()[1];
}

unsigned char J2KPictureComponent::yRSizi() const
{
    return bytes()[2];
}

bool operator==(const J2KPictureComponent& a, const J2KPictureComponent& b)
{
    // Compares all 3 bytes, so two values are equal only when each field matches.
    return std::memcmp(a.rawBuffer(), b.rawBuffer(), 3) == 0;
}

} // namespace Types
} // namespace Velmora
