// A property of a set definition, bound to an element type of the dictionary.
#pragma once

#include "MetaMetadata/AbstractMetaAttribute.h"
#include "MetaMetadata/AttributeRequiredStatus.h"
#include "MetaMetadata/PropertyMap.h"
#include "Platform/Memory.h"
#include "Templates/auto_ptr.h"
#include "Types/BaseType.h"
#include "Types/LocalTag.h"

namespace Velmora {
namespace MetaMetadata {

class MetaElement;

class MetaAttribute : public AbstractMetaAttribute, public PropertyMap {
public:
    VELMORA_CLASS_ALLOCATION

    // Refers to element without owning it (it must outlive the attribute),
    // takes the distinguished value and keeps a copy of the static tag when
    // one is given.
    MetaAttribute(const MetaElement& element, AttributeRequiredStatus::Status requiredStatus,
                  Templates::auto_ptr<const Types::BaseType> distinguishedValue,
                  const Types::LocalTag* staticLocalTag);
    ~MetaAttribute() override;

    const MetaElement& metaElement() const;
    AttributeRequiredStatus::Status requiredStatus() const;
    const Types::BaseType* getDistinguishedValue() const;
    const Types::LocalTag* staticLocalTag() const;

    void accept(AbstractMetaAttributeVisitor& visitor) const override;

    // Shared through SharedPtr, never copied.
    MetaAttribute(const MetaAttribute&) = delete;
    MetaAttribute& operator=(const MetaAttribute&) = delete;

private:
    struct Impl;
    Impl* impl_;
};

// Same element object, same status, the first operand's static tag (if any)
// found in the second, equal properties; distinguished values are ignored.
bool operator==(const MetaAttribute& a, const MetaAttribute& b);

} // namespace MetaMetadata
} // namespace Velmora
