// The value classes the visitors dispatch over.
#pragma once

namespace Velmora {
namespace Types {

class BaseType;
class SimpleDataType;
class UID;
class Reference;
class Collection;

class Array;
class Batch;
class Boolean;
class DataStream;
class DataValue;
class Int8;
class Int16;
class Int32;
class Int64;
class ISO7String;
class J2KCodingStyleDefault;
class J2KPictureComponent;
class J2KQuantisationDefault;
class Length;
class LocalTag;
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
class UniversalLabel;
class Unknown;
class UTF16;
class UTF16String;
class UUID;
class VersionType;
class WeakReference;

} // namespace Types
} // namespace Velmora
