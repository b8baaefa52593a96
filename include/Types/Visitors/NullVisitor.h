// Visitor whose every overload does nothing; derive and replace what you need.
#pragma once

#include "Types/Visitors/Visitor.h"

namespace Velmora {
namespace Types {
namespace Visitors {

class NullVisitor : public Visitor {
public:
    NullVisitor() {}
    NullVisitor(const NullVisitor& other) : Visitor(other) {}
    NullVisitor& operator=(const NullVisitor&) { return *this; }
    ~NullVisitor() override {}

#define VELMORA_VISIT_(Class, ...) void visit(const Class&) override {}
    VELMORA_VISITOR_CLASSES(VELMORA_VISIT_)
#undef VELMORA_VISIT_
};

} // namespace Visitors
} // namespace Types
} // namespace Velmora
