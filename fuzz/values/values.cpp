// Arbitrary bytes through the value factory, for every identifier, in the
// simple and the collection form. Byte 0 picks the type, byte 1 the form and
// the element type, byte 2 whether the value claims more bytes than exist.
// Whatever the factory builds is written back with the length it claims and
// with the bytes it took, read again under the same identifiers to equal
// bytes and class, and its accessors and text forms are exercised.
#include "../FuzzSupport.h"

#include "DataIO/Memory/MemoryDataSink.h"
#include "DataIO/Memory/MemoryDataSource.h"
#include "Exceptions/Exceptions.h"
#include "KLV/Value.h"
#include "Templates/Rational.h"
#include "Types/Array.h"
#include "Types/Batch.h"
#include "Types/Boolean.h"
#include "Types/Collection.h"
#include "Types/Factories/BaseTypeFactory.h"
#include "Types/ISO7String.h"
#include "Types/Integers.h"
#include "Types/J2KCodingStyleDefault.h"
#include "Types/J2KPictureComponent.h"
#include "Types/J2KQuantisationDefault.h"
#include "Types/LocalTag.h"
#include "Types/ProductVersion.h"
#include "Types/RGBALayout.h"
#include "Types/Rational.h"
#include "Types/SimpleDataType.h"
#include "Types/StrongReference.h"
#include "Types/Timestamp.h"
#include "Types/UMID32.h"
#include "Types/UMID64.h"
#include "Types/UTF16.h"
#include "Types/UTF16String.h"
#include "Types/UUID.h"
#include "Types/UniversalLabel.h"
#include "Types/VersionType.h"
#include "Types/Visitors/GetIdentifierVisitor.h"
#include "Types/Visitors/NullVisitor.h"
#include "Types/Visitors/SerializationVisitor.h"
#include "Types/WeakReference.h"

#include <vector>

using namespace Velmora;
using FuzzSupport::bytesOf;
using Bytes = std::vector<uint8_t>;
namespace Id = Types::Identifiers;

namespace {

// Three control bytes choose the type, the form and the claimed length, and the rest becomes the
// value handed to the factory. run builds a simple value or a collection through the matching
// create specialization and stops quietly if the factory refuses. Otherwise check compares sizes
// and bytes, reads the serialized form back and sends the Exercise visitor over the value, and
// compareClone then looks at its copy. Serialized bytes are the common yardstick, so these checks
// need no knowledge of a class's inner layout.
Bytes serialized(const Types::BaseType& value)
{
    DataIO::Memory::MemoryDataSink sink;
    value.serialize(sink);
    return bytesOf(sink);
}

Id::Identifier identifierOf(const Types::BaseType& value)
{
    // The value reports its own class through double dispatch, so two values can be compared by
    // identifier when only their base type is known.
    Types::Visitors::GetIdentifierVisitor visitor;
    value.accept(visitor);
    return visitor.identifier();
}

// The big-endian integer in the first n bytes.
unsigned long long bigEndian(const unsigned char* p, int n)
{
    // Being unsigned, the shifts are well defined for up to 8 bytes; with more, the leading ones
    // would be shifted out. Bytes 01 02 give 258.
    unsigned long long v = 0;
    for (int i = 0; i < n; ++i)
        v = v << 8 | p[i];
    return v;
}

// Every text form an identifier prints parses back to its bytes.
template <typename T>
void textForms(const T& value)
{
    const Types::StringRepresentationEncodingType forms[] = {Types::DOTTED_HEX, Types::HEXADECIMAL, Types::OID,
                                                             Types::RFC4122, Types::NATURAL};
    for (Types::StringRepresentationEncodingType form : forms) {
        Templates::wstring text;
        try {
            // Only the printing is guarded. A type may lack a form and say so with InvalidFormat,
            // but text that was printed and then fails to parse throws outside the try and ends
            // the run.
            text = value.toString(form);
        } catch (const Exceptions::InvalidFormat&) {
            continue;
        }
        const T back(text.c_str(), form);
        FUZZ_CHECK(std::memcmp(back.rawBuffer(), value.rawBuffer(), value.serializedSize()) == 0);
    }
}

template <typename T>
void referenceText(const T& value)
{
    // The text is read back without naming a form, so the default output and the default parsing
    // have to fit each other.
    const T back(value.toString().c_str());
    FUZZ_CHECK(std::memcmp(back.rawBuffer(), value.rawBuffer(), 16) == 0);
    FUZZ_CHECK(std::memcmp(value.uuid().rawBuffer(), value.rawBuffer(), 16) == 0);
}

// Calls the accessors of each value class and checks those that restate
// the serialized bytes.
class Exercise : public Types::Visitors::NullVisitor {
public:
// The two shifts cut the value to its low n bytes, removing the sign extension of negative
// numbers. For an Int8 of -1 the cast gives 64 one bits, << 56 and >> 56 leave 255, and that
// equals the single byte FF. For n = 8 both shifts are 0.
#define VELMORA_FUZZ_INTEGER_(Class, n)                                                            \
    void visit(const Types::Class& v) override                                                     \
    {                                                                                              \
        FUZZ_CHECK(static_cast<unsigned long long>(v.value()) << (64 - 8 * n) >> (64 - 8 * n) ==   \
                   bigEndian(v.rawBuffer(), n));                                                   \
    }
    VELMORA_FUZZ_INTEGER_(Int8, 1)
    VELMORA_FUZZ_INTEGER_(Int16, 2)
    VELMORA_FUZZ_INTEGER_(Int32, 4)
    VELMORA_FUZZ_INTEGER_(Int64, 8)
    VELMORA_FUZZ_INTEGER_(UInt8, 1)
    VELMORA_FUZZ_INTEGER_(UInt16, 2)
    VELMORA_FUZZ_INTEGER_(UInt32, 4)
    VELMORA_FUZZ_INTEGER_(UInt64, 8)
    VELMORA_FUZZ_INTEGER_(Length, 8)
    VELMORA_FUZZ_INTEGER_(Position, 8)
#undef VELMORA_FUZZ_INTEGER_
    void visit(const Types::Boolean& v) override { FUZZ_CHECK(v.value() == (v.rawBuffer()[0] != 0)); }
    void visit(const Types::UTF16& v) override { FUZZ_CHECK(v.value() == bigEndian(v.rawBuffer(), 2)); }
    void visit(const Types::Rational& v) override
    {
        // The stored parts are signed while bigEndian is not, so the cast compares bit patterns:
        // -1 matches FF FF FF FF.
        FUZZ_CHECK(static_cast<unsigned int>(v.numerator()) == bigEndian(v.rawBuffer(), 4));
        FUZZ_CHECK(static_cast<unsigned int>(v.denominator()) == bigEndian(v.rawBuffer() + 4, 4));
        (void)v.isUndefined();
        (void)v.toDouble();
        // The reduced value; n/0 reads as n/1.
        try {
            // Reducing may be refused with InvalidFormat, which is accepted; a result that is
            // returned must be right.
            const Templates::Rational<int> r = v.value();
            const long long d = v.denominator() ? v.denominator() : 1;
            // Cross multiplication compares the fractions without rounding, and 64 bits hold the
            // products of two ints. For 3/-6 reduced to -1/2, -1 * -6 equals 3 * 2; the sign has
            // to move to the numerator because the denominator must be positive.
            FUZZ_CHECK(r.denominator() > 0 &&
                       static_cast<long long>(r.numerator()) * d == static_cast<long long>(v.numerator()) * r.denominator());
        } catch (const Exceptions::InvalidFormat&) {
        }
    }
    void visit(const Types::VersionType& v) override
    {
        FUZZ_CHECK(v.major() == v.rawBuffer()[0] && v.minor() == v.rawBuffer()[1]);
    }
    void visit(const Types::ProductVersion& v) override
    {
        // The first and the last of the two-byte fields are compared with their bytes; the
        // accessors between them are merely called.
        FUZZ_CHECK(v.major() == bigEndian(v.rawBuffer(), 2) && v.build() == bigEndian(v.rawBuffer() + 6, 2));
        (void)v.minor();
        (void)v.patch();
        (void)v.releaseVersion();
    }
    void visit(const Types::Timestamp& v) override
    {
        FUZZ_CHECK(v.year() == bigEndian(v.rawBuffer(), 2) && v.month() == v.rawBuffer()[2]);
        (void)(v.day() + v.hour() + v.minute() + v.second() + v.milliSecond() + v.mSec4());
    }
    void visit(const Types::UTF16String& v) override
    {
        const unsigned short* text = v.value();
        size_t units = 0;
        // The scan relies on value() being terminated by a zero unit.
        while (text[units])
            ++units;
        // A unit takes two bytes, so the text before the terminator cannot have more units than
        // half the serialized size. It may have fewer, as a zero inside the value ends it early.
        FUZZ_CHECK(units <= v.serializedSize() / 2u && v.stringLength() <= units);
        (void)v.size();
    }
    void visit(const Types::ISO7String& v) override
    {
        // The reported length must stop where strlen does, at the first zero byte.
        FUZZ_CHECK(std::strlen(v.value()) == v.stringLength());
        (void)v.size();
    }
    void visit(const Types::RGBALayout& v) override
    {
        // All eight indexes are tried whatever the layout holds, so a library exception for one of
        // them is accepted and the loop goes on.
        for (unsigned i = 0; i < 8; ++i) {
            try {
                (void)v.get(i);
            } catch (const Exceptions::BaseException&) {
            }
        }
    }
    void visit(const Types::J2KPictureComponent& v) override { (void)(v.sSizi() + v.xRSizi() + v.yRSizi()); }
    void visit(const Types::J2KCodingStyleDefault& v) override { (void)(v.scod() + v.sGcod()); }
    void visit(const Types::J2KQuantisationDefault& v) override { (void)v.sqcd(); }
    void visit(const Types::UniversalLabel& v) override { textForms(v); }
    void visit(const Types::UUID& v) override { textForms(v); }
    void visit(const Types::UMID32& v) override { textForms(v); }
    void visit(const Types::UMID64& v) override { textForms(v); }
    void visit(const Types::LocalTag& v) override { textForms(v); }
    void visit(const Types::StrongReference& v) override { referenceText(v); }
    void visit(const Types::WeakReference& v) override { referenceText(v); }
    void visit(const Types::Array& v) override { elements(v); }
    void visit(const Types::Batch& v) override { elements(v); }

private:
    void elements(const Types::Collection& c)
    {
        Id::Identifier first = Id::Unknown;
        for (unsigned i = 0; i < c.size(); ++i) {
            const Types::SimpleDataType& element = c.at(i);
            if (i == 0)
                first = identifierOf(element);
            // All elements must share the class of the first. An empty collection skips the loop
            // and leaves the identifier unused.
            FUZZ_CHECK(identifierOf(element) == first);
            // The element comes back to this same visitor, so it gets the checks that a value of
            // its class gets on its own.
            element.accept(*this);
        }
        bool outOfBounds = false;
        try {
            // The index equal to the size is the first one out of range, even for an empty
            // collection, where it is 0. The flag makes a call that returns normally fail too.
            c.at(c.size());
        } catch (const Exceptions::IndexOutOfBounds&) {
            outOfBounds = true;
        }
        FUZZ_CHECK(outOfBounds);
    }
};

// The declared size of a value, or -1 when it holds more than 65535 bytes.
long long declaredSize(const Types::SimpleDataType& v)
{
    try {
        // The size getter may refuse with InvalidLength while the value still serializes, so the
        // refusal is turned into a mark that check can skip.
        return v.serializedSize();
    } catch (const Exceptions::InvalidLength&) {
        return -1;
    }
}

long long declaredSize(const Types::Collection& v)
{
    try {
        return v.serializedSize();
    } catch (const Exceptions::InvalidLength&) {
        return -1;
    }
}

// Made appears only in the return type and cannot be deduced, so callers name it. The two
// specializations below give both forms one signature, which lets run and check be written once.
template <typename Made>
Templates::auto_ptr<Made> create(KLV::Value& value, Id::Identifier type, Id::Identifier element);

template <>
Templates::auto_ptr<Types::SimpleDataType> create(KLV::Value& value, Id::Identifier type, Id::Identifier)
{
    // The element identifier has no meaning for a simple value and is ignored.
    return Types::Factories::BaseTypeFactory::instance().create(value, type);
}

template <>
Templates::auto_ptr<Types::Collection> create(KLV::Value& value, Id::Identifier type, Id::Identifier element)
{
    return Types::Factories::BaseTypeFactory::instance().create(value, type, element);
}

// The properties every made value has; consumed is the number of bytes the
// factory took to make it.
template <typename Made>
void check(const Made& made, unsigned long long consumed, Id::Identifier type, Id::Identifier element)
{
    const Bytes bytes = serialized(made);
    const long long declared = declaredSize(made);
    // The sign is tested first because -1 cast to unsigned would become a huge size and fail the
    // comparison.
    FUZZ_CHECK(declared < 0 || static_cast<unsigned long long>(declared) == bytes.size());
    // The factory must take exactly what the value writes. If a four-byte integer is made from 10
    // bytes, 4 are consumed and 6 stay for whatever follows.
    FUZZ_CHECK(consumed == bytes.size());

    // The serialization visitor gathers simple values only.
    Templates::vector<unsigned char> gathered;
    Types::Visitors::SerializationVisitor gather(&gathered);
    made.accept(gather);
    FUZZ_CHECK(gathered.empty() || Bytes(gathered.begin(), gathered.end()) == bytes);

    // Read again from exactly those bytes: the same class and bytes, and
    // every byte taken.
    DataIO::Memory::MemoryDataSource source(bytes.data(), bytes.size());
    // This time the claimed length is exactly what the source holds, whatever the original input
    // claimed.
    KLV::Value value(source, bytes.size());
    // There is no try here: the library refusing bytes that it has just written is a failure and
    // is left to end the run.
    Templates::auto_ptr<Made> again = create<Made>(value, type, element);
    FUZZ_CHECK(value.remaining() == 0);
    FUZZ_CHECK(identifierOf(*again) == identifierOf(made));
    FUZZ_CHECK(serialized(*again) == bytes);

    Templates::auto_ptr<Made> copy = made.clone();
    // Only the clone's class is compared here; its bytes follow in compareClone, where the rule
    // differs between the two forms.
    FUZZ_CHECK(identifierOf(*copy) == identifierOf(made));
    Exercise exercise;
    made.accept(exercise);
}

void compareClone(const Types::SimpleDataType& made)
{
    // The clone is a temporary that lives until the end of the full expression, so it is still
    // there while it is serialized.
    FUZZ_CHECK(serialized(*made.clone()) == serialized(made));
}

// A collection read with element size 0 keeps it, while its clone takes its
// first element's size; their elements agree.
void compareClone(const Types::Collection& made)
{
    Templates::auto_ptr<Types::Collection> copy = made.clone();
    FUZZ_CHECK(copy->size() == made.size());
    for (unsigned i = 0; i < made.size(); ++i)
        FUZZ_CHECK(serialized(copy->at(i)) == serialized(made.at(i)));
    // With element size 0 and at least one element, the two headers may differ, so the whole
    // images are not compared. An empty collection has no first element to take a size from, and
    // its clone must match in full.
    if (made.elementSize() != 0 || made.size() == 0)
        FUZZ_CHECK(serialized(*copy) == serialized(made));
}


template <typename Made>
void run(KLV::Value& value, Id::Identifier type, Id::Identifier element)
{
    // The factory advances the value as it reads, so the count has to be noted before the call to
    // tell how much was taken.
    const unsigned long long before = value.remaining();
    Templates::auto_ptr<Made> made;
    try {
        // Only creation may fail. The checks after it stand outside the try, so their exceptions
        // are not mistaken for a refusal.
        made = create<Made>(value, type, element);
    } catch (const Exceptions::BaseException&) {
        return;
    }
    check(*made, before - value.remaining(), type, element);
    // Overload resolution on Made picks the comparison for simple values or the one for
    // collections.
    compareClone(*made);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Exactly three bytes are enough: they leave an empty value, which is a case worth running.
    if (size < 3)
        return 0;
    // 0 to 41: the known types and two beyond.
    const Id::Identifier type = static_cast<Id::Identifier>(data[0] % 42);
    const bool collection = (data[1] & 0x80) != 0;
    // The top bit of this byte is the form and the other seven pick the element type: 0xAB asks
    // for a collection, with element 43 % 42 = 1.
    const Id::Identifier element = static_cast<Id::Identifier>((data[1] & 0x7f) % 42);
    unsigned long long length = size - 3;
    // The claims go past 32 bits, where a truncated length would look plausible. With one byte
    // present, this gives 0x100000000, whose low half is 0, and the next flag alone gives
    // 0x100000001, whose low half is the true size.
    if (data[2] & 1)
        length += 0xffffffffULL;
    if (data[2] & 2)
        length += 0x100000000ULL;

    // The source holds only the bytes that exist, so a value claiming more runs into its end.
    DataIO::Memory::MemoryDataSource source(data + 3, size - 3);
    KLV::Value value(source, length);
    if (collection)
        run<Types::Collection>(value, type, element);
    else
        run<Types::SimpleDataType>(value, type, element);
    return 0;
}
