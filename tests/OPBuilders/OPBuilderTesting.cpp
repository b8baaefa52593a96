/*
 * Builds small header metadata for the builder tests and turns the results into values that
 * compare easily. Source track descriptions go into addFilePackage, which creates the package with
 * its tracks, clips and optional descriptor inside a builder's metadata and hands back plain
 * pointers to them. After the builder has run, the reading functions give labels as dotted text,
 * durations as integers and the whole metadata as bytes. A missing duration or timecode track is
 * read as 999999, so that a test fails on a comparison and not on a null pointer.
 */
#include "OPBuilderTesting.h"

#include "StandardDictionary.h"
#include "TestSupport.h"

#include "DataIO/Memory/MemoryDataSink.h"
#include "Metadata/SimpleElement.h"
#include "Metadata/Structural/ContentStorage.h"
#include "Metadata/Structural/StructuralMetadataULs.h"
#include "Metadata/Structural/DataDefinitionULs.h"
#include "Metadata/Structural/GenericDescriptor.h"
#include "Metadata/Structural/PackageHelpers.h"
#include "Metadata/Structural/Preface.h"
#include "Metadata/Structural/Sequence.h"
#include "Metadata/Structural/SourceClip.h"
#include "Metadata/Structural/StructuralMetadataKeys.h"
#include "Types/Integers.h"
#include "Types/UMID32.h"
#include "Types/UUID.h"

#include <cstdio>
#include <cstring>

using namespace Velmora;
namespace DD = Metadata::Structural::DataDefinitionULs;
namespace Keys = Metadata::Structural::StructuralMetadataKeys;

namespace OPBuilderTesting {

// The data definition is kept as a pointer to the library's constant, and hasDuration keeps its
// default of true; a test clears it to get a track without Duration.
SourceTrack picture(long long duration, int num, int den)
{
    return SourceTrack{&DD::picture(), num, den, duration};
}

SourceTrack sound(long long duration, int num, int den)
{
    return SourceTrack{&DD::audio(), num, den, duration};
}

SourceTrack timecode(long long duration, int num, int den)
{
    return SourceTrack{&DD::timecode12MInactive(), num, den, duration};
}

// Every last byte has its own row in a static table, so a returned pointer stays valid and its
// label is not overwritten when another one is asked for. Asking again for the same byte writes
// the same values.
const unsigned char* containerLabel(unsigned char last)
{
    static unsigned char labels[256][16];
    static const unsigned char base[16] = {0x06, 0x0e, 0x2b, 0x34, 0x04, 0x01, 0x01, 0x01,
                                           0x0d, 0x01, 0x03, 0x01, 0x02, 0x06, 0x01, 0x00};
    std::memcpy(labels[last], base, 16);
    labels[last][15] = last;
    return labels[last];
}

FilePackage addFilePackage(Metadata::PartitionMetadata& metadata, unsigned char id,
                           const std::vector<SourceTrack>& tracks, const unsigned char* label)
{
    FilePackage result;
    result.package =
        dynamic_cast<Metadata::Structural::SourcePackage*>(metadata.createMetadataSet(Keys::sourcePackage()));
    // The bytes not listed are zero and the last one is the id, so packages differ in that byte
    // alone. Two packages that must be told apart need different ids.
    unsigned char umid[32] = {0x06, 0x0a, 0x2b, 0x34, 0x01, 0x01, 0x01, 0x05, 0x01, 0x01, 0x0d, 0x20, 0x13};
    umid[31] = id;
    const Types::UMID32 uid(umid);
    result.package->packageUID(&uid);
    unsigned int trackID = 1;
    for (const SourceTrack& t : tracks) {
        Metadata::Structural::TimelineTrack* track = Metadata::Structural::createTimelineTrack(
            metadata, *result.package, *t.dataDefinition, trackID, trackID, Types::Position(0),
            Templates::Rational<int>(t.rateNumerator, t.rateDenominator), t.duration);
        Metadata::Structural::SourceClip* clip =
            Metadata::Structural::addSourceClip(metadata, track->sequence(), *t.dataDefinition, 0, t.duration);
        // Both the clip and its sequence were created with the duration, so it has to be removed
        // from both; the sequence would otherwise still report a length.
        if (!t.hasDuration) {
            clip->duration(nullptr);
            track->sequence()->duration(nullptr);
        }
        // Keeps the order of the input: tracks[0] has track ID 1, tracks[1] has 2.
        result.tracks.push_back(track);
        ++trackID;
    }
    if (label != nullptr) {
        Metadata::Structural::FileDescriptor* descriptor = dynamic_cast<Metadata::Structural::FileDescriptor*>(
            metadata.createMetadataSet(Keys::genericSoundEssenceDescriptor()));
        const Types::UniversalLabel container(label);
        descriptor->essenceContainer(&container);
        result.package->descriptor(descriptor);
    }
    // Appending makes the package order follow the order of calls, which tests that address
    // packages by index depend on.
    Metadata::Structural::findPreface(metadata)->contentStorage()->appendPackage(result.package);
    return result;
}

std::unique_ptr<OPBuilders::GenericOPBuilder> genericBuilder(bool externalEssence, bool nonStream,
                                                             const Types::ProductVersion* version)
{
    static const unsigned char product[16] = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80,
                                              0x90, 0xa0, 0xb0, 0xc0, 0xd0, 0xe0, 0xf0, 0x01};
    return std::unique_ptr<OPBuilders::GenericOPBuilder>(new OPBuilders::GenericOPBuilder(
        VelmoraDictionary::standardDictionary(), VelmoraTest::W("Velmora Tests"), VelmoraTest::W("opbuilders"),
        VelmoraTest::W("1.0"), Types::UUID(product), version, nullptr, externalEssence, nonStream));
}

std::unique_ptr<OPBuilders::OPAtomBuilder> opAtomBuilder()
{
    // Fixed bytes keep the product identifier the same in every run; the last one differs from
    // that in genericBuilder.
    static const unsigned char product[16] = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80,
                                              0x90, 0xa0, 0xb0, 0xc0, 0xd0, 0xe0, 0xf0, 0x02};
    return std::unique_ptr<OPBuilders::OPAtomBuilder>(new OPBuilders::OPAtomBuilder(
        VelmoraDictionary::standardDictionary(), VelmoraTest::W("Velmora Tests"), VelmoraTest::W("opatom"),
        VelmoraTest::W("1.0"), Types::UUID(product), nullptr, nullptr));
}

// The first argument matches the rate(25) that tests pass along with this time code to
// createMaterialPackage.
Utils::TimeCode startTimecode()
{
    return Utils::TimeCode(25, 10, 0, 0, 0, false, false);
}

Templates::Rational<int> rate(int num, int den)
{
    return Templates::Rational<int>(num, den);
}

std::string caseName(const char* text)
{
    std::string name = text;
    // "two clips" becomes "two_clips". Texts that differ only in replaced characters give the same
    // name. The cast is needed because isalnum is undefined for negative char values.
    for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

std::string text(const Types::UniversalLabel& label)
{
    std::string out;
    // Room for a dot, two hex digits and the terminating zero. The first byte has no dot, so a
    // label comes to 47 characters.
    char byte[4];
    for (int i = 0; i < 16; ++i) {
        std::snprintf(byte, sizeof byte, i == 0 ? "%02x" : ".%02x", label[i]);
        out += byte;
    }
    return out;
}

std::string operationalPattern(const Metadata::PartitionMetadata& metadata)
{
    return text(Metadata::Structural::operationalPattern(metadata));
}

// Order and duplicates are kept, so comparing with a one-element vector also catches a label
// listed twice.
std::vector<std::string> essenceContainers(const Metadata::PartitionMetadata& metadata)
{
    std::vector<std::string> out;
    const Metadata::Structural::Preface* preface = Metadata::Structural::findPreface(metadata);
    for (unsigned int i = 0; i < preface->essenceContainersCount(); ++i)
        out.push_back(text(*preface->essenceContainer(i)));
    return out;
}

std::vector<unsigned char> serialized(Metadata::PartitionMetadata& metadata)
{
    DataIO::Memory::MemoryDataSink sink;
    metadata.serialize(sink, true, Metadata::PartitionMetadata::PREFACE_FIRST_BY_KEY, true);
    // The bytes are copied out because the sink ends with this function; serializedSize gives the
    // end of the data written.
    return std::vector<unsigned char>(sink.rawBuffer(), sink.rawBuffer() + sink.serializedSize());
}

// An empty pointer stands for no value. The cast to a reference throws std::bad_cast if the
// property is not a simple element.
void clearValue(Metadata::MetadataSet& set, const Types::UniversalLabel& property)
{
    dynamic_cast<Metadata::SimpleElement&>(set.find(property))
        .set(Templates::auto_ptr<Types::SimpleDataType>(), true);
}

long long duration(const Metadata::Structural::Track& track)
{
    const Types::Length* length = track.sequence()->duration();
    return length != nullptr ? length->value() : 999999;
}

long long clipDuration(const Metadata::Structural::Track& track, unsigned int clip)
{
    const Types::Length* length = track.sequence()->structuralComponent(clip)->duration();
    return length != nullptr ? length->value() : 999999;
}

// The UInt32 argument looks the track up by its ID, where a plain unsigned takes a position. The
// timecode track can come after the essence tracks, so its position is no guide.
long long timecodeDuration(const Metadata::Structural::GenericPackage& package)
{
    const Metadata::Structural::Track* track = package.track(Types::UInt32(0));
    return track != nullptr ? duration(*track) : 999999;
}

} // namespace OPBuilderTesting
