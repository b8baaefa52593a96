/*
 * Finds the identifier of a value's type by letting overload selection do the work: the visit
 * method that is reached stores its own constant in identifier_.
 */
#include "Types/Visitors/GetIdentifierVisitor.h"

namespace Velmora {
namespace Types {
namespace Visitors {

// The value itself is not read, and a later visit overwrites the stored identifier.
#define VELMORA_VISIT_(Class, Base, Id)                                                                      \
    void GetIdentifierVisitor::visit(const Class&)                                                           \
    {                                                                                                        \
        identifier_ = Identifiers::Id;                                                                       \
    }
VELMORA_VISITOR_CLASSES(VELMORA_VISIT_)
#undef VELMORA_VISIT_

} // namespace Visitors
} // namespace Types
} // namespace Velmora
