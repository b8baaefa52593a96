// Sound descriptors.
// Class tree, keys and constructors; no typed accessors yet.
#pragma once

#include "Metadata/Structural/GenericDescriptor.h"

namespace Velmora {
namespace Metadata {
namespace Structural {

class GenericSoundEssenceDescriptor : public FileDescriptor {
public:
    VELMORA_CLASS_ALLOCATION

    GenericSoundEssenceDescriptor(const MetaMetadata::MetaMetadataSet* definition, MetadataSetOwner* owner);
    ~GenericSoundEssenceDescriptor() override;
    VELMORA_STRUCTURAL_ACCEPT

protected:
    GenericSoundEssenceDescriptor(const KLV::Key& key, const MetaMetadata::MetaMetadataSet* definition,
                                  MetadataSetOwner* owner);
};

class WAVEAudioEssenceDescriptor : public GenericSoundEssenceDescriptor {
public:
    VELMORA_CLASS_ALLOCATION

    WAVEAudioEssenceDescriptor(const MetaMetadata::MetaMetadataSet* definition, MetadataSetOwner* owner);
    ~WAVEAudioEssenceDescriptor() override;
    VELMORA_STRUCTURAL_ACCEPT

protected:
    WAVEAudioEssenceDescriptor(const KLV::Key& key, const MetaMetadata::MetaMetadataSet* definition,
                               MetadataSetOwner* owner);
};

class AES3AudioEssenceDescriptor : public WAVEAudioEssenceDescriptor {
public:
    VELMORA_CLASS_ALLOCATION

    AES3AudioEssenceDescriptor(const MetaMetadata::MetaMetadataSet* definition, MetadataSetOwner* owner);
    ~AES3AudioEssenceDescriptor() override;
    VELMORA_STRUCTURAL_ACCEPT
};

} // namespace Structural
} // namespace Metadata
} // namespace Velmora
