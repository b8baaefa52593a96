#include "Types/Visitors/NonConstDelegateToBaseVisitor.h"

#include "Types/AllValues_impl.h"

namespace Velmora {
namespace Types {
namespace Visitors {

void NonConstDelegateToBaseVisitor::visit(J2KQuantisationDefault& value)
{
    visitSimpleDataType(value);
}

void NonConstDelegateToBaseVisitor::visit(J2KCodingStyleDefault& value)
{
    visitSimpleDataType(value);
}

void NonConstDelegateToBaseVisitor::visit(J2KPictureComponent& value)
{
    visitSimpleDataType(value);
}

void NonConstDelegateToBaseVisitor::visit(DataValue& value)
{
    visitSimpleDataType(value);
}

void NonConstDelegateToBaseVisitor::visit(SignalStandard& value)
{
    visitSimpleDataType(value);
}

void NonConstDelegateToBaseVisitor::visit(Orientation& value)
{
    visitSimpleDataType(value);
}

void NonConstDelegateToBaseVisitor::visit(RGBALayout& value)
{
    visitSimpleDataType(value);
}

void NonConstDelegateToBaseVisitor::visit(StrongReference& value)
{
    visitReference(value);
}

void NonConstDelegateToBaseVisitor::visit(WeakReference& value)
{
    visitReference(value);
}

void NonConstDelegateToBaseVisitor::visit(Unknown& value)
{
    visitSimpleDataType(value);
}

void NonConstDelegateToBaseVisitor::visit(VersionType& value)
{
    visitSimpleDataType(value);
}

void NonConstDelegateToBaseVisitor::visit(UUID& value)
{
    visitSimpleDataType(value);
}

void NonConstDelegateToBaseVisitor::visit(UTF16String& value)
{
    visitSimpleDataType(value);
}

void NonConstDelegateToBaseVisitor::visit(UTF16& value)
{
    visitSimpleDataType(value);
}

void NonConstDelegateToBaseVisitor::visit(UniversalLabel& value)
{
    visitSimpleDataType(value);
}

void NonConstDelegateToBaseVisitor::visit(UMID64& value)
{
    visitSimpleDataType(value);
}

void NonConstDelegateToBaseVisitor::visit(UMID32& value)
{
    visitSimpleDataType(value);
}

void NonConstDelegateToBaseVisitor::visit(UInt8& value)
{
    visitSimpleDataType(value);
}

void NonConstDelegateToBaseVisitor::visit(UInt64& value)
{
    visitSimpleDataType(value);
}

void NonConstDelegateToBaseVisitor::visit(UInt32& value)
{
    visitSimpleDataType(value);
}

void NonConstDelegateToBaseVisitor::visit(UInt16& value)
{
    visitSimpleDataType(value);
}

void NonConstDelegateToBaseVisitor::visit(Timestamp& value)
{
    visitSimpleDataType(value);
}

void NonConstDelegateToBaseVisitor::visit(Rational& value)
{
    visitSimpleDataType(value);
}

void NonConstDelegateToBaseVisitor::visit(ProductVersion& value)
{
    visitSimpleDataType(value);
}

void NonConstDelegateToBaseVisitor::visit(Position& value)
{
    visitSimpleDataType(value);
}

void NonConstDelegateToBaseVisitor::visit(LocalTag& value)
{
    visitSimpleDataType(value);
}

void NonConstDelegateToBaseVisitor::visit(Length& value)
{
    visitSimpleDataType(value);
}

void NonConstDelegateToBaseVisitor::visit(ISO7String& value)
{
    visitSimpleDataType(value);
}

void NonConstDelegateToBaseVisitor::visit(Int8& value)
{
    visitSimpleDataType(value);
}

void NonConstDelegateToBaseVisitor::visit(Int64& value)
{
    visitSimpleDataType(value);
}

void NonConstDelegateToBaseVisitor::visit(Int32& value)
{
    visitSimpleDataType(value);
}

void NonConstDelegateToBaseVisitor::visit(Int16& value)
{
    visitSimpleDataType(value);
}

void NonConstDelegateToBaseVisitor::visit(DataStream& value)
{
    visitSimpleDataType(value);
}

void NonConstDelegateToBaseVisitor::visit(Boolean& value)
{
    visitSimpleDataType(value);
}

void NonConstDelegateToBaseVisitor::visit(Batch& value)
{
    visitCollection(value);
}

void NonConstDelegateToBaseVisitor::visit(Array& value)
{
    visitCollection(value);
}

void NonConstDelegateToBaseVisitor::visitReference(Reference& value)
{
    visitSimpleDataType(value);
}

} // namespace Visitors
} // namespace Types
} // namespace Velmora
