#include "Types/Visitors/DelegateToBaseVisitor.h"

#include "Types/AllValues_impl.h"

namespace Velmora {
namespace Types {
namespace Visitors {

void DelegateToBaseVisitor::visit(const J2KQuantisationDefault& value)
{
    visitSimpleDataType(value);
}

void DelegateToBaseVisitor::visit(const J2KCodingStyleDefault& value)
{
    visitSimpleDataType(value);
}

void DelegateToBaseVisitor::visit(const J2KPictureComponent& value)
{
    visitSimpleDataType(value);
}

void DelegateToBaseVisitor::visit(const DataValue& value)
{
    visitSimpleDataType(value);
}

void DelegateToBaseVisitor::visit(const StrongReference& value)
{
    visitReference(value);
}

void DelegateToBaseVisitor::visit(const WeakReference& value)
{
    visitReference(value);
}

void DelegateToBaseVisitor::visit(const Unknown& value)
{
    visitSimpleDataType(value);
}

void DelegateToBaseVisitor::visit(const VersionType& value)
{
    visitSimpleDataType(value);
}

void DelegateToBaseVisitor::visit(const UUID& value)
{
    visitSimpleDataType(value);
}

void DelegateToBaseVisitor::visit(const UTF16String& value)
{
    visitSimpleDataType(value);
}

void DelegateToBaseVisitor::visit(const UTF16& value)
{
    visitSimpleDataType(value);
}

void DelegateToBaseVisitor::visit(const UniversalLabel& value)
{
    visitSimpleDataType(value);
}

void DelegateToBaseVisitor::visit(const UMID64& value)
{
    visitSimpleDataType(value);
}

void DelegateToBaseVisitor::visit(const UMID32& value)
{
    visitSimpleDataType(value);
}

void DelegateToBaseVisitor::visit(const UInt8& value)
{
    visitSimpleDataType(value);
}

void DelegateToBaseVisitor::visit(const UInt64& value)
{
    visitSimpleDataType(value);
}

void DelegateToBaseVisitor::visit(const UInt32& value)
{
    visitSimpleDataType(value);
}

void DelegateToBaseVisitor::visit(const UInt16& value)
{
    visitSimpleDataType(value);
}

void DelegateToBaseVisitor::visit(const Timestamp& value)
{
    visitSimpleDataType(value);
}

void DelegateToBaseVisitor::visit(const SignalStandard& value)
{
    visitSimpleDataType(value);
}

void DelegateToBaseVisitor::visit(const RGBALayout& value)
{
    visitSimpleDataType(value);
}

void DelegateToBaseVisitor::visit(const Rational& value)
{
    visitSimpleDataType(value);
}

void DelegateToBaseVisitor::visit(const ProductVersion& value)
{
    visitSimpleDataType(value);
}

void DelegateToBaseVisitor::visit(const Position& value)
{
    visitSimpleDataType(value);
}

void DelegateToBaseVisitor::visit(const Orientation& value)
{
    visitSimpleDataType(value);
}

void DelegateToBaseVisitor::visit(const LocalTag& value)
{
    visitSimpleDataType(value);
}

void DelegateToBaseVisitor::visit(const Length& value)
{
    visitSimpleDataType(value);
}

void DelegateToBaseVisitor::visit(const ISO7String& value)
{
    visitSimpleDataType(value);
}

void DelegateToBaseVisitor::visit(const Int8& value)
{
    visitSimpleDataType(value);
}

void DelegateToBaseVisitor::visit(const Int64& value)
{
    visitSimpleDataType(value);
}

void DelegateToBaseVisitor::visit(const Int32& value)
{
    visitSimpleDataType(value);
}

void DelegateToBaseVisitor::visit(const Int16& value)
{
    visitSimpleDataType(value);
}

void DelegateToBaseVisitor::visit(const DataStream& value)
{
    visitSimpleDataType(value);
}

void DelegateToBaseVisitor::visit(const Boolean& value)
{
    visitSimpleDataType(value);
}

void DelegateToBaseVisitor::visit(const Batch& value)
{
    visitCollection(value);
}

void DelegateToBaseVisitor::visit(const Array& value)
{
    visitCollection(value);
}

void DelegateToBaseVisitor::visitReference(const Reference& value)
{
    visitSimpleDataType(value);
}

} // namespace Visitors
} // namespace Types
} // namespace Velmora
