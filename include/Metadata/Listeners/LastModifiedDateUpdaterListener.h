// Records which sets changed and, at commit, dates the packages and the
// Preface above them.
#pragma once

#include "Metadata/Listeners/NullMetadataListener.h"

namespace Velmora {
namespace Metadata {
namespace Listeners {

class LastModifiedDateUpdaterListener : public NullCommitableListener {
public:
    VELMORA_CLASS_ALLOCATION

    LastModifiedDateUpdaterListener();
    ~LastModifiedDateUpdaterListener() override;
    LastModifiedDateUpdaterListener(const LastModifiedDateUpdaterListener&) = delete;
    LastModifiedDateUpdaterListener& operator=(const LastModifiedDateUpdaterListener&) = delete;

    // A set made at the address of a removed one is recorded again.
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

    // Writes the current timestamp into the PackageModifiedDate of every
    // package and the LastModifiedDate of the Preface on the strong-reference
    // path up from every changed set that the header metadata still holds
    // (each set once), then forgets the changes. Nothing once that header
    // metadata is destroyed.
    void commit() override;

    class Impl;

private:
    Impl* impl_;
};

} // namespace Listeners
} // namespace Metadata
} // namespace Velmora
