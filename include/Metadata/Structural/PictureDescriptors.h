// Picture descriptors and the JPEG 2000 picture sub-descriptor.
// Class tree, keys and constructors; no typed accessors yet.
#pragma once

#include "Metadata/Structural/GenericDescriptor.h"

namespace Velmora {
namespace Metadata {
namespace Structural {

class GenericPictureEssenceDescriptor : public FileDescriptor {
public:
    VELMORA_CLASS_ALLOCATION

    GenericPictureEssenceDescriptor(const MetaMetadata::MetaMetadataSet* definition, MetadataSetOwner* owner);
    ~GenericPictureEssenceDescriptor() override;
    VELMORA_STRUCTURAL_ACCEPT

protected:
    GenericPictureEssenceDescriptor(const KLV::Key& key, const MetaMetadata::MetaMetadataSet* definition,
                                    MetadataSetOwner* owner);
};

class CDCIEssenceDescriptor : public GenericPictureEssenceDescriptor {
public:
    VELMORA_CLASS_ALLOCATION

    CDCIEssenceDescriptor(const MetaMetadata::MetaMetadataSet* definition, MetadataSetOwner* owner);
    ~CDCIEssenceDescriptor() override;
    VELMORA_STRUCTURAL_ACCEPT

protected:
    CDCIEssenceDescriptor(const KLV::Key& key, const MetaMetadata::MetaMetadataSet* definition,
                          MetadataSetOwner* owner);
};

class RGBAEssenceDescriptor : public GenericPictureEssenceDescriptor {
public:
    VELMORA_CLASS_ALLOCATION

    RGBAEssenceDescriptor(const MetaMetadata::MetaMetadataSet* definition, MetadataSetOwner* owner);
    ~RGBAEssenceDescriptor() override;
    VELMORA_STRUCTURAL_ACCEPT
};

class MPEG2VideoDescriptor : public CDCIEssenceDescriptor {
public:
    VELMORA_CLASS_ALLOCATION

    MPEG2VideoDescriptor(const MetaMetadata::MetaMetadataSet* definition, MetadataSetOwner* owner);
    ~MPEG2VideoDescriptor() override;
    VELMORA_STRUCTURAL_ACCEPT
};

class JPEG2000PictureSubDescriptor : public SubDescriptor {
public:
    VELMORA_CLASS_ALLOCATION

    JPEG2000PictureSubDescriptor(const MetaMetadata::MetaMetadataSet* definition, MetadataSetOwner* owner);
    ~JPEG2000PictureSubDescriptor() override;
    VELMORA_STRUCTURAL_ACCEPT

protected:
    JPEG2000PictureSubDescriptor(const KLV::Key& key, const MetaMetadata::MetaMetadataSet* definition,
                                 MetadataSetOwner* owner);
};

} // namespace Structural
} // namespace Metadata
} // namespace Velmora
