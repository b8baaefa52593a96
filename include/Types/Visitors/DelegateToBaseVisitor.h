// Folds the value classes into their bases: references to visitReference,
// collections to visitCollection, every other value to visitSimpleDataType.
#pragma once

#include "Types/Visitors/NullVisitor.h"

namespace Velmora {
namespace Types {
namespace Visitors {

class DelegateToBaseVisitor : public NullVisitor {
public:
    DelegateToBaseVisitor() {}
    DelegateToBaseVisitor(const DelegateToBaseVisitor& other) : NullVisitor(other) {}
    DelegateToBaseVisitor& operator=(const DelegateToBaseVisitor&) { return *this; }
    ~DelegateToBaseVisitor() override {}

#define VELMORA_VISIT_(Class, ...) void visit(const Class& value) override;
    VELMORA_VISITOR_CLASSES(VELMORA_VISIT_)
#undef VELMORA_VISIT_

    // Default: visitSimpleDataType.
    virtual void visitReference(const Reference& value);
    virtual void visitSimpleDataType(const SimpleDataType& value) = 0;
    virtual void visitCollection(const Collection& value) = 0;
};

} // namespace Visitors
} // namespace Types
} // namespace Velmora
