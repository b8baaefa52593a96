// Network and text locators, physical descriptors and the unknown chunk set.
// Class tree, keys and constructors; no typed accessors yet.
#pragma once

#include "Metadata/Structural/GenericDescriptor.h"

namespace Velmora {
namespace Metadata {
namespace Structural {

class NetworkLocator : public Locator {
public:
    VELMORA_CLASS_ALLOCATION

    NetworkLocator(const MetaMetadata::MetaMetadataSet* definition, MetadataSetOwner* owner);
    ~NetworkLocator() override;
    VELMORA_STRUCTURAL_ACCEPT
};

class TextLocator : public Locator {
public:
    VELMORA_CLASS_ALLOCATION

    TextLocator(const MetaMetadata::MetaMetadataSet* definition, MetadataSetOwner* owner);
    ~TextLocator() override;
    VELMORA_STRUCTURAL_ACCEPT
};

class PhysicalDescriptor : public GenericDescriptor {
public:
    VELMORA_CLASS_ALLOCATION

    PhysicalDescriptor(const KLV::Key& key, const MetaMetadata::MetaMetadataSet* definition,
                       MetadataSetOwner* owner);
    ~PhysicalDescriptor() override;
    VELMORA_STRUCTURAL_ACCEPT
};

class WAVEAudioPhysicalDescriptor : public PhysicalDescriptor {
public:
    VELMORA_CLASS_ALLOCATION

    WAVEAudioPhysicalDescriptor(const MetaMetadata::MetaMetadataSet* definition, MetadataSetOwner* owner);
    ~WAVEAudioPhysicalDescriptor() override;
    VELMORA_STRUCTURAL_ACCEPT
};

class UnknownChunkSet : public TrackableMetadataSet {
public:
    VELMORA_CLASS_ALLOCATION

    UnknownChunkSet(const MetaMetadata::MetaMetadataSet* definition, MetadataSetOwner* owner);
    ~UnknownChunkSet() override;
    VELMORA_STRUCTURAL_ACCEPT
};

} // namespace Structural
} // namespace Metadata
} // namespace Velmora
