// Text forms of keys, labels, UUIDs, UMIDs, local tags and references, both
// ways. Byte 0: bits 0-2 pick the type, bit 7 the direction.
// - Bytes: the identifier's bytes follow (zero-padded when short). Every form
//   the type prints parses back to the same bytes and prints the same text;
//   every other form throws InvalidFormat.
// - Text: the rest is the text, one character per byte. Whatever a form
//   parses prints a text that parses back to the same value; a text in the
//   printed form (digits in either case, any separator, written trailing
//   zero arcs) prints back as the printer writes it.
#include "../FuzzSupport.h"

#include "Exceptions/Exceptions.h"
#include "KLV/Key.h"
#include "Templates/Containers.h"
#include "Types/LocalTag.h"
#include "Types/StrongReference.h"
#include "Types/UMID32.h"
#include "Types/UMID64.h"
#include "Types/UUID.h"
#include "Types/UniversalLabel.h"
#include "Types/WeakReference.h"

#include <string>
#include <vector>

using namespace Velmora;
using Types::StringRepresentationEncodingType;
using Text = Templates::wstring;
using Bytes = std::vector<uint8_t>;

namespace {

const StringRepresentationEncodingType allForms[] = {Types::DOTTED_HEX, Types::HEXADECIMAL, Types::OID,
                                                     Types::RFC4122, Types::NATURAL};

// One identifier type: its size, its own form and how to reach its bytes.
struct KeyType {
    static const int size = 16;
    static const StringRepresentationEncodingType own = Types::OID;
    using Value = KLV::Key;
    static Value make(const uint8_t* b) { return Value(b); }
    static Value parse(const Text& t, StringRepresentationEncodingType f) { return Value(t.c_str(), f); }
    static Text print(const Value& v, StringRepresentationEncodingType f) { return v.toString(f); }
    static Bytes bytes(const Value& v) { return Bytes(v.rawBuffer(), v.rawBuffer() + size); }
    // The OID form needs the key prefix 06 0e 2b 34 02.
    static bool printable(const Bytes& b, StringRepresentationEncodingType f)
    {
        return f == Types::DOTTED_HEX || std::memcmp(b.data(), "\x06\x0e\x2b\x34\x02", 5) == 0;
    }
    static std::vector<unsigned> arcs() { return {1, 3, 52, 2}; }
};

template <typename T, int N, StringRepresentationEncodingType Own>
struct UidType {
    static const int size = N;
    static const StringRepresentationEncodingType own = Own;
    using Value = T;
    static Value make(const uint8_t* b) { return Value(b); }
    static Value parse(const Text& t, StringRepresentationEncodingType f) { return Value(t.c_str(), f); }
    static Text print(const Value& v, StringRepresentationEncodingType f) { return v.toString(f); }
    static Bytes bytes(const Value& v)
    {
        FUZZ_CHECK(v.serializedSize() == N && v.size() == N);
        Bytes out(v.rawBuffer(), v.rawBuffer() + N);
        for (int i = 0; i < N; ++i)
            FUZZ_CHECK(v[i] == out[i]);
        return out;
    }
    // A label's OID form needs the prefix 06 0e 2b 34.
    static bool printable(const Bytes& b, StringRepresentationEncodingType f)
    {
        return Own != Types::OID || f == Types::DOTTED_HEX || std::memcmp(b.data(), "\x06\x0e\x2b\x34", 4) == 0;
    }
    static std::vector<unsigned> arcs() { return {1, 3, 52}; }
};

// References print and parse the dotted form only.
template <typename T>
struct ReferenceType {
    static const int size = 16;
    static const StringRepresentationEncodingType own = Types::DOTTED_HEX;
    using Value = T;
    static Value make(const uint8_t* b) { return Value(b); }
    static Value parse(const Text& t, StringRepresentationEncodingType) { return Value(t.c_str()); }
    static Text print(const Value& v, StringRepresentationEncodingType) { return v.toString(); }
    static Bytes bytes(const Value& v)
    {
        Bytes out(v.rawBuffer(), v.rawBuffer() + 16);
        FUZZ_CHECK(std::memcmp(v.uuid().rawBuffer(), out.data(), 16) == 0);
        return out;
    }
    static bool printable(const Bytes&, StringRepresentationEncodingType) { return true; }
    static std::vector<unsigned> arcs() { return {}; }
};

template <typename T>
bool accepts(StringRepresentationEncodingType f)
{
    return f == Types::DOTTED_HEX || f == T::own || (f == Types::NATURAL && T::own != Types::DOTTED_HEX);
}

char lower(unsigned short c)
{
    return static_cast<char>(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c);
}

// The text the printer writes for a value that text parsed to, when that
// can be told from the text alone; empty otherwise.
template <typename T>
Text printedForm(const Text& t, StringRepresentationEncodingType f)
{
    Text out;
    if (f == Types::NATURAL)
        f = T::own;
    if (f == Types::DOTTED_HEX) {
        // Two digits per byte; the separators are not examined.
        for (size_t i = 0; i < t.size(); ++i)
            out.push_back(i % 3 == 2 ? '.' : lower(t[i]));
    } else if (f == Types::HEXADECIMAL) {
        for (size_t i = 0; i < t.size(); ++i)
            out.push_back(i < 2 ? t[i] : lower(t[i]));
    } else if (f == Types::RFC4122) {
        for (size_t i = 0; i < t.size(); ++i)
            out.push_back(i == 8 || i == 13 || i == 18 || i == 23 ? '-' : lower(t[i]));
    } else if (f == Types::OID) {
        // Only plain decimal arcs: their values without leading zeros, the
        // trailing zero arcs dropped.
        std::vector<unsigned> arcs;
        unsigned arc = 0;
        size_t digits = 0;
        for (size_t i = 0; i <= t.size(); ++i) {
            if (i == t.size() || t[i] == '.') {
                if (digits == 0 || digits > 3)
                    return Text();
                arcs.push_back(arc);
                arc = 0;
                digits = 0;
            } else if (t[i] >= '0' && t[i] <= '9') {
                arc = arc * 10 + (t[i] - '0');
                ++digits;
            } else {
                return Text();
            }
        }
        const size_t prefix = T::arcs().size();
        while (arcs.size() > prefix && arcs.back() == 0)
            arcs.pop_back();
        for (size_t i = 0; i < arcs.size(); ++i) {
            if (i)
                out.push_back('.');
            for (char c : std::to_string(arcs[i]))
                out.push_back(static_cast<unsigned short>(c));
        }
    }
    return out;
}

template <typename T>
void fromBytes(const uint8_t* data, size_t size)
{
    uint8_t raw[T::size] = {};
    std::memcpy(raw, data, size < sizeof raw ? size : sizeof raw);
    const typename T::Value value = T::make(raw);
    const Bytes bytes = T::bytes(value);
    FUZZ_CHECK(std::memcmp(bytes.data(), raw, T::size) == 0);
    for (StringRepresentationEncodingType f : allForms) {
        if (!accepts<T>(f) || !T::printable(bytes, f)) {
            // References take no form argument.
            if (T::own == Types::DOTTED_HEX)
                continue;
            bool refused = false;
            try {
                T::print(value, f);
            } catch (const Exceptions::InvalidFormat&) {
                refused = true;
            }
            FUZZ_CHECK(refused);
            continue;
        }
        const Text text = T::print(value, f);
        if (f == Types::NATURAL)
            FUZZ_CHECK(text == T::print(value, T::own));
        const typename T::Value back = T::parse(text, f);
        FUZZ_CHECK(T::bytes(back) == bytes);
        FUZZ_CHECK(T::print(back, f) == text);
    }
}

template <typename T>
void fromText(const uint8_t* data, size_t size)
{
    Text text;
    for (size_t i = 0; i < size; ++i)
        text.push_back(data[i] ? data[i] : ' ');
    for (StringRepresentationEncodingType f : allForms) {
        if (!accepts<T>(f))
            continue;
        Bytes bytes;
        try {
            bytes = T::bytes(T::parse(text, f));
        } catch (const Exceptions::InvalidLength&) {
            continue;
        } catch (const Exceptions::InvalidLabel&) {
            continue;
        }
        const typename T::Value value = T::make(bytes.data());
        const Text printed = T::print(value, f);
        FUZZ_CHECK(T::bytes(T::parse(printed, f)) == bytes);
        const Text expected = printedForm<T>(text, f);
        if (!expected.empty())
            FUZZ_CHECK(printed == expected);
    }
}

template <typename T>
void run(bool text, const uint8_t* data, size_t size)
{
    if (text)
        fromText<T>(data, size);
    else
        fromBytes<T>(data, size);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool text = data[0] & 0x80;
    ++data;
    --size;
    switch (data[-1] & 7) {
    case 0:
        run<KeyType>(text, data, size);
        break;
    case 1:
        run<UidType<Types::UniversalLabel, 16, Types::OID>>(text, data, size);
        break;
    case 2:
        run<UidType<Types::UUID, 16, Types::RFC4122>>(text, data, size);
        break;
    case 3:
        run<UidType<Types::UMID32, 32, Types::HEXADECIMAL>>(text, data, size);
        break;
    case 4:
        run<UidType<Types::UMID64, 64, Types::HEXADECIMAL>>(text, data, size);
        break;
    case 5:
        run<UidType<Types::LocalTag, 2, Types::HEXADECIMAL>>(text, data, size);
        break;
    case 6:
        run<ReferenceType<Types::StrongReference>>(text, data, size);
        break;
    default:
        run<ReferenceType<Types::WeakReference>>(text, data, size);
        break;
    }
    return 0;
}
