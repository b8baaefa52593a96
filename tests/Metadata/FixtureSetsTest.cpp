// The header-metadata sets of files written by other tools load strictly
// over their file's primer and the standard dictionary, keep every item as a
// defined property, and write back the same items in label order.
#include "ElementTesting.h"
#include "StandardDictionary.h"

#include "KLV/Key.h"
#include "Types/LocalTag.h"
#include "Types/UniversalLabel.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

using namespace Velmora;
using namespace ElementTesting;

namespace {


// The set's items sorted by the labels the primer gives their tags.
Bytes itemsInLabelOrder(const Bytes& value, const Packs::PrimerPack& primer)
{
    // Items whose tags share a label are all kept, in file order, so a repeated one is not lost
    // from the expected bytes.
    std::multimap<Types::UniversalLabel, Bytes> items;
    size_t p = 0;
    while (p + 4 <= value.size()) {
        // The length is big-endian and follows the two-byte tag, so the bytes 01 02 give 258.
        const size_t length = (static_cast<size_t>(value[p + 2]) << 8) | value[p + 3];
        const Types::LocalTag tag(&value[p]);
        const Types::UniversalLabel* label = primer.find(tag);
        // One tag missing from the primer empties the whole result, so the caller's comparison
        // fails for a set that wrote any item.
        if (!label)
            return Bytes();
        // The end is clamped so that an item claiming more bytes than remain is copied only up to
        // the end of the value. The step below then moves p past the end and the loop stops.
        items.emplace(*label, Bytes(value.begin() + p, value.begin() + std::min(value.size(), p + 4 + length)));
        p += 4 + length;
    }
    Bytes out;
    for (const auto& item : items)
        out = out + item.second;
    return out;
}

Bytes headerOf(const Bytes& file, const KLV::Packet& packet)
{
    // The offset points at the 16-byte key, and the length field behind it takes berLength()
    // bytes, so the slice stops where the value starts.
    const size_t start = static_cast<size_t>(packet.keyAbsoluteOffset());
    return Bytes(file.begin() + start, file.begin() + start + 16 + packet.berLength());
}

} // namespace

class FixtureSets : public testing::TestWithParam<std::string> {};

TEST_P(FixtureSets, LoadStrictlyAndWriteBackInLabelOrder)
{
    const Bytes file = VelmoraTest::fixtureBytes(GetParam());
    ASSERT_FALSE(file.empty());
    const Templates::SharedPtr<MetaMetadata::Dictionary> dictionary = VelmoraDictionary::standardDictionary();

    DataIO::Memory::MemoryDataSource source(file.data(), file.size());
    KLV::Reader reader(source);
    std::unique_ptr<Metadata::PartitionDictionary> partition;
    unsigned sets = 0;
    while (!source.endOfStream()) {
        unsigned long long skipped = 0;
        Templates::auto_ptr<KLV::Packet> packet = reader.nextKLV(skipped, 0);
        // A new primer replaces the previous one, so a set's tags are resolved with the last
        // primer read before it.
        if (Packs::isPrimerPack(packet->key())) {
            partition.reset(new Metadata::PartitionDictionary(
                dictionary, Templates::auto_ptr<Packs::PrimerPack>(new Packs::PrimerPack(*packet))));
            continue;
        }
        const MetaMetadata::MetaMetadataSet* definition = dictionary->find(packet->key());
        // A set ahead of the first primer has nothing to resolve its tags with, so it is passed
        // over like a packet without a definition.
        if (!definition || !partition) {
            packet->value().discard();
            continue;
        }
        ++sets;
        SCOPED_TRACE("set " + VelmoraTest::N(packet->key().toString(Types::DOTTED_HEX)) + " at " +
                     std::to_string(packet->keyAbsoluteOffset()));
        const size_t valueStart = static_cast<size_t>(packet->keyAbsoluteOffset() + 16 + packet->berLength());
        const Bytes value(file.begin() + valueStart, file.begin() + valueStart + packet->length());
        const Bytes header = headerOf(file, *packet);

        RecordingOwner owner;
        Metadata::MetadataSet set(packet->key(), definition, &owner);
        set.load(*packet, *partition, true);
        EXPECT_EQ(0u, set.invalidSize());
        // What remains of the header after the key is the length field, whose width the set must
        // take over to write the same bytes.
        EXPECT_EQ(header.size() - 16, set.berLength());

        const Bytes written = serializedBytes(set, *partition, true);
        EXPECT_EQ(header + itemsInLabelOrder(value, partition->primer()), written);
        EXPECT_EQ(written.size(), set.serializedSize(true));
        // With no invalid elements held, leaving them out must change nothing.
        EXPECT_EQ(written, serializedBytes(set, *partition, false));

        // What was written loads again and writes the same bytes.
        PacketOf again(written);
        Metadata::MetadataSet reloaded(packet->key(), definition, nullptr);
        reloaded.load(*again, *partition, true);
        EXPECT_EQ(0u, reloaded.invalidSize());
        EXPECT_EQ(written, serializedBytes(reloaded, *partition, true));
        if (::testing::Test::HasFailure())
            break;
    }
    // The lower bound keeps a file in which hardly a set was recognised from passing with nothing
    // compared.
    EXPECT_GE(sets, 10u);
}

INSTANTIATE_TEST_SUITE_P(Files, FixtureSets, testing::ValuesIn(VelmoraTest::mxfFixtures()),
                         VelmoraTest::fixtureTestName);
