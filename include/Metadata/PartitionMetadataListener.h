// The events through which listeners observe header metadata. Every
// argument refers to the header metadata's own object and is valid only
// during the call.
#pragma once

#include "Templates/Containers.h"

namespace Velmora {
namespace KLV {
class Key;
}
namespace MetaMetadata {
class MetaElement;
}
namespace Types {
class BaseType;
class Collection;
class SimpleDataType;
} // namespace Types
namespace Metadata {

class Element;
class MetadataSet;

class PartitionMetadataListener {
public:
    PartitionMetadataListener() {}
    PartitionMetadataListener(const PartitionMetadataListener&) {}
    PartitionMetadataListener& operator=(const PartitionMetadataListener&) { return *this; }
    virtual ~PartitionMetadataListener();

    // The key of a set about to be created; the listener may change it.
    virtual void metadataSetKey(KLV::Key& key) = 0;
    // A set was created, or the listener joins with replay.
    virtual void createdMetadataSet(MetadataSet* set) = 0;
    // A set is about to be removed and destroyed.
    virtual void removedMetadataSet(MetadataSet* set) = 0;
    // The element received value. definition is null for a property that
    // the meta-dictionary does not define.
    virtual void addedElement(MetadataSet& set, const MetaMetadata::MetaElement* definition, Element& element,
                              const Types::BaseType& value) = 0;
    // A collection element's whole value is replaced; oldValue is still in place.
    virtual void updatedElement(MetadataSet& set, const MetaMetadata::MetaElement* definition, Element& element,
                                const Types::Collection& oldValue, const Types::Collection& newValue) = 0;
    // A simple or reference value is replaced; oldValue is still in place.
    virtual void updatedElement(MetadataSet& set, const MetaMetadata::MetaElement* definition, Element& element,
                                const Types::SimpleDataType& oldValue, const Types::SimpleDataType& newValue) = 0;
    // An item is about to be added at position, or (item null) the item at
    // position is about to be removed.
    virtual void updatedElementCollection(MetadataSet& set, const MetaMetadata::MetaElement* definition,
                                          Element& element, const Types::Collection& collection,
                                          unsigned int position, const Types::BaseType* item) = 0;
    // The element is about to lose value, also when it is destroyed.
    virtual void removedElement(MetadataSet& set, const MetaMetadata::MetaElement* definition, Element& element,
                                const Types::BaseType& value) = 0;
};

} // namespace Metadata
} // namespace Velmora
