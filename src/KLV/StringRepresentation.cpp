/*
 * Converts byte arrays to and from dotted hexadecimal, 0x hexadecimal, hexadecimal with separators
 * at given positions, and dotted decimal identifiers. The hexadecimal loaders first require the
 * exact text length, which keeps their indexing inside the text. Identifiers vary in length: the
 * writer puts the given arcs in place of the leading bytes and drops trailing zeros, while the
 * loader checks those arcs, copies the prefix bytes and fills up with zeros. Loaders write
 * straight into the caller's buffer, so a text refused midway leaves it partly overwritten.
 */
#include "KLV/StringRepresentation.h"

#include "Exceptions/Exceptions.h"
#include "Templates/WideText.h"

namespace Velmora {
namespace KLV {

namespace {

const unsigned short* hexPrefix()
{
    return VELMORA_W("0x");
}

unsigned long long textLength(const unsigned short* text)
{
    unsigned long long n = 0;
    while (text[n] != 0)
        ++n;
    return n;
}

int hexDigit(unsigned short c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // Distinct from the digit 0; loadFromStringRFC4122() also uses it to recognise a separator.
    return -1;
}

// The byte of the two digits at text[0] and text[1].
unsigned char hexByte(const unsigned short* text)
{
    int high = hexDigit(text[0]);
    int low = hexDigit(text[1]);
    if (high < 0 || low < 0)
        VELMORA_THROW(InvalidLabel, "Label contains non Hexadecimal characters");
    return static_cast<unsigned char>(high * 16 + low);
}

void appendHex(Templates::wstring& out, unsigned char byte)
{
    static const char digits[] = "0123456789abcdef";
    out.push_back(static_cast<unsigned short>(digits[byte >> 4]));
    out.push_back(static_cast<unsigned short>(digits[byte & 0x0f]));
}

void appendDecimal(Templates::wstring& out, unsigned int value)
{
    char digits[12];
    int n = 0;
    do {
        // Digits come out lowest first, so they are stored and then written backwards. The do loop
        // runs once even for 0, which gives "0".
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n > 0)
        out.push_back(static_cast<unsigned short>(digits[--n]));
}

void requireLength(const unsigned short* text, unsigned long long expected)
{
    if (textLength(text) != expected)
        VELMORA_THROW(InvalidLength, "Not enough data");
}

// Walks the arcs of an object identifier text from the front.
class ArcReader {
public:
    explicit ArcReader(const unsigned short* text) : next_(text), done_(false) {}

    bool done() const { return done_; }

    // Reads the next arc as a decimal number: leading blanks and a sign are
    // taken, reading stops at the first non-digit, no digits read as 0.
    unsigned char read()
    {
        // p reads the number while next_ stays at the start of the arc and is then moved past the
        // next dot on its own. Text after the digits is thus ignored: "12x.5" reads as 12, then 5.
        const unsigned short* p = next_;
        while (*p == ' ' || *p == '\t')
            ++p;
        bool negative = false;
        if (*p == '+' || *p == '-') {
            negative = *p == '-';
            ++p;
        }
        unsigned long long value = 0;
        while (*p >= '0' && *p <= '9') {
            // Stops growing once past 255, so a long run of digits cannot wrap back into range:
            // "99999" stays at 999 and is refused below.
            if (value <= 255)
                value = value * 10 + (*p - '0');
            ++p;
        }
        while (*next_ != 0 && *next_ != '.')
            ++next_;
        // A consumed dot promises another arc, even at the end of the text: "1.2." reads as 1, 2
        // and 0.
        if (*next_ == '.')
            ++next_;
        else
            done_ = true;
        // A minus sign is accepted only with zero: "-0" gives 0, "-1" throws.
        if (value > 255 || (negative && value != 0))
            VELMORA_THROW(InvalidLabel, "OID contains values not in [0 - 255].");
        return static_cast<unsigned char>(value);
    }

private:
    const unsigned short* next_;
    bool done_;
};

} // namespace

Templates::wstring toStringDottedHexadecimal(const unsigned char* bytes, unsigned short size)
{
    Templates::wstring out;
    out.reserve(size * 3u);
    for (unsigned short i = 0; i < size; ++i) {
        if (i != 0)
            out.push_back('.');
        appendHex(out, bytes[i]);
    }
    return out;
}

void loadFromStringDottedHexadecimal(const unsigned short* text, unsigned char* out, unsigned int size)
{
    // 16 bytes need 47 units: 32 digits and 15 separators. Size 0 is handled apart because 3 * 0 -
    // 1 would wrap.
    requireLength(text, size == 0 ? 0 : 3ull * size - 1);
    for (unsigned int i = 0; i < size; ++i)
        out[i] = hexByte(text + 3ull * i);
}

Templates::wstring toStringHexadecimal(const unsigned char* bytes, unsigned short size)
{
    Templates::wstring out(hexPrefix());
    out.reserve(2u + 2u * size);
    for (unsigned short i = 0; i < size; ++i)
        appendHex(out, bytes[i]);
    return out;
}

void loadFromStringHexadecimal(const unsigned short* text, unsigned char* out, unsigned int size)
{
    requireLength(text, 2ull * size + 2);
    // The length check above guarantees that both units exist. The comparison is exact, so "0X" is
    // refused.
    if (text[0] != hexPrefix()[0] || text[1] != hexPrefix()[1])
        VELMORA_THROW(InvalidLabel, "Expecting 0x in the start of the plain hexadecimal string representation");
    for (unsigned int i = 0; i < size; ++i)
        out[i] = hexByte(text + 2 + 2ull * i);
}

// positions lists the indexes of the bytes followed by a dash. It must ascend, since only
// positions[next] is compared: bytes 01 02 03 with position 0 give "01-0203".
Templates::wstring toStringRFC4122(const unsigned char* bytes, unsigned short size,
                                   const unsigned char* positions, unsigned short count)
{
    Templates::wstring out;
    out.reserve(2u * size + count);
    unsigned short next = 0;
    for (unsigned short i = 0; i < size; ++i) {
        appendHex(out, bytes[i]);
        if (next < count && i == positions[next]) {
            out.push_back('-');
            ++next;
        }
    }
    return out;
}

void loadFromStringRFC4122(const unsigned short* text, unsigned char* out, unsigned int size,
                           const unsigned char* positions, unsigned short count)
{
    // Counts one unit for each position, so each one must be below size and be reached by the
    // loop.
    requireLength(text, 2ull * size + count);
    const unsigned short* p = text;
    unsigned short next = 0;
    for (unsigned int i = 0; i < size; ++i) {
        out[i] = hexByte(p);
        p += 2;
        if (next < count && i == positions[next]) {
            // Any unit that is not a hexadecimal digit passes as separator, not just the dash that
            // the writer uses.
            if (hexDigit(*p) >= 0)
                VELMORA_THROW(InvalidLabel, "Expections an separator that was not a hexadecimal character");
            ++p;
            ++next;
        }
    }
}

// The arcs stand for the bytes before first, which are not read here. With arcs 1 and 2, first 1
// and bytes 9 5 0 7 0 0 the text is "1.2.5.0.7": the inner zero is kept, the last two are dropped.
Templates::wstring toStringOID(const unsigned char* bytes, const unsigned char* arcs, unsigned short arcCount,
                               unsigned short first, unsigned short size)
{
    Templates::wstring out;
    for (unsigned short i = 0; i < arcCount; ++i) {
        if (i != 0)
            out.push_back('.');
        appendDecimal(out, arcs[i]);
    }
    // Zero bytes are written only once a later byte is not zero.
    unsigned int pendingZeros = 0;
    for (unsigned short i = first; i < size; ++i) {
        if (bytes[i] == 0) {
            ++pendingZeros;
            continue;
        }
        for (; pendingZeros > 0; --pendingZeros) {
            out.push_back('.');
            out.push_back('0');
        }
        out.push_back('.');
        appendDecimal(out, bytes[i]);
    }
    return out;
}

// Reverses toStringOID() when given matching arcs and prefix: "1.2.5.0.7" with arcs 1 and 2,
// prefix 9 and size 6 gives 9 5 0 7 0 0.
void loadFromStringOID(const unsigned short* text, unsigned char* out, unsigned int size,
                       const unsigned char* arcs, unsigned short arcCount, const unsigned char* prefix,
                       unsigned short prefixLength)
{
    ArcReader reader(text);
    for (unsigned short i = 0; i < arcCount; ++i) {
        // read() sets done() when it takes the last arc, so the check below refuses a text that
        // ends before all fixed arcs were seen.
        unsigned char arc = reader.read();
        // The prefix alone stands for an identifier whose other bytes are 0.
        if (reader.done() && i + 1 < arcCount)
            VELMORA_THROW(InvalidLength, "Not enough data");
        if (arc != arcs[i])
            VELMORA_THROW(InvalidLabel, "OID contains initial values not according to type");
    }
    for (unsigned int i = 0; i < prefixLength && i < size; ++i)
        out[i] = prefix[i];
    // The writer leaves out trailing zero bytes.
    for (unsigned int i = prefixLength; i < size; ++i)
        out[i] = reader.done() ? 0 : reader.read();
    // The buffer is full but the text goes on; a trailing dot after the last byte counts too.
    if (!reader.done())
        VELMORA_THROW(InvalidLength, "OID contains more elements than expected");
}

} // namespace KLV
} // namespace Velmora
