// The element type behind a property definition.
#pragma once

#include "MetaMetadata/AbstractMetaAttribute.h"
#include "Templates/SharedPtr.h"

namespace Velmora {
namespace MetaMetadata {

class MetaElement;

namespace Helpers {

// The element of a MetaAttribute or a MisplacedAttribute; null for an
// UnknownAttribute or an empty pointer.
const MetaElement*
abstractMetaAttributeToMetaElement(Templates::SharedPtr<const AbstractMetaAttribute> attribute);

} // namespace Helpers
} // namespace MetaMetadata
} // namespace Velmora
