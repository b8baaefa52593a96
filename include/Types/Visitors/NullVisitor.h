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

    void visit(const J2KQuantisationDefault&) override {}
    void visit(const J2KCodingStyleDefault&) override {}
    void visit(const J2KPictureComponent&) override {}
    void visit(const DataValue&) override {}
    void visit(const StrongReference&) override {}
    void visit(const WeakReference&) override {}
    void visit(const Unknown&) override {}
    void visit(const VersionType&) override {}
    void visit(const UUID&) override {}
    void visit(const UTF16String&) override {}
    void visit(const UTF16&) override {}
    void visit(const UniversalLabel&) override {}
    void visit(const UMID64&) override {}
    void visit(const UMID32&) override {}
    void visit(const UInt8&) override {}
    void visit(const UInt64&) override {}
    void visit(const UInt32&) override {}
    void visit(const UInt16&) override {}
    void visit(const Timestamp&) override {}
    void visit(const SignalStandard&) override {}
    void visit(const RGBALayout&) override {}
    void visit(const Rational&) override {}
    void visit(const ProductVersion&) override {}
    void visit(const Position&) override {}
    void visit(const Orientation&) override {}
    void visit(const LocalTag&) override {}
    void visit(const Length&) override {}
    void visit(const ISO7String&) override {}
    void visit(const Int8&) override {}
    void visit(const Int64&) override {}
    void visit(const Int32&) override {}
    void visit(const Int16&) override {}
    void visit(const DataStream&) override {}
    void visit(const Boolean&) override {}
    void visit(const Batch&) override {}
    void visit(const Array&) override {}
};

} // namespace Visitors
} // namespace Types
} // namespace Velmora
