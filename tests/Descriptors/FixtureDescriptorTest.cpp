// On every fixture the descriptors load as their typed classes with the
// values ffprobe and mediainfo read, and the package functions agree with
// the outside readers and the header partition pack.
#include "StandardDictionary.h"
#include "StructuralTesting.h"
#include "TestSupport.h"

#include "Metadata/Structural/ContentStorage.h"
#include "Metadata/Structural/GenericDescriptor.h"
#include "Metadata/Structural/GenericPackage.h"
#include "Metadata/Structural/PackageHelpers.h"
#include "Metadata/Structural/PictureDescriptors.h"
#include "Metadata/Structural/Preface.h"
#include "Metadata/Structural/SoundDescriptors.h"
#include "Metadata/Structural/Track.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <typeinfo>

using namespace Velmora;
using namespace Velmora::Metadata::Structural;
using namespace StructuralTesting;

namespace {

// The EssenceContainers batch of the file's first (header) partition pack,
// read from the bytes: 16-byte key, BER length, 80 bytes of fixed fields.
std::vector<std::string> headerPackContainers(const std::string& fixture)
{
    const std::vector<unsigned char> file = VelmoraTest::fixtureBytes(fixture);
    // Starts just past the 16-byte key, at the first length byte.
    std::size_t at = 16;
    const unsigned char first = file.at(at++);
    // In the long form the top bit is set and the low seven bits count the length bytes that
    // follow. With 0x83, three more are skipped and the fixed fields start at 20; a short length
    // is the single byte, and they start at 17.
    if (first & 0x80)
        at += first & 0x7f;
    at += 80;
    // Reads a big-endian 32-bit number. The casts to unsigned come before the shifts, so a high
    // byte of 0x80 or more does not run into the sign bit of int.
    auto be32 = [&](std::size_t p) {
        return (unsigned(file.at(p)) << 24) | (unsigned(file.at(p + 1)) << 16) |
               (unsigned(file.at(p + 2)) << 8) | file.at(p + 3);
    };
    // The batch starts with its item count and item size, four bytes each, so the labels begin 8
    // bytes in. The loop steps by 16, which is why the size is checked.
    const unsigned count = be32(at), size = be32(at + 4);
    EXPECT_EQ(16u, size);
    std::vector<std::string> labels;
    for (unsigned i = 0; i < count; ++i)
        labels.push_back(hexOf(&file.at(at + 8 + 16 * i), 16));
    return labels;
}

// Gives the name mediainfo uses for a descriptor's class. The comparison is by exact type, because
// a cast would also match derived classes and make the result depend on the order of the tests. An
// unlisted class gives its raw type name, which then stands out in the comparison of the name
// lists.
std::string mediainfoName(const GenericDescriptor& d)
{
    const std::type_info& t = typeid(d);
    if (t == typeid(MultipleDescriptor))
        return "Multiple Descriptor";
    if (t == typeid(CDCIEssenceDescriptor))
        return "CDCI Essence Descriptor";
    if (t == typeid(RGBAEssenceDescriptor))
        return "RGBA Essence Descriptor";
    if (t == typeid(MPEG2VideoDescriptor))
        return "MPEG-2 Video Descriptor";
    if (t == typeid(GenericSoundEssenceDescriptor))
        return "Generic Sound Essence Descriptor";
    if (t == typeid(WAVEAudioEssenceDescriptor))
        return "Wave Audio Descriptor";
    if (t == typeid(AES3AudioEssenceDescriptor))
        return "AES3 Descriptor";
    return t.name();
}

// Holds two views of one fixture: the metadata loaded by the library and what the outside readers
// reported. The parameter is the fixture's name.
class FixtureDescriptors : public testing::TestWithParam<std::string> {
protected:
    void SetUp() override
    {
        metadata = readerHeaderMetadata(GetParam());
        // A fatal failure in SetUp keeps the test body from running, so the tests use metadata and
        // storage without checking them again.
        ASSERT_TRUE(metadata);
        seen = outside(GetParam());
        storage = findPreface(*metadata)->contentStorage();
        ASSERT_NE(nullptr, storage);
    }

    // Collects the source packages that have a descriptor, in storage order; those without one are
    // left out. The pointers stay valid only as long as the metadata.
    std::vector<SourcePackage*> filePackages() const
    {
        std::vector<SourcePackage*> files;
        for (unsigned i = 0; i < storage->packagesCount(); ++i)
            if (SourcePackage* p = dynamic_cast<SourcePackage*>(storage->package(i)))
                if (p->descriptor())
                    files.push_back(p);
        return files;
    }

    // The ffprobe value of the first stream of a kind, "" without one.
    std::string stream(const std::string& kind, const std::string& key) const
    {
        // Stream numbers run upwards from 0, and the first one without a codec_type ends the
        // search. A stream that lacks the wanted key also gives "", so callers treat both cases as
        // nothing to compare.
        for (int i = 0;; ++i) {
            const std::string prefix = "streams.stream." + std::to_string(i) + ".";
            auto type = seen.ffprobe.find(prefix + "codec_type");
            if (type == seen.ffprobe.end())
                return "";
            if (type->second == kind) {
                auto value = seen.ffprobe.find(prefix + key);
                return value == seen.ffprobe.end() ? "" : value->second;
            }
        }
    }

    std::unique_ptr<Metadata::PartitionMetadata> metadata;
    Outside seen;
    // Points into metadata and is not owned.
    ContentStorage* storage = nullptr;
};

// Compares the descriptors in two ways: the class names as a whole list, and the picture and sound
// values one descriptor at a time.
TEST_P(FixtureDescriptors, DescriptorsAreTheirClassesWithTheReadersValues)
{
    std::vector<std::string> ours, theirs;
    for (const OutsideSet& s : seen.sets)
        if (s.name.find("Descriptor") != std::string::npos)
            theirs.push_back(s.name);
    for (SourcePackage* package : filePackages()) {
        // A multiple descriptor is listed together with its sub-descriptors, since it has a
        // mediainfo name of its own.
        std::vector<const GenericDescriptor*> all{package->descriptor()};
        if (const MultipleDescriptor* m = dynamic_cast<const MultipleDescriptor*>(package->descriptor()))
            for (unsigned i = 0; i < m->subDescriptorsCount(); ++i)
                all.push_back(m->subDescriptor(i));
        for (const GenericDescriptor* d : all) {
            ASSERT_NE(nullptr, d);
            ours.push_back(mediainfoName(*d));
            // The cast accepts every picture class. With frameLayout 1 the heights are doubled
            // before comparing, so a stored 288 is checked as 576; without a frameLayout the
            // factor is 1.
            if (const auto* picture = dynamic_cast<const GenericPictureEssenceDescriptor*>(d)) {
                // Separate fields: the readers give the frame, twice a field.
                const unsigned factor =
                    picture->frameLayout() && picture->frameLayout()->value() == 1 ? 2 : 1;
                ASSERT_NE(nullptr, picture->storedWidth());
                ASSERT_NE(nullptr, picture->storedHeight());
                // ffprobe may report no video stream, in which case only mediainfo's values are
                // compared.
                if (!stream("video", "width").empty()) {
                    EXPECT_EQ(stream("video", "width"), std::to_string(picture->storedWidth()->value()));
                    EXPECT_EQ(stream("video", "height"),
                              std::to_string(factor * picture->storedHeight()->value()));
                }
                // The display size is optional and the stored size stands in for it. This is the
                // size compared with mediainfo, while ffprobe's is compared with the stored one.
                const Types::UInt32* width =
                    picture->displayWidth() ? picture->displayWidth() : picture->storedWidth();
                const Types::UInt32* height =
                    picture->displayHeight() ? picture->displayHeight() : picture->storedHeight();
                EXPECT_EQ(seen.mediainfo.at("width"), std::to_string(width->value()));
                EXPECT_EQ(seen.mediainfo.at("height"), std::to_string(factor * height->value()));
            }
            if (const auto* sound = dynamic_cast<const GenericSoundEssenceDescriptor*>(d)) {
                ASSERT_NE(nullptr, sound->audioSamplingRate());
                ASSERT_NE(nullptr, sound->channelCount());
                ASSERT_NE(nullptr, sound->quantizationBits());
                const Types::Rational& rate = *sound->audioSamplingRate();
                // Makes sure that the division below is exact: 48000/1 gives "48000", whereas a
                // fractional rate would be cut off without notice.
                ASSERT_EQ(0, rate.numerator() % rate.denominator());
                const std::string hz = std::to_string(rate.numerator() / rate.denominator());
                const std::string channels = std::to_string(sound->channelCount()->value());
                const std::string bits = std::to_string(sound->quantizationBits()->value());
                if (!stream("audio", "sample_rate").empty()) {
                    EXPECT_EQ(stream("audio", "sample_rate"), hz);
                    EXPECT_EQ(stream("audio", "channels"), channels);
                    EXPECT_EQ(stream("audio", "bits_per_sample"), bits);
                }
                // A file can hold several sound descriptors of one class, so it is enough that one
                // mediainfo set of that name agrees in all three values.
                bool agreed = false;
                // rfind from position 0 is a prefix test. The space after the number matters:
                // without it, 1 channel would also match a text starting with "16".
                for (const OutsideSet* s : seen.setsNamed(mediainfoName(*d)))
                    agreed |= s->item("AudioSamplingRate") == hz + ".000" &&
                              s->item("ChannelCount").rfind(channels + " ", 0) == 0 &&
                              s->item("QuantizationBits").rfind(bits + " ", 0) == 0;
                EXPECT_TRUE(agreed) << mediainfoName(*d);
            }
        }
    }
    // The two sides list descriptors in different orders. Sorting removes that difference but
    // keeps duplicates, so the number of each class is compared as well.
    std::sort(ours.begin(), ours.end());
    std::sort(theirs.begin(), theirs.end());
    EXPECT_EQ(theirs, ours);
}

TEST_P(FixtureDescriptors, MaterialDurationAndStartTimecode)
{
    const MaterialPackage* material = nullptr;
    // Stops at the first material package.
    for (unsigned i = 0; i < storage->packagesCount() && !material; ++i)
        material = dynamic_cast<MaterialPackage*>(storage->package(i));
    ASSERT_NE(nullptr, material);
    const Templates::Rational<long long> seconds = packageDurationInSeconds(*material);
    // A file written to a pipe keeps unknown durations in its header
    // metadata (mediainfo takes its duration from the essence).
    bool unknown = false;
    // A set may carry several Duration items; equal keys are neighbours, so the walk ends at the
    // first other key. The number is 2^64 - 1, which is -1 read as a signed 64-bit value, and
    // packageDurationInSeconds gives -1 for it as well.
    for (const OutsideSet& s : seen.sets)
        for (auto item = s.items.find("Duration"); item != s.items.end() && item->first == "Duration"; ++item)
            unknown |= item->second.rfind("18446744073709551615 ", 0) == 0;
    if (unknown)
        EXPECT_EQ(Templates::Rational<long long>(-1), seconds);
    else {
        // A positive denominator is needed before the division into milliseconds.
        ASSERT_GT(seconds.denominator(), 0);
        // For example, 12/25 of a second gives 12000 / 25 = 480 ms. The remainder check that
        // follows shows that nothing was cut off.
        EXPECT_EQ(seen.mediainfo.at("duration"),
                  std::to_string(seconds.numerator() * 1000 / seconds.denominator()));
        EXPECT_EQ(0, seconds.numerator() * 1000 % seconds.denominator());
    }

    auto tag = seen.ffprobe.find("format.tags.timecode");
    // Without a timecode tag there is nothing to compare the start with; the duration has been
    // checked by then.
    if (tag == seen.ffprobe.end())
        return;
    const Utils::TimeCode start = startTimecode(*material);
    ASSERT_TRUE(start.isDefined());
    EXPECT_EQ(25, start.frameRate());
    // Two digits per field and three colons take 11 characters plus the null; snprintf keeps
    // anything longer within the buffer.
    char text[16];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u:%02u", start.hours(), start.minutes(), start.seconds(),
                  start.frames());
    EXPECT_EQ(tag->second, text);
}

// Three sources must agree on the labels: the raw bytes of the partition pack, the batch from the
// metadata, and the label found for each track.
TEST_P(FixtureDescriptors, EssenceLabelsAreThePartitionPacksContainers)
{
    const std::vector<std::string> pack = headerPackContainers(GetParam());
    Templates::auto_ptr<Types::Batch> labels = essenceContainers(*metadata);
    std::vector<std::string> fromPreface;
    for (unsigned i = 0; i < labels->size(); ++i)
        fromPreface.push_back(hexOf(dynamic_cast<const Types::UniversalLabel*>(&labels->at(i))));
    // Neither list is sorted, so the order of the labels has to match too.
    EXPECT_EQ(pack, fromPreface);

    for (SourcePackage* package : filePackages()) {
        Templates::list<TimelineTrack*> tracks;
        getAllEssenceTracks(*package, tracks);
        // Keeps the loop below from passing merely because it had no track to check.
        EXPECT_FALSE(tracks.empty());
        for (TimelineTrack* track : tracks) {
            const Types::UniversalLabel* label = essenceULOfTrack(*package, track);
            ASSERT_NE(nullptr, label);
            EXPECT_NE(pack.end(), std::find(pack.begin(), pack.end(), hexOf(label)));
            const FileDescriptor* file = fileDescriptorForTrack(*package, track->trackID()->value());
            ASSERT_NE(nullptr, file);
            // Under a multiple descriptor each sub-descriptor names its track, so the one returned
            // must carry this track's ID. A descriptor that stands alone is not required to have
            // the link.
            if (dynamic_cast<const MultipleDescriptor*>(package->descriptor())) {
                ASSERT_NE(nullptr, file->linkedTrack());
                EXPECT_EQ(track->trackID()->value(), file->linkedTrack()->value());
            }
        }
        // The fixtures carry their essence inside the file, so neither the package nor the
        // metadata as a whole may be reported as external.
        EXPECT_FALSE(isExternalEssence(*metadata, *package));
    }
    EXPECT_FALSE(hasExternalEssence(*metadata));
}

// Runs each test above once for every fixture file, with the test name made from the parameter.
INSTANTIATE_TEST_SUITE_P(Fixtures, FixtureDescriptors, testing::ValuesIn(VelmoraTest::mxfFixtures()),
                         VelmoraTest::fixtureTestName);

} // namespace

namespace {

// A fixture's header metadata whose multiple descriptor names itself as its
// first sub-descriptor (made by fuzz/packagehelpers/make_corpus.py): the
// descriptor walks end, and the track keeps its label through its linked
// sub-descriptor.
TEST(CyclicDescriptors, AFileWhoseMultipleDescriptorHoldsItself)
{
    const std::vector<unsigned char> bytes = VelmoraTest::readFile(
        std::string(VELMORA_TEST_DATA) + "/../../fuzz/packagehelpers/corpus/op1a_mpeg2_pcm_0_cyclic");
    auto m = HeaderMetadataTesting::loadHeaderMetadata(bytes, VelmoraDictionary::standardDictionary());
    ContentStorage* storage = findPreface(*m)->contentStorage();
    const SourcePackage* file = nullptr;
    // A source package without a descriptor leaves the pointer null, so the search goes on to the
    // next one.
    for (unsigned i = 0; i < storage->packagesCount() && !file; ++i)
        if (const SourcePackage* p = dynamic_cast<SourcePackage*>(storage->package(i)))
            file = p->descriptor() ? p : nullptr;
    ASSERT_NE(nullptr, file);
    const MultipleDescriptor* multiple = dynamic_cast<const MultipleDescriptor*>(file->descriptor());
    ASSERT_NE(nullptr, multiple);
    // Confirms that the loaded file really contains the loop; without it the calls below would
    // show nothing about cycles.
    ASSERT_EQ(multiple, multiple->subDescriptor(0));
    // These calls have to look into the descriptors. A walk that kept following the first
    // sub-descriptor would come back to the same object each time and not return.
    EXPECT_FALSE(isExternalEssence(*m, *file));
    EXPECT_FALSE(hasExternalEssence(*m));
    Templates::list<TimelineTrack*> tracks;
    getAllEssenceTracks(*file, tracks);
    ASSERT_FALSE(tracks.empty());
    // What counts here is that the lookup ends for every track.
    for (const TimelineTrack* track : tracks)
        essenceULOfTrack(*file, track);
}

} // namespace
