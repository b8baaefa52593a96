// Narrow <-> wide text conversion of arbitrary bytes.
#include "Platform/Portability.h"

#include <clocale>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool once = (std::setlocale(LC_CTYPE, "C.UTF-8"), true);
    (void)once;
    std::string narrow(reinterpret_cast<const char*>(data), size);
    auto wide = Velmora::Platform::stringToWstring(narrow.c_str());
    auto back = Velmora::Platform::wstringToString(wide.c_str());
    (void)back;
    return 0;
}
