// Which elements refer to which sets, kept from the element events of one
// header metadata: parents of a set, refusal to remove a set still referred
// to, and deletion of a set with everything it strongly refers to.
#pragma once

#include "Metadata/PartitionMetadataListener.h"
#include "Platform/Memory.h"
#include "Templates/Containers.h"
#include "Templates/SharedPtr.h"
#include "Types/UUID.h"

namespace Velmora {
namespace Metadata {

class PartitionMetadata;

namespace Listeners {

// The elements holding a weak and those holding a strong reference to one
// InstanceUID.
struct ReferenceEntry {
    Templates::set<Element*> weakReferrers;
    Templates::set<Element*> strongReferrers;
};

class MetadataSetRelationshipManager : public PartitionMetadataListener {
public:
    VELMORA_CLASS_ALLOCATION

    typedef Templates::SharedPtr<ReferenceEntry> ReferenceEntryPtr;
    typedef Templates::map<Types::UUID, ReferenceEntryPtr> UUIDMap;
    typedef Templates::multimap<Element*, Types::UUID> ReferencePairs;

    // For that header metadata, which it does not own; attach it with replay
    // when the header metadata already holds references.
    explicit MetadataSetRelationshipManager(PartitionMetadata* metadata);
    ~MetadataSetRelationshipManager() override;
    MetadataSetRelationshipManager(const MetadataSetRelationshipManager&) = delete;
    MetadataSetRelationshipManager& operator=(const MetadataSetRelationshipManager&) = delete;

    // On (the default): removing a set that an element refers to throws
    // Exceptions::OperationNotAllowed and keeps the set.
    void enforceReferentialIntegrity(bool enforce);
    // True when no element refers to the set.
    bool canDeleteMetadataSet(const MetadataSet* set) const;
    // The set holding the first strong reference to set; null when none.
    MetadataSet* parentSet(MetadataSet* set);
    const MetadataSet* parentSet(const MetadataSet* set) const;
    // Add the strong (weak) referrers of set to elements and return how
    // many elements then holds.
    unsigned int metadataSetStrongRefs(const MetadataSet* set, Templates::set<Element*>& elements) const;
    unsigned int metadataSetWeakRefs(const MetadataSet* set, Templates::set<Element*>& elements) const;
    // Removes set, every set reached from it through strong references, and
    // every reference to a removed set; false for null or a set the header
    // metadata does not hold. A strong reference cycle throws
    // Exceptions::InvalidFormat (sets removed before stay removed). The
    // integrity setting is restored either way.
    bool cascadeDelete(MetadataSet* set);

protected:
    ReferencePairs& references2UUIDMap();
    UUIDMap& uuid2ReferencesMap();

private:
    void metadataSetKey(KLV::Key& key) override;
    void createdMetadataSet(MetadataSet* set) override;
    void removedMetadataSet(MetadataSet* set) override;
    void addedElement(MetadataSet& set, const MetaMetadata::MetaElement* definition, Element& element,
                      const Types::BaseType& value) override;
    void updatedElement(MetadataSet& set, const MetaMetadata::MetaElement* definition, Element& element,
                        const Types::Collection& oldValue, const Types::Collection& newValue) override;
    void updatedElement(MetadataSet& set, const MetaMetadata::MetaElement* definition, Element& element,
                        const Types::SimpleDataType& oldValue, const Types::SimpleDataType& newValue) override;
    void updatedElementCollection(MetadataSet& set, const MetaMetadata::MetaElement* definition, Element& element,
                                  const Types::Collection& collection, unsigned int position,
                                  const Types::BaseType* item) override;
    void removedElement(MetadataSet& set, const MetaMetadata::MetaElement* definition, Element& element,
                        const Types::BaseType& value) override;

    struct Impl;
    Impl* impl_;
};

} // namespace Listeners
} // namespace Metadata
} // namespace Velmora
