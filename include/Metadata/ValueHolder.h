// The allowed-values part of the elements that hold plain values.
#pragma once

#include "MetaMetadata/AbstractMetaAttribute.h"
#include "Templates/SharedPtr.h"

namespace Velmora {
namespace MetaMetadata {
class MetaValueHolder;
}
namespace Types {
class SimpleDataType;
}
namespace Metadata {

class ValueHolder {
protected:
    explicit ValueHolder(const Templates::SharedPtr<const MetaMetadata::AbstractMetaAttribute>& attribute);
    virtual ~ValueHolder();

    // Accepts every value: allowed-value lists are not enforced.
    void checkIfValueIsInEnumeration(const Types::SimpleDataType& value) const;

private:
    const MetaMetadata::MetaValueHolder* holder_;
};

} // namespace Metadata
} // namespace Velmora
