// Helpers of the value tests: a KLV value over bytes in memory, and the
// bytes a value serializes to.
#pragma once

#include "DataIO/Memory/MemoryDataSink.h"
#include "DataIO/Memory/MemoryDataSource.h"
#include "KLV/Value.h"
#include "Types/BaseType.h"
#include "Types/TypeIdentifiers.h"
#include "Types/Visitors/GetIdentifierVisitor.h"

#include <vector>

namespace VelmoraTest {

// A KLV value of the given bytes; length may claim more than there is.
class ValueOver {
public:
    explicit ValueOver(const std::vector<unsigned char>& bytes)
        : ValueOver(bytes, bytes.size())
    {
    }
    ValueOver(const std::vector<unsigned char>& bytes, unsigned long long length)
        : source_(bytes.data(), bytes.size()), value_(source_, length)
    {
    }
    Velmora::KLV::Value& value() { return value_; }
    operator Velmora::KLV::Value&() { return value_; }

private:
    Velmora::DataIO::Memory::MemoryDataSource source_;
    Velmora::KLV::Value value_;
};

inline std::vector<unsigned char> serialized(const Velmora::Types::BaseType& value)
{
    Velmora::DataIO::Memory::MemoryDataSink sink;
    value.serialize(sink);
    const unsigned char* p = sink.rawBuffer();
    return p ? std::vector<unsigned char>(p, p + sink.serializedSize()) : std::vector<unsigned char>();
}

inline Velmora::Types::Identifiers::Identifier identifierOf(const Velmora::Types::BaseType& value)
{
    Velmora::Types::Visitors::GetIdentifierVisitor visitor;
    value.accept(visitor);
    return visitor.identifier();
}

} // namespace VelmoraTest
