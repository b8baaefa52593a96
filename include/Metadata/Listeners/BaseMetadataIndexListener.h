// The value index: which sets hold a value under an indexed label. It keeps
// its own copies of the labels and value bytes, so an entry never refers to
// a value object of an element.
#pragma once

#include "Metadata/Listeners/MetadataIndexListener.h"
#include "Platform/Memory.h"

namespace Velmora {
namespace Metadata {
namespace Listeners {

class BaseMetadataIndexListener : public MetadataIndexListener {
public:
    VELMORA_CLASS_ALLOCATION

    BaseMetadataIndexListener();
    ~BaseMetadataIndexListener() override;
    BaseMetadataIndexListener(const BaseMetadataIndexListener&) = delete;
    BaseMetadataIndexListener& operator=(const BaseMetadataIndexListener&) = delete;

    void metadataSetKey(KLV::Key&) override {}
    void createdMetadataSet(MetadataSet*) override {}
    void removedMetadataSet(MetadataSet*) override {}
    // Indexes a simple value or reference under an indexed label.
    void addedElement(MetadataSet& set, const MetaMetadata::MetaElement* definition, Element& element,
                      const Types::BaseType& value) override;
    // Collections are never indexed.
    void updatedElement(MetadataSet&, const MetaMetadata::MetaElement*, Element&, const Types::Collection&,
                        const Types::Collection&) override
    {
    }
    void updatedElement(MetadataSet& set, const MetaMetadata::MetaElement* definition, Element& element,
                        const Types::SimpleDataType& oldValue, const Types::SimpleDataType& newValue) override;
    void updatedElementCollection(MetadataSet&, const MetaMetadata::MetaElement*, Element&, const Types::Collection&,
                                  unsigned int, const Types::BaseType*) override
    {
    }
    void removedElement(MetadataSet& set, const MetaMetadata::MetaElement* definition, Element& element,
                        const Types::BaseType& value) override;

    // The sets holding value's bytes under label, in index order (equal
    // values in the order they were indexed). The value types need not match.
    Templates::vector<MetadataSet*> find(const Types::UniversalLabel& label,
                                         const Types::SimpleDataType& value) override;

    struct Impl;

private:
    Impl* impl_;
};

} // namespace Listeners
} // namespace Metadata
} // namespace Velmora
