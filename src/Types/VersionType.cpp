/*
 * Stores a version as two bytes, major before minor, on top of the FixedSizeValue base, and
 * compares versions through them.
 */
#include "Types/VersionType.h"

#include "Types/Detail/FixedSizeValue_impl.h"

namespace Velmora {
namespace Types {

namespace Detail {
template class FixedSizeValue<VersionType, 2>;
}

VersionType::VersionType(unsigned char major, unsigned char minor)
{
    bytes()[0] = major;
    bytes()[1] = minor;
}

VersionType::VersionType(KLV::Value& value) : FixedSizeValue(value) {}

VersionType::VersionType(const VersionType& other) : FixedSizeValue(other) {}

VersionType& VersionType::operator=(const VersionType& other)
{
    FixedSizeValue::operator=(other);
    return *this;
}

VersionType::~VersionType() {}

unsigned char VersionType::major() const
{
    return bytes()[0];
}

unsigned char VersionType::minor() const
{
    return bytes()[1];
}

bool operator==(const VersionType& a, const VersionType& b)
{
    return std::memcmp(a.rawBuffer(), b.rawBuffer(), 2) == 0;
}

bool operator<(const VersionType& a, const VersionType& b)
{
    // The minor number decides only between equal majors, so 1.9 comes before 2.0. Neither order
    // nor equality treats any version specially, and two versions are equal exactly when neither
    // is less.
    return a.major() < b.major() || (a.major() == b.major() && a.minor() < b.minor());
}

} // namespace Types
} // namespace Velmora
