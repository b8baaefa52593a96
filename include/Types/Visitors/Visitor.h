// Visitor of const values: one overload per concrete value class, in this
// order (the order of the NonConstVisitor differs).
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

    virtual void visit(const J2KQuantisationDefault& value) = 0;
    virtual void visit(const J2KCodingStyleDefault& value) = 0;
    virtual void visit(const J2KPictureComponent& value) = 0;
    virtual void visit(const DataValue& value) = 0;
    virtual void visit(const StrongReference& value) = 0;
    virtual void visit(const WeakReference& value) = 0;
    virtual void visit(const Unknown& value) = 0;
    virtual void visit(const VersionType& value) = 0;
    virtual void visit(const UUID& value) = 0;
    virtual void visit(const UTF16String& value) = 0;
    virtual void visit(const UTF16& value) = 0;
    virtual void visit(const UniversalLabel& value) = 0;
    virtual void visit(const UMID64& value) = 0;
    virtual void visit(const UMID32& value) = 0;
    virtual void visit(const UInt8& value) = 0;
    virtual void visit(const UInt64& value) = 0;
    virtual void visit(const UInt32& value) = 0;
    virtual void visit(const UInt16& value) = 0;
    virtual void visit(const Timestamp& value) = 0;
    virtual void visit(const SignalStandard& value) = 0;
    virtual void visit(const RGBALayout& value) = 0;
    virtual void visit(const Rational& value) = 0;
    virtual void visit(const ProductVersion& value) = 0;
    virtual void visit(const Position& value) = 0;
    virtual void visit(const Orientation& value) = 0;
    virtual void visit(const LocalTag& value) = 0;
    virtual void visit(const Length& value) = 0;
    virtual void visit(const ISO7String& value) = 0;
    virtual void visit(const Int8& value) = 0;
    virtual void visit(const Int64& value) = 0;
    virtual void visit(const Int32& value) = 0;
    virtual void visit(const Int16& value) = 0;
    virtual void visit(const DataStream& value) = 0;
    virtual void visit(const Boolean& value) = 0;
    virtual void visit(const Batch& value) = 0;
    virtual void visit(const Array& value) = 0;
};

} // namespace Visitors
} // namespace Types
} // namespace Velmora
