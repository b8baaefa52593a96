/*
 * Checks how a partition dictionary translates between two-byte local tags and universal labels,
 * using a file's primer together with the static tags of the standard dictionary. Reading goes
 * from tag to label, with a strict mode that reports disagreements and a lenient mode that falls
 * back from the primer to the dictionary. Writing goes from label to tag through the primer alone,
 * and findOrGenerate() extends that primer when a label has no tag yet. Small dictionaries and
 * primers are built for each test, so an allocation in one does not influence another.
 */
#include "ElementTesting.h"

#include "Types/LocalTag.h"
#include "Types/UniversalLabel.h"

using namespace Velmora;
using namespace ElementTesting;
using Metadata::PartitionDictionary;
using VelmoraTest::label;
using VelmoraTest::tag;

namespace {

const char* const L_A = "06.0e.2b.34.01.01.01.01.01.01.15.02.00.00.00.00";
const char* const L_B = "06.0e.2b.34.01.01.01.02.06.01.01.04.05.01.00.00";
const char* const L_C = "06.0e.2b.34.01.01.01.02.05.20.07.01.08.00.00.00";
// This label differs from the one above only in its eighth byte, so a look-up that ignored that
// byte would confuse the two.
const char* const L_D = "06.0e.2b.34.01.01.01.05.05.20.07.01.08.00.00.00";
const char* const L_X = "06.0e.2b.34.01.01.01.09.09.09.09.09.09.00.00.00";
const char* const L_Y = "06.0e.2b.34.01.01.01.09.09.09.09.09.0a.00.00.00";

Templates::SharedPtr<MetaMetadata::Dictionary> staticTags()
{
    Templates::SharedPtr<MetaMetadata::Dictionary> d(new MetaMetadata::Dictionary, true);
    d->add(tag("3c.0a"), label(L_A));
    d->add(tag("3c.0b"), label(L_B));
    d->add(tag("3c.0c"), label(L_C));
    // The same label is registered under two tags. The primer of the table test overrides 00.05
    // only, which leaves 00.06 to show the fallback to the dictionary.
    d->add(tag("00.05"), label(L_D));
    d->add(tag("00.06"), label(L_D));
    return d;
}

Templates::auto_ptr<Packs::PrimerPack> primerOf(std::vector<std::pair<const char*, const char*>> entries)
{
    Templates::auto_ptr<Packs::PrimerPack> p(new Packs::PrimerPack);
    for (const auto& e : entries)
        p->add(tag(e.first), label(e.second));
    return p;
}

// Apart from Label, each value stands for one exception type.
enum class Outcome { Label, InvalidLocalTag, NotFoundInPrimer, LocalTagNotFound, Collision };

struct FindCase {
    const char* name;
    bool strict;
    const char* tag;
    Outcome outcome;
    const char* expected; // the label, or the message
};

} // namespace

TEST(PartitionDictionary, FindByTagFollowsTheTable)
{
    // The primer lists 00.00, redefines 3c.0b and 00.05, agrees on 3c.0a and
    // holds 01.01 (no static label) and 80.01.
    PartitionDictionary pd(staticTags(), primerOf({{"00.00", L_X},
                                                   {"3c.0a", L_A},
                                                   {"3c.0b", L_X},
                                                   {"01.01", L_Y},
                                                   {"00.05", L_Y},
                                                   {"80.01", L_Y}}));
    // Strict mode rejects the primer's label for 3c.0b as a collision but accepts the one for
    // 00.05, although the dictionary has a different label for both. Lenient mode takes the
    // primer's label for 3c.0b without complaint.
    const FindCase cases[] = {
        {"00.00 strict", true, "00.00", Outcome::InvalidLocalTag, "Invalid Local Tag '00.00'"},
        {"00.00 lenient", false, "00.00", Outcome::InvalidLocalTag, "Invalid Local Tag '00.00'"},
        {"strict, not in primer", true, "3c.0c", Outcome::NotFoundInPrimer,
         "Could not resolve local tag 3c.0c to Universal Label using primer."},
        {"strict, static without label", true, "01.01", Outcome::LocalTagNotFound,
         "Dictionary does not contain static Local Tag 01.01"},
        {"strict, static same label", true, "3c.0a", Outcome::Label, L_A},
        {"strict, static other label", true, "3c.0b", Outcome::Collision, "Primer redefines a static assigned tag!"},
        {"strict, 00.05 from primer", true, "00.05", Outcome::Label, L_Y},
        {"strict, dynamic from primer", true, "80.01", Outcome::Label, L_Y},
        {"lenient, primer wins", false, "3c.0b", Outcome::Label, L_X},
        {"lenient, dictionary static", false, "3c.0c", Outcome::Label, L_C},
        {"lenient, dictionary 00.06", false, "00.06", Outcome::Label, L_D},
        {"lenient, static without label", false, "01.02", Outcome::LocalTagNotFound,
         "Dictionary does not contain static Local Tag 01.02"},
        {"lenient, dynamic nowhere", false, "80.05", Outcome::NotFoundInPrimer,
         "Could not resolve local tag 80.05 to Universal Label using either primer and the dictionary."},
    };
    for (const FindCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Types::LocalTag t = tag(c.tag);
        // The exception type is an argument of the macro and must be known at compile time, so the
        // table holds an enumerator and the switch picks the matching check.
        switch (c.outcome) {
        case Outcome::Label:
            EXPECT_EQ(label(c.expected), pd.find(t, c.strict));
            break;
        case Outcome::InvalidLocalTag:
            EXPECT_THROW_MESSAGE(pd.find(t, c.strict), Exceptions::InvalidLocalTag, c.expected);
            break;
        case Outcome::NotFoundInPrimer:
            EXPECT_THROW_MESSAGE(pd.find(t, c.strict), Exceptions::NotFoundInPrimer, c.expected);
            break;
        case Outcome::LocalTagNotFound:
            EXPECT_THROW_MESSAGE(pd.find(t, c.strict), Exceptions::LocalTagNotFound, c.expected);
            break;
        case Outcome::Collision:
            EXPECT_THROW_MESSAGE(pd.find(t, c.strict), Exceptions::UniversalLabelCollision, c.expected);
            break;
        }
    }
}

TEST(PartitionDictionary, FindByLabelAsksThePrimerOnly)
{
    PartitionDictionary pd(staticTags(), primerOf({{"3c.0a", L_A}}));
    EXPECT_EQ(tag("3c.0a"), pd.find(label(L_A)));
    // The dictionary does have a static tag for this label, but without a primer entry the tag
    // would mean nothing to a reader of the file, so the look-up fails.
    EXPECT_THROW_MESSAGE(pd.find(label(L_B)), Exceptions::LocalTagNotFound,
                         "No LocalTag defined for this UniversalLabel");
}

TEST(PartitionDictionary, WritesNoLabelUnderATagThatReadsAsAnother)
{
    // The second registration of 80.01 is a duplicate: the tag reads as L_X.
    PartitionDictionary pd(staticTags(), primerOf({{"80.01", L_X}, {"80.01", L_Y}}));
    EXPECT_EQ(label(L_X), pd.find(tag("80.01"), true));
    EXPECT_EQ(tag("80.01"), pd.find(label(L_X)));
    // Returning 80.01 for this label would produce items that read back under the first label, so
    // the look-up throws instead.
    EXPECT_THROW_MESSAGE(pd.find(label(L_Y)), Exceptions::LocalTagNotFound,
                         std::string("The primer's tag 80.01 for UniversalLabel ") + L_Y + " stands for another label");

    PartitionDictionary zero(staticTags(), primerOf({{"00.00", L_X}}));
    EXPECT_THROW_MESSAGE(zero.find(label(L_X)), Exceptions::LocalTagNotFound,
                         std::string("The primer's tag 00.00 for UniversalLabel ") + L_X + " is the invalid tag");
}

TEST(PartitionDictionary, AllocatesDynamicTagsUpwardSkippingUsedOnes)
{
    Templates::SharedPtr<MetaMetadata::Dictionary> d = staticTags();
    d->add(tag("80.02"), label(L_C)); // a static definition in the dynamic range is skipped too
    PartitionDictionary pd(d, primerOf({{"80.01", L_Y}}));

    EXPECT_EQ(tag("3c.0b"), pd.findOrGenerate(label(L_B))); // static: no dynamic tag used
    // Using a static tag also records it in the primer, so that the plain look-up by label finds
    // it from then on.
    EXPECT_EQ(label(L_B), *pd.primer().find(tag("3c.0b")));
    EXPECT_EQ(tag("80.01"), pd.findOrGenerate(label(L_Y))); // already in the primer

    // The fifth byte 7f keeps these labels apart from the ones registered above, so each of them
    // needs a fresh tag.
    unsigned char bytes[16] = {0x06, 0x0e, 0x2b, 0x34, 0x7f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    std::vector<std::string> got;
    for (int i = 0; i < 260; ++i) {
        bytes[15] = static_cast<unsigned char>(i);
        bytes[14] = static_cast<unsigned char>(i >> 8);
        got.push_back(VelmoraTest::N(pd.findOrGenerate(Types::UniversalLabel(bytes)).toString(Types::DOTTED_HEX)));
    }
    // Tags are handed out from 80.00 upward. After the first, two used tags are skipped, so entry
    // n holds 0x8000 + n + 2: entry 253 is 80.ff and entry 254 carries over to 81.00.
    EXPECT_EQ("80.00", got[0]);
    EXPECT_EQ("80.03", got[1]); // 80.01 held by the primer, 80.02 static
    EXPECT_EQ("80.ff", got[253]);
    EXPECT_EQ("81.00", got[254]);
    EXPECT_EQ(label(L_Y), *pd.primer().find(tag("80.01")));
}

TEST(PartitionDictionary, ExhaustionFailsEveryLaterAllocation)
{
    PartitionDictionary pd(staticTags(), Templates::auto_ptr<Packs::PrimerPack>(new Packs::PrimerPack));
    unsigned char bytes[16] = {0x06, 0x0e, 0x2b, 0x34, 0x7f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // The dynamic range runs from 80.00 to ff.ff, which is 0x8000 tags, and this loop uses up all
    // of them. The last label stays in the buffer and is the one that holds ff.ff.
    for (unsigned int i = 0; i < 0x8000; ++i) {
        bytes[14] = static_cast<unsigned char>(i >> 8);
        bytes[15] = static_cast<unsigned char>(i);
        pd.findOrGenerate(Types::UniversalLabel(bytes));
    }
    EXPECT_EQ(tag("ff.ff"), pd.find(Types::UniversalLabel(bytes)));
    // Changing this byte gives a label not seen before, for which no tag is left.
    bytes[13] = 1;
    EXPECT_THROW_MESSAGE(pd.findOrGenerate(Types::UniversalLabel(bytes)), Exceptions::InvalidLocalTag,
                         "All LocalTags are used");
    // The failed call must not leave an entry behind, so the count is still the number of
    // successful allocations.
    EXPECT_EQ(0x8000u, pd.primer().count());
    // Known labels are still found; a label with a static tag still gets it.
    bytes[13] = 0;
    EXPECT_EQ(tag("ff.ff"), pd.findOrGenerate(Types::UniversalLabel(bytes)));
    EXPECT_EQ(tag("3c.0a"), pd.findOrGenerate(label(L_A)));
    // Another new label fails as well, so the look-ups that succeeded in between did not reset the
    // exhausted state.
    bytes[13] = 2;
    EXPECT_THROW(pd.findOrGenerate(Types::UniversalLabel(bytes)), Exceptions::InvalidLocalTag);
}

TEST(PartitionDictionary, RefusesEmptyArguments)
{
    // Either argument being empty is refused on construction, so no later look-up has to deal with
    // a missing primer or dictionary.
    EXPECT_THROW(PartitionDictionary(staticTags(), Templates::auto_ptr<Packs::PrimerPack>()), Exceptions::InvalidValue);
    EXPECT_THROW(PartitionDictionary(Templates::SharedPtr<MetaMetadata::Dictionary>(),
                                     Templates::auto_ptr<Packs::PrimerPack>(new Packs::PrimerPack)),
                 Exceptions::InvalidValue);
}
