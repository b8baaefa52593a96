/*
 * Looks up the holder side of an attribute's definition once, at construction, and keeps it for
 * later checks; a definition that is missing or of another kind leaves the value holder null.
 */
#include "Element_impl.h"
#include "Metadata/ReferenceHolder.h"
#include "Metadata/ValueHolder.h"
#include "MetaMetadata/MetaValueHolder.h"

namespace Velmora {
namespace Metadata {

ValueHolder::ValueHolder(const Templates::SharedPtr<const MetaMetadata::AbstractMetaAttribute>& attribute)
    : holder_(nullptr)
{
    if (const MetaMetadata::MetaElement* definition = Detail::attributeFacts(attribute.get()).definition)
        holder_ = dynamic_cast<const MetaMetadata::MetaValueHolder*>(definition);
}

ValueHolder::~ValueHolder() {}

void ValueHolder::checkIfValueIsInEnumeration(const Types::SimpleDataType&) const {}

// attribute_ keeps the bare pointer, not a share, so the attribute must outlive this object: each
// later check reads its facts again.
ReferenceHolder::ReferenceHolder(const Templates::SharedPtr<const MetaMetadata::AbstractMetaAttribute>& attribute)
    : holder_(Detail::referenceHolderOf(Detail::attributeFacts(attribute.get()).definition)),
      attribute_(attribute.get())
{
}

ReferenceHolder::~ReferenceHolder() {}

void ReferenceHolder::checkIfSetCanBeReferenced(const MetadataSet* target) const
{
    Detail::checkReferenceTarget(holder_, Detail::attributeFacts(attribute_), target);
}

} // namespace Metadata
} // namespace Velmora
