// Folds the value classes into their bases, for non-const values.
#pragma once

#include "Types/Visitors/NonConstNullVisitor.h"

namespace Velmora {
namespace Types {
namespace Visitors {

class NonConstDelegateToBaseVisitor : public NonConstNullVisitor {
public:
    NonConstDelegateToBaseVisitor() {}
    NonConstDelegateToBaseVisitor(const NonConstDelegateToBaseVisitor& other)
        : NonConstNullVisitor(other)
    {
    }
    NonConstDelegateToBaseVisitor& operator=(const NonConstDelegateToBaseVisitor&) { return *this; }
    ~NonConstDelegateToBaseVisitor() override {}

#define VELMORA_VISIT_(Class, ...) void visit(Class& value) override;
    VELMORA_NONCONST_VISITOR_CLASSES(VELMORA_VISIT_)
#undef VELMORA_VISIT_

    // Default: visitSimpleDataType.
    virtual void visitReference(Reference& value);
    virtual void visitSimpleDataType(SimpleDataType& value) = 0;
    virtual void visitCollection(Collection& value) = 0;
};

} // namespace Visitors
} // namespace Types
} // namespace Velmora
