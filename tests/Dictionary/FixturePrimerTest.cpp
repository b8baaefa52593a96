// The primer packs of files written by other tools agree with the standard
// dictionary: a static tag is the dictionary's tag of its label, a dynamic
// tag belongs to a label the dictionary gives no static tag.
#include "StandardDictionary.h"
#include "TestSupport.h"

#include "DataIO/Memory/MemoryDataSource.h"
#include "KLV/Key.h"
#include "KLV/Packet.h"
#include "KLV/Reader.h"
#include "Packs/PrimerPack.h"
#include "Templates/auto_ptr.h"
#include "Types/LocalTag.h"
#include "Types/StringRepresentationEncodingType.h"
#include "Types/UniversalLabel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace Velmora;
using VelmoraTest::N;

namespace {

// Checks the primer packs of the .mxf files in the test data directory against the standard
// dictionary. A file is read whole into memory and walked packet by packet; packets other than
// primers are discarded, and each primer entry is looked up by label and, for a static tag, back
// by tag. The file list feeds both the presence test and the parameterised cases, and the counts
// at the end make a file without enough entries fail.
std::vector<std::string> fixtures()
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(VELMORA_TEST_DATA)) {
        if (entry.path().extension() == ".mxf")
            names.push_back(entry.path().filename().string());
    }
    // Directory order is unspecified; sorting keeps the order of the cases stable.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<unsigned char> fileBytes(const std::string& name)
{
    // A file that cannot be opened gives an empty vector, which the ASSERT at the start of the
    // test catches. Binary mode keeps line-end bytes unchanged.
    std::ifstream in(std::string(VELMORA_TEST_DATA) + "/" + name, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string text(const Types::UniversalLabel& label)
{
    return N(label.toString(Types::DOTTED_HEX));
}

std::string text(const Types::LocalTag& tag)
{
    return N(tag.toString(Types::DOTTED_HEX));
}

} // namespace

// Without this test a missing file would only mean fewer cases below.
TEST(FixturePrimer, EveryWritersFilesAreThere)
{
    const std::vector<std::string> names = fixtures();
    for (const char* name : {"op1a_mpeg2_pcm.mxf", "opatom_pcm.mxf", "d10_imx30.mxf", "op1a_mpeg2_longgop_bodies.mxf",
                             "gst_uyvy_pcm.mxf", "gst_jpeg2000.mxf"})
        EXPECT_NE(names.end(), std::find(names.begin(), names.end(), name)) << name;
}

class FixturePrimer : public testing::TestWithParam<std::string> {};

TEST_P(FixturePrimer, StaticTagsAreTheDictionarysAndDynamicTagsHaveNone)
{
    const std::vector<unsigned char> file = fileBytes(GetParam());
    ASSERT_FALSE(file.empty());
    const Templates::SharedPtr<MetaMetadata::Dictionary> dictionary = VelmoraDictionary::standardDictionary();

    DataIO::Memory::MemoryDataSource source(file.data(), file.size());
    KLV::Reader reader(source);
    unsigned primers = 0, staticTags = 0, dynamicTags = 0;
    while (!source.endOfStream()) {
        unsigned long long skipped = 0;
        Templates::auto_ptr<KLV::Packet> packet = reader.nextKLV(skipped, 0);
        if (!Packs::isPrimerPack(packet->key())) {
            // The value has to be passed over so that the next nextKLV() starts at a key.
            packet->value().discard();
            continue;
        }
        ++primers;
        Packs::PrimerPack primer(*packet);
        for (unsigned i = 0; i < primer.count(); ++i) {
            const Packs::PrimerPack::Entry entry = primer.at(i);
            SCOPED_TRACE(text(entry.first) + " " + text(entry.second));
            const Types::LocalTag* known = dictionary->find(entry.second);
            if (entry.first.isStaticLocalTag()) {
                ++staticTags;
                if (!known) {
                    ADD_FAILURE() << "no static tag in the dictionary";
                    continue;
                }
                EXPECT_EQ(entry.first, *known);
                // The first lookup went from label to tag, this one goes from tag to label; both
                // must agree with the file.
                const Types::UniversalLabel* label = dictionary->find(entry.first);
                if (label) {
                    EXPECT_EQ(entry.second, *label);
                } else {
                    ADD_FAILURE() << "the dictionary has no label for the tag";
                }
                EXPECT_NE(nullptr, dictionary->findMetaElement(entry.second));
            } else {
                ++dynamicTags;
                // known is dereferenced only when the check fails, and then it is not null.
                EXPECT_EQ(nullptr, known) << "static tag " << text(*known);
            }
        }
    }
    EXPECT_GE(primers, 1u);
    EXPECT_GT(staticTags, 10u);
    RecordProperty("dynamicTags", static_cast<int>(dynamicTags));
}

INSTANTIATE_TEST_SUITE_P(Files, FixturePrimer, testing::ValuesIn(fixtures()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             // Test names take only letters, digits and underscores. The four
                             // characters of ".mxf" are cut off, then the rest is replaced:
                             // a-b.mxf becomes a_b. Two files that end up with the same name would
                             // clash.
                             std::string name = info.param.substr(0, info.param.size() - 4);
                             std::replace_if(name.begin(), name.end(), [](char c) { return !isalnum(c); }, '_');
                             return name;
                         });
