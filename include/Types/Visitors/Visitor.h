// Visitor of const values: one overload per concrete value class, in the
// order of VELMORA_VISITOR_CLASSES (the order of the NonConstVisitor differs).
#pragma once

#include "Types/Visitors/VisitedClasses.h"

namespace Velmora {
namespace Types {
namespace Visitors {

class Visitor {
public:
    Visitor() {}
    Visitor(const Visitor&) {}
    Visitor& operator=(const Visitor&) { return *this; }
    virtual ~Visitor() {}

#define VELMORA_VISIT_(Class, ...) virtual void visit(const Class& value) = 0;
    VELMORA_VISITOR_CLASSES(VELMORA_VISIT_)
#undef VELMORA_VISIT_
};

} // namespace Visitors
} // namespace Types
} // namespace Velmora
