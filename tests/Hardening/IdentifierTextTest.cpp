// Text forms of every identifier type: value -> text -> value is the
// identity, and so is text -> value -> text for every text the printer writes.
#include "Exceptions/Exceptions.h"
#include "KLV/Key.h"
#include "TestSupport.h"
#include "Types/LocalTag.h"
#include "Types/StrongReference.h"
#include "Types/UMID32.h"
#include "Types/UMID64.h"
#include "Types/UUID.h"
#include "Types/UniversalLabel.h"
#include "Types/WeakReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <string>
#include <vector>

using namespace Velmora;
using namespace Velmora::Types;
using VelmoraTest::hex;
using VelmoraTest::N;
using VelmoraTest::W;

namespace {

using Bytes = std::vector<unsigned char>;

// One loop checks every identifier type by way of this record, which hides the concrete type
// behind a print and a parse function working on plain bytes. A list of kinds is built once per
// test, sample values are generated to fit each kind's size and prefix, and every value is
// printed, parsed and printed again in each listed form. A second test pins the exact object
// identifier texts for values with many zero bytes, where the printer leaves trailing ones out.
struct Kind {
    const char* name;
    // Number of bytes behind the pointer that print receives; the constructors take no length, so
    // a shorter vector would be read past its end.
    unsigned int size;
    Bytes prefix; // bytes the own form needs at the start
    // The forms that print and parse are both called with; a form missing here is not tested for
    // this kind.
    std::vector<StringRepresentationEncodingType> forms;
    std::function<std::string(const Bytes&, StringRepresentationEncodingType)> print;
    std::function<Bytes(const std::string&, StringRepresentationEncodingType)> parse;
};

// Serves types that take a form both when printing and when parsing. The size is captured by value
// because the lambdas outlive this call.
template <typename T>
Kind uidKind(const char* name, unsigned int size, Bytes prefix, StringRepresentationEncodingType own)
{
    return Kind{
        name,
        size,
        prefix,
        {DOTTED_HEX, own, NATURAL},
        [](const Bytes& b, StringRepresentationEncodingType form) { return N(T(b.data()).toString(form)); },
        [size](const std::string& text, StringRepresentationEncodingType form) {
            const T value(W(text.c_str()).c_str(), form);
            // Bytes are collected through the index operator, so that accessor is checked along
            // with the parser.
            Bytes out(size);
            for (unsigned int i = 0; i < size; ++i)
                out[i] = value[static_cast<int>(i)];
            return out;
        }};
}

// For types whose text functions are called without a form. DOTTED_HEX is listed so that the loop
// runs once and the separator check for dotted text applies to them as well.
template <typename T> Kind referenceKind(const char* name)
{
    return Kind{name,
                16,
                {},
                {DOTTED_HEX},
                [](const Bytes& b, StringRepresentationEncodingType) { return N(T(b.data()).toString()); },
                [](const std::string& text, StringRepresentationEncodingType) {
                    const T value(W(text.c_str()).c_str());
                    return Bytes(value.rawBuffer(), value.rawBuffer() + 16);
                }};
}

std::vector<Kind> kinds()
{
    const Bytes keyPrefix = hex("06 0e 2b 34 02");
    const Bytes labelPrefix = hex("06 0e 2b 34");
    return {
        Kind{"Key",
             16,
             keyPrefix,
             {DOTTED_HEX, OID, NATURAL},
             [](const Bytes& b, StringRepresentationEncodingType form) {
                 return N(KLV::Key(b.data()).toString(form));
             },
             [](const std::string& text, StringRepresentationEncodingType form) {
                 const KLV::Key key(W(text.c_str()).c_str(), form);
                 return Bytes(key.rawBuffer(), key.rawBuffer() + 16);
             }},
        uidKind<UniversalLabel>("UniversalLabel", 16, labelPrefix, OID),
        uidKind<UUID>("UUID", 16, {}, RFC4122),
        uidKind<UMID32>("UMID32", 32, {}, HEXADECIMAL),
        uidKind<UMID64>("UMID64", 64, {}, HEXADECIMAL),
        uidKind<LocalTag>("LocalTag", 2, {}, HEXADECIMAL),
        referenceKind<StrongReference>("StrongReference"),
        referenceKind<WeakReference>("WeakReference"),
    };
}

// Values of size bytes after prefix: zeros, zeros at the end, zeros inside,
// every byte value.
std::vector<Bytes> values(const Kind& kind)
{
    std::vector<Bytes> out;
    for (int pattern = 0; pattern < 5; ++pattern) {
        Bytes b(kind.size);
        for (unsigned int i = 0; i < kind.size; ++i) {
            switch (pattern) {
            case 0:
                b[i] = 0;
                break;
            case 1:
                // A single 1 directly after the prefix, so that everything behind it is a trailing
                // zero. A two-byte tag becomes 01 00.
                b[i] = i == kind.prefix.size() ? 1 : 0;
                break;
            case 2:
                // Zeros at every third position with a nonzero last byte, so they lie inside the
                // value and cannot be dropped. The product wraps to a byte: i = 7 gives 259,
                // stored as 03.
                b[i] = i + 1 == kind.size ? 0xff : (i % 3 == 0 ? 0 : static_cast<unsigned char>(i * 37));
                break;
            case 3:
                b[i] = static_cast<unsigned char>(0xff - i);
                break;
            default:
                // The opposite case: nonzero bytes up to one single zero at the end.
                b[i] = i + 1 < kind.size ? 0xab : 0;
                break;
            }
        }
        // Copied last, over the pattern, so each value starts with a valid prefix whatever the
        // pattern put there.
        std::copy(kind.prefix.begin(), kind.prefix.end(), b.begin());
        out.push_back(b);
    }
    return out;
}

std::string upper(std::string text)
{
    // The inner cast is needed because toupper is undefined for negative values other than EOF,
    // which a plain char may hold.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (text.size() > 1 && text[1] == 'X')
        text[1] = 'x'; // the prefix of the hexadecimal form is fixed
    return text;
}

} // namespace

TEST(IdentifierText, EveryFormRoundTripsBothWays)
{
    for (const Kind& kind : kinds()) {
        for (StringRepresentationEncodingType form : kind.forms) {
            for (const Bytes& value : values(kind)) {
                SCOPED_TRACE(std::string(kind.name) + " form " + std::to_string(form));
                std::string text;
                // A throw while printing is reported and the loop goes on with the next value.
                // Parsing is outside the block, so a throw there ends the test.
                try {
                    text = kind.print(value, form);
                } catch (const Exceptions::BaseException& e) {
                    ADD_FAILURE() << "printing threw " << N(e.message());
                    continue;
                }
                SCOPED_TRACE(text);
                const Bytes back = kind.parse(text, form);
                EXPECT_EQ(back, value);
                // Comparing the text again as well as the bytes shows that the printer has one
                // spelling per value.
                EXPECT_EQ(kind.print(back, form), text);
                EXPECT_EQ(kind.parse(upper(text), form), value) << "upper-case digits";
                if (form == DOTTED_HEX) {
                    std::string dashes = text;
                    std::replace(dashes.begin(), dashes.end(), '.', '-');
                    EXPECT_EQ(kind.parse(dashes, form), value) << "other separators";
                }
                // A natural form is treated like an object identifier only for kinds with a
                // prefix; for the others it may be another notation, where appending ".0" would
                // make no sense.
                if (form == OID || (form == NATURAL && !kind.prefix.empty())) {
                    // The zero bytes the printer left out, written.
                    std::string zeros = text;
                    for (std::size_t i = value.size(); i > kind.prefix.size() && value[i - 1] == 0; --i)
                        zeros += ".0";
                    EXPECT_EQ(kind.parse(zeros, form), value) << "written trailing zeros";
                }
            }
        }
    }
}

TEST(IdentifierText, OIDTextsOfZeroBytesParseBack)
{
    // Trailing zero bytes vanish from the text, but zeros before a nonzero byte must stay. The
    // last label therefore prints eleven zeros between 52 and the final 1, and without them the 1
    // would land in the wrong byte.
    struct Case {
        const char* name;
        const char* bytes;
        bool key; // else a universal label
        const char* text;
    } cases[] = {
        {"key with zeros after the prefix", "06 0e 2b 34 02 00 00 00 00 00 00 00 00 00 00 00", true,
         "1.3.52.2"},
        {"label of the prefix only", "06 0e 2b 34 00 00 00 00 00 00 00 00 00 00 00 00", false, "1.3.52"},
        {"key with one byte", "06 0e 2b 34 02 05 00 00 00 00 00 00 00 00 00 00", true, "1.3.52.2.5"},
        {"label with one trailing byte", "06 0e 2b 34 00 00 00 00 00 00 00 00 00 00 00 01", false,
         "1.3.52.0.0.0.0.0.0.0.0.0.0.0.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes bytes = hex(c.bytes);
        // Both forms must give the same text for keys and labels with this prefix.
        for (StringRepresentationEncodingType form : {OID, NATURAL}) {
            if (c.key) {
                EXPECT_EQ(N(KLV::Key(bytes.data()).toString(form)), c.text);
                const KLV::Key back(W(c.text).c_str(), form);
                EXPECT_EQ(Bytes(back.rawBuffer(), back.rawBuffer() + 16), bytes);
            } else {
                EXPECT_EQ(N(UniversalLabel(bytes.data()).toString(form)), c.text);
                const UniversalLabel back(W(c.text).c_str(), form);
                EXPECT_EQ(Bytes(back.rawBuffer(), back.rawBuffer() + 16), bytes);
            }
        }
    }
    // Less than the prefix is still too short.
    for (const char* text : {"", "1.3", "1.3.52"}) {
        SCOPED_TRACE(text);
        // 1.3.52 is enough for a label, as the table shows, but leaves a key without its fifth
        // byte.
        EXPECT_THROW(KLV::Key(W(text).c_str(), OID), Exceptions::InvalidLength);
    }
    EXPECT_THROW(UniversalLabel(W("1.3").c_str(), OID), Exceptions::InvalidLength);
}
