// Narrow <-> wide text conversion of arbitrary bytes, in the UTF-8 locale
// (first byte even) or the C locale (odd), against a plain model and with
// both round trips. In the UTF-8 locale the model is the C library's own
// conversion (mbrtowc, wcrtomb) with the library's two choices: a code point
// above U+10FFFF, which glibc takes, is refused (its first byte becomes a
// unit, as for every sequence refused), and a lone surrogate is written as
// its three-byte form and read back, so wide text survives a round trip. In
// the C locale byte n is unit n; a unit above 255 is written as '?'.
#include "../FuzzSupport.h"
#include "Platform/Portability.h"

#include <climits>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

typedef Velmora::Templates::wstring Wide;

void appendUnits(Wide& out, unsigned int cp)
{
    if (cp >= 0x10000) {
        out.push_back(static_cast<unsigned short>(0xD800 + ((cp - 0x10000) >> 10)));
        out.push_back(static_cast<unsigned short>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
        out.push_back(static_cast<unsigned short>(cp));
    }
}

bool encodedSurrogate(const unsigned char* s, size_t n)
{
    return n >= 3 && s[0] == 0xED && (s[1] & 0xE0) == 0xA0 && (s[2] & 0xC0) == 0x80;
}

// Narrow to wide as the model says; `valid` tells whether every byte was
// part of a sequence the C library takes.
Wide modelWide(const std::string& narrow, bool& valid)
{
    const unsigned char* s = reinterpret_cast<const unsigned char*>(narrow.data());
    const size_t n = narrow.size();
    Wide out;
    valid = true;
    for (size_t i = 0; i < n;) {
        if (encodedSurrogate(s + i, n - i)) {
            out.push_back(static_cast<unsigned short>(0xD000 | (s[i + 1] & 0x3F) << 6 | (s[i + 2] & 0x3F)));
            valid = false;
            i += 3;
            continue;
        }
        std::mbstate_t state{};
        wchar_t wc = 0;
        const size_t r = std::mbrtowc(&wc, narrow.data() + i, n - i, &state);
        if (r >= 1 && r <= 4 && static_cast<unsigned int>(wc) <= 0x10FFFF) {
            appendUnits(out, static_cast<unsigned int>(wc));
            i += r;
        } else {
            out.push_back(s[i]);
            valid = false;
            ++i;
        }
    }
    return out;
}

// Wide to narrow as the model says.
std::string modelNarrow(const Wide& w)
{
    std::string out;
    for (size_t i = 0; i < w.size(); ++i) {
        unsigned int cp = w[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < w.size() && w[i + 1] >= 0xDC00 && w[i + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (w[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp < 0xE000) {
            out.push_back(static_cast<char>(0xE0 | cp >> 12));
            out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
            continue;
        }
        char bytes[MB_LEN_MAX];
        std::mbstate_t state{};
        const size_t r = std::wcrtomb(bytes, static_cast<wchar_t>(cp), &state);
        FUZZ_CHECK(r != static_cast<size_t>(-1));
        out.append(bytes, r);
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Velmora::Platform;
    const bool utf8 = size == 0 || data[0] % 2 == 0;
    static int current = -1;
    if (current != static_cast<int>(utf8)) {
        FUZZ_CHECK(std::setlocale(LC_CTYPE, utf8 ? "C.UTF-8" : "C") != nullptr);
        current = utf8;
    }
    if (size)
        ++data, --size;

    // Narrow text: the bytes up to the first zero.
    const std::string narrow(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
    const Wide wide = stringToWstring(narrow.c_str());
    const std::string back(wstringToString(wide.c_str()).c_str());
    if (utf8) {
        bool valid = false;
        FUZZ_CHECK(wide == modelWide(narrow, valid));
        if (valid)
            FUZZ_CHECK(back == narrow);
    } else {
        FUZZ_CHECK(wide.size() == narrow.size());
        for (size_t i = 0; i < narrow.size(); ++i)
            FUZZ_CHECK(wide[i] == static_cast<unsigned char>(narrow[i]));
        FUZZ_CHECK(back == narrow);
    }

    // Wide text: the bytes as big-endian 16-bit units up to the first zero.
    Wide units;
    for (size_t i = 0; i + 1 < size; i += 2) {
        const unsigned short u = static_cast<unsigned short>(data[i] << 8 | data[i + 1]);
        if (u == 0)
            break;
        units.push_back(u);
    }
    const std::string narrowed(wstringToString(units.c_str()).c_str());
    const Wide again = stringToWstring(narrowed.c_str());
    if (utf8) {
        FUZZ_CHECK(narrowed == modelNarrow(units));
        FUZZ_CHECK(again == units);
    } else {
        FUZZ_CHECK(narrowed.size() == units.size());
        bool bytes = true;
        for (size_t i = 0; i < units.size(); ++i) {
            FUZZ_CHECK(static_cast<unsigned char>(narrowed[i]) == (units[i] <= 0xFF ? units[i] : '?'));
            bytes = bytes && units[i] <= 0xFF;
        }
        if (bytes)
            FUZZ_CHECK(again == units);
    }
    return 0;
}
