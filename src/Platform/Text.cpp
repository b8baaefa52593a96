// Narrow <-> 16-bit text. The library never changes the locale; in a UTF-8
// locale the conversion is UTF-8 <-> UTF-16, otherwise byte n <-> unit n.
#include "Platform/Portability.h"

#include <clocale>
#include <cstring>
#include <langinfo.h>

namespace Velmora {
namespace Platform {

namespace {

// Asked anew at each conversion, so the answer follows the locale the program has set by then.
// Both spellings of the codeset name count as UTF-8.
bool utf8Locale()
{
    const char* codeset = nl_langinfo(CODESET);
    return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// Splits a code point beyond 16 bits into a surrogate pair: 0x1F600 less 0x10000 is 0xF600, whose
// upper bits 0x3D give 0xD83D and whose lower ten bits 0x200 give 0xDE00.
void appendUtf16(Templates::wstring& out, unsigned int cp)
{
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out.push_back(static_cast<unsigned short>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<unsigned short>(0xDC00 + (cp & 0x3FF)));
    } else {
        out.push_back(static_cast<unsigned short>(cp));
    }
}

// Decodes UTF-8; an invalid sequence yields its first byte as a unit.
Templates::wstring fromUtf8(const unsigned char* s, size_t n)
{
    Templates::wstring out;
    // No sequence yields more units than it has bytes, so n is enough for the whole result.
    out.reserve(n);
    size_t i = 0;
    while (i < n) {
        unsigned char b = s[i];
        unsigned int cp = 0;
        size_t len = 0;
        if (b < 0x80) {
            cp = b;
            len = 1;
        } else if ((b & 0xE0) == 0xC0) {
            cp = b & 0x1F;
            len = 2;
        } else if ((b & 0xF0) == 0xE0) {
            cp = b & 0x0F;
            len = 3;
        } else if ((b & 0xF8) == 0xF0) {
            cp = b & 0x07;
            len = 4;
        }
        // A stray continuation byte, or one from 0xF8 up, has left len at 0 and fails here, as
        // does a sequence cut off by the end of the text.
        bool ok = len != 0 && i + len <= n;
        for (size_t k = 1; ok && k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // Refuses overlong forms and values past 0x10FFFF: C0 80 decodes to 0, below the 0x80
        // where two-byte forms begin. Encoded surrogates pass, so the lone ones toUtf8 writes can
        // be read back.
        if (ok && ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) ||
                   (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))))
            ok = false;
        if (!ok) {
            // Skips one byte and not len, so that valid text right after a broken lead byte is
            // still decoded.
            out.push_back(b);
            ++i;
            continue;
        }
        appendUtf16(out, cp);
        i += len;
    }
    return out;
}

// The lead byte tells the length and each later byte carries six bits: 0x20AC becomes E2 82 AC.
void appendUtf8(Templates::string& out, unsigned int cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Encodes UTF-16; a lone surrogate is written as its own code point.
Templates::string toUtf8(const unsigned short* s, size_t n)
{
    Templates::string out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        unsigned int u = s[i];
        // Needs a high surrogate with a low one right behind it: 0xD83D and 0xDE00 give 0x10000 +
        // 0xF400 + 0x200 = 0x1F600. The extra step of i then skips the low half.
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
            unsigned int cp = 0x10000 + ((u - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            appendUtf8(out, cp);
            ++i;
        } else {
            appendUtf8(out, u);
        }
    }
    return out;
}

size_t wideLength(const unsigned short* s)
{
    size_t n = 0;
    while (s[n])
        ++n;
    return n;
}

} // namespace

Templates::wstring stringToWstring(const char* text)
{
    if (!text)
        return Templates::wstring();
    size_t n = std::strlen(text);
    // Read as unsigned, since a signed char of 0xE9 would widen to the unit 0xFFE9 instead of
    // 0x00E9.
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    if (utf8Locale())
        return fromUtf8(bytes, n);
    return Templates::wstring(bytes, bytes + n);
}

Templates::string wstringToString(const unsigned short* text)
{
    if (!text)
        return Templates::string();
    size_t n = wideLength(text);
    if (utf8Locale())
        return toUtf8(text, n);
    Templates::string out;
    out.reserve(n);
    // Units above 255 have no byte of their own in a single-byte locale.
    for (size_t i = 0; i < n; ++i)
        out.push_back(text[i] <= 0xFF ? static_cast<char>(text[i]) : '?');
    return out;
}

} // namespace Platform
} // namespace Velmora
