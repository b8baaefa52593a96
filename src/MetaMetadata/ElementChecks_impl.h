// The data-type checks of the element-type constructors.
#pragma once

#include "Exceptions/Exceptions.h"
#include "Platform/Portability.h"
#include "Types/TypeIdentifiers.h"

namespace Velmora {
namespace MetaMetadata {
namespace Detail {

inline bool isCollectionType(Types::Identifiers::Identifier type)
{
    return type == Types::Identifiers::Array || type == Types::Identifiers::Batch;
}

inline bool isReferenceType(Types::Identifiers::Identifier type)
{
    return type == Types::Identifiers::StrongReference || type == Types::Identifiers::WeakReference;
}

// prefix followed by the type's name, as wide text.
Templates::wstring typeMessage(const char* prefix, Types::Identifiers::Identifier type);

} // namespace Detail
} // namespace MetaMetadata
} // namespace Velmora

// Throws InvalidMetaElement with prefix and the name of type unless condition holds.
#define VELMORA_CHECK_ELEMENT_TYPE(condition, prefix, type)                                                  \
    do {                                                                                                     \
        if (!(condition))                                                                                    \
            VELMORA_THROW(InvalidMetaElement,                                                                \
                          ::Velmora::MetaMetadata::Detail::typeMessage((prefix), (type)).c_str());           \
    } while (0)
