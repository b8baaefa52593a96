/*
 * Generates visit methods that pass a modifiable value on to the handler of its base type, so
 * changes made by that handler reach the caller's object.
 */
#include "Types/Visitors/NonConstDelegateToBaseVisitor.h"

#include "Types/AllValues_impl.h"

namespace Velmora {
namespace Types {
namespace Visitors {

// Takes exactly two arguments, so entries of the class list used below must supply a class and its
// base and nothing more.
#define VELMORA_VISIT_(Class, Base)                                                                          \
    void NonConstDelegateToBaseVisitor::visit(Class& value)                                                  \
    {                                                                                                        \
        visit##Base(value);                                                                                  \
    }
VELMORA_NONCONST_VISITOR_CLASSES(VELMORA_VISIT_)
#undef VELMORA_VISIT_

void NonConstDelegateToBaseVisitor::visitReference(Reference& value)
{
    visitSimpleDataType(value);
}

} // namespace Visitors
} // namespace Types
} // namespace Velmora
