// A set definition: the key of a class of local sets and its attributes.
#pragma once

#include "KLV/Key.h"
#include "MetaMetadata/MetaAttribute.h"
#include "MetaMetadata/PropertyMap.h"
#include "Platform/Memory.h"
#include "Templates/Containers.h"
#include "Templates/SharedPtr.h"
#include "Types/UniversalLabel.h"

namespace Velmora {
namespace MetaMetadata {

class MetaMetadataSet : public PropertyMap {
public:
    VELMORA_CLASS_ALLOCATION

    typedef Templates::map<Types::UniversalLabel, Templates::SharedPtr<MetaAttribute>> Attributes;
    typedef Attributes::const_iterator MetaAttributeIterator;

    explicit MetaMetadataSet(const KLV::Key& key);
    // Copies share the attribute objects.
    MetaMetadataSet(const MetaMetadataSet& other);
    MetaMetadataSet& operator=(const MetaMetadataSet& other);
    ~MetaMetadataSet() override;

    const KLV::Key& key() const;

    // Files the attribute under its element type's label; throws AlreadySet
    // when the label is taken and InvalidMetaAttribute for an empty pointer.
    void addMetaAttribute(Templates::SharedPtr<MetaAttribute> attribute);
    // The attribute filed under label, or an empty pointer.
    Templates::SharedPtr<MetaAttribute> findMetaAttribute(const Types::UniversalLabel& label) const;
    unsigned long long metaAttributeCount() const;

    // (label, attribute) pairs in label order.
    MetaAttributeIterator metaAttributesBegin() const;
    MetaAttributeIterator metaAttributesEnd() const;

private:
    struct Impl;
    Impl* impl_;
};

bool operator==(const MetaMetadataSet& a, const MetaMetadataSet& b);

} // namespace MetaMetadata
} // namespace Velmora
