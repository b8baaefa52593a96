// Tells the type identifier of a visited value.
#pragma once

#include "Types/TypeIdentifiers.h"
#include "Types/Visitors/Visitor.h"

namespace Velmora {
namespace Types {
namespace Visitors {

class GetIdentifierVisitor : public Visitor {
public:
    GetIdentifierVisitor() : identifier_(Identifiers::Unknown) {}
    GetIdentifierVisitor(const GetIdentifierVisitor& other)
        : Visitor(other), identifier_(other.identifier_)
    {
    }
    GetIdentifierVisitor& operator=(const GetIdentifierVisitor& other)
    {
        identifier_ = other.identifier_;
        return *this;
    }
    ~GetIdentifierVisitor() override {}

#define VELMORA_VISIT_(Class, ...) void visit(const Class& value) override;
    VELMORA_VISITOR_CLASSES(VELMORA_VISIT_)
#undef VELMORA_VISIT_

    // Identifier of the last value visited; Unknown before any visit.
    Identifiers::Identifier identifier() const { return identifier_; }

private:
    Identifiers::Identifier identifier_;
};

} // namespace Visitors
} // namespace Types
} // namespace Velmora
