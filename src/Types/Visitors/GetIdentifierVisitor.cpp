#include "Types/Visitors/GetIdentifierVisitor.h"

namespace Velmora {
namespace Types {
namespace Visitors {

void GetIdentifierVisitor::visit(const J2KQuantisationDefault&)
{
    identifier_ = Identifiers::J2KQuantisationDefault;
}

void GetIdentifierVisitor::visit(const J2KCodingStyleDefault&)
{
    identifier_ = Identifiers::J2KCodingStyleDefault;
}

void GetIdentifierVisitor::visit(const J2KPictureComponent&)
{
    identifier_ = Identifiers::J2KPictureComponentType;
}

void GetIdentifierVisitor::visit(const DataValue&)
{
    identifier_ = Identifiers::DataValue;
}

void GetIdentifierVisitor::visit(const StrongReference&)
{
    identifier_ = Identifiers::StrongReference;
}

void GetIdentifierVisitor::visit(const WeakReference&)
{
    identifier_ = Identifiers::WeakReference;
}

void GetIdentifierVisitor::visit(const Unknown&)
{
    identifier_ = Identifiers::Unknown;
}

void GetIdentifierVisitor::visit(const VersionType&)
{
    identifier_ = Identifiers::VersionType;
}

void GetIdentifierVisitor::visit(const UUID&)
{
    identifier_ = Identifiers::UUID;
}

void GetIdentifierVisitor::visit(const UTF16String&)
{
    identifier_ = Identifiers::UTF16CharString;
}

void GetIdentifierVisitor::visit(const UTF16&)
{
    identifier_ = Identifiers::UTF16;
}

void GetIdentifierVisitor::visit(const UniversalLabel&)
{
    identifier_ = Identifiers::UL;
}

void GetIdentifierVisitor::visit(const UMID64&)
{
    identifier_ = Identifiers::UMID64;
}

void GetIdentifierVisitor::visit(const UMID32&)
{
    identifier_ = Identifiers::UMID32;
}

void GetIdentifierVisitor::visit(const UInt8&)
{
    identifier_ = Identifiers::UInt8;
}

void GetIdentifierVisitor::visit(const UInt64&)
{
    identifier_ = Identifiers::UInt64;
}

void GetIdentifierVisitor::visit(const UInt32&)
{
    identifier_ = Identifiers::UInt32;
}

void GetIdentifierVisitor::visit(const UInt16&)
{
    identifier_ = Identifiers::UInt16;
}

void GetIdentifierVisitor::visit(const Timestamp&)
{
    identifier_ = Identifiers::TimestampType;
}

void GetIdentifierVisitor::visit(const SignalStandard&)
{
    identifier_ = Identifiers::SignalStandard;
}

void GetIdentifierVisitor::visit(const RGBALayout&)
{
    identifier_ = Identifiers::RGBALayout;
}

void GetIdentifierVisitor::visit(const Rational&)
{
    identifier_ = Identifiers::Rational;
}

void GetIdentifierVisitor::visit(const ProductVersion&)
{
    identifier_ = Identifiers::ProductVersionType;
}

void GetIdentifierVisitor::visit(const Position&)
{
    identifier_ = Identifiers::Position;
}

void GetIdentifierVisitor::visit(const Orientation&)
{
    identifier_ = Identifiers::Orientation;
}

void GetIdentifierVisitor::visit(const LocalTag&)
{
    identifier_ = Identifiers::LocalTag;
}

void GetIdentifierVisitor::visit(const Length&)
{
    identifier_ = Identifiers::Length;
}

void GetIdentifierVisitor::visit(const ISO7String&)
{
    identifier_ = Identifiers::ISO7bitCharString;
}

void GetIdentifierVisitor::visit(const Int8&)
{
    identifier_ = Identifiers::Int8;
}

void GetIdentifierVisitor::visit(const Int64&)
{
    identifier_ = Identifiers::Int64;
}

void GetIdentifierVisitor::visit(const Int32&)
{
    identifier_ = Identifiers::Int32;
}

void GetIdentifierVisitor::visit(const Int16&)
{
    identifier_ = Identifiers::Int16;
}

void GetIdentifierVisitor::visit(const DataStream&)
{
    identifier_ = Identifiers::DataStream;
}

void GetIdentifierVisitor::visit(const Boolean&)
{
    identifier_ = Identifiers::Boolean;
}

void GetIdentifierVisitor::visit(const Batch&)
{
    identifier_ = Identifiers::Batch;
}

void GetIdentifierVisitor::visit(const Array&)
{
    identifier_ = Identifiers::Array;
}

} // namespace Visitors
} // namespace Types
} // namespace Velmora
