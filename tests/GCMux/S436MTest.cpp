// The ANC and VBI analyzers: element values split from a byte stream and
// passed on unchanged, their refusals, and the track and descriptor they
// add to the file package.
#include "GCMuxTesting.h"
#include "DictionaryBuilder.h"
#include "StandardDictionary.h"
#include "TestSupport.h"

#include "Exceptions/Exceptions.h"
#include "GenericContainer/S436M/ANCPacketsAnalyzer.h"
#include "GenericContainer/S436M/VBIDataAnalyzer.h"
#include "Metadata/Structural/DataDefinitionULs.h"
#include "Metadata/Structural/DataDescriptors.h"
#include "Metadata/Structural/GenericDescriptor.h"
#include "Metadata/Structural/PackageHelpers.h"
#include "Metadata/Structural/PictureDescriptors.h"
#include "Metadata/Structural/Sequence.h"
#include "Metadata/Structural/SourcePackage.h"
#include "Metadata/Structural/StructuralMetadataKeys.h"
#include "Metadata/Structural/Track.h"

#include <gtest/gtest.h>

using namespace Velmora;
using namespace GCMuxTesting;
using GenericContainer::EditUnit;
using GenericContainer::S436M::ANCPacketsAnalyzer;
using GenericContainer::S436M::VBIDataAnalyzer;
using VelmoraTest::hex;
namespace Structural = Metadata::Structural;
namespace Keys = Structural::StructuralMetadataKeys;

namespace {

// Keeps a copy of each payload passed to the processPayload hook, so a test can check the number
// and content of payloads after the analyzer has moved on in its stream.
class Watching : public ANCPacketsAnalyzer {
public:
    using ANCPacketsAnalyzer::ANCPacketsAnalyzer;
    void processPayload(const DataIO::Slice& payload) override
    {
        payloads.push_back(Bytes(payload.begin(), payload.end()));
    }
    std::vector<Bytes> payloads;
};

// One element with one packet, 32 bytes in all: a 2-byte packet count, 14 bytes of packet header
// and 16 payload bytes. The last eight header bytes give the payload size as 16 items of 1 byte.
const char* const oneAnc = "00 01  00 09 01 04 00 10 00 00 00 10 00 00 00 01"
                           "  00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f";

// Runs each input through the analyzer at several piece sizes and checks the edit units, their
// joined bytes, the payload count and how the stream ends.
TEST(S436M, ElementValues)
{
    struct Case {
        const char* name;
        std::string input;
        std::vector<size_t> units; // sizes of the valid edit units in turn
        // True where the call after the valid units must throw instead of returning false.
        bool failsAfter;
        // Payloads seen over the whole input, not per edit unit: one element with two packets
        // counts two.
        size_t payloads;
    };
    const std::string anc = oneAnc;
    // Sizes follow from the layout of oneAnc: two packets in one element make 2 + (14 + 2) + (14 +
    // 1) = 33 bytes. In the last case the header announces 0x10000 items of 0x10000 bytes, which
    // is 2^32; in 32-bit arithmetic that wraps to zero and would pass for an empty payload, so the
    // refusal shows that the size is not cut down.
    const Case cases[] = {
        {"no packets", "00 00", {2}, false, 0},
        {"one ANC packet", anc, {32}, false, 1},
        {"two elements", anc + anc + "00 00", {32, 32, 2}, false, 2},
        {"two packets in one element",
         "00 02 00 09 01 04 00 02 00 00 00 02 00 00 00 01 aa bb 00 0a 01 04 00 01 00 00 00 01 00 00 00 01 cc",
         {33}, false, 2},
        {"empty source", "", {}, false, 0},
        {"one stray byte", "00", {}, false, 0},
        {"ends after a line number", "00 01 00 09", {}, true, 0},
        {"ends inside the payload", "00 01 00 09 01 04 00 10 00 00 00 10 00 00 00 01 00 01", {}, true, 0},
        {"payload size past 32 bits", "00 01 00 09 01 04 00 10 00 01 00 00 00 01 00 00 00 00 00 00", {}, true, 0},
    };
    for (const Case& c : cases) {
        // One byte at a time and three at a time make counts and headers straddle the pieces of
        // the source; the last value delivers the input whole. The results have to be the same for
        // all three.
        for (unsigned long long piece : {1ULL, 3ULL, ~0ULL}) {
            SCOPED_TRACE(std::string(c.name) + " in pieces of " + std::to_string(piece));
            const Bytes input = hex(c.input.c_str());
            Watching analyzer(GCTesting::sliceSource(input, piece), Rational<int>(25, 1));
            Bytes all;
            for (size_t size : c.units) {
                EditUnit unit;
                // With another element still to come the analyzer must not report itself done,
                // even when the source has handed over only part of it.
                ASSERT_FALSE(analyzer.done());
                EXPECT_TRUE(analyzer.nextEditUnit(unit));
                EXPECT_TRUE(unit.valid);
                // The duration is the inverse of the 25/1 edit rate, for an element without
                // packets too.
                EXPECT_EQ(Rational<int>(1, 25), unit.duration);
                const Bytes value = bytesOf(unit.data);
                EXPECT_EQ(size, value.size());
                all.insert(all.end(), value.begin(), value.end());
            }
            EditUnit last;
            if (c.failsAfter) {
                EXPECT_THROW_MESSAGE(analyzer.nextEditUnit(last), Exceptions::InvalidFormat,
                                     "Input stream is not according to format.");
                // After the exception there is no clean end to check, so the case stops here.
                continue;
            }
            EXPECT_FALSE(analyzer.nextEditUnit(last));
            EXPECT_FALSE(last.valid);
            // A single byte is too short for a packet count and is treated as the end of the
            // stream, not as an error. It reaches no edit unit, so for that input alone the joined
            // values differ from the input.
            if (input.size() != 1) {
                EXPECT_EQ(input, all);
            }
            EXPECT_EQ(c.payloads, analyzer.payloads.size());
        }
    }
}

// The hook gets only the 16 bytes behind the packet header, while the edit unit carries the whole
// element.
TEST(S436M, PayloadSeenByTheAnalyzer)
{
    Watching analyzer(GCTesting::sliceSource(hex(oneAnc)), Rational<int>(25, 1));
    EditUnit unit;
    analyzer.nextEditUnit(unit);
    ASSERT_EQ(1u, analyzer.payloads.size());
    EXPECT_EQ(hex("00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f"), analyzer.payloads[0]);
    // Done is reported right after the last element, without another nextEditUnit call that comes
    // back empty.
    EXPECT_TRUE(analyzer.done());
}

// None of these answers depends on essence, so both analyzers get an empty source; that is also
// why done() holds before the first edit unit.
TEST(S436M, Answers)
{
    ANCPacketsAnalyzer anc(GCTesting::sliceSource(Bytes()), Rational<int>(25, 1));
    VBIDataAnalyzer vbi(GCTesting::sliceSource(Bytes()), Rational<int>(25, 1));
    // Held in locals so that both rawBuffer() calls of a range below point into the same label.
    // The two labels differ in their fourteenth byte alone, 0e for ANC and 0d for VBI.
    const Types::UniversalLabel ancLabel = anc.universalLabel(), vbiLabel = vbi.universalLabel();
    EXPECT_EQ(hex("06 0e 2b 34 04 01 01 07 0d 01 03 01 02 0e 00 00"),
              Bytes(ancLabel.rawBuffer(), ancLabel.rawBuffer() + 16));
    EXPECT_EQ(hex("06 0e 2b 34 04 01 01 07 0d 01 03 01 02 0d 00 00"),
              Bytes(vbiLabel.rawBuffer(), vbiLabel.rawBuffer() + 16));
    // This number and the 0x17 below come back as the fifteenth and thirteenth bytes of the
    // element key checked in the Multiplexed test.
    EXPECT_EQ(2, anc.essenceElementType());
    EXPECT_EQ(1, vbi.essenceElementType());
    EXPECT_EQ(0x17, anc.itemTypeIdentifier());
    EXPECT_EQ(GenericContainer::EssenceAnalyzer::ANALYZER_DATA, anc.essenceAnalyzerType());
    // Elements vary in size with their packets, hence no constant bytes per element and a bounded
    // size of zero.
    EXPECT_FALSE(anc.isCBE());
    EXPECT_EQ(0u, anc.boundedEditUnitSize());
    EXPECT_EQ(1u, anc.requiredKAGSize());
    EXPECT_TRUE(anc.done());
    EXPECT_THROW_MESSAGE(anc.setPreChargeDuration(Rational<int>(1, 25)), Exceptions::NotImplemented,
                         "Not implemented");
}

// Gives each test new header metadata with one file package. The package is obtained through the
// metadata, so the two members belong together and are set together.
class S436MMetadata : public testing::Test {
protected:
    void SetUp() override
    {
        metadata = GenericContainerTesting::headerMetadata(VelmoraDictionary::standardDictionary());
        package = GenericContainerTesting::sourcePackage(*metadata);
    }
    GenericContainerTesting::MetadataPtr metadata;
    Structural::SourcePackage* package = nullptr;
};

// Follows one analyzer from setMetadata through its edit units to finalize. The 250 empty elements
// at 25 per second last exactly the 10 seconds announced by setDuration.
TEST_F(S436MMetadata, TrackClipAndDescriptor)
{
    Bytes input;
    for (int i = 0; i < 250; ++i) {
        const Bytes empty = hex("00 00");
        input.insert(input.end(), empty.begin(), empty.end());
    }
    ANCPacketsAnalyzer anc(GCTesting::sliceSource(input), Rational<int>(25, 1));
    anc.setDuration(Rational<int>(10, 1));
    ASSERT_TRUE(anc.setMetadata(*metadata, package, 0x17010201, 7));
    // Counted after the first setMetadata, so the equal size below shows that the repeated call,
    // which returns false, added no set to the metadata.
    const unsigned long long sets = metadata->size();
    EXPECT_FALSE(anc.setMetadata(*metadata, package, 0x17010201, 7));
    EXPECT_EQ(sets, metadata->size());
    auto* descriptor = dynamic_cast<Structural::ANCPacketsDescriptor*>(package->descriptor());
    ASSERT_NE(nullptr, descriptor);
    // The descriptor points to its track through the track ID 7, the last argument of setMetadata.
    EXPECT_EQ(7u, descriptor->linkedTrack()->value());
    EXPECT_EQ(anc.universalLabel(), *descriptor->essenceContainer());
    EXPECT_EQ(anc.universalLabel(), *descriptor->dataEssenceCoding());
    EXPECT_EQ(Rational<int>(25, 1), descriptor->sampleRate()->value());
    ASSERT_EQ(1u, package->tracksCount());
    auto* track = dynamic_cast<Structural::TimelineTrack*>(package->track(0u));
    EXPECT_EQ(0x17010201u, track->trackNumber()->value());
    // Already known before any edit unit was pulled: 10 seconds times 25 units per second.
    EXPECT_EQ(250, track->sequence()->duration()->value());
    EXPECT_EQ(Structural::DataDefinitionULs::data(), *track->sequence()->dataDefinition());

    for (int i = 0; i < 250; ++i) {
        EditUnit unit;
        ASSERT_TRUE(anc.nextEditUnit(unit));
    }
    EXPECT_TRUE(anc.finalize());
    // A second finalize changes nothing.
    const Types::Length other(1);
    // Plants a wrong length as a marker: a finalize that did its work again would write 250 over
    // it, so the 1 read back proves that the second call left the sequence alone.
    track->sequence()->duration(&other);
    EXPECT_TRUE(anc.finalize());
    EXPECT_EQ(1, track->sequence()->duration()->value());
    EXPECT_EQ(250, track->sequence()->structuralComponent(0)->duration()->value());
    EXPECT_EQ(250, descriptor->containerDuration()->value());
}

// With a multiple descriptor already in the package, the analyzer adds its own below it instead of
// replacing it.
TEST_F(S436MMetadata, DescriptorJoinsAMultipleDescriptor)
{
    auto* multiple =
        dynamic_cast<Structural::MultipleDescriptor*>(metadata->createMetadataSet(Keys::multipleDescriptor()));
    package->descriptor(multiple);
    VBIDataAnalyzer vbi(GCTesting::sliceSource(Bytes()), Rational<int>(25, 1));
    ASSERT_TRUE(vbi.setMetadata(*metadata, package, 1, 2));
    ASSERT_EQ(1u, multiple->subDescriptorsCount());
    EXPECT_NE(nullptr, dynamic_cast<Structural::VBIDataDescriptor*>(multiple->subDescriptor(0)));
    // No setDuration call was made, so the length stays at -1, the value for unknown, until the
    // essence has been counted.
    EXPECT_EQ(-1, package->track(0u)->sequence()->duration()->value());
}

// A descriptor that is no multiple descriptor cannot take a second one.
TEST_F(S436MMetadata, OtherDescriptorIsRefused)
{
    package->descriptor(dynamic_cast<Structural::GenericDescriptor*>(
        metadata->createMetadataSet(Keys::cdciEssenceDescriptor())));
    // Taken after the picture descriptor was created, so it covers what was there before the
    // analyzer tried.
    const unsigned long long sets = metadata->size();
    ANCPacketsAnalyzer anc(GCTesting::sliceSource(Bytes()), Rational<int>(25, 1));
    // The refusal must leave nothing half done: the set count and the track count below would
    // reveal a track or descriptor created before the exception.
    EXPECT_THROW(anc.setMetadata(*metadata, package, 1, 2), Exceptions::InvalidFormat);
    EXPECT_EQ(sets, metadata->size());
    EXPECT_EQ(0u, package->tracksCount());
}

// A package that refuses the track: false, no descriptor, no crash.
TEST(S436MRefused, PackageRefusesTheTrack)
{
    // A dictionary of its own, because limitTracks changes it; the one from standardDictionary()
    // is used by the other tests.
    auto dictionary = VelmoraDictionary::buildStandardDictionary();
    // A limit of zero makes the package refuse its very first track.
    VelmoraTest::limitTracks(*dictionary, Metadata::Structural::StructuralMetadataKeys::sourcePackage(), 0);
    auto metadata = GenericContainerTesting::headerMetadata(dictionary);
    Structural::SourcePackage* package = GenericContainerTesting::sourcePackage(*metadata);
    const unsigned long long sets = metadata->size();
    ANCPacketsAnalyzer anc(GCTesting::sliceSource(hex("00 00")), Rational<int>(25, 1));
    EXPECT_FALSE(anc.setMetadata(*metadata, package, 1, 2));
    EXPECT_EQ(nullptr, package->descriptor());
    // Sets created on the way to the refused track must be gone again, not left in the metadata
    // without an owner.
    EXPECT_EQ(sets, metadata->size());
    EditUnit unit;
    // The essence side works without the metadata side: elements are still delivered, and finalize
    // succeeds with no track or descriptor to update.
    EXPECT_TRUE(anc.nextEditUnit(unit));
    EXPECT_TRUE(anc.finalize());
}

// Multiplexed beside a picture: the element values pass unchanged under
// the data key.
TEST(S436M, Multiplexed)
{
    MuxFixture f;
    f.add(new GCTesting::PictureAnalyzer(picture(100, 2)));
    // The two strings meet without a space, as "0f00"; hex() still has to read that as two bytes.
    // The result is one element for each of the two pictures.
    const std::string two = std::string(oneAnc) + oneAnc;
    f.mux->addAnalyzer(GCTesting::shared(new ANCPacketsAnalyzer(GCTesting::sliceSource(hex(two.c_str())),
                                                               Rational<int>(25, 1))),
                       false, Rational<long long>());
    Pulled pulled = pull(*f.mux->commit());
    const std::vector<Element> e = walk(pulled.bytes);
    // Two edit units of picture followed by data, so e[1] is the first ANC element.
    ASSERT_EQ(4u, e.size());
    // The last four bytes equal the track number 0x17010201 used in the metadata test: item type
    // 17, one element in the item, element type 02, element number 01.
    EXPECT_EQ(hex("06 0e 2b 34 01 02 01 01 0d 01 03 01 17 01 02 01"), e[1].key);
    // The value starts behind 16 bytes of key and 4 of length, and ends 32 bytes later at 52.
    EXPECT_EQ(hex(oneAnc), Bytes(pulled.bytes.begin() + e[1].offset + 20, pulled.bytes.begin() + e[1].offset + 52));
}

} // namespace
