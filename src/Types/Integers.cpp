/*
 * Emits the shared template code for the eight integer wrappers and gives Length and Position
 * their own visitor dispatch and cloning.
 */
#include "Types/Integers.h"

#include "Types/Detail/NumericValue_impl.h"

namespace Velmora {
namespace Types {

namespace Detail {
// The number is the width in bytes: 1, 2, 4 or 8 for 8 to 64 bits.
template class FixedSizeValue<Int8, 1>;
template class FixedSizeValue<Int16, 2>;
template class FixedSizeValue<Int32, 4>;
template class FixedSizeValue<Int64, 8>;
template class FixedSizeValue<UInt8, 1>;
template class FixedSizeValue<UInt16, 2>;
template class FixedSizeValue<UInt32, 4>;
template class FixedSizeValue<UInt64, 8>;
template class NumericValue<Int8, signed char>;
template class NumericValue<Int16, short>;
template class NumericValue<Int32, int>;
template class NumericValue<Int64, long long>;
template class NumericValue<UInt8, unsigned char>;
template class NumericValue<UInt16, unsigned short>;
template class NumericValue<UInt32, unsigned int>;
template class NumericValue<UInt64, unsigned long long>;
} // namespace Detail

// Must be defined for this class itself: *this is then a Length, and overload resolution picks the
// visitor's function for Length.
void Length::accept(Visitors::NonConstVisitor& visitor)
{
    visitor.visit(*this);
}

void Length::accept(Visitors::Visitor& visitor) const
{
    visitor.visit(*this);
}

Templates::auto_ptr<SimpleDataType> Length::clone() const
{
    return Templates::auto_ptr<SimpleDataType>(new Length(*this));
}

void Position::accept(Visitors::NonConstVisitor& visitor)
{
    visitor.visit(*this);
}

void Position::accept(Visitors::Visitor& visitor) const
{
    visitor.visit(*this);
}

// Copies as a Position, so the type survives when the caller holds only a SimpleDataType; the
// returned pointer owns the copy.
Templates::auto_ptr<SimpleDataType> Position::clone() const
{
    return Templates::auto_ptr<SimpleDataType>(new Position(*this));
}

} // namespace Types
} // namespace Velmora
