// Arbitrary bytes through the value factory, for every identifier, in the
// simple and the collection form. Byte 0 picks the type, byte 1 the form and
// the element type, byte 2 whether the value claims more bytes than exist.
#include "DataIO/Memory/MemoryDataSink.h"
#include "DataIO/Memory/MemoryDataSource.h"
#include "Exceptions/Exceptions.h"
#include "KLV/Value.h"
#include "Types/Collection.h"
#include "Types/Factories/BaseTypeFactory.h"
#include "Types/SimpleDataType.h"
#include "Types/Visitors/GetIdentifierVisitor.h"
#include "Types/Visitors/SerializationVisitor.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace Velmora;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// A value and its clone serialize to the same bytes and are of one class.
// A collection read with element size 0 keeps that size while its clone
// takes its first element's, so only their classes are compared.
void exercise(const Types::BaseType& value, const Types::BaseType& clone, bool sameBytes = true)
{
    DataIO::Memory::MemoryDataSink a;
    DataIO::Memory::MemoryDataSink b;
    value.serialize(a);
    clone.serialize(b);
    check(!sameBytes || a.serializedSize() == b.serializedSize());
    if (sameBytes && a.serializedSize() != 0)
        check(std::memcmp(a.rawBuffer(), b.rawBuffer(), a.serializedSize()) == 0);
    Types::Visitors::GetIdentifierVisitor first, second;
    value.accept(first);
    clone.accept(second);
    check(first.identifier() == second.identifier());
    Templates::vector<unsigned char> bytes;
    Types::Visitors::SerializationVisitor gather(&bytes);
    value.accept(gather);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    // 0 to 41: the known types and two beyond.
    Types::Identifiers::Identifier type = static_cast<Types::Identifiers::Identifier>(data[0] % 42);
    bool collection = (data[1] & 0x80) != 0;
    Types::Identifiers::Identifier element = static_cast<Types::Identifiers::Identifier>((data[1] & 0x7f) % 42);
    unsigned long long length = size - 3;
    if (data[2] & 1)
        length += 0xffffffffULL;
    if (data[2] & 2)
        length += 0x100000000ULL;

    DataIO::Memory::MemoryDataSource source(data + 3, size - 3);
    KLV::Value value(source, length);
    Types::Factories::BaseTypeFactory& factory = Types::Factories::BaseTypeFactory::instance();
    try {
        if (collection) {
            Templates::auto_ptr<Types::Collection> made = factory.create(value, type, element);
            Templates::auto_ptr<Types::Collection> copy = made->clone();
            exercise(*made, *copy, made->elementSize() != 0 || made->size() == 0);
            (void)made->serializedSize();
        } else {
            Templates::auto_ptr<Types::SimpleDataType> made = factory.create(value, type);
            Templates::auto_ptr<Types::SimpleDataType> copy = made->clone();
            exercise(*made, *copy);
            (void)made->serializedSize();
        }
    } catch (const Exceptions::BaseException&) {
    }
    return 0;
}
