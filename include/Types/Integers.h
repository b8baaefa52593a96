// The MXF integers, and Length and Position, Int64 values visited as their
// own classes.
#pragma once

#include "Platform/Memory.h"
#include "Types/Detail/NumericValue.h"

namespace Velmora {
namespace Types {

// Defines one class per host type. The constructors and assignment of NumericValue are protected,
// so each class has to declare its own public ones and forward to the base. Name is also passed as
// Derived, which is how the shared accept and clone reach the right class.
#define VELMORA_INTEGER_VALUE(Name, Host)                                                         \
    class Name : public Detail::NumericValue<Name, Host> {                                         \
    public:                                                                                        \
        VELMORA_CLASS_ALLOCATION                                                                   \
        explicit Name(Host value) : NumericValue(value) {}                                         \
        explicit Name(KLV::Value& value) : NumericValue(value) {}                                  \
        Name(const Name& other) : NumericValue(other) {}                                           \
        Name& operator=(const Name& other)                                                         \
        {                                                                                          \
            NumericValue::operator=(other);                                                        \
            return *this;                                                                          \
        }                                                                                          \
        ~Name() override {}                                                                        \
    };

// The host type fixes both the serialized size and the ordering: Int16 takes 2 bytes, and the byte
// ff reads as -1 in Int8 but as 255 in UInt8, so it sorts below 0 only in the signed class.
VELMORA_INTEGER_VALUE(Int8, signed char)
VELMORA_INTEGER_VALUE(Int16, short)
VELMORA_INTEGER_VALUE(Int32, int)
VELMORA_INTEGER_VALUE(Int64, long long)
VELMORA_INTEGER_VALUE(UInt8, unsigned char)
VELMORA_INTEGER_VALUE(UInt16, unsigned short)
VELMORA_INTEGER_VALUE(UInt32, unsigned int)
VELMORA_INTEGER_VALUE(UInt64, unsigned long long)

#undef VELMORA_INTEGER_VALUE

// A duration or count of edit units.
class Length : public Int64 {
public:
    VELMORA_CLASS_ALLOCATION
    explicit Length(const long long& value) : Int64(value) {}
    explicit Length(KLV::Value& value) : Int64(value) {}
    Length(const Length& other) : Int64(other) {}
    Length& operator=(const Length& other)
    {
        // The qualification matters: a plain operator=(other) would call this same function
        // without end.
        Int64::operator=(other);
        return *this;
    }
    ~Length() override {}

    // Needed because the inherited accept dispatches with Int64 as Derived and would present a
    // Length as an Int64.
    void accept(Visitors::NonConstVisitor& visitor) override;
    void accept(Visitors::Visitor& visitor) const override;
    // The inherited clone would create a plain Int64, losing the class when a Collection copies
    // its elements.
    Templates::auto_ptr<SimpleDataType> clone() const override;
};

// An edit-unit position.
class Position : public Int64 {
public:
    VELMORA_CLASS_ALLOCATION
    explicit Position(const long long& value) : Int64(value) {}
    // Reads 8 big-endian bytes as a signed number, so eight ff bytes give -1.
    explicit Position(KLV::Value& value) : Int64(value) {}
    Position(const Position& other) : Int64(other) {}
    Position& operator=(const Position& other)
    {
        Int64::operator=(other);
        return *this;
    }
    ~Position() override {}

    // Both accept forms and clone must be overridden together, or copies and visits would disagree
    // about the class.
    void accept(Visitors::NonConstVisitor& visitor) override;
    void accept(Visitors::Visitor& visitor) const override;
    Templates::auto_ptr<SimpleDataType> clone() const override;
};

} // namespace Types
} // namespace Velmora
