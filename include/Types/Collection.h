// A list of simple values that all serialize to the same number of bytes,
// encoded as a 32-bit count, a 32-bit element size and the elements.
#pragma once

#include "Platform/Memory.h"
#include "Templates/auto_ptr.h"
#include "Types/BaseType.h"
#include "Types/TypeIdentifiers.h"

namespace Velmora {
namespace KLV {
class Value;
}
namespace Types {

class SimpleDataType;

class Collection : public BaseType {
public:
    VELMORA_CLASS_ALLOCATION

    // Destroys the elements from the last to the first.
    ~Collection() override;

    // Count and element size as 4 big-endian bytes each, then every element.
    void serialize(DataIO::DataSink& sink) const override;
    // 8 + count x element size; throws Exceptions::InvalidLength "Type size
    // exceeded" above 65535.
    virtual unsigned short serializedSize() const;
    virtual Templates::auto_ptr<Collection> clone() const = 0;

    unsigned int size() const;
    unsigned int elementSize() const;
    // Throws Exceptions::IndexOutOfBounds past the last element.
    SimpleDataType& at(unsigned int index);
    const SimpleDataType& at(unsigned int index) const;
    // Adds at the end. An element of another size throws
    // Exceptions::InvalidElement, except the first of an empty collection of
    // element size 0, whose size it sets. A refused element is destroyed.
    void append(Templates::auto_ptr<SimpleDataType> element);
    // Throws Exceptions::IndexOutOfBounds past the last element.
    void remove(unsigned int index);

protected:
    // Empty; a negative size throws Exceptions::InvalidValue.
    explicit Collection(int elementSize);
    // Reads the count, the element size and count elements of elementType
    // through the value factory. Data that cannot hold them throws
    // Exceptions::InvalidLength carrying every byte consumed.
    Collection(KLV::Value& value, Identifiers::Identifier elementType);
    // Starts with other's element size and appends a clone of each of its
    // elements; elements that do not fit that size throw
    // Exceptions::InvalidElement.
    Collection(const Collection& other);

    // Inserts before index (index == size() appends). An element of another
    // size throws Exceptions::InvalidElement, an index past size()
    // Exceptions::IndexOutOfBounds; a refused element is destroyed.
    void insertAt(unsigned int index, Templates::auto_ptr<SimpleDataType> element);

    // Removes every element, then appends a clone of each element of other;
    // the element size stays this collection's own.
    void assignFrom(const Collection& other);

private:
    Collection& operator=(const Collection&) = delete;

    void appendClones(const Collection& other);
    void read(KLV::Value& value, Identifiers::Identifier elementType);

    struct Impl;
    Impl* impl_;
};

} // namespace Types
} // namespace Velmora
