/*
 * Holds an ordered list of owned elements and converts it from and to a big-endian form: a 4-byte
 * count, a 4-byte element size, then the elements. Reading checks the declared sizes against the
 * bytes present, builds the elements through the factory and keeps leftover bytes as surplus,
 * which serializing writes back. Appending and inserting hold a new element to the element size,
 * while reading and copying go through push, which does not check it. When data runs short,
 * InvalidLength carries the bytes read up to then.
 */
#include "Types/Collection.h"

#include "DataIO/BoundedReading.h"
#include "DataIO/DataSink.h"
#include "Exceptions/Exceptions.h"
#include "KLV/Value.h"
#include "Templates/Containers.h"
#include "Templates/SafeCast.h"
#include "Types/Detail/ReadBytes.h"
#include "Types/Detail/VectorSink.h"
#include "Types/Factories/BaseTypeFactory.h"
#include "Types/SimpleDataType.h"

#include <cstdio>

namespace Velmora {
namespace Types {

struct Collection::Impl {
    VELMORA_CLASS_ALLOCATION

    // An element and the bytes a larger declared element size put after it,
    // kept so that they are written back.
    struct Entry {
        // Owned by the collection and deleted in clear or remove, not by the entry, so the vector
        // can copy and move entries without freeing an element twice.
        SimpleDataType* element;
        Templates::vector<unsigned char> surplus;
    };

    explicit Impl(unsigned int size) : elementSize(size) {}
    ~Impl() { clear(); }

    // Deletes each element before dropping its entry, since popping the entry frees only the
    // pointer.
    void clear()
    {
        while (!entries.empty()) {
            delete entries.back().element;
            entries.pop_back();
        }
    }

    // Takes element, whose bytes with surplus make one entry of stride bytes.
    void push(Templates::auto_ptr<SimpleDataType>& element, Templates::vector<unsigned char> surplus)
    {
        // The entry goes in while the auto_ptr still owns the element, so nothing leaks if
        // push_back throws. Ownership passes only after that.
        entries.push_back(Entry{element.get(), Templates::vector<unsigned char>()});
        element.release();
        entries.back().surplus.swap(surplus);
    }

    // Appends element followed by surplus; their sizes together must be the
    // element size, unless this is the first entry of element size 0.
    void append(Templates::auto_ptr<SimpleDataType>& element, Templates::vector<unsigned char> surplus)
    {
        // Added in 64 bits, so that the sum cannot wrap and match elementSize by accident.
        const unsigned long long s =
            element->serializedSize() + static_cast<unsigned long long>(surplus.size());
        if (s != elementSize) {
            // An empty collection of element size 0 takes its size from the first entry: a 4-byte
            // element sets it to 4, and a 2-byte one after that is refused.
            if (elementSize != 0 || !entries.empty())
                VELMORA_THROW(InvalidElement, "Appending an invalid element");
            elementSize = static_cast<unsigned int>(s);
        }
        push(element, surplus);
    }

    // Writes the entries without the header; read also uses it to rebuild the bytes of finished
    // elements for an error.
    void serializeEntries(DataIO::DataSink& sink) const
    {
        for (const Entry& entry : entries) {
            entry.element->serialize(sink);
            if (!entry.surplus.empty())
                sink.write(entry.surplus.data(), entry.surplus.size());
        }
    }

    Templates::vector<Entry> entries;
    // The size the header declares. It stays 0 when 0 was read, even if the entries have a size,
    // so that the header is written back unchanged.
    unsigned int elementSize;
};

namespace {

// Each byte is widened to unsigned before the shift, as 0x80 shifted by 24 would overflow a signed
// int. The bytes 00 00 01 02 give 258.
unsigned int bigEndian32(const unsigned char* b)
{
    return static_cast<unsigned int>(b[0]) << 24 | static_cast<unsigned int>(b[1]) << 16 |
           static_cast<unsigned int>(b[2]) << 8 | b[3];
}

void putBigEndian32(unsigned char* b, unsigned int v)
{
    b[0] = static_cast<unsigned char>(v >> 24);
    b[1] = static_cast<unsigned char>(v >> 16);
    b[2] = static_cast<unsigned char>(v >> 8);
    b[3] = static_cast<unsigned char>(v);
}

// File and line are handed in, so that the exception names the check that failed and not this
// helper.
[[noreturn]] void fail(const Templates::vector<unsigned char>& payload, const char* message, const char* file,
                       int line)
{
    throw Exceptions::InvalidLength(payload.data(), payload.size(), message, file, line);
}

// The header, then every byte the value still delivers.
[[noreturn]] void failWithRest(KLV::Value& value, const unsigned char* header, const char* message, int line)
{
    // All 8 header bytes are copied, so both fields must have been read before this is called.
    Templates::vector<unsigned char> payload(header, header + 8);
    Detail::readWhatExists(value, payload);
    fail(payload, message, __FILE__, line);
}

} // namespace

Collection::Collection(int elementSize) : impl_(nullptr)
{
    // Checked before Impl is allocated, so a refusal has nothing to free, and the cast to unsigned
    // can rely on it.
    VELMORA_ASSERT(InvalidValue, elementSize >= 0, "A collection's element size cannot be negative");
    impl_ = new Impl(static_cast<unsigned int>(elementSize));
}

Collection::Collection(KLV::Value& value, Identifiers::Identifier elementType) : impl_(new Impl(0))
{
    // The destructor does not run when a constructor throws, so impl_ and the elements read so far
    // must be freed here.
    try {
        read(value, elementType);
    } catch (...) {
        delete impl_;
        throw;
    }
}

Collection::Collection(const Collection& other) : BaseType(other), impl_(new Impl(other.impl_->elementSize))
{
    // Entry by entry, so that a copy serializes to the bytes of the original
    // whatever its header declares.
    try {
        for (const Impl::Entry& entry : other.impl_->entries) {
            Templates::auto_ptr<SimpleDataType> copy = entry.element->clone();
            // append would turn an element size of 0 into the size of the first entry, and the
            // copy would then write another header.
            impl_->push(copy, entry.surplus);
        }
    } catch (...) {
        delete impl_;
        throw;
    }
}

void Collection::read(KLV::Value& value, Identifiers::Identifier elementType)
{
    unsigned char header[8];
    try {
        // The two header fields are read separately, so that the error can tell which one was cut
        // short.
        value.readValue(header, 4);
    } catch (const Exceptions::InvalidLength& e) {
        throw Exceptions::InvalidLength(
            e.readData(), e.readDataLength(),
            "Invalid data size in collection. Not enough data to read number of elements", __FILE__,
            __LINE__);
    }
    try {
        value.readValue(header + 4, 4);
    } catch (const Exceptions::InvalidLength& e) {
        // The exception holds only the bytes of the second read, so the four bytes of the count
        // are put in front of them.
        Templates::vector<unsigned char> payload(header, header + 4);
        payload.insert(payload.end(), e.readData(), e.readData() + e.readDataLength());
        fail(payload, "Invalid data size in collection. Not enough data to read element entry size", __FILE__,
             __LINE__);
    }
    const unsigned int count = bigEndian32(header);
    const unsigned int declared = bigEndian32(header + 4);
    // Stored before the return for a count of 0, so an empty collection keeps the element size it
    // was read with.
    impl_->elementSize = declared;
    if (count == 0)
        return;

    // 0 for a type of variable size.
    unsigned long long fixedSize = 0;
    // InvalidType is taken to mean that the type has no fixed size: fixedSize stays 0 and the read
    // goes on.
    try {
        fixedSize = static_cast<unsigned long long>(Identifiers::typeSize(elementType));
    } catch (const Exceptions::InvalidType&) {
    }
    char message[160];
    // Element size 0 reads fixed-size elements at their own size; elements of
    // a variable size would have no bound.
    if (declared == 0 && fixedSize == 0) {
        std::snprintf(
            message, sizeof message,
            "Invalid data size in collection. Element size 0 for %u elements of a type of variable size",
            count);
        failWithRest(value, header, message, __LINE__);
    }
    // A type of variable size has a fixedSize of 0 and passes here; its elements are bounded by
    // their window instead.
    if (declared != 0 && declared < fixedSize) {
        std::snprintf(
            message, sizeof message,
            "Invalid data size in collection. Element size smaller than its elements: %u bytes declared, "
            "%llu needed",
            declared, fixedSize);
        failWithRest(value, header, message, __LINE__);
    }
    // Every element must fit in the bytes that exist before any is made.
    const unsigned long long stride = declared != 0 ? declared : fixedSize;
    // The product is taken in 64 bits, where a 32-bit count times a declared 32-bit size cannot
    // wrap. Three elements of stride 8 need 24 bytes; with 23 the read stops before any element is
    // made.
    if (DataIO::availableBytes(value) < count * stride) {
        std::snprintf(message, sizeof message,
                      "Invalid data size in collection. Not enough data to read %u elements of size %llu",
                      count, stride);
        failWithRest(value, header, message, __LINE__);
    }

    // Each element starts at the declared stride: a window of that size bounds
    // what the element reads, and what it leaves is kept as its surplus.
    const bool windowed = declared != 0 && declared != fixedSize;
    Factories::BaseTypeFactory& factory = Factories::BaseTypeFactory::instance();
    for (unsigned int i = 0; i < count; ++i) {
        try {
            Templates::vector<unsigned char> surplus;
            Templates::auto_ptr<SimpleDataType> element;
            if (windowed) {
                KLV::Value item(value, declared);
                try {
                    element = factory.create(item, elementType);
                } catch (const Exceptions::InvalidLength& e) {
                    // The rest of the window travels with the bytes the element got.
                    Templates::vector<unsigned char> got(e.readData(), e.readData() + e.readDataLength());
                    Detail::readWhatExists(item, got);
                    fail(got, "Invalid data size in Value", __FILE__, __LINE__);
                }
                // Draining the window also brings value to the start of the next element, however
                // little this one used.
                Detail::readBytes(item, item.remaining(), surplus);
            } else {
                element = factory.create(value, elementType);
            }
            // Only a finished element gets here, so the error path below finds complete entries
            // alone.
            impl_->push(element, surplus);
        } catch (const Exceptions::InvalidLength& e) {
            // Puts the input back together up to the failure. If the third 4-byte element fails,
            // the payload is 8 header bytes, 8 bytes from the first two elements, then the bytes
            // of the failed read.
            Templates::vector<unsigned char> payload(header, header + 8);
            // What the elements made so far serialize travels with the error.
            Detail::VectorSink sink(payload);
            impl_->serializeEntries(sink);
            payload.insert(payload.end(), e.readData(), e.readData() + e.readDataLength());
            fail(payload, "Invalid data size in Value to create an element in the collection.", __FILE__,
                 __LINE__);
        }
    }
}

Collection::~Collection()
{
    delete impl_;
}

void Collection::serialize(DataIO::DataSink& sink) const
{
    unsigned char header[8];
    // The count comes from the entries held now, not from the header once read, so it follows
    // appends and removals.
    putBigEndian32(header, size());
    putBigEndian32(header + 4, impl_->elementSize);
    sink.write(header, 8);
    impl_->serializeEntries(sink);
}

unsigned short Collection::serializedSize() const
{
    // The bytes serialize writes, whatever the header declares.
    unsigned long long total = 8;
    for (const Impl::Entry& entry : impl_->entries)
        total += entry.element->serializedSize() + static_cast<unsigned long long>(entry.surplus.size());
    return Templates::SafeCast<unsigned short, Exceptions::InvalidLength>(total);
}

unsigned int Collection::size() const
{
    return static_cast<unsigned int>(impl_->entries.size());
}

unsigned int Collection::elementSize() const
{
    return impl_->elementSize;
}

// The reference stays valid while other elements come and go, since the vector moves only
// pointers. It ends when this element is removed or the collection is assigned to or destroyed.
SimpleDataType& Collection::at(unsigned int index)
{
    if (index >= size())
        VELMORA_THROW(IndexOutOfBounds, "Exceptions::IndexOutOfBounds");
    return *impl_->entries[index].element;
}

const SimpleDataType& Collection::at(unsigned int index) const
{
    if (index >= size())
        VELMORA_THROW(IndexOutOfBounds, "Exceptions::IndexOutOfBounds");
    return *impl_->entries[index].element;
}

void Collection::append(Templates::auto_ptr<SimpleDataType> element)
{
    // With no surplus, the element alone must fill the element size.
    impl_->append(element, Templates::vector<unsigned char>());
}

void Collection::insertAt(unsigned int index, Templates::auto_ptr<SimpleDataType> element)
{
    if (element->serializedSize() != impl_->elementSize)
        VELMORA_THROW(InvalidElement, "Trying to insert an invalid element");
    // An index equal to size() is allowed and puts the element at the end.
    if (index > size())
        VELMORA_THROW(IndexOutOfBounds, "Trying to insert an element past the end of the data");
    impl_->entries.insert(impl_->entries.begin() + index,
                          Impl::Entry{element.get(), Templates::vector<unsigned char>()});
    // Let go only after insert has succeeded; until then the auto_ptr frees the element if insert
    // throws.
    element.release();
}

void Collection::remove(unsigned int index)
{
    if (index >= size())
        VELMORA_THROW(IndexOutOfBounds, "Trying to remove an element beyond the end of data");
    // Deleted first, as erase drops just the entry with its pointer. The elements behind it move
    // down by one index.
    delete impl_->entries[index].element;
    impl_->entries.erase(impl_->entries.begin() + index);
}

// Goes through append, so each clone together with its surplus must match the element size of this
// collection, or sets it if that is 0 and nothing is held yet.
void Collection::appendClones(const Collection& other)
{
    for (const Impl::Entry& entry : other.impl_->entries) {
        Templates::auto_ptr<SimpleDataType> copy = entry.element->clone();
        impl_->append(copy, entry.surplus);
    }
}

void Collection::assignFrom(const Collection& other)
{
    // Without this test, clear would delete the very elements that are to be cloned.
    if (this == &other)
        return;
    impl_->clear();
    appendClones(other);
}

} // namespace Types
} // namespace Velmora
