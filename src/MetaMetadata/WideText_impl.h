// Wide-text helpers of the meta-dictionary.
#pragma once

#include "Exceptions/Exceptions.h"
#include "Templates/Containers.h"

#include <string>

namespace Velmora {
namespace MetaMetadata {
namespace Detail {

// The text of a zero-terminated wide argument; null throws InvalidValue.
inline Templates::wstring wideText(const unsigned short* text, const char* what)
{
    if (!text)
        VELMORA_THROW(InvalidValue, (std::string("A null ") + what + " was given").c_str());
    return Templates::wstring(text);
}

} // namespace Detail
} // namespace MetaMetadata
} // namespace Velmora
