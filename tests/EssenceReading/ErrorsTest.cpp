// Failures of the content storage reader and the essence reader, with their
// classes and texts, and crafted packages that must end typed: a broken
// EssenceContainerData link, a track without Origin, a clip longer than its
// KLV, a negative seek, a clip whose rate does not fit 32 bits.
#include "EssenceReadingTesting.h"

#include "MXFIO/ContentStorageProfile.h"
#include "MXFIO/ContentStorageReader.h"
#include "Metadata/Structural/GenericDescriptor.h"
#include "Metadata/Structural/Sequence.h"
#include "Metadata/Structural/StructuralMetadataKeys.h"
#include "Metadata/Structural/Track.h"

#include <functional>

using namespace Velmora;
using namespace Velmora::Metadata::Structural;
using namespace EssenceReadingTesting;
using MXFIO::EssenceReader;
using Templates::Rational;

namespace {

// The constructor does the checks that ConstructionTable provokes, so its exceptions leave through
// this call.
std::unique_ptr<MXFIO::ContentStorageReader> containerOf(OpenFile& file)
{
    return std::unique_ptr<MXFIO::ContentStorageReader>(
        new MXFIO::ContentStorageReader(file.reader, file.containerData(), true, true, noProfile()));
}

// The first track of the file package that names an element.
TimelineTrack& essenceTrack(const OpenFile& file)
{
    // Tracks with no number or number 0 are passed over. The reference points into the open file's
    // metadata: a change made through it is seen by readers created later, and it must not outlive
    // the file.
    SourcePackage& p = *file.filePackages().front();
    for (unsigned int i = 0; i < p.tracksCount(); ++i) {
        TimelineTrack* t = dynamic_cast<TimelineTrack*>(p.track(i));
        if (t != nullptr && t->trackNumber() != nullptr && t->trackNumber()->value() != 0)
            return *t;
    }
    throw std::runtime_error("no essence track");
}

// A message's class and text from whatever the statement throws.
std::string failure(const std::function<void()>& statement, int& code)
{
    // Code 0 and the text "no exception" make a missing throw show up as an ordinary mismatch in
    // the tables. Exceptions not derived from BaseException pass through and fail the test.
    try {
        statement();
    } catch (const Exceptions::BaseException& e) {
        code = e.errorCode();
        return VelmoraTest::N(e.message());
    }
    code = 0;
    return "no exception";
}

const char* const FIXTURE = "op1a_mpeg2_pcm.mxf";

} // namespace

TEST(ContentStorageReaderErrors, ConstructionTable)
{
    struct Case {
        const char* name;
        std::function<void(OpenFile&)> damage;
        int code;
        const char* message;
    };
    // Each row breaks one step on the way from the EssenceContainerData to the label: its BodySID,
    // the package it links, that package's descriptor, and the label held by the descriptor.
    const Case cases[] = {
        {"no BodySID", [](OpenFile& f) { f.containerData().bodySID(nullptr); }, Exceptions::InvalidID::CODE,
         "bodySID != 0: missing bodySID from essenceContainerdata."},
        {"linked to the material package",
         [](OpenFile& f) { f.containerData().linkedPackage(f.material()); },
         Exceptions::BrokenLink::CODE, "linkedPackage != 0: Source package not found."},
        {"no descriptor", [](OpenFile& f) { f.filePackages().front()->descriptor(nullptr); },
         Exceptions::BrokenLink::CODE, "descriptor != 0: File Descriptor not found."},
        {"no essence container label",
         [](OpenFile& f) {
             // The cast result is used unchecked, so the fixture's descriptor has to be a
             // FileDescriptor.
             dynamic_cast<FileDescriptor*>(f.filePackages().front()->descriptor())->essenceContainer(nullptr);
         },
         Exceptions::NotFound::CODE, "essenceContainerUL != 0: Essence Container UL not found."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Damage changes the open metadata, so each row needs a file of its own, and it has to
        // come before the container is built because the constructor is what should fail.
        OpenFile file(VelmoraTest::fixtureBytes(FIXTURE));
        c.damage(file);
        int code = 0;
        EXPECT_EQ(c.message, failure([&] { containerOf(file); }, code));
        EXPECT_EQ(c.code, code);
    }
}

// Limits the removal of a property to tracks with a track number above zero, so that tracks
// without essence stay whole and the failure comes from the track under test.
bool namesAnElement(const SetItems& items) { return itemNumber(items, 0x4804) > 0; }

TEST(ContentStorageReaderErrors, ElementReaderTable)
{
    const Bytes original = VelmoraTest::fixtureBytes(FIXTURE);
    unsigned int trackID = 0;
    long long length = 0;
    Types::Rational rate(0, 1);
    {
        // The good values are read from an undamaged file first, since some rows remove the very
        // properties they come from. They are copied out because the file closes with this scope.
        OpenFile file(original);
        const TimelineTrack& track = essenceTrack(file);
        trackID = track.trackID()->value();
        length = track.sequence()->duration()->value();
        rate = *track.editRate();
    }
    struct Case {
        const char* name;
        Bytes bytes;
        // Properties that must be absent are cut from the bytes before opening; a value that is
        // merely wrong is set here on the open metadata.
        std::function<void(OpenFile&)> damage;
        unsigned int trackID;
        long long duration;
        int code;
        const char* message;
    };
    const auto none = [](OpenFile&) {};
    // The last row pins the limit in its message: for a track of 10 units, asking for 11 leaves a
    // difference of 1, which is no longer below 1.
    const Case cases[] = {
        {"unknown TrackID", original, none, 99, 1, Exceptions::NotFound::CODE, "track != 0: Track not found."},
        {"no edit rate", withoutProperty(original, TIMELINE_TRACK_KEY, 0x4b01, namesAnElement), none, trackID, 1,
         Exceptions::InvalidElement::CODE, "editRate != 0: Track with invalid editRate"},
        {"no sequence", withoutProperty(original, TIMELINE_TRACK_KEY, 0x4803, namesAnElement), none, trackID, 1,
         Exceptions::InvalidElement::CODE, "sequence != 0: Sequence not present in track."},
        {"no track number", withoutProperty(original, TIMELINE_TRACK_KEY, 0x4804, namesAnElement), none, trackID, 1,
         Exceptions::NotFound::CODE, "trackNumber != 0: Track Number not found."},
        {"track number the container lacks", original,
         [](OpenFile& f) {
             // Differs from the fixture's picture element, 0x15010500, in the last byte alone, so
             // the type of element still looks right but no such element exists.
             const Types::UInt32 other(0x15010599);
             essenceTrack(f).trackNumber(&other);
         },
         trackID, 1, Exceptions::NotFound::CODE,
         "impl_ -> seeker_ -> trackNumberExists (trackNumberValue): Track Number not found in this content Storage."},
        {"one edit unit longer than the track", original, none, trackID, length + 1,
         Exceptions::InvalidElement::CODE, "(sourcePackageDuration - trackDuration) < 1: duration with bad value."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenFile file(c.bytes);
        // The container is built before the damage, the reverse of ConstructionTable: construction
        // has to succeed so that elementReader is the call that meets the fault.
        auto container = containerOf(file);
        c.damage(file);
        int code = 0;
        EXPECT_EQ(c.message, failure([&] { container->elementReader(c.trackID, 0, c.duration, rate); }, code));
        EXPECT_EQ(c.code, code);
    }
    // The track as written, for the whole duration, has a reader.
    OpenFile file(original);
    // A difference of 0 between requested and track duration is the largest that passes. The
    // temporary container lives until the end of the statement, so the reader is checked while it
    // still exists.
    EXPECT_NE(nullptr, containerOf(file)->elementReader(trackID, 0, length, rate).get());
}

TEST(ContentStorageReaderErrors, TrackNumbersAndListeners)
{
    OpenFile file(VelmoraTest::fixtureBytes(FIXTURE));
    auto container = containerOf(file);
    const TimelineTrack& track = essenceTrack(file);
    // The lookup has to be the inverse of the metadata: the track's own number leads back to its
    // ID.
    EXPECT_EQ(track.trackID()->value(), container->trackNumber2TrackID(track.trackNumber()->value()));
    EXPECT_THROW_MESSAGE(container->trackNumber2TrackID(0x12345678), Exceptions::NotFound,
                         "it != impl_ -> metadataInfo_.trackNumber2TrackID.end (): "
                         "TrackNumber has no trackID correnpondent.");
    struct Keeper : MXFIO::SystemItemKLVPacketListener {
        void systemItemPacket(Templates::auto_ptr<KLV::Packet>) override {}
    } a, b;
    container->registerKLVPacketListener(&a);
    EXPECT_THROW_MESSAGE(container->registerKLVPacketListener(&b), Exceptions::InvalidState,
                         "impl_ -> systemItemListener_ == 0: Only one SystemItemKLVPacketListener can be registered.");
    container->unregisterKLVPacketListener();
    // Succeeds only if unregistering freed the single slot; otherwise this throws as the attempt
    // above did.
    container->registerKLVPacketListener(&b);
}

TEST(EssenceReaderErrors, PackagesThatCannotBeRead)
{
    {
        SCOPED_TRACE("no essence track");
        OpenFile file(VelmoraTest::fixtureBytes(FIXTURE));
        // A newly created material package has no tracks, so nothing supplies an edit rate and the
        // master edit period stays zero.
        GenericPackage* empty =
            dynamic_cast<GenericPackage*>(file.metadata->createMetadataSet(StructuralMetadataKeys::materialPackage()));
        ASSERT_NE(nullptr, empty);
        EXPECT_THROW_MESSAGE(essenceReader(file, *empty), Exceptions::InvalidValue,
                             "!(masterEditPeriod_ == 0): Package does not have valid Essence Tracks.");
    }
    {
        SCOPED_TRACE("a timecode component among the clips");
        OpenFile file(VelmoraTest::fixtureBytes(FIXTURE));
        StructuralComponent* timecode = dynamic_cast<StructuralComponent*>(
            file.metadata->createMetadataSet(StructuralMetadataKeys::timecodeComponent()));
        ASSERT_NE(nullptr, timecode);
        // Index 1 places the timecode behind the real clip, so the reader has to check each
        // component and not just the first. The file package is opened because essenceTrack
        // changed one of its tracks.
        essenceTrack(file).sequence()->addStructuralComponent(1, timecode);
        EXPECT_THROW_MESSAGE(essenceReader(file, *file.filePackages().front()), Exceptions::InvalidStructure,
                             "clip != 0: Package contains a invalid clip in the track.");
    }
}

// The EssenceContainerData no longer links the file package: a material
// package skips its clips and reads nothing, a file package is refused.
TEST(EssenceReaderFaults, EssenceContainerDataLinkBroken)
{
    OpenFile file(withoutProperty(VelmoraTest::fixtureBytes(FIXTURE),
                                  "06 0e 2b 34 02 53 01 01 0d 01 01 01 01 01 23 00", 0x2701));
    ASSERT_EQ(nullptr, file.containerData().linkedPackage());
    // With the link gone, the package is found by its type among all packages in the storage.
    SourcePackage* filePackage = nullptr;
    for (unsigned int i = 0; i < file.storage().packagesCount() && filePackage == nullptr; ++i)
        filePackage = dynamic_cast<SourcePackage*>(file.storage().package(i));
    ASSERT_NE(nullptr, filePackage);
    // Unlike the package without tracks, which is refused, this one still opens: its tracks exist,
    // only their clips lead nowhere.
    auto material = essenceReader(file, *file.material());
    EXPECT_EQ(0u, material->essenceTracks());
    EXPECT_TRUE(readAll(*material).empty());
    EXPECT_THROW(essenceReader(file, *filePackage), Exceptions::NotFound);
}

// 0x1102 is the clip's SourceTrackID and 3 the ID of the sound track, so the picture's clip keeps
// its link.
bool soundClip(const SetItems& items) { return itemNumber(items, 0x1102) == 3; }

// Tracks without Origin read as at Origin 0; a clip without SourceTrackID
// is skipped.
TEST(EssenceReaderFaults, AbsentOriginAndSourceTrackID)
{
    const Bytes bytes = VelmoraTest::fixtureBytes(FIXTURE);
    std::vector<Delivery> expected;
    {
        OpenFile file(bytes);
        expected = readAll(*essenceReader(file, *file.material()));
    }
    // Ten edit units on each of two tracks. The fixed count also keeps the comparisons below from
    // passing on two empty lists.
    ASSERT_EQ(20u, expected.size());
    {
        OpenFile file(withoutProperty(bytes, TIMELINE_TRACK_KEY, 0x4b02));
        // Proves that the property is really gone, or the equal deliveries would say nothing.
        ASSERT_EQ(nullptr, dynamic_cast<TimelineTrack&>(essenceTrack(file)).origin());
        EXPECT_EQ(expected, readAll(*essenceReader(file, *file.material())));
        EXPECT_EQ(expected, readAll(*essenceReader(file, *file.filePackages().front())));
    }
    // Only the sound clip loses its source, so what remains is the ten picture deliveries of track
    // 2.
    OpenFile file(withoutProperty(bytes, SOURCE_CLIP_KEY, 0x1102, soundClip));
    auto reader = essenceReader(file, *file.material());
    EXPECT_EQ(1u, reader->essenceTracks());
    const std::vector<Delivery> got = readAll(*reader);
    EXPECT_EQ(10u, got.size());
    for (const Delivery& d : got)
        EXPECT_EQ(2u, d.trackID);
}

// A material package clip one edit unit longer than the clip KLV holds
// skips nothing at the clip's end instead of a wrapped count.
TEST(EssenceReaderFaults, ClipLongerThanItsKLV)
{
    OpenFile file(VelmoraTest::fixtureBytes("opatom_vc3.mxf"));
    MaterialPackage& m = *file.material();
    for (unsigned int i = 0; i < m.tracksCount(); ++i) {
        TimelineTrack* t = dynamic_cast<TimelineTrack*>(m.track(i));
        if (t == nullptr || t->sequence() == nullptr || t->sequence()->structuralComponentsCount() == 0)
            continue;
        // The clip KLV holds 3 units, one fewer than the 4 set here. Taking 4 from 3 in unsigned
        // arithmetic would give a huge skip count, so 0 is expected below. Sequence and component
        // are changed together to keep their durations in agreement.
        const Types::Length four(4);
        t->sequence()->duration(&four);
        t->sequence()->structuralComponent(0)->duration(&four);
    }
    auto reader = essenceReader(file, m);
    EssenceReader::ElementEditUnit unit;
    reader->nextElementEditUnit(4096, unit);
    ASSERT_NE(nullptr, unit.packet.get());
    EXPECT_EQ(3u, unit.editUnitCount);
    EXPECT_EQ(0u, unit.skippedAtEnd);
    EXPECT_EQ(0u, unit.skippedAtStart);
    reader->nextElementEditUnit(4096, unit);
    EXPECT_EQ(nullptr, unit.packet.get());
}

// A negative seek leaves tracks without a current clip: they count as
// ended until the next rewind or seek.
TEST(EssenceReaderFaults, NegativeSeekThenRead)
{
    OpenFile file(VelmoraTest::fixtureBytes(FIXTURE));
    auto reader = essenceReader(file, *file.material());
    const std::vector<Delivery> all = readAll(*reader);
    // One edit unit before the start. The seek reports failure, yet it still moves the reader: the
    // next read yields nothing instead of going on from the old position.
    EXPECT_FALSE(reader->seek(Rational<long long>(-1, 25)));
    EXPECT_TRUE(readAll(*reader).empty());
    reader->rewind();
    EXPECT_EQ(all, readAll(*reader));
    EXPECT_FALSE(reader->seek(Rational<long long>(-3, 1)));
    // Recovery by seek this time, where the first half used rewind; both must give back the full
    // list.
    EXPECT_TRUE(reader->seek(Rational<long long>(0)));
    EXPECT_EQ(all, readAll(*reader));
}

// A clip of 2^31 + 9 edit units at 48000/1 lasts a time whose reciprocal
// needs more than 32 bits: refused instead of a wrapped rate.
TEST(EssenceReaderFaults, ClipRateBeyond32Bits)
{
    OpenFile file(clipWrappedPCM(VelmoraTest::fixtureBytes("opatom_pcm.mxf")));
    SourcePackage& p = *file.filePackages().front();
    // The 9 keeps the fraction from shrinking. 2147483657 shares no factor with 48000, so the rate
    // 48000/2147483657 stays as it is and its denominator exceeds the 32-bit maximum of
    // 2147483647. A plain 2^31 would reduce to 375/16777216 and fit.
    const Types::Length huge((1ll << 31) + 9);
    for (unsigned int i = 0; i < p.tracksCount(); ++i) {
        TimelineTrack* t = dynamic_cast<TimelineTrack*>(p.track(i));
        // The long duration goes to each timeline track that has a sequence, so the test need not
        // pick out the one the container takes its length from.
        if (t != nullptr && t->sequence() != nullptr) {
            const Types::Rational rate(48000, 1);
            t->editRate(&rate);
            t->sequence()->duration(&huge);
        }
    }
    EXPECT_THROW(containerOf(file), Exceptions::InvalidValue);
}

// A multiple descriptor that holds itself: the descriptor search ends and
// still finds each track's own sub-descriptor.
TEST(EssenceReaderFaults, MultipleDescriptorHoldingItself)
{
    OpenFile file(VelmoraTest::fixtureBytes(FIXTURE));
    MultipleDescriptor* multiple = dynamic_cast<MultipleDescriptor*>(file.filePackages().front()->descriptor());
    ASSERT_NE(nullptr, multiple);
    // Placed at index 0, the descriptor meets itself before its real sub-descriptors. A search
    // that simply descended into each entry would never come back.
    multiple->addSubDescriptor(0, multiple);
    ASSERT_EQ(multiple, multiple->subDescriptor(0));
    auto reader = essenceReader(file, *file.material());
    EssenceReader::ElementEditUnit unit;
    reader->nextElementEditUnit(4096, unit);
    ASSERT_NE(nullptr, unit.packet.get());
    ASSERT_NE(nullptr, unit.descriptor);
    EXPECT_NE(multiple, unit.descriptor);
    // Finding some sub-descriptor is not enough: it must be the one linked to the track being
    // delivered.
    EXPECT_EQ(unit.trackID, unit.descriptor->linkedTrack()->value());
    // One packet was already taken above, so 19 remain of the fixture's 20.
    EXPECT_EQ(20u, readAll(*reader).size() + 1);
}
