// One header-metadata set: a KLV local set bound to its definition in the
// meta-dictionary, holding one element per defined property in label order
// and, beside them, the invalid elements: properties the definition does not
// list and items that do not fit their value type, kept to be written back.
#pragma once

#include "KLV/Key.h"
#include "MetaMetadata/AbstractMetaAttribute.h"
#include "Platform/Memory.h"
#include "Templates/Containers.h"
#include "Templates/SharedPtr.h"
#include "Types/UniversalLabel.h"

namespace Velmora {
namespace DataIO {
class DataSink;
}
namespace KLV {
class Packet;
}
namespace MetaMetadata {
class MetaMetadataSet;
}
namespace Types {
class UUID;
}
namespace Metadata {

class Element;
class MetadataSetOwner;
class PartitionDictionary;

namespace Visitors {
class MetadataSetVisitor;
class NonConstMetadataSetVisitor;
} // namespace Visitors

class MetadataSet {
public:
    VELMORA_CLASS_ALLOCATION

    typedef Templates::map<Types::UniversalLabel, Element*> Elements;
    typedef Elements::iterator iterator;
    typedef Elements::const_iterator const_iterator;

    // definition and owner may be null. A definition whose key differs from
    // key throws Exceptions::InvalidMetadataSet.
    MetadataSet(const KLV::Key& key, const MetaMetadata::MetaMetadataSet* definition, MetadataSetOwner* owner);
    // Destroys the defined elements in label order, then the invalid ones.
    virtual ~MetadataSet();

    // Reads the packet's items into this set; see the class comment.
    virtual void load(KLV::Packet& packet, const PartitionDictionary& dictionary, bool strict);
    virtual const MetaMetadata::MetaMetadataSet* metaMetadataSet() const;
    virtual const KLV::Key& key() const;
    // The InstanceUID value, null when there is none.
    virtual const Types::UUID* instanceUID() const;
    // The defined element for label; Exceptions::NotFound when there is none.
    virtual const Element& find(const Types::UniversalLabel& label) const;
    virtual Element& find(const Types::UniversalLabel& label);
    // Defined elements, empty ones included.
    virtual unsigned long long size() const;
    // The set as one local set: defined elements in label order, then (with
    // withInvalid) the invalid ones in list order.
    virtual void serialize(DataIO::DataSink& sink, const PartitionDictionary& dictionary, bool withInvalid) const;
    virtual unsigned long long serializedSize(bool withInvalid) const;
    virtual void accept(Visitors::NonConstMetadataSetVisitor& visitor);
    virtual void accept(Visitors::MetadataSetVisitor& visitor) const;

    // Bytes of the set's own BER length: as read, 4 for a set built new. A
    // length that outgrows it is written in the smallest size that holds it.
    unsigned char berLength() const;
    void berLength(unsigned char size);

    MetadataSetOwner* owner() const;

    // A copy owned by newOwner (the set's own owner when null) with a new
    // InstanceUID. A shallow copy leaves its references empty; a deep one
    // also copies every set reached through strong references, each with a
    // new InstanceUID, and refers to the copies. A copied property the new
    // set's definition lacks is kept as an invalid element. Without any
    // owner Exceptions::InvalidValue; a strong reference leading back to a
    // set being copied Exceptions::InvalidFormat (the copies made stay with
    // their owner).
    MetadataSet* clone(bool deep, MetadataSetOwner* newOwner) const;

    iterator begin();
    iterator end();
    const_iterator begin() const;
    const_iterator end() const;

    Element** invalidBegin();
    Element** invalidEnd();
    Element* const* invalidBegin() const;
    Element* const* invalidEnd() const;
    unsigned long long invalidSize() const;

    // Appends an empty element for attribute to the invalid elements; the set
    // owns it. Null when the attribute's definition yields no element class.
    Element* createInvalidElement(
        Templates::SharedPtr<const MetaMetadata::AbstractMetaAttribute, Templates::LockedCounter> attribute);
    // Removes and destroys that very element; Exceptions::NotFound when it is
    // no invalid element of this set.
    void removedInvalidElement(const Element* element);

    // Queries over the defined elements bound to a MetaAttribute, in label
    // order; each appends to elements. They read every attribute's property
    // "RequiresSemanticsValidation" and throw Exceptions::NotFound at the
    // first attribute that lacks it.
    // Empty required ("Req", "E/req") properties.
    void openElements(Templates::vector<Element*>& elements) const;
    // "B.Effort" properties that are empty or hold their distinguished value.
    void incompleteElements(Templates::vector<Element*>& elements) const;
    // Properties needing semantic validation: empty ones.
    void possiblyOpenElements(Templates::vector<Element*>& elements) const;
    // ... holding their distinguished value.
    void possiblyIncompleteElements(Templates::vector<Element*>& elements) const;
    // ... holding a value.
    void possiblyForbiddenElements(Templates::vector<Element*>& elements) const;
    // ... empty or holding their distinguished value.
    void getSemanticsValidationElements(Templates::vector<Element*>& elements) const;

private:
    MetadataSet(const MetadataSet&) = delete;
    MetadataSet& operator=(const MetadataSet&) = delete;

    struct Impl;
    Impl* impl_;
};

} // namespace Metadata
} // namespace Velmora
