// Visitor of non-const values: one overload per concrete value class, in the
// order of VELMORA_NONCONST_VISITOR_CLASSES (its middle part differs from the Visitor's).
#pragma once

#include "Types/Visitors/VisitedClasses.h"

namespace Velmora {
namespace Types {
namespace Visitors {

class NonConstVisitor {
public:
    NonConstVisitor() {}
    NonConstVisitor(const NonConstVisitor&) {}
    NonConstVisitor& operator=(const NonConstVisitor&) { return *this; }
    virtual ~NonConstVisitor() {}

#define VELMORA_VISIT_(Class, ...) virtual void visit(Class& value) = 0;
    VELMORA_NONCONST_VISITOR_CLASSES(VELMORA_VISIT_)
#undef VELMORA_VISIT_
};

} // namespace Visitors
} // namespace Types
} // namespace Velmora
