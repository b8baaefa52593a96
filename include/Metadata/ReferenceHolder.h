// The allowed-targets part of the elements that hold references.
#pragma once

#include "MetaMetadata/AbstractMetaAttribute.h"
#include "Templates/SharedPtr.h"

namespace Velmora {
namespace MetaMetadata {
class MetaReferenceHolder;
}
namespace Metadata {

class MetadataSet;

class ReferenceHolder {
protected:
    explicit ReferenceHolder(const Templates::SharedPtr<const MetaMetadata::AbstractMetaAttribute>& attribute);
    virtual ~ReferenceHolder();

    // Exceptions::MetadataSetReferenceNotAllowed unless the key of target's
    // definition is one of the allowed keys (or target has no definition);
    // Exceptions::InvalidMetaAttribute when the element's definition lists no
    // allowed keys at all; Exceptions::InvalidValue for a null target.
    void checkIfSetCanBeReferenced(const MetadataSet* target) const;

private:
    const MetaMetadata::MetaReferenceHolder* holder_;
    const MetaMetadata::AbstractMetaAttribute* attribute_;
};

} // namespace Metadata
} // namespace Velmora
