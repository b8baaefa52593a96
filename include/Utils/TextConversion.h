// Narrow <-> 16-bit text through the platform's locale conversion.
#pragma once

#include "Templates/Containers.h"

namespace Velmora {
namespace Utils {

Templates::string wstringToString(const unsigned short* text);
Templates::string wstringToString(const Templates::wstring& text);
Templates::wstring stringToWstring(const char* text);
Templates::wstring stringToWstring(const Templates::string& text);

} // namespace Utils
} // namespace Velmora
