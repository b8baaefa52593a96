// Data and time-date descriptors.
// Class tree, keys and constructors; no typed accessors yet.
#pragma once

#include "Metadata/Structural/GenericDescriptor.h"

namespace Velmora {
namespace Metadata {
namespace Structural {

class GenericDataEssenceDescriptor : public FileDescriptor {
public:
    VELMORA_CLASS_ALLOCATION

    GenericDataEssenceDescriptor(const MetaMetadata::MetaMetadataSet* definition, MetadataSetOwner* owner);
    ~GenericDataEssenceDescriptor() override;
    VELMORA_STRUCTURAL_ACCEPT

protected:
    GenericDataEssenceDescriptor(const KLV::Key& key, const MetaMetadata::MetaMetadataSet* definition,
                                 MetadataSetOwner* owner);
};

class ANCPacketsDescriptor : public GenericDataEssenceDescriptor {
public:
    VELMORA_CLASS_ALLOCATION

    ANCPacketsDescriptor(const MetaMetadata::MetaMetadataSet* definition, MetadataSetOwner* owner);
    ~ANCPacketsDescriptor() override;
    VELMORA_STRUCTURAL_ACCEPT
};

class VBIDataDescriptor : public GenericDataEssenceDescriptor {
public:
    VELMORA_CLASS_ALLOCATION

    VBIDataDescriptor(const MetaMetadata::MetaMetadataSet* definition, MetadataSetOwner* owner);
    ~VBIDataDescriptor() override;
    VELMORA_STRUCTURAL_ACCEPT
};

class SMPTE331MTimeDateItemDescriptor : public FileDescriptor {
public:
    VELMORA_CLASS_ALLOCATION

    SMPTE331MTimeDateItemDescriptor(const MetaMetadata::MetaMetadataSet* definition, MetadataSetOwner* owner);
    ~SMPTE331MTimeDateItemDescriptor() override;
    VELMORA_STRUCTURAL_ACCEPT
};

} // namespace Structural
} // namespace Metadata
} // namespace Velmora
