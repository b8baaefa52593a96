// What a metadata set and its elements reach their header metadata through:
// change notifications, cloned sets, reference look-ups and the partition
// dictionary.
#pragma once

#include "Templates/Containers.h"

namespace Velmora {
namespace MetaMetadata {
class MetaElement;
}
namespace Types {
class BaseType;
class Collection;
class SimpleDataType;
class UniversalLabel;
} // namespace Types
namespace Metadata {

class Element;
class MetadataSet;
class PartitionDictionary;

class MetadataSetOwner {
public:
    MetadataSetOwner() {}
    MetadataSetOwner(const MetadataSetOwner&) {}
    MetadataSetOwner& operator=(const MetadataSetOwner&) { return *this; }
    virtual ~MetadataSetOwner();

    // Each notification comes after the change's checks and before it takes
    // effect: the old value is still in place. definition is null for a
    // property that no definition describes.
    virtual void addedElement(MetadataSet& set, const MetaMetadata::MetaElement* definition, Element& element,
                              Types::BaseType& value) = 0;
    virtual void updatedElement(MetadataSet& set, const MetaMetadata::MetaElement* definition, Element& element,
                                const Types::Collection& oldValue, Types::Collection& newValue) = 0;
    virtual void updatedElement(MetadataSet& set, const MetaMetadata::MetaElement* definition, Element& element,
                                const Types::SimpleDataType& oldValue, Types::SimpleDataType& newValue) = 0;
    // item is null when the item at position is removed.
    virtual void updatedElementCollection(MetadataSet& set, const MetaMetadata::MetaElement* definition,
                                          Element& element, const Types::Collection& collection,
                                          unsigned int position, Types::BaseType* item) = 0;
    virtual void removedElement(MetadataSet& set, const MetaMetadata::MetaElement* definition, Element& element,
                                const Types::BaseType& value) = 0;
    // The owner takes over the clone.
    virtual void metadataSetCloned(const MetadataSet& original, MetadataSet& clone, bool deep) = 0;
    // The sets whose property with that label holds that value.
    virtual Templates::vector<MetadataSet*> find(const Types::UniversalLabel& label,
                                                 const Types::SimpleDataType& value) = 0;
    virtual const PartitionDictionary& partitionDictionary() const = 0;
    virtual PartitionDictionary& partitionDictionary() = 0;
};

} // namespace Metadata
} // namespace Velmora
