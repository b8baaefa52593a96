// Header metadata built from nothing through the typed setters is written in
// orders 0 and 1, loads again with equal typed values and writes again
// byte for byte.
#include "StructuralTesting.h"

#include "DictionaryBuilder.h"
#include "StandardDictionary.h"
#include "TestSupport.h"

#include "Metadata/DMS1/DMS1MetadataKeys.h"
#include "Metadata/Structural/ContentStorage.h"
#include "Metadata/Structural/DataDefinitionULs.h"
#include "Metadata/Structural/EssenceContainerData.h"
#include "Metadata/Structural/GenericDescriptor.h"
#include "Metadata/Structural/GenericPackage.h"
#include "Metadata/Structural/Identification.h"
#include "Metadata/Structural/Preface.h"
#include "Metadata/Structural/Sequence.h"
#include "Metadata/Structural/StructuralMetadataKeys.h"
#include "Metadata/Structural/Track.h"

#include <gtest/gtest.h>

using namespace Velmora;
using namespace Velmora::Metadata::Structural;
using namespace HeaderMetadataTesting;
using namespace StructuralTesting;
using Metadata::MetadataSet;
using Metadata::PartitionMetadata;
namespace Keys = StructuralMetadataKeys;

namespace {

// Only the first 13 bytes and the last are given; the initialiser leaves the bytes between them
// zero. umid(1) and umid(2) thus differ in the last byte alone, so packages that must be told
// apart need different numbers.
Types::UMID32 umid(unsigned char last)
{
    unsigned char b[32] = {0x06, 0x0a, 0x2b, 0x34, 0x01, 0x01, 0x01, 0x05, 0x01, 0x01, 0x0d, 0x20, 0x13};
    b[31] = last;
    return Types::UMID32(b);
}

// Works like umid() with 16 bytes: uuid(1) is 5a 11, thirteen zero bytes and 01. The number is all
// that separates the product UID from the generation UID.
Types::UUID uuid(unsigned char last)
{
    unsigned char b[16] = {0x5a, 0x11};
    b[15] = last;
    return Types::UUID(b);
}

// The temporary that W() returns lives until the return expression is done, so c_str() stays valid
// while the UTF16String is constructed.
Types::UTF16String utf16(const char* s)
{
    return Types::UTF16String(VelmoraTest::W(s).c_str());
}

// Everything the test sets, read back through the typed getters.
std::vector<std::string> typedValues(PartitionMetadata& m)
{
    // The order of the strings matters to callers: six for the preface and its identification come
    // first, so index 6 is the first package. A string added before the package loop shifts the
    // values[6] that the round-trip test checks.
    std::vector<std::string> v;
    // Results are dereferenced without null checks from here on, so the metadata must have the
    // shape that buildHeaderMetadata() gives it: one identification, a primary package, and
    // timeline tracks with a sequence and a component.
    Preface* preface = findPreface(m);
    v.push_back(hexOf(preface->operationalPattern()));
    v.push_back(std::to_string(preface->essenceContainersCount()) + " " +
                hexOf(preface->essenceContainer(0)));
    v.push_back(std::to_string(preface->version()->major()) + "." +
                std::to_string(preface->version()->minor()));
    const Identification* id = preface->identification(0);
    v.push_back(text(id->companyName()) + "|" + text(id->productName()) + "|" + text(id->platform()) + "|" +
                uuidText(id->productUID()) + "|" + uuidText(id->thisGenerationUID()));
    // Goes through the preface's generation link instead of identification(0). With the link
    // intact this repeats the last UID of the string before, uuid(2) in the built metadata.
    v.push_back(uuidText(preface->generation()->thisGenerationUID()));
    ContentStorage* storage = preface->contentStorage();
    v.push_back(hexOf(preface->primaryPackage()->packageUID()));
    for (unsigned p = 0; p < storage->packagesCount(); ++p) {
        GenericPackage* package = storage->package(p);
        // A package that is not a MaterialPackage is labelled "source". The year stands for the
        // whole creation date.
        v.push_back(std::string(dynamic_cast<MaterialPackage*>(package) ? "material " : "source ") +
                    hexOf(package->packageUID()) + " " + text(package->packageName()) + " " +
                    std::to_string(package->packageCreationDate()->year()));
        // One string per track, made from the track, its sequence and the sequence's first
        // component. Data definition and duration are taken from both sequence and component, so a
        // difference between the two levels shows in the string.
        for (unsigned t = 0; t < package->tracksCount(); ++t) {
            TimelineTrack* track = dynamic_cast<TimelineTrack*>(package->track(t));
            Sequence* sequence = track->sequence();
            StructuralComponent* component = sequence->structuralComponent(0);
            std::string line =
                " track " + std::to_string(track->trackID()->value()) + " " +
                std::to_string(track->trackNumber()->value()) + " " +
                std::to_string(track->editRate()->numerator()) + "/" +
                std::to_string(track->editRate()->denominator()) + " " + hexOf(sequence->dataDefinition()) +
                " " + std::to_string(sequence->duration()->value()) + " " +
                hexOf(component->dataDefinition()) + " " + std::to_string(component->duration()->value());
            // The UID printed is that of the package the clip resolves to, not the one stored in
            // the clip. A file package's own clip resolves to none, so null goes to hexOf(), while
            // its sourceTrack() still gives a value, 0.
            if (SourceClip* clip = dynamic_cast<SourceClip*>(component))
                line += " clip " +
                        hexOf(clip->sourcePackage() ? clip->sourcePackage()->packageUID() : nullptr) + " " +
                        std::to_string(clip->sourceTrack()->value());
            if (TimecodeComponent* tc = dynamic_cast<TimecodeComponent*>(component))
                line += " timecode " + std::to_string(tc->roundedTimecodeBase()->value()) + " " +
                        std::to_string(tc->startTimecode()->value()) + " " +
                        std::to_string(tc->dropFrame()->value());
            v.push_back(line);
        }
        // Only source packages are asked for a descriptor, and it must be a MultipleDescriptor
        // because the cast result is used at once. The material package adds no strings here.
        if (SourcePackage* source = dynamic_cast<SourcePackage*>(package)) {
            MultipleDescriptor* multiple = dynamic_cast<MultipleDescriptor*>(source->descriptor());
            v.push_back(" multiple " + std::to_string(multiple->subDescriptorsCount()) + " " +
                        std::to_string(multiple->sampleRate()->numerator()));
            for (unsigned d = 0; d < multiple->subDescriptorsCount(); ++d) {
                // linkedTrack() reads back as a track ID number, although the setter in
                // buildHeaderMetadata() is given the track object.
                FileDescriptor* file = multiple->subDescriptor(d);
                v.push_back("  file " + std::to_string(file->linkedTrack()->value()) + " " +
                            std::to_string(file->sampleRate()->numerator()) + " " +
                            hexOf(file->essenceContainer()) + " " +
                            std::to_string(file->containerDuration()->value()));
            }
        }
    }
    // Takes the UID from the package object that linkedPackage() resolves to, so this string
    // depends on the link working after a load and not just on the stored bytes.
    for (unsigned e = 0; e < storage->essenceContainerDataCount(); ++e) {
        EssenceContainerData* data = storage->essenceContainerData(e);
        v.push_back("data " + hexOf(data->linkedPackage()->packageUID()) + " " +
                    std::to_string(data->bodySID()->value()) + " " +
                    std::to_string(data->indexSID()->value()));
    }
    return v;
}

// Builds a material package with three tracks over a file package with two. The file package's
// tracks come first because the material clips and the sub-descriptors are linked to those track
// objects. The returned metadata is the caller's way to everything made here.
std::unique_ptr<PartitionMetadata> buildHeaderMetadata()
{
    std::unique_ptr<PartitionMetadata> m = emptyMetadata(VelmoraDictionary::standardDictionary());
    Preface* preface = make<Preface>(*m, Keys::preface());
    Identification* id = make<Identification>(*m, Keys::identification());
    const Types::UTF16String company = utf16("Velmora"), product = utf16("Structural test"),
                             platform = utf16("Test");
    const Types::UUID productUID = uuid(1), generation = uuid(2);
    // One timestamp serves the identification, the preface and both packages. Its year is the 2026
    // expected at the end of values[6].
    const Types::Timestamp when(2026, 12, 27, 12, 0, 0, static_cast<unsigned short>(0));
    const Types::ProductVersion version(1, 2, 3, 4, Types::ProductVersion::VERSION_RELEASED);
    id->companyName(&company);
    id->productName(&product);
    id->platform(&platform);
    id->productUID(&productUID);
    id->thisGenerationUID(&generation);
    id->modifiedDate(&when);
    id->productVersion(&version);
    preface->addIdentification(0, id);
    // id already has its thisGenerationUID here, so reading the UID through preface->generation()
    // gives uuid(2).
    preface->generation(id);
    preface->lastModifiedDate(&when);
    const Types::VersionType prefaceVersion(1, 3);
    preface->version(&prefaceVersion);
    const Types::UniversalLabel op(VelmoraTest::label("06.0e.2b.34.04.01.01.01.0d.01.02.01.01.01.09.00"));
    // The same label goes to the preface, the multiple descriptor and both file descriptors, so
    // the container the preface lists is the one the descriptors name.
    const Types::UniversalLabel container(
        VelmoraTest::label("06.0e.2b.34.04.01.01.03.0d.01.03.01.02.7f.01.00"));
    preface->operationalPattern(&op);
    preface->appendEssenceContainer(container);

    ContentStorage* storage = make<ContentStorage>(*m, Keys::contentStorage());
    preface->contentStorage(storage);
    MaterialPackage* material = make<MaterialPackage>(*m, Keys::materialPackage());
    SourcePackage* file = make<SourcePackage>(*m, Keys::sourcePackage());
    const Types::UMID32 materialUID = umid(1), fileUID = umid(2);
    const Types::UTF16String materialName = utf16("Material"), fileName = utf16("File");
    material->packageUID(&materialUID);
    material->packageName(&materialName);
    file->packageUID(&fileUID);
    file->packageName(&fileName);
    // The casts give the braced list a single element type; with two different pointer types it
    // could not be deduced. Material comes first and so becomes package 0, which values[6] relies
    // on.
    for (GenericPackage* p : {static_cast<GenericPackage*>(material), static_cast<GenericPackage*>(file)}) {
        p->packageCreationDate(&when);
        p->packageModifiedDate(&when);
        storage->appendPackage(p);
    }
    preface->primaryPackage(material);

    // The file package gets picture as track 1 and sound as track 2. The clips are made inline, so
    // the next loop has to fetch them back through the sequence.
    TimelineTrack* picture = addTimelineTrack(*m, *file, 1, 0x15010500, DataDefinitionULs::picture(),
                                      make<SourceClip>(*m, Keys::sourceClip()));
    TimelineTrack* sound = addTimelineTrack(*m, *file, 2, 0x16010101, DataDefinitionULs::audio(),
                                    make<SourceClip>(*m, Keys::sourceClip()));
    for (TimelineTrack* t : {picture, sound}) {
        SourceClip* clip = dynamic_cast<SourceClip*>(t->sequence()->structuralComponent(0));
        // Null for both ends the reference chain in the file package. The clip then reads back a
        // source package UID of 64 zero digits and a source track of 0, as ValuesAreTheOnesSet
        // checks.
        clip->sourcePackage(nullptr);
        clip->sourceTrack(nullptr);
    }
    TimecodeComponent* timecode = make<TimecodeComponent>(*m, Keys::timecodeComponent());
    const Types::UInt16 base(25);
    // At the rounded base of 25 set above, 90000 frames are 3600 seconds, a start timecode of one
    // hour.
    const Types::Position start(90000);
    const Types::Boolean drop(false);
    timecode->roundedTimecodeBase(&base);
    timecode->startTimecode(&start);
    timecode->dropFrame(&drop);
    // The timecode track takes ID 1 and index 0 in the material package, which is why the tracks
    // that follow are numbered one above their file tracks.
    addTimelineTrack(*m, *material, 1, 0, DataDefinitionULs::timecode12MInactive(), timecode);
    for (TimelineTrack* fileTrack : {picture, sound}) {
        SourceClip* clip = make<SourceClip>(*m, Keys::sourceClip());
        // File tracks 1 and 2 become material tracks 2 and 3. The data definition is taken from
        // the file track's sequence, so both ends of the reference carry the same one.
        addTimelineTrack(*m, *material, fileTrack->trackID()->value() + 1, 0,
                 *fileTrack->sequence()->dataDefinition(), clip);
        clip->sourcePackage(file);
        clip->sourceTrack(fileTrack);
    }

    MultipleDescriptor* multiple = make<MultipleDescriptor>(*m, Keys::multipleDescriptor());
    // The rates differ on purpose of the read-back: the multiple descriptor and picture use 25/1,
    // sound 48000/1, so typedValues() shows which descriptor a rate came from.
    const Types::Rational rate(25, 1), audioRate(48000, 1);
    const Types::Length duration(10);
    multiple->sampleRate(&rate);
    multiple->essenceContainer(&container);
    multiple->containerDuration(&duration);
    for (TimelineTrack* t : {picture, sound}) {
        FileDescriptor* d = make<FileDescriptor>(*m, Keys::fileDescriptor());
        d->linkedTrack(t);
        d->sampleRate(t == picture ? &rate : &audioRate);
        d->essenceContainer(&container);
        d->containerDuration(&duration);
        // The current count is used as the insertion index, which appends: picture goes in at 0
        // and sound at 1. ValuesAreTheOnesSet expects sub-descriptor 1 to link to track 2.
        multiple->addSubDescriptor(multiple->subDescriptorsCount(), d);
    }
    file->descriptor(multiple);

    EssenceContainerData* data = make<EssenceContainerData>(*m, Keys::essenceContainerData());
    // Two different numbers, so that a mix-up of the body and index stream IDs would show in the
    // "data" string.
    const Types::UInt32 bodySID(1), indexSID(2);
    data->linkedPackage(file);
    data->bodySID(&bodySID);
    data->indexSID(&indexSID);
    storage->appendEssenceContainerData(data);
    return m;
}

// The parameter is the order in which the sets are written, handed to write() as its third
// argument.
class BuildFromNothing : public testing::TestWithParam<int> {};

TEST_P(BuildFromNothing, WritesLoadsAndWritesAgainByteForByte)
{
    std::unique_ptr<PartitionMetadata> built = buildHeaderMetadata();
    const std::vector<std::string> values = typedValues(*built);
    // Pins one string to known input. The comparison further down sets getters against getters, so
    // it would also pass if they returned the same wrong value before and after loading.
    ASSERT_EQ(std::string("material ") + hexOf(umid(1).rawBuffer(), 32) + " Material 2026", values[6]);

    const Bytes first = write(*built, true, GetParam(), true);
    std::unique_ptr<PartitionMetadata> loaded =
        loadHeaderMetadata(first, VelmoraDictionary::standardDictionary());
    // The number of sets is compared too, because typedValues() would not notice a set that
    // nothing it visits refers to.
    EXPECT_EQ(built->size(), loaded->size());
    EXPECT_EQ(values, typedValues(*loaded));
    // Written in the same order as the first time; a different order could give other bytes for
    // equal metadata.
    EXPECT_EQ(first, write(*loaded, true, GetParam(), true));
}

// The prefix makes the suite's name Orders/BuildFromNothing, so it stays apart from the plain
// tests below that use the bare name.
INSTANTIATE_TEST_SUITE_P(Orders, BuildFromNothing, testing::Values(0, 1));

TEST(BuildFromNothing, ValuesAreTheOnesSet)
{
    std::unique_ptr<PartitionMetadata> built = buildHeaderMetadata();
    Preface* preface = findPreface(*built);
    MaterialPackage* material = dynamic_cast<MaterialPackage*>(preface->primaryPackage());
    ASSERT_NE(nullptr, material);
    // Timecode track, then one track per file track, each clip resolving to
    // the file track of its SourceTrackID.
    ASSERT_EQ(3u, material->tracksCount());
    // Index 2 is the third track, the one for sound: timecode is at 0 and picture at 1. Its clip
    // must therefore lead to file track 2.
    SourceClip* clip = dynamic_cast<SourceClip*>(material->track(2)->sequence()->structuralComponent(0));
    ASSERT_NE(nullptr, clip);
    SourcePackage* file = dynamic_cast<SourcePackage*>(clip->sourcePackage());
    ASSERT_NE(nullptr, file);
    EXPECT_EQ(2u, clip->sourceTrack()->value());
    // The two calls pick different overloads: a Types::UInt32 looks the track up by its ID, a
    // plain unsigned by its index. ID 2 and index 1 are both the sound track.
    EXPECT_EQ(file->track(Types::UInt32(2)), file->track(1u));
    // The file package's own clips end the chain.
    SourceClip* end = dynamic_cast<SourceClip*>(file->track(0u)->sequence()->structuralComponent(0));
    EXPECT_EQ(std::string(64, '0'), hexOf(end->sourcePackageUID()));
    EXPECT_EQ(nullptr, end->sourcePackage());
    EXPECT_EQ(0u, end->sourceTrack()->value());
    MultipleDescriptor* multiple = dynamic_cast<MultipleDescriptor*>(file->descriptor());
    ASSERT_NE(nullptr, multiple);
    EXPECT_EQ(2u, multiple->subDescriptor(1)->linkedTrack()->value());
    // Compares pointers: the link must give the very package object that the clip resolved to, not
    // one with an equal UID.
    EXPECT_EQ(file, preface->contentStorage()->essenceContainerData(0)->linkedPackage());
}

// Nothing here is attached to the preface or to a content storage, so after loading the sets are
// looked up by key and not by walking down from the preface.
TEST(BuildFromNothing, DescriptiveComponentsKeepTheirClassesAndKeys)
{
    std::unique_ptr<PartitionMetadata> m = emptyMetadata(VelmoraDictionary::standardDictionary());
    make<Preface>(*m, Keys::preface());
    SourcePackage* package = make<SourcePackage>(*m, Keys::sourcePackage());
    const Types::UMID32 uid = umid(7);
    package->packageUID(&uid);
    TimelineTrack* track = make<TimelineTrack>(*m, Keys::timelineTrack());
    // The ID 3 is what the clip's source track, its track list and the segment's track list must
    // all give back after loading.
    const Types::UInt32 three(3);
    track->trackID(&three);
    package->addTrack(0, track);

    DMSourceClip* clip = make<DMSourceClip>(*m, Keys::dmSourceClip());
    const Types::Position start(12);
    clip->startPosition(&start);
    clip->sourcePackage(package);
    clip->sourceTrack(track);
    // The track object is passed in, but the list holds its ID: tracks(0)->value() reads 3 below.
    clip->appendTracks(*track);
    DMSegment* segment = make<DMSegment>(*m, Keys::dmSegment());
    // Created by key alone and held as a plain MetadataSet; the segment's link needs no typed
    // class, and the key is compared again after loading.
    MetadataSet* framework = m->createMetadataSet(Metadata::DMS1::DMS1MetadataKeys::clipFramework());
    segment->dmFramework(framework);
    const Types::UTF16String comment = utf16("a comment");
    segment->eventComment(&comment);
    segment->appendTrack(*track);

    const Bytes written = write(*m, true, 0, true);
    std::unique_ptr<PartitionMetadata> loaded =
        loadHeaderMetadata(written, VelmoraDictionary::standardDictionary());
    ASSERT_EQ(1u, loaded->find(Keys::dmSourceClip()).size());
    DMSourceClip* again = dynamic_cast<DMSourceClip*>(loaded->find(Keys::dmSourceClip()).front());
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(12, again->startPosition()->value());
    ASSERT_NE(nullptr, again->sourcePackage());
    // The loaded package is a different object from the one built, so the UIDs are compared as
    // text instead of the pointers.
    EXPECT_EQ(hexOf(&uid), hexOf(again->sourcePackage()->packageUID()));
    EXPECT_EQ(3u, again->sourceTrack()->value());
    ASSERT_EQ(1u, again->tracksCount());
    EXPECT_EQ(3u, again->tracks(0)->value());

    DMSegment* segmentAgain = dynamic_cast<DMSegment*>(loaded->find(Keys::dmSegment()).front());
    ASSERT_NE(nullptr, segmentAgain);
    ASSERT_NE(nullptr, segmentAgain->dmFramework());
    EXPECT_EQ(Metadata::DMS1::DMS1MetadataKeys::clipFramework(), segmentAgain->dmFramework()->key());
    EXPECT_EQ("a comment", text(segmentAgain->eventComment()));
    EXPECT_EQ(3u, segmentAgain->tracks(0)->value());
    EXPECT_EQ(written, write(*loaded, true, 0, true));
}

} // namespace
