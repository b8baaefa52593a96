// Collections whose header element size disagrees with their items: each item
// starts at the declared stride, what it leaves is written back, and the size
// a collection reports is the size it writes.
#include "DataIO/Memory/MemoryDataSink.h"
#include "DataIO/Memory/MemoryDataSource.h"
#include "Exceptions/Exceptions.h"
#include "KLV/Value.h"
#include "TestSupport.h"
#include "Types/Collection.h"
#include "Types/Factories/BaseTypeFactory.h"
#include "Types/SimpleDataType.h"
#include "Types/Visitors/GetIdentifierVisitor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Velmora;
using namespace Velmora::Types;
using Velmora::Templates::auto_ptr;
using VelmoraTest::hex;
using VelmoraTest::N;

namespace {

using Bytes = std::vector<unsigned char>;

// Each test builds a collection as raw bytes: a 4-byte count, a 4-byte element size, then the
// elements. The bytes go through the factory, and the result is checked by its element values, by
// its reported sizes and by writing it out again for comparison with the input. The element size
// in the header is the stride from one element to the next, so it may exceed what an item needs; 0
// stands for the item's own size. Inputs that cannot be split that way have to raise InvalidLength
// with an exact message and the bytes read so far.
Bytes serialized(const BaseType& value)
{
    DataIO::Memory::MemoryDataSink sink;
    value.serialize(sink);
    const unsigned char* p = sink.rawBuffer();
    // A null buffer becomes an empty vector, so no range is formed from a null pointer. The bytes
    // are copied out because the sink ends with this function.
    return p ? Bytes(p, p + sink.serializedSize()) : Bytes();
}

// The static type is only the base class, so the visitor is what reveals the actual one. This is
// how the tests tell an Array from a Batch, whose bytes look the same.
Identifiers::Identifier identifierOf(const BaseType& value)
{
    Visitors::GetIdentifierVisitor visitor;
    value.accept(visitor);
    return visitor.identifier();
}

// Reads bytes through the factory; unread says how many bytes stayed behind.
auto_ptr<Collection> read(const Bytes& bytes, Identifiers::Identifier kind,
                          Identifiers::Identifier elementType, unsigned long long* unread = nullptr)
{
    DataIO::Memory::MemoryDataSource source(bytes.data(), bytes.size());
    KLV::Value value(source, bytes.size());
    auto_ptr<Collection> collection = Factories::BaseTypeFactory::instance().create(value, kind, elementType);
    // Only meaningful after the factory has taken its share: the value spans the whole input, so
    // the remainder is what the collection did not claim.
    if (unread)
        *unread = value.remaining();
    return collection;
}

// "aa bb | cc dd": the bytes of each element.
std::vector<Bytes> elementsOf(const char* text)
{
    std::vector<Bytes> out;
    std::string all = text;
    std::size_t start = 0;
    // Empty text gives no elements at all, not one empty element, which is what the empty
    // collection case needs. For "01 | 02" the bar is at 3, so the pieces are "01 " and " 02" and
    // the second search starts at 4.
    while (!all.empty() && start <= all.size()) {
        std::size_t bar = all.find('|', start);
        out.push_back(
            hex(all.substr(start, bar == std::string::npos ? std::string::npos : bar - start).c_str()));
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    return out;
}

} // namespace

TEST(CollectionShapes, EveryShapeWritesTheBytesItReadAndReadsThemAgain)
{
    // In the size 7 case the input is 8 + 2 * 7 = 22 bytes, of which each element owns one; the
    // six bytes after it are padding. The elements column therefore holds only "01 | 02", while
    // the whole collection must still write all 22.
    struct Case {
        const char* name;
        const char* bytes; // what follows them stays unread
        const char* trailing;
        Identifiers::Identifier elementType;
        unsigned int elementSize;
        const char* elements; // each element's own bytes, "|" between them
    } cases[] = {
        {"size 0 over fixed words", "00 00 00 03 00 00 00 00 00 01 00 02 00 03", "", Identifiers::UInt16, 0,
         "00 01 | 00 02 | 00 03"},
        {"size 0 and empty", "00 00 00 00 00 00 00 00", "ee", Identifiers::UTF16CharString, 0, ""},
        {"size 7 over bytes", "00 00 00 02 00 00 00 07 01 aa aa aa aa aa aa 02 bb bb bb bb bb bb", "ee",
         Identifiers::UInt8, 7, "01 | 02"},
        {"size 20 over labels",
         "00 00 00 01 00 00 00 14 06 0e 2b 34 04 01 01 01 0d 01 03 01 02 01 00 00 de ad be ef", "ee",
         Identifiers::UL, 20, "06 0e 2b 34 04 01 01 01 0d 01 03 01 02 01 00 00"},
        {"UTF-16 strings at a fixed size", "00 00 00 03 00 00 00 04 00 41 00 00 00 42 00 43 00 00 00 00",
         "00 44", Identifiers::UTF16CharString, 4, "00 41 00 00 | 00 42 00 43 | 00 00 00 00"},
        {"opaque items at a fixed size", "00 00 00 02 00 00 00 03 01 02 03 04 05 06", "07",
         Identifiers::DataStream, 3, "01 02 03 | 04 05 06"},
        {"own size", "00 00 00 02 00 00 00 04 00 00 00 01 00 00 00 02", "ee", Identifiers::UInt32, 4,
         "00 00 00 01 | 00 00 00 02"},
    };
    for (const Case& c : cases) {
        // The header and element layout are the same for both kinds, so every case has to hold for
        // each of them unchanged.
        for (Identifiers::Identifier kind : {Identifiers::Array, Identifiers::Batch}) {
            SCOPED_TRACE(std::string(c.name) + (kind == Identifiers::Array ? " (array)" : " (batch)"));
            const Bytes bytes = hex(c.bytes);
            Bytes input = bytes;
            const Bytes trailing = hex(c.trailing);
            input.insert(input.end(), trailing.begin(), trailing.end());

            // The trailing bytes belong to whatever follows the collection. Reading must stop at
            // count times stride: three strings of 4 bytes end at 8 + 12 = 20, and the "00 44"
            // after them stays.
            unsigned long long unread = 0;
            auto_ptr<Collection> collection = read(input, kind, c.elementType, &unread);
            EXPECT_EQ(unread, trailing.size());
            EXPECT_EQ(identifierOf(*collection), kind);
            // The declared size is kept as it was read. A declared 0 is still reported as 0 and
            // not replaced by the item's real size, otherwise the header would be written back
            // differently.
            EXPECT_EQ(collection->elementSize(), c.elementSize);
            const std::vector<Bytes> elements = elementsOf(c.elements);
            // Fatal on mismatch, because the loop below indexes the collection by the expected
            // count.
            ASSERT_EQ(collection->size(), elements.size());
            for (unsigned int i = 0; i < elements.size(); ++i) {
                EXPECT_EQ(identifierOf(collection->at(i)), c.elementType);
                // An element on its own writes only its value, without the padding up to the next
                // stride. Fixed-size strings and opaque items keep their full width, including
                // trailing zero characters.
                EXPECT_EQ(serialized(collection->at(i)), elements[i]) << "element " << i;
            }

            // Here the padding has to reappear, so the collection must have kept it beside the
            // elements.
            EXPECT_EQ(serialized(*collection), bytes);
            EXPECT_EQ(collection->serializedSize(), bytes.size());

            // Reading its own output must lead to the same state, which would catch a header and
            // body that agree with the input only by chance.
            auto_ptr<Collection> again = read(serialized(*collection), kind, c.elementType);
            EXPECT_EQ(again->elementSize(), c.elementSize);
            EXPECT_EQ(again->size(), collection->size());
            EXPECT_EQ(serialized(*again), bytes);

            // A clone needs the declared size and the padding as well as the elements, or its
            // bytes would differ from the source.
            auto_ptr<Collection> clone = collection->clone();
            EXPECT_EQ(identifierOf(*clone), kind);
            EXPECT_EQ(serialized(*clone), bytes);
            EXPECT_EQ(clone->serializedSize(), bytes.size());
        }
    }
}

TEST(CollectionShapes, ElementSizesThatCannotHoldTheirItemsAreRefused)
{
    // The payload column shows how far reading got before the refusal. With the odd string size it
    // ends after the first 3-byte element, at 8 + 3 = 11 bytes, so that error arises while
    // elements are being created. The stride case needs 8 + 2 * 7 = 22 bytes and has 16.
    struct Case {
        const char* name;
        const char* bytes;
        Identifiers::Identifier elementType;
        const char* message;
        const char* payload; // every byte consumed
    } cases[] = {
        {"size 2 over words", "00 00 00 02 00 00 00 02 00 00 00 07", Identifiers::UInt32,
         "Invalid data size in collection. Element size smaller than its elements: 2 bytes declared, 4 "
         "needed",
         "00 00 00 02 00 00 00 02 00 00 00 07"},
        {"size 15 over labels", "00 00 00 01 00 00 00 0f 06 0e 2b 34 04 01 01 01 0d 01 03 01 02 01 00",
         Identifiers::UL,
         "Invalid data size in collection. Element size smaller than its elements: 15 bytes declared, 16 "
         "needed",
         "00 00 00 01 00 00 00 0f 06 0e 2b 34 04 01 01 01 0d 01 03 01 02 01 00"},
        {"odd size over UTF-16 strings", "00 00 00 02 00 00 00 03 00 41 00 00 42 00",
         Identifiers::UTF16CharString, "Invalid data size in Value to create an element in the collection.",
         "00 00 00 02 00 00 00 03 00 41 00"},
        {"size 0 over strings", "00 00 00 02 00 00 00 00 00 41", Identifiers::UTF16CharString,
         "Invalid data size in collection. Element size 0 for 2 elements of a type of variable size",
         "00 00 00 02 00 00 00 00 00 41"},
        {"stride past the data", "00 00 00 02 00 00 00 07 01 aa aa aa aa aa aa 02", Identifiers::UInt8,
         "Invalid data size in collection. Not enough data to read 2 elements of size 7",
         "00 00 00 02 00 00 00 07 01 aa aa aa aa aa aa 02"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only InvalidLength is caught, so any other exception type escapes and fails the test
        // too.
        try {
            read(hex(c.bytes), Identifiers::Array, c.elementType);
            ADD_FAILURE() << "collection accepted";
        } catch (const Exceptions::InvalidLength& e) {
            EXPECT_EQ(N(e.message()), c.message);
            EXPECT_EQ(Bytes(e.readData(), e.readData() + e.readDataLength()), hex(c.payload));
        }
    }
    // An empty collection reads nothing, whatever its element size.
    EXPECT_EQ(serialized(*read(hex("00 00 00 00 00 00 00 02"), Identifiers::Batch, Identifiers::UL)),
              hex("00 00 00 00 00 00 00 02"));
}

TEST(CollectionShapes, EveryFixedSizeTypeReadsAtItsOwnAndALargerSize)
{
    // Walks the numeric identifier values instead of a list of names. Values without a creator are
    // skipped here, and those without a fixed size are skipped when typeSize throws.
    for (int t = 0; t < 40; ++t) {
        const Identifiers::Identifier type = static_cast<Identifiers::Identifier>(t);
        if (!Factories::BaseTypeFactory::instance().hasCreator(type))
            continue;
        unsigned int size = 0;
        try {
            size = static_cast<unsigned int>(Identifiers::typeSize(type));
        } catch (const Exceptions::InvalidType&) {
            continue;
        }
        // Three declared sizes: 0 for the implied size, the exact size, and one that leaves three
        // bytes of padding per element.
        for (unsigned int declared : {0u, size, size + 3}) {
            SCOPED_TRACE(std::string(N(Identifiers::identifierToString(type))) + " at " +
                         std::to_string(declared));
            // The declared size goes into the last byte of the header only, so it has to stay
            // below 256.
            Bytes bytes = {0, 0, 0, 2, 0, 0, 0, static_cast<unsigned char>(declared)};
            const unsigned int stride = declared ? declared : size;
            // With size 2 and declared 5 this gives 01 02 ee ee ee 06 07 ee ee ee. The values keep
            // counting across the padding, so the two elements differ and a wrong start shows.
            for (unsigned int i = 0; i < 2 * stride; ++i)
                bytes.push_back(static_cast<unsigned char>(i % stride < size ? 1 + i : 0xee));
            unsigned long long unread = 0;
            auto_ptr<Collection> array = read(bytes, Identifiers::Array, type, &unread);
            EXPECT_EQ(unread, 0u);
            ASSERT_EQ(array->size(), 2u);
            // The second element is the one whose position depends on the stride: with declared 5
            // it starts at 8 + 5 = 13 and holds 06 07.
            EXPECT_EQ(serialized(array->at(1)),
                      Bytes(bytes.begin() + 8 + stride, bytes.begin() + 8 + stride + size));
            EXPECT_EQ(serialized(*array), bytes);
            EXPECT_EQ(array->serializedSize(), bytes.size());
            EXPECT_EQ(serialized(*read(serialized(*array), Identifiers::Array, type)), bytes);
        }
    }
}
