// Records which sets were created or changed and, at commit, stamps them
// and the Preface with one generation: an Identification appended to the
// Preface, whose ThisGenerationUID becomes their GenerationUID.
#pragma once

#include "Metadata/Listeners/CommitableListener.h"
#include "Platform/Memory.h"

namespace Velmora {
namespace Metadata {
namespace Structural {
class Identification;
}
namespace Listeners {

class GenerationUIDWriterListener : public CommitableListener {
public:
    VELMORA_CLASS_ALLOCATION

    GenerationUIDWriterListener();
    ~GenerationUIDWriterListener() override;
    GenerationUIDWriterListener(const GenerationUIDWriterListener&) = delete;
    GenerationUIDWriterListener& operator=(const GenerationUIDWriterListener&) = delete;

    // The next commit with something to stamp makes a new Identification.
    void reset();
    // Stamp with that identification from now on (one without a
    // ThisGenerationUID gets a new one at the next stamping commit).
    void setIdentification(Structural::Identification* identification);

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

    // Stamps the sets recorded since the last commit that the header
    // metadata still holds, then forgets them. Events of another header
    // metadata than the first one seen are not recorded, and nothing is done
    // once that header metadata is destroyed. Exceptions::NotFound without a
    // Preface when an Identification must be made; the sets then stay
    // recorded.
    void commit() override;

    class Impl;

private:
    Impl* impl_;
};

} // namespace Listeners
} // namespace Metadata
} // namespace Velmora
