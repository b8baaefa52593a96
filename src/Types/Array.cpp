/*
 * Gives Collection a concrete type: storage, parsing and copying stay in the base, while accept
 * passes the object on as an Array, which selects the visitor overload, and clone makes a new
 * Array behind a Collection pointer.
 */
#include "Types/Array.h"

#include "Types/Visitors/NonConstVisitor.h"
#include "Types/Visitors/Visitor.h"

namespace Velmora {
namespace Types {

Array::Array(int elementSize) : Collection(elementSize) {}

Array::Array(KLV::Value& value, Identifiers::Identifier elementType) : Collection(value, elementType) {}

Array::Array(const Array& other) : Collection(other) {}

const Array Array::operator=(const Array& other)
{
    assignFrom(other);
    return *this;
}

Array::~Array() {}

void Array::accept(Visitors::NonConstVisitor& visitor)
{
    visitor.visit(*this);
}

void Array::accept(Visitors::Visitor& visitor) const
{
    visitor.visit(*this);
}

Templates::auto_ptr<Collection> Array::clone() const
{
    return Templates::auto_ptr<Collection>(new Array(*this));
}

} // namespace Types
} // namespace Velmora
