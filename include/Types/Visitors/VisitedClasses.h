// The value classes the visitors dispatch over.
#pragma once

namespace Velmora {
namespace Types {

// Forward declarations are enough here, because the visitor headers only name these classes as
// reference parameters. Code that calls a member or converts to a base needs the full class
// header. The five classes in this group are bases and have no entry in either list, so a visitor
// never receives a value as a plain BaseType or UID.
class BaseType;
class SimpleDataType;
class UID;
// A reference folds in two steps: visit(StrongReference) goes to visitReference, whose default
// passes it on to visitSimpleDataType. Overriding visitReference alone therefore separates
// references from the other simple values.
class Reference;
class Collection;

// From here on come the concrete classes, and each has one entry in both lists below. A new class
// needs this declaration and both entries: an entry becomes a pure virtual visit in the visitor
// root and an empty override in its null visitor, while the delegating visitors and
// GetIdentifierVisitor then each need a definition too.
class Array;
class Batch;
class Boolean;
class DataStream;
class DataValue;
class Int8;
class Int16;
class Int32;
class Int64;
// The third list argument exists because class and identifier names can differ: this class pairs
// with ISO7bitCharString, UniversalLabel with UL and UTF16String with UTF16CharString.
class ISO7String;
class J2KCodingStyleDefault;
class J2KPictureComponent;
class J2KQuantisationDefault;
class Length;
class LocalTag;
// Its place depends on the list: between Position and LocalTag for Visitor, but between
// SignalStandard and RGBALayout for NonConstVisitor. One order cannot be copied over the other.
class Orientation;
class Position;
class ProductVersion;
class Rational;
class RGBALayout;
class SignalStandard;
class StrongReference;
class Timestamp;
class UInt8;
class UInt16;
class UInt32;
class UInt64;
class UMID32;
class UMID64;
// The identifier classes derive from UID yet fold straight into SimpleDataType, as there is no
// base visit for UID.
class UniversalLabel;
class Unknown;
class UTF16;
class UTF16String;
class UUID;
class VersionType;
class WeakReference;

} // namespace Types
} // namespace Velmora

// The value classes in the slot order of Visitor: X(class, base visit that
// DelegateToBaseVisitor folds it into, type identifier).
#define VELMORA_VISITOR_CLASSES(X) \
    X(J2KQuantisationDefault, SimpleDataType, J2KQuantisationDefault) \
    X(J2KCodingStyleDefault, SimpleDataType, J2KCodingStyleDefault) \
    X(J2KPictureComponent, SimpleDataType, J2KPictureComponentType) \
    X(DataValue, SimpleDataType, DataValue) \
    X(StrongReference, Reference, StrongReference) \
    X(WeakReference, Reference, WeakReference) \
    X(Unknown, SimpleDataType, Unknown) \
    X(VersionType, SimpleDataType, VersionType) \
    X(UUID, SimpleDataType, UUID) \
    X(UTF16String, SimpleDataType, UTF16CharString) \
    X(UTF16, SimpleDataType, UTF16) \
    X(UniversalLabel, SimpleDataType, UL) \
    X(UMID64, SimpleDataType, UMID64) \
    X(UMID32, SimpleDataType, UMID32) \
    X(UInt8, SimpleDataType, UInt8) \
    X(UInt64, SimpleDataType, UInt64) \
    X(UInt32, SimpleDataType, UInt32) \
    X(UInt16, SimpleDataType, UInt16) \
    X(Timestamp, SimpleDataType, TimestampType) \
    X(SignalStandard, SimpleDataType, SignalStandard) \
    X(RGBALayout, SimpleDataType, RGBALayout) \
    X(Rational, SimpleDataType, Rational) \
    X(ProductVersion, SimpleDataType, ProductVersionType) \
    X(Position, SimpleDataType, Position) \
    X(Orientation, SimpleDataType, Orientation) \
    X(LocalTag, SimpleDataType, LocalTag) \
    X(Length, SimpleDataType, Length) \
    X(ISO7String, SimpleDataType, ISO7bitCharString) \
    X(Int8, SimpleDataType, Int8) \
    X(Int64, SimpleDataType, Int64) \
    X(Int32, SimpleDataType, Int32) \
    X(Int16, SimpleDataType, Int16) \
    X(DataStream, SimpleDataType, DataStream) \
    X(Boolean, SimpleDataType, Boolean) \
    X(Batch, Collection, Batch) \
    X(Array, Collection, Array)

// The same classes in the slot order of NonConstVisitor: X(class, base visit).
#define VELMORA_NONCONST_VISITOR_CLASSES(X) \
    X(J2KQuantisationDefault, SimpleDataType) \
    X(J2KCodingStyleDefault, SimpleDataType) \
    X(J2KPictureComponent, SimpleDataType) \
    X(DataValue, SimpleDataType) \
    X(SignalStandard, SimpleDataType) \
    X(Orientation, SimpleDataType) \
    X(RGBALayout, SimpleDataType) \
    X(StrongReference, Reference) \
    X(WeakReference, Reference) \
    X(Unknown, SimpleDataType) \
    X(VersionType, SimpleDataType) \
    X(UUID, SimpleDataType) \
    X(UTF16String, SimpleDataType) \
    X(UTF16, SimpleDataType) \
    X(UniversalLabel, SimpleDataType) \
    X(UMID64, SimpleDataType) \
    X(UMID32, SimpleDataType) \
    X(UInt8, SimpleDataType) \
    X(UInt64, SimpleDataType) \
    X(UInt32, SimpleDataType) \
    X(UInt16, SimpleDataType) \
    X(Timestamp, SimpleDataType) \
    X(Rational, SimpleDataType) \
    X(ProductVersion, SimpleDataType) \
    X(Position, SimpleDataType) \
    X(LocalTag, SimpleDataType) \
    X(Length, SimpleDataType) \
    X(ISO7String, SimpleDataType) \
    X(Int8, SimpleDataType) \
    X(Int64, SimpleDataType) \
    X(Int32, SimpleDataType) \
    X(Int16, SimpleDataType) \
    X(DataStream, SimpleDataType) \
    X(Boolean, SimpleDataType) \
    X(Batch, Collection) \
    X(Array, Collection)
