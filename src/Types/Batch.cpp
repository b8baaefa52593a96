/*
 * Adds no state to Collection and leaves reading, copying and assignment to it. What is defined
 * here depends on the concrete type: accept selects the visitor overload for Batch, and clone
 * returns a new Batch as a Collection.
 */
#include "Types/Batch.h"

#include "Types/Visitors/NonConstVisitor.h"
#include "Types/Visitors/Visitor.h"

namespace Velmora {
namespace Types {

Batch::Batch(int elementSize) : Collection(elementSize) {}

Batch::Batch(KLV::Value& value, Identifiers::Identifier elementType) : Collection(value, elementType) {}

Batch::Batch(const Batch& other) : Collection(other) {}

const Batch Batch::operator=(const Batch& other)
{
    assignFrom(other);
    return *this;
}

Batch::~Batch() {}

void Batch::accept(Visitors::NonConstVisitor& visitor)
{
    visitor.visit(*this);
}

void Batch::accept(Visitors::Visitor& visitor) const
{
    visitor.visit(*this);
}

Templates::auto_ptr<Collection> Batch::clone() const
{
    return Templates::auto_ptr<Collection>(new Batch(*this));
}

} // namespace Types
} // namespace Velmora
