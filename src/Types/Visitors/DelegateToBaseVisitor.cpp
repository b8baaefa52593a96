/*
 * Forwards a visit of a concrete value type to the handler of its base type, so that a derived
 * visitor can treat whole families of types in one method.
 */
#include "Types/Visitors/DelegateToBaseVisitor.h"

#include "Types/AllValues_impl.h"

namespace Velmora {
namespace Types {
namespace Visitors {

// The base name is pasted into the call: a Base of SimpleDataType yields
// visitSimpleDataType(value).
#define VELMORA_VISIT_(Class, Base, ...)                                                                     \
    void DelegateToBaseVisitor::visit(const Class& value)                                                    \
    {                                                                                                        \
        visit##Base(value);                                                                                  \
    }
VELMORA_VISITOR_CLASSES(VELMORA_VISIT_)
#undef VELMORA_VISIT_

void DelegateToBaseVisitor::visitReference(const Reference& value)
{
    visitSimpleDataType(value);
}

} // namespace Visitors
} // namespace Types
} // namespace Velmora
