/*
 * Checks a map from property names to text values, and the converter between required statuses and
 * their texts. The tests write UTF-8 literals, which W turns into the strings the library takes
 * and N turns back for comparison. The helpers add and contents do this for whole maps, so the
 * expected values can be written as plain pairs.
 */
#include "MetaMetadata/PropertyMap.h"
#include "MetaMetadata/AttributeRequiredStatus.h"
#include "MetaTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace Velmora;
using MetaMetadata::AttributeRequiredStatus;
using MetaMetadata::PropertyMap;
using MetaTest::thrownMessage;
using VelmoraTest::N;
using VelmoraTest::W;

namespace {

// Keeps the map's own iteration order, so comparing the result checks the order along with the
// pairs.
std::vector<std::pair<std::string, std::string>> contents(const PropertyMap& map)
{
    std::vector<std::pair<std::string, std::string>> out;
    for (auto i = map.propertiesBegin(); i != map.propertiesEnd(); ++i)
        out.emplace_back(N(i->first), N(i->second));
    return out;
}

// The strings made by W are temporaries that end with the statement, so the map has to keep copies
// of the text and not the pointers.
void add(PropertyMap& map, const char* name, const char* value)
{
    map.addProperty(W(name).c_str(), W(value).c_str());
}

} // namespace

TEST(PropertyMap, KeepsOneValuePerNameInCodeUnitOrder)
{
    PropertyMap map;
    // "\xef\xbc\xa1" is U+FF21: a code unit above 0x7fff sorts after ASCII.
    add(map, "\xef\xbc\xa1", "wide");
    add(map, "b", "first");
    add(map, "ab", "x");
    add(map, "a", "y");
    add(map, "b", "second");
    add(map, "B", "upper");

    // Six adds leave five entries because the second "b" replaced the first. The order follows the
    // units 0x42, 0x61, 0x62 and 0xff21, with "a" ahead of the longer "ab". Compared as signed
    // 16-bit numbers, 0xff21 would be negative and come first.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"B", "upper"}, {"a", "y"}, {"ab", "x"}, {"b", "second"}, {"\xef\xbc\xa1", "wide"}};
    EXPECT_EQ(contents(map), expected);
    EXPECT_EQ(N(map.getProperty(W("b").c_str())), "second");
}

// The name asked for is only the beginning of one that exists, so this also shows that lookup
// needs the whole name.
TEST(PropertyMap, AbsentNameThrowsNotFoundNamingIt)
{
    PropertyMap map;
    add(map, "RequiresSemanticsValidation", "");
    EXPECT_EQ(thrownMessage<Exceptions::NotFound>([&] { map.getProperty(W("Requires").c_str()); }),
              "Property not found: Requires");
    // A failed lookup must not create an entry, as operator[] of a std::map would.
    EXPECT_EQ(contents(map).size(), 1u);
    // An empty value is a value.
    EXPECT_EQ(N(map.getProperty(W("RequiresSemanticsValidation").c_str())), "");
}

// A null name or value is reported by an exception before anything is stored, which leaves the map
// empty at the end.
TEST(PropertyMap, NullTextIsRefused)
{
    PropertyMap map;
    EXPECT_THROW(map.addProperty(nullptr, W("v").c_str()), Exceptions::InvalidValue);
    EXPECT_THROW(map.addProperty(W("n").c_str(), nullptr), Exceptions::InvalidValue);
    EXPECT_THROW(map.getProperty(nullptr), Exceptions::InvalidValue);
    EXPECT_TRUE(contents(map).empty());
}

TEST(PropertyMap, CopiesAndAssignmentAreIndependent)
{
    PropertyMap original;
    add(original, "name", "value");
    PropertyMap copy(original);
    add(original, "name", "changed");
    EXPECT_EQ(N(copy.getProperty(W("name").c_str())), "value");

    PropertyMap assigned;
    // The original has no such name, so an assignment that merged the maps instead of replacing
    // the content would leave this entry behind.
    add(assigned, "other", "gone");
    assigned = original;
    EXPECT_EQ(contents(assigned), contents(original));
    const PropertyMap& self = assigned;
    assigned = self;
    EXPECT_EQ(contents(assigned), contents(original));
}

// Names and values are compared exactly, with case and trailing blanks, while the order of adding
// plays no part.
TEST(PropertyMap, Equality)
{
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> a, b;
        bool equal;
    } cases[] = {
        {"both empty", {}, {}, true},
        {"same pairs, other order of adding", {{"x", "1"}, {"y", "2"}}, {{"y", "2"}, {"x", "1"}}, true},
        {"one code unit differs", {{"x", "abc"}}, {{"x", "abd"}}, false},
        {"trailing blank", {{"x", "abc"}}, {{"x", "abc "}}, false},
        {"names differ", {{"x", "1"}}, {{"X", "1"}}, false},
        {"one more property", {{"x", "1"}}, {{"x", "1"}, {"y", ""}}, false},
        {"empty value against none", {}, {{"x", ""}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PropertyMap a, b;
        for (auto& p : c.a)
            add(a, p.first, p.second);
        for (auto& p : c.b)
            add(b, p.first, p.second);
        // Both directions are needed: a comparison that walked only the left map would overlook an
        // extra property on the right.
        EXPECT_EQ(a == b, c.equal);
        EXPECT_EQ(b == a, c.equal);
    }
}

TEST(AttributeRequiredStatus, ConvertsEveryStatusBothWays)
{
    const struct {
        const char* text;
        AttributeRequiredStatus::Status status;
        // The numbers are pinned next to the texts, so reordering the enum fails even if the
        // conversions still agree with each other.
        int value;
    } rows[] = {
        {"Req", AttributeRequiredStatus::REQUIRED, 0},
        {"E/req", AttributeRequiredStatus::ENCODER_REQUIRED, 1},
        {"D/req", AttributeRequiredStatus::DECODER_REQUIRED, 2},
        {"B.Effort", AttributeRequiredStatus::BEST_EFFORT, 3},
        {"Opt", AttributeRequiredStatus::OPTIONAL, 4},
    };
    AttributeRequiredStatus& converter = AttributeRequiredStatus::instance();
    // Compares addresses: repeated calls return one shared converter.
    EXPECT_EQ(&converter, &AttributeRequiredStatus::instance());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(static_cast<int>(row.status), row.value);
        EXPECT_EQ(converter.status(W(row.text).c_str()), row.status);
        EXPECT_EQ(N(converter.name(row.status)), row.text);
    }
}

// Texts must match exactly, so neither the lower-case form nor a trailing blank is accepted, and
// the message repeats the text as given.
TEST(AttributeRequiredStatus, UnknownTextOrValueThrowsNotFound)
{
    AttributeRequiredStatus& converter = AttributeRequiredStatus::instance();
    EXPECT_EQ(thrownMessage<Exceptions::NotFound>([&] { converter.status(W("req").c_str()); }),
              "StatusNotFound: req");
    EXPECT_EQ(thrownMessage<Exceptions::NotFound>([&] { converter.status(W("Req ").c_str()); }),
              "StatusNotFound: Req ");
    // A number without a status cannot be named, so the message shows it in decimal, with its sign
    // if negative.
    EXPECT_EQ(thrownMessage<Exceptions::NotFound>(
                  [&] { converter.name(static_cast<AttributeRequiredStatus::Status>(7)); }),
              "StatusNotFound: 7");
    EXPECT_EQ(thrownMessage<Exceptions::NotFound>(
                  [&] { converter.name(static_cast<AttributeRequiredStatus::Status>(-1)); }),
              "StatusNotFound: -1");
}
