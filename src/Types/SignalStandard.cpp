/*
 * Gives SignalStandard its own accept and clone, since a version in a base class would pass on or
 * copy the base type instead.
 */
#include "Types/SignalStandard.h"

#include "Types/Visitors/NonConstVisitor.h"
#include "Types/Visitors/Visitor.h"

namespace Velmora {
namespace Types {

void SignalStandard::accept(Visitors::NonConstVisitor& visitor)
{
    visitor.visit(*this);
}

void SignalStandard::accept(Visitors::Visitor& visitor) const
{
    visitor.visit(*this);
}

Templates::auto_ptr<SimpleDataType> SignalStandard::clone() const
{
    return Templates::auto_ptr<SimpleDataType>(new SignalStandard(*this));
}

} // namespace Types
} // namespace Velmora
