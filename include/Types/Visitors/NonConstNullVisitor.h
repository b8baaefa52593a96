// Non-const visitor whose every overload does nothing.
#pragma once

#include "Types/Visitors/NonConstVisitor.h"

namespace Velmora {
namespace Types {
namespace Visitors {

class NonConstNullVisitor : public NonConstVisitor {
public:
    NonConstNullVisitor() {}
    NonConstNullVisitor(const NonConstNullVisitor& other) : NonConstVisitor(other) {}
    NonConstNullVisitor& operator=(const NonConstNullVisitor&) { return *this; }
    ~NonConstNullVisitor() override {}

#define VELMORA_VISIT_(Class, ...) void visit(Class&) override {}
    VELMORA_NONCONST_VISITOR_CLASSES(VELMORA_VISIT_)
#undef VELMORA_VISIT_
};

} // namespace Visitors
} // namespace Types
} // namespace Velmora
