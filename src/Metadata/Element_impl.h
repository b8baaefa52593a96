// What the element classes share: the facts of an attribute, message texts,
// true byte counts and the notifications to the set's owner.
#pragma once

#include "DataIO/DataSink.h"
#include "Exceptions/Exceptions.h"
#include "Metadata/Element.h"
#include "Metadata/MetadataSet.h"
#include "Metadata/MetadataSetOwner.h"
#include "MetaMetadata/AttributeRequiredStatus.h"
#include "MetaMetadata/MetaElement.h"
#include "Platform/Portability.h"
#include "Templates/Containers.h"
#include "Types/Collection.h"
#include "Types/SimpleDataType.h"
#include "Types/TypeIdentifiers.h"

namespace Velmora {
namespace MetaMetadata {
class MetaReferenceHolder;
}
namespace Types {
class Reference;
}
namespace Metadata {
namespace Detail {

// Definition and required status of an attribute: a MetaAttribute's own, Opt
// without definition for the other kinds.
struct AttributeFacts {
    const MetaMetadata::MetaElement* definition;
    MetaMetadata::AttributeRequiredStatus::Status status;
    bool isMetaAttribute;
};
AttributeFacts attributeFacts(const MetaMetadata::AbstractMetaAttribute* attribute);

// The definition's "name" property, "<unknown>" when it has none.
Templates::wstring attributeName(const MetaMetadata::MetaElement* definition);
Templates::wstring wide(const char* text);
Templates::wstring typeName(Types::Identifiers::Identifier type);
Types::Identifiers::Identifier identifierOf(const Types::BaseType& value);

// Byte counts beyond the 16-bit serializedSize of the value types.
unsigned long long trueSize(const Types::SimpleDataType& value);
unsigned long long trueSize(const Types::Collection& value);

// An item longer than the value just read from it.
void requireConsumed(const KLV::Value& item);

// The value check of single values.
void checkValue(const Types::SimpleDataType* value, bool allowEmpty, const AttributeFacts& facts);

// The allowed-target check shared by the reference elements.
void checkReferenceTarget(const MetaMetadata::MetaReferenceHolder* holder, const AttributeFacts& facts,
                          const MetadataSet* target);
const MetaMetadata::MetaReferenceHolder* referenceHolderOf(const MetaMetadata::MetaElement* definition);
// A strong or weak reference to target by the definition's item type.
Templates::auto_ptr<Types::Reference> makeReference(Types::Identifiers::Identifier type, const MetadataSet* target);

// Counts what is written; serializes values whose 16-bit size overflows.
class CountingSink : public DataIO::DataSink {
public:
    CountingSink() : count(0) {}
    void write(const unsigned char*, unsigned long long howMuch) override { count += howMuch; }
    unsigned long long absoluteOffset() const override { return count; }
    unsigned long long count;
};

// Notifications to the owner of element's set, when there is one.
class Notifier {
public:
    Notifier(Element& element, const MetaMetadata::MetaElement* definition)
        : element_(element), definition_(definition)
    {
    }
    void added(Types::BaseType& value) const
    {
        if (MetadataSetOwner* o = owner())
            o->addedElement(element_.metadataSet(), definition_, element_, value);
    }
    void updated(const Types::SimpleDataType& oldValue, Types::SimpleDataType& newValue) const
    {
        if (MetadataSetOwner* o = owner())
            o->updatedElement(element_.metadataSet(), definition_, element_, oldValue, newValue);
    }
    void updated(const Types::Collection& oldValue, Types::Collection& newValue) const
    {
        if (MetadataSetOwner* o = owner())
            o->updatedElement(element_.metadataSet(), definition_, element_, oldValue, newValue);
    }
    void updatedCollection(const Types::Collection& collection, unsigned int position, Types::BaseType* item) const
    {
        if (MetadataSetOwner* o = owner())
            o->updatedElementCollection(element_.metadataSet(), definition_, element_, collection, position, item);
    }
    void removed(const Types::BaseType& value) const
    {
        if (MetadataSetOwner* o = owner())
            o->removedElement(element_.metadataSet(), definition_, element_, value);
    }
    // From a destructor: a listener's exception cannot pass there.
    void removedQuietly(const Types::BaseType& value) const
    {
        try {
            removed(value);
        } catch (...) {
        }
    }

private:
    MetadataSetOwner* owner() const { return element_.metadataSet().owner(); }
    Element& element_;
    const MetaMetadata::MetaElement* definition_;
};

} // namespace Detail
} // namespace Metadata
} // namespace Velmora
