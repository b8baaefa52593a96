// One property value of a metadata set: bound to the attribute that describes
// the property, owning its value, written back as one local-set item, and
// reporting every change of its value to the owner of its set.
#pragma once

#include "MetaMetadata/AbstractMetaAttribute.h"
#include "Platform/Memory.h"
#include "Templates/SharedPtr.h"
#include "Templates/auto_ptr.h"
#include "Types/Collection.h"
#include "Types/Reference.h"
#include "Types/SimpleDataType.h"

namespace Velmora {
namespace DataIO {
class DataSink;
}
namespace KLV {
class Value;
}
namespace Metadata {

class MetadataSet;
class PartitionDictionary;
struct CollectionElement_impl;

namespace Visitors {
class ElementVisitor;
class NonConstElementVisitor;
} // namespace Visitors

class Element {
public:
    VELMORA_CLASS_ALLOCATION

    typedef Templates::SharedPtr<const MetaMetadata::AbstractMetaAttribute> Attribute;

private:
    virtual void serializeValue(DataIO::DataSink& sink) const = 0;

public:
    virtual ~Element();

    // Replaces the value by one read from a local-set item's value. An item
    // longer than the value read from it throws Exceptions::InvalidLength and
    // changes nothing.
    virtual void load(KLV::Value& value) = 0;
    virtual Attribute metaAttribute() const;
    virtual MetadataSet& metadataSet() const;
    virtual bool empty() const = 0;
    // The value's byte count (0 when empty).
    virtual unsigned long long totalLength() const = 0;
    virtual void accept(Visitors::NonConstElementVisitor& visitor) = 0;
    virtual void accept(Visitors::ElementVisitor& visitor) const = 0;
    // Writes tag, length in lengthFieldLength bytes (1, 2 or 4) and value;
    // nothing when empty. A length the field cannot hold throws
    // Exceptions::InvalidElementLength "Type size exceeded" after the tag;
    // another field width Exceptions::InvalidFormat before anything.
    virtual void serialize(DataIO::DataSink& sink, const PartitionDictionary& dictionary,
                           int lengthFieldLength) const;
    // Same class, same attribute, bound to set, holding a deep copy; no checks.
    virtual Templates::auto_ptr<Element> clone(MetadataSet& set) const = 0;

protected:
    Element(Attribute attribute, MetadataSet& set);

private:
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;

    struct Impl;
    Impl* impl_;
};

// Base of ArrayElement and BatchElement.
class CollectionElement : public Element {
public:
    ~CollectionElement() override;

    bool empty() const override;
    unsigned long long totalLength() const override;
    void load(KLV::Value& value) override;

    // Exceptions::IndexOutOfBounds past the last item.
    virtual const Types::SimpleDataType& at(unsigned int index) const;
    virtual int size() const;
    // Null when empty.
    virtual const Types::Collection* value() const;
    // Replaces or (null) clears the whole collection.
    virtual void set(Templates::auto_ptr<Types::Collection> collection);
    virtual void append(Templates::auto_ptr<Types::SimpleDataType> item);
    virtual void remove(unsigned int index);

protected:
    CollectionElement(Attribute attribute, MetadataSet& set, bool isArray);
    CollectionElement_impl& core() const { return *core_; }

private:
    void serializeValue(DataIO::DataSink& sink) const override;
    CollectionElement_impl* core_;
};

// Base of ArrayReferenceElement and BatchReferenceElement.
class CollectionReferenceElement : public Element {
public:
    ~CollectionReferenceElement() override;

    bool empty() const override;
    unsigned long long totalLength() const override;
    void load(KLV::Value& value) override;

    // Exceptions::IndexOutOfBounds past the last item.
    virtual const Types::Reference& at(unsigned int index) const;
    virtual int size() const;
    virtual const Types::Collection* value() const;
    virtual void set(Templates::auto_ptr<Types::Collection> collection);
    // Appends a reference to target, checked against the allowed set keys.
    virtual void append(MetadataSet* target);
    virtual void appendUnverifiedReference(Templates::auto_ptr<Types::Reference> reference);
    virtual void remove(unsigned int index);

protected:
    CollectionReferenceElement(Attribute attribute, MetadataSet& set, bool isArray);
    CollectionElement_impl& core() const { return *core_; }

private:
    void serializeValue(DataIO::DataSink& sink) const override;
    CollectionElement_impl* core_;
};

} // namespace Metadata
} // namespace Velmora
