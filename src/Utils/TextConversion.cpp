/*
 * Forwards text conversions in both directions to the Platform layer.
 */
#include "Utils/TextConversion.h"

#include "Platform/Portability.h"

namespace Velmora {
namespace Utils {

Templates::string wstringToString(const unsigned short* text)
{
    return Platform::wstringToString(text);
}

Templates::string wstringToString(const Templates::wstring& text)
{
    // Only the pointer is passed on, without a length, so the text ends at its first null
    // character.
    return Platform::wstringToString(text.c_str());
}

Templates::wstring stringToWstring(const char* text) { return Platform::stringToWstring(text); }

Templates::wstring stringToWstring(const Templates::string& text)
{
    return Platform::stringToWstring(text.c_str());
}

} // namespace Utils
} // namespace Velmora
