/*
 * Checks that Array and Batch read, change, copy and write their data without losing bytes. The
 * serialized form is a header of two big-endian 4-byte numbers, the element count and the element
 * size, followed by the elements. A collection is either parsed from a KLV value, with the element
 * type passed in because the bytes do not name it, or started empty from an element size and
 * filled by append and insertAt. Results are mostly judged by serializing again and comparing with
 * the expected bytes. Failures are judged by exception type, message and, for damaged input, the
 * bytes the exception carries.
 */
#include "DamagedSources.h"
#include "Exceptions/Exceptions.h"
#include "TestSupport.h"
#include "Thrown.h"
#include "Types/Array.h"
#include "Types/Batch.h"
#include "Types/Integers.h"
#include "Types/UniversalLabel.h"
#include "ValueTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Velmora::Types;
using Velmora::Exceptions::IndexOutOfBounds;
using Velmora::Exceptions::InvalidElement;
using Velmora::Exceptions::InvalidLength;
using Velmora::Exceptions::NoFactory;
using Velmora::Templates::auto_ptr;
using VelmoraTest::hex;
using VelmoraTest::N;
using VelmoraTest::serialized;
using VelmoraTest::thrownMessage;

namespace {

// Returns an owning pointer to the base type, the form in which append and insertAt receive an
// element.
auto_ptr<SimpleDataType> u32(unsigned int v)
{
    return auto_ptr<SimpleDataType>(new UInt32(v));
}

auto_ptr<SimpleDataType> u16(unsigned short v)
{
    return auto_ptr<SimpleDataType>(new UInt16(v));
}

// The cast is unchecked, so this may only be used on collections whose elements are UInt32. An
// index out of range ends in the exception from at() before the cast happens.
unsigned int valueAt(const Collection& c, unsigned int i)
{
    return static_cast<const UInt32&>(c.at(i)).value();
}

} // namespace

// The header decides how many bytes are taken, and what follows the last element stays in the
// value. With count 2 and size 4, 8 + 2 * 4 = 16 bytes are read, so 2 of the 18 given remain.
TEST(Collections, ReadKeepsTheHeaderAndLeavesTheRestUnread)
{
    struct Case {
        const char* name;
        const char* bytes;
        Identifiers::Identifier elementType;
        // The element size is kept as the header states it, even where it is 0 and the element
        // type supplies the real width: three UInt16 elements are then read from 6 bytes, yet the
        // header is written back with 0.
        unsigned int count, elementSize;
        const char* written; // what serialize gives back
        unsigned long long unread;
    } cases[] = {
        {"empty", "00 00 00 00 00 00 00 10", Identifiers::UL, 0, 16, "00 00 00 00 00 00 00 10", 0},
        {"two words and more", "00 00 00 02 00 00 00 04 00 00 00 01 00 00 00 02 ee ee", Identifiers::UInt32,
         2, 4, "00 00 00 02 00 00 00 04 00 00 00 01 00 00 00 02", 2},
        // Elements start at the header's size; the bytes after each are kept.
        {"header size larger than the type",
         "00 00 00 02 00 00 00 08 00 00 00 01 00 00 00 02 ee ee ee ee ee ee ee ee ff", Identifiers::UInt32, 2, 8,
         "00 00 00 02 00 00 00 08 00 00 00 01 00 00 00 02 ee ee ee ee ee ee ee ee", 1},
        {"size 0 with a fixed-size type", "00 00 00 03 00 00 00 00 00 01 00 02 00 03", Identifiers::UInt16, 3,
         0, "00 00 00 03 00 00 00 00 00 01 00 02 00 03", 0},
        {"no elements of a type without creator", "00 00 00 00 00 00 00 10", Identifiers::Key, 0, 16,
         "00 00 00 00 00 00 00 10", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The source is made anew for each case because reading moves its position, which
        // remaining() reports afterwards.
        VelmoraTest::ValueOver source(hex(c.bytes));
        const Array array(source.value(), c.elementType);
        EXPECT_EQ(array.size(), c.count);
        EXPECT_EQ(array.elementSize(), c.elementSize);
        EXPECT_EQ(serialized(array), hex(c.written));
        EXPECT_EQ(source.value().remaining(), c.unread);
    }
    // An empty collection still has its header, so its size is 8 and not 0. The 16 in the header
    // describes elements that are not there and adds nothing.
    VelmoraTest::ValueOver source(hex("00 00 00 00 00 00 00 10"));
    EXPECT_EQ(Batch(source.value(), Identifiers::UL).serializedSize(), 8);
}

// Each case breaks the header or the elements in a different way. The constructor must throw
// InvalidLength, and the exception must carry the input from its first byte to its last, header
// included, so that a caller can still keep or report the data.
TEST(Collections, DamagedDataFailsWithEveryByteConsumed)
{
    struct Case {
        const char* name;
        const char* bytes;
        // Lets a value claim a length that differs from the bytes behind it. As 0 stands for the
        // real length, a claim of exactly 0 cannot be expressed in this table.
        unsigned long long claimed; // 0: the bytes' own length
        Identifiers::Identifier elementType;
        const char* message;
        const char* payload;
    } cases[] = {
        {"count cut short", "00 00 00", 0, Identifiers::UInt32,
         "Invalid data size in collection. Not enough data to read number of elements", "00 00 00"},
        {"element size cut short", "00 00 00 01 00 00", 0, Identifiers::UInt32,
         "Invalid data size in collection. Not enough data to read element entry size", "00 00 00 01 00 00"},
        {"elements cut short", "00 00 00 02 00 00 00 04 00 00 00 01 00 00 00", 0, Identifiers::UInt32,
         "Invalid data size in collection. Not enough data to read 2 elements of size 4",
         "00 00 00 02 00 00 00 04 00 00 00 01 00 00 00"},
        // The value claims bytes its source does not hold.
        {"length beyond the data", "00 00 00 02 00 00 00 04 00 00 00 01", 0xffffffffULL, Identifiers::UInt32,
         "Invalid data size in collection. Not enough data to read 2 elements of size 4",
         "00 00 00 02 00 00 00 04 00 00 00 01"},
        {"huge count", "ff ff ff ff 00 00 00 10 aa", 0, Identifiers::UL,
         "Invalid data size in collection. Not enough data to read 4294967295 elements of size 16",
         "ff ff ff ff 00 00 00 10 aa"},
        {"element larger than the header says", "00 00 00 02 00 00 00 02 00 00 00 07", 0, Identifiers::UInt32,
         "Invalid data size in collection. Element size smaller than its elements: 2 bytes declared, 4 needed",
         "00 00 00 02 00 00 00 02 00 00 00 07"},
        {"size 0 and too few bytes for the type", "00 00 00 03 00 00 00 00 00 01 00 02", 0,
         Identifiers::UInt16, "Invalid data size in collection. Not enough data to read 3 elements of size 2",
         "00 00 00 03 00 00 00 00 00 01 00 02"},
        {"size 0 with a type of variable size", "00 0f 42 40 00 00 00 00 61", 0, Identifiers::DataStream,
         "Invalid data size in collection. Element size 0 for 1000000 elements of a type of variable size",
         "00 0f 42 40 00 00 00 00 61"},
    };
    // Made before the loop so that its starting point lies ahead of the first parse. It compares
    // peaks, which do not fall when memory is freed, so one check after the loop covers the cases
    // together.
    const VelmoraTest::PeakMemoryGrowth growth;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<unsigned char> bytes = hex(c.bytes);
        VelmoraTest::ValueOver source(bytes, c.claimed ? c.claimed : bytes.size());
        try {
            Batch batch(source.value(), c.elementType);
            // Reached only if the constructor returns. ADD_FAILURE records the problem and lets
            // the remaining cases run.
            ADD_FAILURE() << "damaged collection accepted";
        } catch (const InvalidLength& e) {
            EXPECT_EQ(N(e.message()), c.message);
            // The bytes are copied out of the exception while it is still alive inside the
            // handler; the pointer from readData() is not kept beyond it.
            EXPECT_EQ(std::vector<unsigned char>(e.readData(), e.readData() + e.readDataLength()),
                      hex(c.payload));
        }
    }
    // The limit is 64 MiB, that is 67108864 bytes. The huge count alone would ask for 4294967295 *
    // 16 bytes, close to 64 GiB, so an allocation made from the header and actually used would go
    // far past it.
    EXPECT_LT(growth.bytes(), 64ull << 20) << "memory follows the bytes that exist, not the length";
}

TEST(Collections, ElementsComeFromTheFactory)
{
    // A header promising far more than a pipe delivers: elements are made
    // until the data ends, and their bytes travel with the exception.
    const VelmoraTest::PeakMemoryGrowth growth;
    // The header states 0x00100000 = 1048576 elements of 4 bytes, about 4 MiB, and the claimed
    // length is larger than that. The claim therefore gives no reason to refuse the header, and
    // the shortage shows only when an element cannot be filled.
    VelmoraTest::ValueOverPipe pipe(hex("00 10 00 00 00 00 00 04 00 00 00 01 00 00 00 02 00 00"),
                                    0x400000008ULL);
    try {
        Array array(pipe.value(), Identifiers::UInt32);
        ADD_FAILURE() << "damaged collection accepted";
    } catch (const InvalidLength& e) {
        EXPECT_EQ(N(e.message()), "Invalid data size in Value to create an element in the collection.");
        // The 18 bytes are the 8 of the header, 8 for the two complete elements and the 2 left
        // over from the third, so elements already made are not lost from the report.
        EXPECT_EQ(e.readDataLength(), 18u);
    }
    EXPECT_LT(growth.bytes(), 64ull << 20) << "memory follows the bytes that exist, not the length";

    // One element is enough to need a creator. With a count of 0 the same element type is
    // accepted, as the last case of the header test shows.
    VelmoraTest::ValueOver withoutCreator(
        hex("00 00 00 01 00 00 00 10 06 0e 2b 34 02 53 01 01 0d 01 01 01 01 01 18 00"));
    EXPECT_EQ(thrownMessage<NoFactory>([&] { Array(withoutCreator.value(), Identifiers::Key); }),
              "No Factory for type");

    // The same 24 bytes succeed once the element type has a creator, so the failure above came
    // from the type and not from the data.
    VelmoraTest::ValueOver labels(
        hex("00 00 00 01 00 00 00 10 06 0e 2b 34 02 53 01 01 0d 01 01 01 01 01 18 00"));
    const Batch batch(labels.value(), Identifiers::UL);
    ASSERT_EQ(batch.size(), 1u);
    EXPECT_EQ(VelmoraTest::identifierOf(batch.at(0)), Identifiers::UL);
}

TEST(Collections, AppendInsertRemoveAndAccess)
{
    // Size 0 means that no element size is fixed yet. The first append sets it, and from then on
    // elements of another size are refused.
    Array array(0);
    array.append(u32(1));
    EXPECT_EQ(array.elementSize(), 4u) << "the first element sets size 0";
    EXPECT_EQ(thrownMessage<InvalidElement>([&] { array.append(u16(2)); }), "Appending an invalid element");
    // Positions from 0 up to and including size() are valid for inserting, so inserting at size()
    // acts like appending. One further is out of bounds.
    array.insertAt(0, u32(0));
    array.insertAt(array.size(), u32(3));
    EXPECT_EQ(thrownMessage<IndexOutOfBounds>([&] { array.insertAt(array.size() + 1, u32(9)); }),
              "Trying to insert an element past the end of the data");
    // Position 1 is in range here, which leaves the 2-byte element as the only reason to refuse.
    EXPECT_EQ(thrownMessage<InvalidElement>([&] { array.insertAt(1, u16(9)); }),
              "Trying to insert an invalid element");
    // The two accepted inserts surround the appended 1, giving 0, 1, 3. The count of 3 also shows
    // that the refused calls added nothing.
    ASSERT_EQ(array.size(), 3u);
    EXPECT_EQ(valueAt(array, 0), 0u);
    EXPECT_EQ(valueAt(array, 1), 1u);
    EXPECT_EQ(valueAt(array, 2), 3u);
    EXPECT_EQ(serialized(array), hex("00 00 00 03 00 00 00 04 00 00 00 00 00 00 00 01 00 00 00 03"));
    // 8 bytes of header plus 3 * 4 bytes of elements.
    EXPECT_EQ(array.serializedSize(), 20);

    // Later elements move down: 0, 1, 3 becomes 0, 3, so the 3 is now at index 1 and index 2
    // equals the size, the first position that remove and at must refuse.
    array.remove(1);
    EXPECT_EQ(valueAt(array, 1), 3u);
    EXPECT_EQ(thrownMessage<IndexOutOfBounds>([&] { array.remove(2); }),
              "Trying to remove an element beyond the end of data");
    EXPECT_EQ(thrownMessage<IndexOutOfBounds>([&] { array.at(2); }), "Exceptions::IndexOutOfBounds");
    // The const reference makes the call use the const form of at(), which has to check the index
    // as well.
    const Array& constArray = array;
    EXPECT_EQ(thrownMessage<IndexOutOfBounds>([&] { constArray.at(5); }), "Exceptions::IndexOutOfBounds");

    // Inserting never adopts a size, even into an empty collection of size 0.
    Array empty(0);
    EXPECT_EQ(thrownMessage<InvalidElement>([&] { empty.insertAt(0, u32(1)); }),
              "Trying to insert an invalid element");
    // A 4-byte element does not fit a declared size of 16, and the refused append leaves the
    // collection empty.
    Batch batch(16);
    EXPECT_EQ(thrownMessage<InvalidElement>([&] { batch.append(u32(1)); }), "Appending an invalid element");
    EXPECT_EQ(batch.size(), 0u);
}

TEST(Collections, CopiesCloneTheirElements)
{
    Batch source(4);
    source.append(u32(7));
    source.append(u32(7));
    const Batch copy(source);
    // Changing the source after the copy was made shows that the two do not share a list: the copy
    // still holds both elements.
    source.remove(0);
    ASSERT_EQ(copy.size(), 2u) << "duplicates are kept";
    EXPECT_EQ(valueAt(copy, 1), 7u);
    // The clone is reached through the base class, so its identifier is checked to show that it is
    // still a Batch.
    auto_ptr<Collection> clone = copy.clone();
    EXPECT_EQ(VelmoraTest::identifierOf(*clone), Identifiers::Batch);
    EXPECT_EQ(serialized(*clone), serialized(copy));

    // A target of size 0 has no size to conflict with, so it can take over elements of size 4.
    Batch target(0);
    target = copy;
    EXPECT_EQ(serialized(target), serialized(copy));
    // Assigning a collection to itself must keep its elements. An assignment that emptied the
    // target before looking at the source would leave none.
    const Batch& alias = target;
    target = alias;
    EXPECT_EQ(target.size(), 2u);

    // Assignment keeps the target's own element size when it is not 0, so 4-byte elements cannot
    // enter a collection of size 16.
    Array labels(16);
    Array words(4);
    words.append(u32(1));
    EXPECT_EQ(thrownMessage<InvalidElement>([&] { labels = words; }), "Appending an invalid element");
    EXPECT_EQ(labels.size(), 0u) << "the target is left empty";

    // A header size other than the type's survives copying with the bytes
    // after each element; new elements must still fill the whole size.
    VelmoraTest::ValueOver source8(hex("00 00 00 01 00 00 00 08 00 00 00 01 ee ee ee ee"));
    Array odd(source8.value(), Identifiers::UInt32);
    EXPECT_EQ(serialized(*odd.clone()), hex("00 00 00 01 00 00 00 08 00 00 00 01 ee ee ee ee"));
    // The target is declared with 8, the same as the source's header, so the 4-byte value is
    // accepted together with its 4 trailing bytes.
    Array oddTarget(8);
    oddTarget = odd;
    EXPECT_EQ(serialized(oddTarget), serialized(odd));
    // A new UInt32 brings 4 bytes and no trailing ones, so it cannot fill an entry of 8.
    EXPECT_EQ(thrownMessage<InvalidElement>([&] { odd.append(u32(2)); }), "Appending an invalid element");
    // The element type is the same on both sides, but entries of 8 do not fit a size of 4. The
    // target held one element before and loses it.
    EXPECT_EQ(thrownMessage<InvalidElement>([&] { words = odd; }), "Appending an invalid element");
    EXPECT_EQ(words.size(), 0u);
}

TEST(Collections, LargeCollectionsWriteEveryByte)
{
    // 20000 words: more than the 16-bit size can state.
    std::vector<unsigned char> bytes = hex("00 00 4e 20 00 00 00 04");
    // Writes each index as a big-endian 4-byte word. The upper two bytes can stay 0 because the
    // indexes are below 65536: 19999 is 0x4e1f and becomes 00 00 4e 1f.
    for (unsigned int i = 0; i < 20000; ++i) {
        bytes.push_back(0);
        bytes.push_back(0);
        bytes.push_back(static_cast<unsigned char>(i >> 8));
        bytes.push_back(static_cast<unsigned char>(i));
    }
    VelmoraTest::ValueOver source(bytes);
    const Array array(source.value(), Identifiers::UInt32);
    EXPECT_EQ(array.size(), 20000u);
    EXPECT_EQ(valueAt(array, 19999), 19999u);
    EXPECT_EQ(serialized(array), bytes);
    // The total is 8 + 20000 * 4 = 80008 bytes, above 65535. Asking for the size throws, while
    // serializing the same collection succeeds.
    EXPECT_EQ(thrownMessage<InvalidLength>([&] { array.serializedSize(); }), "Type size exceeded");
}
