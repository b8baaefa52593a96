// A list of simple values that all serialize to the same number of bytes,
// encoded as a 32-bit count, a 32-bit element size and the elements.
#pragma once

#include "Platform/Memory.h"
#include "Templates/auto_ptr.h"
#include "Types/BaseType.h"
// Complete, so that a caller can destroy the elements it hands over.
#include "Types/SimpleDataType.h"
#include "Types/TypeIdentifiers.h"

namespace Velmora {
namespace KLV {
class Value;
}
namespace Types {

class Collection : public BaseType {
public:
    VELMORA_CLASS_ALLOCATION

    // Destroys the elements from the last to the first.
    ~Collection() override;

    // Count and element size as 4 big-endian bytes each, then every element.
    void serialize(DataIO::DataSink& sink) const override;
    // The bytes serialize writes: 8, each element and the bytes kept after it;
    // throws Exceptions::InvalidLength "Type size exceeded" above 65535.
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
    // through the value factory, each starting at the declared element size:
    // an element reads within those bytes and the bytes it leaves are kept
    // and written back. Element size 0 reads fixed-size elements at their own
    // size. Data that cannot hold them, an element size 0 over a type of
    // variable size and a non-zero element size smaller than a fixed-size
    // type throw Exceptions::InvalidLength carrying every byte consumed.
    Collection(KLV::Value& value, Identifiers::Identifier elementType);
    // Other's element size and a clone of each of its elements with the bytes
    // kept after it: the copy serializes to the same bytes.
    Collection(const Collection& other);

    // Inserts before index (index == size() appends). An element of another
    // size throws Exceptions::InvalidElement, an index past size()
    // Exceptions::IndexOutOfBounds; a refused element is destroyed.
    void insertAt(unsigned int index, Templates::auto_ptr<SimpleDataType> element);

    // Removes every element, then appends a clone of each element of other
    // (with the bytes kept after it); the element size stays this
    // collection's own, so elements of another size throw
    // Exceptions::InvalidElement and leave it empty.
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
