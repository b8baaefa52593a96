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

    explicit Impl(unsigned int size) : elementSize(size) {}
    ~Impl()
    {
        for (std::size_t i = elements.size(); i > 0; --i)
            delete elements[i - 1];
    }

    Templates::vector<SimpleDataType*> elements;
    unsigned int elementSize;
};

namespace {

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

[[noreturn]] void fail(const Templates::vector<unsigned char>& payload, const char* message, const char* file,
                       int line)
{
    throw Exceptions::InvalidLength(payload.data(), payload.size(), message, file, line);
}

// The header, then every byte the value still delivers.
[[noreturn]] void failWithRest(KLV::Value& value, const unsigned char* header, const char* message, int line)
{
    Templates::vector<unsigned char> payload(header, header + 8);
    Detail::readWhatExists(value, payload);
    fail(payload, message, __FILE__, line);
}

} // namespace

Collection::Collection(int elementSize) : impl_(nullptr)
{
    VELMORA_ASSERT(InvalidValue, elementSize >= 0, "A collection's element size cannot be negative");
    impl_ = new Impl(static_cast<unsigned int>(elementSize));
}

Collection::Collection(KLV::Value& value, Identifiers::Identifier elementType) : impl_(new Impl(0))
{
    try {
        read(value, elementType);
    } catch (...) {
        delete impl_;
        throw;
    }
}

Collection::Collection(const Collection& other) : BaseType(other), impl_(new Impl(other.impl_->elementSize))
{
    try {
        appendClones(other);
    } catch (...) {
        delete impl_;
        throw;
    }
}

void Collection::read(KLV::Value& value, Identifiers::Identifier elementType)
{
    unsigned char header[8];
    try {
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
        Templates::vector<unsigned char> payload(header, header + 4);
        payload.insert(payload.end(), e.readData(), e.readData() + e.readDataLength());
        fail(payload, "Invalid data size in collection. Not enough data to read element entry size", __FILE__,
             __LINE__);
    }
    const unsigned int count = bigEndian32(header);
    impl_->elementSize = bigEndian32(header + 4);

    // Every element must fit in the bytes that exist before any is made.
    unsigned long long stride = impl_->elementSize;
    if (stride == 0 && count > 0) {
        // Zero-size headers still need a type whose elements have a size.
        try {
            stride = static_cast<unsigned long long>(Identifiers::typeSize(elementType));
        } catch (const Exceptions::InvalidType&) {
            char message[160];
            std::snprintf(
                message, sizeof message,
                "Invalid data size in collection. Element size 0 for %u elements of a type of variable size",
                count);
            failWithRest(value, header, message, __LINE__);
        }
    }
    if (DataIO::availableBytes(value) < count * stride) {
        char message[160];
        std::snprintf(message, sizeof message,
                      "Invalid data size in collection. Not enough data to read %u elements of size %llu",
                      count, stride);
        failWithRest(value, header, message, __LINE__);
    }

    Factories::BaseTypeFactory& factory = Factories::BaseTypeFactory::instance();
    for (unsigned int i = 0; i < count; ++i) {
        try {
            Templates::auto_ptr<SimpleDataType> element = factory.create(value, elementType);
            impl_->elements.push_back(element.get());
            element.release();
        } catch (const Exceptions::InvalidLength& e) {
            Templates::vector<unsigned char> payload(header, header + 8);
            // What the elements made so far serialize travels with the error.
            Detail::VectorSink sink(payload);
            for (SimpleDataType* made : impl_->elements)
                made->serialize(sink);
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
    putBigEndian32(header, size());
    putBigEndian32(header + 4, impl_->elementSize);
    sink.write(header, 8);
    for (const SimpleDataType* element : impl_->elements)
        element->serialize(sink);
}

unsigned short Collection::serializedSize() const
{
    return Templates::SafeCast<unsigned short, Exceptions::InvalidLength>(
        8 + static_cast<unsigned long long>(size()) * impl_->elementSize);
}

unsigned int Collection::size() const
{
    return static_cast<unsigned int>(impl_->elements.size());
}

unsigned int Collection::elementSize() const
{
    return impl_->elementSize;
}

SimpleDataType& Collection::at(unsigned int index)
{
    if (index >= size())
        VELMORA_THROW(IndexOutOfBounds, "Exceptions::IndexOutOfBounds");
    return *impl_->elements[index];
}

const SimpleDataType& Collection::at(unsigned int index) const
{
    if (index >= size())
        VELMORA_THROW(IndexOutOfBounds, "Exceptions::IndexOutOfBounds");
    return *impl_->elements[index];
}

void Collection::append(Templates::auto_ptr<SimpleDataType> element)
{
    const unsigned int s = element->serializedSize();
    if (s != impl_->elementSize) {
        if (impl_->elementSize != 0 || !impl_->elements.empty())
            VELMORA_THROW(InvalidElement, "Appending an invalid element");
        impl_->elementSize = s;
    }
    impl_->elements.push_back(element.get());
    element.release();
}

void Collection::insertAt(unsigned int index, Templates::auto_ptr<SimpleDataType> element)
{
    if (element->serializedSize() != impl_->elementSize)
        VELMORA_THROW(InvalidElement, "Trying to insert an invalid element");
    if (index > size())
        VELMORA_THROW(IndexOutOfBounds, "Trying to insert an element past the end of the data");
    impl_->elements.insert(impl_->elements.begin() + index, element.get());
    element.release();
}

void Collection::remove(unsigned int index)
{
    if (index >= size())
        VELMORA_THROW(IndexOutOfBounds, "Trying to remove an element beyond the end of data");
    delete impl_->elements[index];
    impl_->elements.erase(impl_->elements.begin() + index);
}

void Collection::appendClones(const Collection& other)
{
    for (const SimpleDataType* element : other.impl_->elements)
        append(element->clone());
}

void Collection::assignFrom(const Collection& other)
{
    if (this == &other)
        return;
    while (!impl_->elements.empty()) {
        delete impl_->elements.back();
        impl_->elements.pop_back();
    }
    appendClones(other);
}

} // namespace Types
} // namespace Velmora
