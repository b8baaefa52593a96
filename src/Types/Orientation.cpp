/*
 * Connects Orientation to the visitors and to cloning, with its own type in each override so that
 * visitors and copies keep it.
 */
#include "Types/Orientation.h"

#include "Types/Visitors/NonConstVisitor.h"
#include "Types/Visitors/Visitor.h"

namespace Velmora {
namespace Types {

void Orientation::accept(Visitors::NonConstVisitor& visitor)
{
    visitor.visit(*this);
}

void Orientation::accept(Visitors::Visitor& visitor) const
{
    visitor.visit(*this);
}

Templates::auto_ptr<SimpleDataType> Orientation::clone() const
{
    return Templates::auto_ptr<SimpleDataType>(new Orientation(*this));
}

} // namespace Types
} // namespace Velmora
