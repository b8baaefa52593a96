// The fixtures of the newer descriptor classes (tests/data/realfiles, made
// by make_descriptor_fixtures.sh with the library's writers): IAB and MGA
// sound clip-wrapped with one index entry per frame counted from the clip's
// key, a timed-text document, and frame-wrapped JPEG 2000 codestreams under
// the label of progressive frames. Each descriptor is reached through the
// typed accessors as its nearest library class, its own properties through
// the element interface, the header metadata is written back byte for byte,
// mxfdump names the classes, and the essence reads as written and as ffprobe
// reads it.
#include "StandardDictionary.h"
#include "TestSupport.h"
#include "descriptor_fixture_frames.h"

#include "DataIO/Memory/MemoryDataSink.h"
#include "DataIO/Memory/MemoryDataSource.h"
#include "IndexTables/IndexEntry.h"
#include "IndexTables/IndexTableSegment.h"
#include "KLV/Key.h"
#include "KLV/Packet.h"
#include "KLV/Reader.h"
#include "KLV/Value.h"
#include "MXFIO/ContentStorageProfile.h"
#include "MXFIO/ContentStorageReader.h"
#include "MXFIO/ElementReader.h"
#include "MXFIO/EssenceReader.h"
#include "MXFIO/Partition.h"
#include "MXFIO/Reader2.h"
#include "MetaMetadata/MetaMetadataSet.h"
#include "Metadata/Element.h"
#include "Metadata/PartitionMetadata.h"
#include "Metadata/SimpleElement.h"
#include "Metadata/Structural/ContentStorage.h"
#include "Metadata/Structural/DataDescriptors.h"
#include "Metadata/Structural/EssenceContainerData.h"
#include "Metadata/Structural/GenericPackage.h"
#include "Metadata/Structural/PackageHelpers.h"
#include "Metadata/Structural/PictureDescriptors.h"
#include "Metadata/Structural/Sequence.h"
#include "Metadata/Structural/Preface.h"
#include "Metadata/Structural/SoundDescriptors.h"
#include "Metadata/Structural/StructuralMetadataULs.h"
#include "Metadata/Structural/Track.h"
#include "Metadata/Structural/Visitors/MetadataSetVisitor.h"
#include "Packs/PartitionPack.h"
#include "Templates/WideText.h"
#include "Types/Reference.h"
#include "Types/UUID.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace Velmora;
using namespace Velmora::Metadata::Structural;
using Bytes = std::vector<unsigned char>;

namespace {

// Asks through the visitor which library class the set was read as, independently of the name it
// has in the register. The set must not be null. Table rows join it with a negated call for a more
// special class, so that the class is pinned down from both sides.
template <typename T> bool is(Metadata::MetadataSet* set)
{
    Visitors::GetMetadataSetVisitor<T> visitor;
    set->accept(visitor);
    return visitor.result() != nullptr;
}

// One property of the descriptor (sub -1) or of one of its sub-descriptors,
// its value's bytes as written and a value of the same size to write.
struct Property {
    int sub;
    const char* label;
    const char* before;
    // Must be as long as before: the test overlays the rewritten metadata on the file in place and
    // compares the two values byte by byte.
    const char* after;
};

// A class by its register name and as mxfdump names it.
struct Named {
    const char* registerClass;
    const char* dumped;
};

// The name also builds the paths of the .mxf, .mediainfo.txt and .packets.csv files and the name
// of the test instance, so it has to fit all of them and consist of letters and digits.
struct Fixture {
    const char* name;
    Named descriptor;
    // Tells whether a set was read as the expected C++ class, which for some rows is only a base
    // of the class the register names.
    std::function<bool(Metadata::MetadataSet*)> nearest;
    std::vector<Named> subDescriptors;
    Property property;
    // A function and not the frames themselves, so they are produced when a test asks for them and
    // not while the table is initialised.
    std::function<DescriptorFixtures::Frames()> frames;
    bool clipWrapped;
};

// GoogleTest finds this by argument lookup and uses it to describe the parameter; otherwise it
// would print the raw bytes of the struct.
void PrintTo(const Fixture& f, std::ostream* out) { *out << f.name; }

DescriptorFixtures::Frames jpeg2000Frames()
{
    DescriptorFixtures::Frames frames;
    // The order is that of the frames in the file, since the tests match frame n with index entry
    // n and with the n-th element read.
    for (const char* f : {"realfiles/jpeg2000.frame1.j2c", "realfiles/jpeg2000.frame2.j2c",
                          "realfiles/jpeg2000.frame3.j2c"})
        frames.push_back(VelmoraTest::fixtureBytes(f));
    return frames;
}

// Each row runs through every TEST_P below. The text after "read as" is part of the expected dump,
// for classes that the library reads through a more general one. Property values are in file byte
// order: the 00 00 00 40 of the JPEG 2000 row is a width of 64.
const Fixture FIXTURES[] = {
    {"iab", {"IABEssenceDescriptor", "IABEssenceDescriptor, read as GenericSoundEssenceDescriptor"},
     [](Metadata::MetadataSet* s) { return is<GenericSoundEssenceDescriptor>(s) && !is<WAVEAudioEssenceDescriptor>(s); },
     {{"IABSoundfieldLabelSubDescriptor", "IABSoundfieldLabelSubDescriptor"}},
     {0, "06.0e.2b.34.01.01.01.0e.01.03.07.01.02.00.00.00", "00 49 00 41 00 42 00 00", "00 42 00 41 00 49 00 00"},
     &DescriptorFixtures::iabFrames, true},
    {"mga", {"MGASoundEssenceDescriptor", "MGASoundEssenceDescriptor, read as GenericSoundEssenceDescriptor"},
     [](Metadata::MetadataSet* s) { return is<GenericSoundEssenceDescriptor>(s) && !is<WAVEAudioEssenceDescriptor>(s); },
     {{"MGAAudioMetadataSubDescriptor", "MGAAudioMetadataSubDescriptor"},
      {"MGASoundfieldGroupLabelSubDescriptor", "MGASoundfieldGroupLabelSubDescriptor"}},
     {-1, "06.0e.2b.34.01.01.01.0e.04.02.03.04.01.00.00.00", "00 01", "00 02"}, // MGASoundEssenceBlockAlign
     &DescriptorFixtures::mgaFrames, true},
    {"timedtext", {"DCTimedTextDescriptor", "DCTimedTextDescriptor, read as GenericDataEssenceDescriptor"},
     [](Metadata::MetadataSet* s) { return is<GenericDataEssenceDescriptor>(s); },
     {{"DCTimedTextResourceSubDescriptor", "DCTimedTextResourceSubDescriptor"}},
     {0, "06.0e.2b.34.01.01.01.04.01.03.04.04.00.00.00.00", "00 00 00 03", "00 00 00 04"}, // EssenceStreamID
     &DescriptorFixtures::timedTextFrames, true},
    // Library classes, which mxfdump names as the library does.
    {"jpeg2000", {"CDCIDescriptor", "CDCIEssenceDescriptor"},
     [](Metadata::MetadataSet* s) { return is<CDCIEssenceDescriptor>(s) && !is<MPEG2VideoDescriptor>(s); },
     {{"JPEG2000SubDescriptor", "JPEG2000PictureSubDescriptor"}},
     {0, "06.0e.2b.34.01.01.01.0a.04.01.06.03.02.00.00.00", "00 00 00 40", "00 00 00 41"}, // Xsiz
     &jpeg2000Frames, false},
};

// A fixture opened with the project's reader over its bytes.
struct Opened {
    // Keeps its own copy of the bytes, and the data source points into that copy, so the caller's
    // vector may be temporary or change later.
    explicit Opened(const Bytes& file)
        : bytes(file), source(bytes.data(), bytes.size()),
          reader(source, VelmoraDictionary::standardDictionary(), 65536)
    {
        header = reader.headerPartition();
        metadata = header->metadata();
        preface = findPreface(*metadata);
        // Takes the first essence container. The cast below leaves package null if the linked
        // package is not a source package.
        data = preface->contentStorage()->essenceContainerData(0);
        package = dynamic_cast<SourcePackage*>(data->linkedPackage());
    }
    // Members are initialised in the order they are declared, so bytes has to stay before source
    // and source before reader, each being built on the one before.
    Bytes bytes;
    DataIO::Memory::MemoryDataSource source;
    MXFIO::Reader2 reader;
    MXFIO::Partition* header = nullptr;
    // Held here for as long as the raw pointers below are used, as they were all reached through
    // it.
    Templates::SharedPtr<Metadata::PartitionMetadata> metadata;
    Preface* preface = nullptr;
    EssenceContainerData* data = nullptr;
    SourcePackage* package = nullptr;
};

std::string path(const Fixture& f) { return VelmoraTest::dataFile(std::string("realfiles/") + f.name + ".mxf"); }

// The name in the definition attached to the set, which can be more special than the C++ class it
// was read as. A set without a definition gives "-".
std::string className(const Metadata::MetadataSet& set)
{
    return set.metaMetadataSet() ? VelmoraTest::N(set.metaMetadataSet()->getProperty(VELMORA_W("name"))) : "-";
}

// The sets the descriptor's SubDescriptors name, through the element interface.
std::vector<Metadata::MetadataSet*> subDescriptors(const Metadata::MetadataSet& descriptor)
{
    // Follows the references by hand: each one is a UUID, looked up among the sets of the same
    // owner by instance UID. If the property were not a collection of references, the cast would
    // throw std::bad_cast.
    std::vector<Metadata::MetadataSet*> out;
    const auto& refs = dynamic_cast<const Metadata::CollectionReferenceElement&>(
        descriptor.find(StructuralMetadataULs::subDescriptors()));
    for (int i = 0; i < refs.size(); ++i) {
        const Templates::vector<Metadata::MetadataSet*> found =
            descriptor.owner()->find(StructuralMetadataULs::instanceUID(), refs.at(static_cast<unsigned>(i)).uuid());
        // A reference that leads nowhere keeps its place as a null pointer, so positions still
        // match the table and the test can report the missing set.
        out.push_back(found.empty() ? nullptr : found.front());
    }
    return out;
}

// Sub -1 selects the descriptor itself, as in the MGA row; the other rows use 0 for the first
// sub-descriptor. An index past the end throws std::out_of_range.
Metadata::MetadataSet* propertySet(Metadata::MetadataSet* descriptor, const Property& p)
{
    return p.sub < 0 ? descriptor : subDescriptors(*descriptor).at(static_cast<size_t>(p.sub));
}

Types::UniversalLabel label(const char* dotted) { return Types::UniversalLabel(VelmoraTest::hex(dotted).data()); }

Bytes valueBytes(const Metadata::MetadataSet& set, const char* property)
{
    // Works for a property with a single value only; for another kind of element the cast throws
    // std::bad_cast.
    const Types::SimpleDataType* value =
        dynamic_cast<const Metadata::SimpleElement&>(set.find(label(property))).value();
    if (!value)
        return Bytes();
    DataIO::Memory::MemoryDataSink sink;
    // Serializing gives the value as it would stand in the file, so it can be compared with the
    // hex text of the table whatever its type is.
    value->serialize(sink);
    return Bytes(sink.rawBuffer(), sink.rawBuffer() + sink.serializedSize());
}

// Both the unchanged and the edited metadata pass through here with the same options, so a
// difference between two results comes from the edit alone. The bytes are copied out before the
// sink goes away.
Bytes serialized(Metadata::PartitionMetadata& metadata)
{
    DataIO::Memory::MemoryDataSink sink;
    metadata.serialize(sink, true, Metadata::PartitionMetadata::PREFACE_FIRST_BY_KEY, true);
    return Bytes(sink.rawBuffer(), sink.rawBuffer() + sink.serializedSize());
}

// Lines "key=value, key=value" as one map.
std::map<std::string, std::string> keyValues(const std::string& file)
{
    std::map<std::string, std::string> out;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        std::stringstream items(line);
        std::string item;
        while (std::getline(items, item, ',')) {
            const size_t eq = item.find('=');
            // The first value of a key is kept and later ones are ignored, so a key repeated
            // further down the file cannot overwrite it. Items without "=" are skipped.
            if (eq != std::string::npos && !out.count(item.substr(0, eq)))
                out[item.substr(0, eq)] = item.substr(eq + 1);
        }
    }
    return out;
}

// A file that cannot be opened gives no lines, the same as an empty one; callers notice it by the
// count they expect.
std::vector<std::string> lines(const std::string& file)
{
    std::vector<std::string> out;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// Holds no state of its own. Each test opens its file anew, so a property changed in one test is
// not seen by another.
class DescriptorFixture : public testing::TestWithParam<Fixture> {};

TEST_P(DescriptorFixture, DescriptorIsItsNearestLibraryClassToTheAccessors)
{
    const Fixture& f = GetParam();
    Opened file(VelmoraTest::readFile(path(f)));
    ASSERT_NE(nullptr, file.package);
    GenericDescriptor* descriptor = file.package->descriptor();
    ASSERT_NE(nullptr, descriptor);
    // The C++ class and the register class are checked apart: the IAB descriptor, for instance,
    // has to be a GenericSoundEssenceDescriptor here and still be named IABEssenceDescriptor on
    // the next line.
    EXPECT_TRUE(f.nearest(descriptor));
    EXPECT_EQ(f.descriptor.registerClass, className(*descriptor));
    // Being read as a more general class must not change the key of the set; it stays the key of
    // its own definition.
    EXPECT_TRUE(descriptor->key() == descriptor->metaMetadataSet()->key());

    // Its sub-descriptors, of their own register classes.
    const std::vector<Metadata::MetadataSet*> subs = subDescriptors(*descriptor);
    // Stops here if the counts differ, because the loop indexes the table with positions from the
    // file.
    ASSERT_EQ(f.subDescriptors.size(), subs.size());
    for (size_t i = 0; i < subs.size(); ++i) {
        ASSERT_NE(nullptr, subs[i]);
        EXPECT_EQ(f.subDescriptors[i].registerClass, className(*subs[i]));
    }
    EXPECT_EQ(subs.size(), descriptor->linkedSubDescriptorsCount());

    // The file descriptor's values through the typed accessors.
    const auto* fileDescriptor = dynamic_cast<const FileDescriptor*>(descriptor);
    // The pointers are asserted one after another because each is dereferenced in the comparisons
    // that follow.
    ASSERT_NE(nullptr, fileDescriptor);
    ASSERT_NE(nullptr, fileDescriptor->essenceContainer());
    EXPECT_EQ(*fileDescriptor->essenceContainer(), *file.preface->essenceContainer(0));
    ASSERT_NE(nullptr, fileDescriptor->linkedTrack());
    ASSERT_NE(nullptr, fileDescriptor->containerDuration());
    const Track* track = file.package->track(0);
    ASSERT_NE(nullptr, track);
    // The descriptor names its track by ID, and its duration has to be the one the track's
    // sequence states.
    EXPECT_EQ(track->trackID()->value(), fileDescriptor->linkedTrack()->value());
    EXPECT_EQ(track->sequence()->duration()->value(), fileDescriptor->containerDuration()->value());
    // Applies to the IAB and MGA rows, the two that are read as sound descriptors.
    if (const auto* sound = dynamic_cast<const GenericSoundEssenceDescriptor*>(descriptor)) {
        ASSERT_NE(nullptr, sound->audioSamplingRate());
        EXPECT_EQ(48000, sound->audioSamplingRate()->numerator());
        ASSERT_NE(nullptr, sound->quantizationBits());
        EXPECT_EQ(24u, sound->quantizationBits()->value());
    }

    // The content storage reader finds the file descriptor and reads a clip
    // as one edit unit; the JPEG 2000 container is built by the element
    // proofs, once its label is read.
    if (f.clipWrapped) {
        // The container counts its elements here and not the frames of the track, so the duration
        // is 1 however many frames the clip holds.
        MXFIO::ContentStorageReader container(file.reader, *file.data, true, true,
                                              Templates::SharedPtr<MXFIO::ContentStorageProfile>());
        EXPECT_EQ(1, container.duration());
    }
}

// What mediainfo and opj_dump read (captured by the fixture script) is what
// the accessors give: the duration, the complete header and, for JPEG 2000,
// the picture size and the codestream's SIZ in the sub-descriptor.
TEST_P(DescriptorFixture, OutsideReadersAgreeWithTheAccessors)
{
    const Fixture& f = GetParam();
    Opened file(VelmoraTest::readFile(path(f)));
    const std::vector<std::string> info =
        lines(VelmoraTest::dataFile(std::string("realfiles/") + f.name + ".mediainfo.txt"));
    ASSERT_FALSE(info.empty());
    // Position 0 means the line has to begin with this text, not merely contain it.
    EXPECT_EQ(0u, info[0].find("general,Closed / Complete,"));
    EXPECT_FALSE(file.header->partitionPack().isOpen());
    EXPECT_TRUE(file.header->partitionPack().isComplete());
    const Templates::Rational<long long> seconds = packageDurationInSeconds(*file.package);
    // The duration is the last field of the line. It may be empty, and then there is nothing to
    // compare.
    const std::string ms = info[0].substr(info[0].rfind(',') + 1);
    if (!ms.empty()) {
        // The package gives an exact fraction of a second, mediainfo whole milliseconds, hence the
        // rounding: 3/25 s would give 120.
        EXPECT_EQ(std::llround(1000.0 * double(seconds.numerator()) / double(seconds.denominator())), std::stoll(ms));
    }

    // Only the JPEG 2000 row has a picture descriptor; the other rows end here.
    auto* picture = dynamic_cast<CDCIEssenceDescriptor*>(file.package->descriptor());
    if (!picture)
        return;
    ASSERT_EQ(2u, info.size());
    // The expected line is put together from the accessors, with the duration taken from the
    // general line, so both lines have to agree on it.
    EXPECT_EQ("video,JPEG 2000," + std::to_string(picture->storedWidth()->value()) + "," +
                  std::to_string(picture->storedHeight()->value()) + "," + ms,
              info[1]);
    const JPEG2000PictureSubDescriptor* j2k =
        dynamic_cast<const JPEG2000PictureSubDescriptor*>(picture->linkedSubDescriptor(0));
    ASSERT_NE(nullptr, j2k);
    // A key absent from the file reads as an empty string and fails its comparison. The names
    // differ between the two sides: x1 and y1 are the far edges of the image area, which the SIZ
    // marker calls Xsiz and Ysiz, and x0 and y0 are its offset.
    std::map<std::string, std::string> siz = keyValues(VelmoraTest::dataFile("realfiles/jpeg2000.codestream_header.txt"));
    EXPECT_EQ(siz["x1"], std::to_string(j2k->xsiz()->value()));
    EXPECT_EQ(siz["y1"], std::to_string(j2k->ysiz()->value()));
    EXPECT_EQ(siz["x0"], std::to_string(j2k->xOsiz()->value()));
    EXPECT_EQ(siz["y0"], std::to_string(j2k->yOsiz()->value()));
    EXPECT_EQ(siz["tdx"], std::to_string(j2k->xTsiz()->value()));
    EXPECT_EQ(siz["tdy"], std::to_string(j2k->yTsiz()->value()));
    EXPECT_EQ(siz["tx0"], std::to_string(j2k->xTOsiz()->value()));
    EXPECT_EQ(siz["numcomps"], std::to_string(j2k->csiz()->value()));
    ASSERT_EQ(j2k->csiz()->value(), j2k->j2KPictureComponentCount());
    for (unsigned int i = 0; i < j2k->j2KPictureComponentCount(); ++i) {
        // The SIZ marker stores the bit depth minus one, so 8 bits appear as 7. Each component is
        // compared with the same three keys, which expects them all to have equal depth and
        // sampling.
        EXPECT_EQ(std::stoi(siz["prec"]) - 1, j2k->j2KPictureComponent(i)->sSizi());
        EXPECT_EQ(siz["dx"], std::to_string(j2k->j2KPictureComponent(i)->xRSizi()));
        EXPECT_EQ(siz["dy"], std::to_string(j2k->j2KPictureComponent(i)->yRSizi()));
    }
}

// Unchanged, the header metadata is written back as it was read; a property
// written through the element interface changes its own bytes only and
// reads back from the rewritten file.
TEST_P(DescriptorFixture, HeaderMetadataIsWrittenBackByteForByte)
{
    const Fixture& f = GetParam();
    Opened file(VelmoraTest::readFile(path(f)));
    const unsigned long long at = file.header->metadataAbsoluteOffset();
    const Bytes again = serialized(*file.metadata);
    // Has to hold before the comparison, which reads as many bytes from the file as were
    // serialized.
    ASSERT_LE(at + again.size(), file.bytes.size());
    EXPECT_TRUE(std::equal(again.begin(), again.end(), file.bytes.begin() + static_cast<long>(at)));

    Metadata::MetadataSet* set = propertySet(file.package->descriptor(), f.property);
    ASSERT_NE(nullptr, set);
    // Proves that the table names the right property before anything is changed.
    EXPECT_EQ(VelmoraTest::hex(f.property.before), valueBytes(*set, f.property.label));
    const Bytes after = VelmoraTest::hex(f.property.after);
    // The new value is loaded the way a reader would load it, from a KLV value over the bytes, so
    // the test needs no knowledge of the property's type.
    DataIO::Memory::MemoryDataSource afterSource(after.data(), after.size());
    KLV::Value value(afterSource, after.size());
    set->find(label(f.property.label)).load(value);
    const Bytes changed = serialized(*file.metadata);
    // With equal sizes the two buffers can be compared index by index, and the result can later
    // replace the old bytes without moving what follows.
    ASSERT_EQ(again.size(), changed.size());
    size_t differing = 0;
    for (size_t i = 0; i < again.size(); ++i)
        differing += again[i] != changed[i];
    const Bytes before = VelmoraTest::hex(f.property.before);
    // The bytes that differ between the old and new value must account for all differences. For
    // IAB, 00 49 00 41 00 42 against 00 42 00 41 00 49 differs in two places; for MGA, 00 01
    // against 00 02 differs in one.
    size_t expected = 0;
    for (size_t i = 0; i < before.size(); ++i)
        expected += before[i] != after[i];
    EXPECT_EQ(expected, differing);

    // Index, essence and later partitions keep their offsets, as the changed metadata covers
    // exactly the bytes it was read from.
    Bytes rewritten = file.bytes;
    std::copy(changed.begin(), changed.end(), rewritten.begin() + static_cast<long>(at));
    Opened reread(rewritten);
    // The edited file must still lead to the same class, so the new value has not disturbed how
    // the set is recognised.
    EXPECT_TRUE(f.nearest(reread.package->descriptor()));
    EXPECT_EQ(after, valueBytes(*propertySet(reread.package->descriptor(), f.property), f.property.label));
}

TEST_P(DescriptorFixture, MxfdumpNamesTheClassesAndListsTheSubDescriptors)
{
    const Fixture& f = GetParam();
    // The quotes keep a path with blanks as one argument of the shell command.
    const std::string dump = VelmoraTest::runCommand(std::string(VELMORA_MXFDUMP) + " '" + path(f) + "'");
    // The comma after the name, and the line end after a sub-descriptor's name below, make sure
    // the whole name matches and not just the start of a longer one. The dump is printed if the
    // text is not found.
    EXPECT_NE(std::string::npos, dump.find(std::string("descriptor ") + f.descriptor.dumped + ",")) << dump;
    for (const Named& sub : f.subDescriptors)
        EXPECT_NE(std::string::npos, dump.find(std::string("sub-descriptor ") + sub.dumped + "\n")) << dump;
}

// Each index entry names the byte where its frame starts: counted from the
// clip's key for clip-wrapped essence (the first frame at 24, after the key
// and an 8-byte BER length), from the body's start otherwise, where the
// frame's element key stands.
TEST_P(DescriptorFixture, IndexEntriesNameWhereEachFrameStarts)
{
    const Fixture& f = GetParam();
    Opened file(VelmoraTest::readFile(path(f)));
    const DescriptorFixtures::Frames frames = f.frames();
    const unsigned long long body = file.header->bodyAbsoluteOffset();
    // Entries of all index segments are gathered in file order, so entry n stands for frame n even
    // if the index is split over several segments.
    std::vector<unsigned long long> offsets;
    DataIO::Memory::MemoryDataSource source(file.bytes.data(), file.bytes.size());
    KLV::Reader klv(source);
    while (source.remaining() != 0) {
        unsigned long long skipped = 0;
        Templates::auto_ptr<KLV::Packet> packet = klv.nextKLV(skipped, 0);
        if (!KLV::isIndexTableKlvSegment(packet->key()))
            continue;
        IndexTables::IndexTableSegment segment(*packet, nullptr);
        for (unsigned int i = 0; i < segment.indexEntryCount(); ++i)
            offsets.push_back(segment.indexEntry(i).streamOffset());
    }
    if (f.name == std::string("timedtext")) {
        // One document, one entry.
        ASSERT_EQ(1u, offsets.size());
        EXPECT_EQ(0u, offsets[0]);
        return;
    }
    // One entry for each frame; the loop below relies on it when it reads both lists with the same
    // index.
    ASSERT_EQ(frames.size(), offsets.size());
    for (size_t n = 0; n < frames.size(); ++n) {
        SCOPED_TRACE("frame " + std::to_string(n));
        unsigned long long at = body + offsets[n];
        // In frame-wrapped essence the entry names the element's key, so key and length have to be
        // stepped over to reach the frame: 16 + 4 = 20 bytes. The byte 0x06 is how a SMPTE
        // universal label begins.
        if (!f.clipWrapped) {
            // The element key and its 4-byte BER length.
            ASSERT_EQ(0x06, file.bytes.at(at));
            at += 16 + 4;
        }
        ASSERT_LE(at + frames[n].size(), file.bytes.size());
        EXPECT_TRUE(std::equal(frames[n].begin(), frames[n].end(), file.bytes.begin() + static_cast<long>(at)));
    }
    if (f.clipWrapped) {
        // Offsets in a clip include the clip's own key and length, 16 + 8 bytes. As the frames
        // follow each other directly, the second one starts at 24 plus the size of the first.
        EXPECT_EQ(24u, offsets[0]);
    }
}

// ffprobe's packets: stream, value size, position.
std::vector<std::vector<unsigned long long>> ffprobePackets(const Fixture& f)
{
    std::vector<std::vector<unsigned long long>> out;
    for (const std::string& line : lines(VelmoraTest::dataFile(std::string("realfiles/") + f.name + ".packets.csv"))) {
        std::stringstream items(line);
        std::vector<unsigned long long> packet;
        for (std::string item; std::getline(items, item, ',');)
            packet.push_back(std::stoull(item));
        out.push_back(packet);
    }
    return out;
}

// Every element with the bytes written, where ffprobe finds its packet; a
// clip-wrapped file delivers its one clip.
TEST_P(DescriptorFixture, ElementsReadAsWrittenAndWhereFfprobeFindsThem)
{
    const Fixture& f = GetParam();
    Opened file(VelmoraTest::readFile(path(f)));
    const DescriptorFixtures::Frames frames = f.frames();
    // The frames joined without anything between them, which is what the value of a clip has to
    // be.
    Bytes all;
    for (const Bytes& frame : frames)
        all.insert(all.end(), frame.begin(), frame.end());
    const std::vector<std::vector<unsigned long long>> packets = ffprobePackets(f);

    MXFIO::EssenceReader essence(file.reader, *file.preface, *file.package, false, true,
                                 Templates::SharedPtr<MXFIO::ContentStorageProfile>());
    MXFIO::EssenceReader::ElementEditUnit unit;
    std::vector<Bytes> read;
    // Runs until the reader hands out a unit without a packet, which marks the end of the essence.
    for (;;) {
        essence.nextElementEditUnit(4096, unit);
        if (unit.packet.get() == nullptr)
            break;
        const size_t n = read.size();
        // More elements than ffprobe found stop the test here, before the list is read past its
        // end; fewer are caught by the count after the loop.
        ASSERT_LT(n, packets.size());
        EXPECT_EQ(packets[n][1], unit.packet->length());
        // ffprobe places a frame-wrapped packet at its key, a clip's first
        // edit unit at its first value byte.
        const unsigned long long key = unit.packet->keyAbsoluteOffset();
        // With the 8-byte length of the clips this is key + 24, the same byte the first index
        // entry names.
        EXPECT_EQ(packets[n][2], f.clipWrapped ? key + 16 + unit.packet->berLength() : key);
        Bytes value(unit.packet->length());
        unit.packet->value().readValue(value.data(), value.size());
        read.push_back(value);
    }
    if (f.clipWrapped) {
        ASSERT_EQ(1u, read.size());
        EXPECT_EQ(all, read[0]);
    } else {
        EXPECT_EQ(frames, read);
    }
    EXPECT_EQ(packets.size(), read.size());
}

// Seeks by edit unit: a frame-wrapped container lands on the element the
// index names; a clip-wrapped one restarts its one clip, the edit units
// before the seek skipped at its start.
TEST_P(DescriptorFixture, SeeksLandWhereTheIndexSays)
{
    const Fixture& f = GetParam();
    Opened file(VelmoraTest::readFile(path(f)));
    MXFIO::ContentStorageReader container(file.reader, *file.data, true, true,
                                          Templates::SharedPtr<MXFIO::ContentStorageProfile>());
    const Track* track = file.package->track(0);
    const long long duration = track->sequence()->duration()->value();
    const unsigned long long body = file.header->bodyAbsoluteOffset();
    const DescriptorFixtures::Frames frames = f.frames();
    if (!f.clipWrapped) {
        // Position of the key of edit unit n, found by adding up the elements before it and not by
        // asking the index. Unit 1 is expected 20 bytes plus the size of frame 0 after the body's
        // start.
        unsigned long long offset = 0;
        for (long long n = 0; n < duration; ++n) {
            SCOPED_TRACE("edit unit " + std::to_string(n));
            ASSERT_TRUE(container.seek(n));
            Templates::auto_ptr<KLV::Packet> packet = container.nextKLV(4096);
            ASSERT_NE(nullptr, packet.get());
            EXPECT_EQ(body + offset, packet->keyAbsoluteOffset());
            offset += 16 + 4 + frames[static_cast<size_t>(n)].size();
        }
        // The duration is the first edit unit past the end, so the seek has to be refused.
        EXPECT_FALSE(container.seek(duration));
        return;
    }
    EXPECT_EQ(1, container.duration());
    ASSERT_TRUE(container.seek(0));
    Templates::auto_ptr<KLV::Packet> clip = container.nextKLV(4096);
    ASSERT_NE(nullptr, clip.get());
    EXPECT_EQ(body, clip->keyAbsoluteOffset());
    // For the container the whole clip is edit unit 0, so there is no unit 1, although the track
    // counts more. Seeking to a frame goes through the element reader below.
    EXPECT_FALSE(container.seek(1));

    // The element reader is given the track's own edit rate, so its edit units are the frames of
    // the track and not the single unit of the container.
    const Types::Rational rate(*dynamic_cast<const TimelineTrack*>(track)->editRate());
    Templates::auto_ptr<MXFIO::ElementReader> element =
        container.elementReader(track->trackID()->value(), 0, duration, rate);
    // First into the middle, then back to the start. The second seek follows a reader that has
    // already run out, so it also shows that a seek makes the clip available again.
    for (long long n : {duration / 2, 0LL}) {
        SCOPED_TRACE("edit unit " + std::to_string(n));
        ASSERT_TRUE(element->seekFromOrigin(n));
        MXFIO::ElementData record;
        element->readNext(4096, record);
        ASSERT_NE(nullptr, record.packet.get());
        EXPECT_EQ(body, record.packet->keyAbsoluteOffset());
        // The record always covers the full clip and tells how much of it lies before the target.
        // With a duration of 10, the seek to 5 gives a count of 10, 5 skipped and partial set; the
        // seek to 0 gives none skipped and partial unset.
        EXPECT_EQ(static_cast<unsigned int>(duration), record.editUnitCount);
        EXPECT_EQ(static_cast<unsigned int>(n), record.skippedAtStart);
        EXPECT_EQ(n != 0, record.partial);
        // The clip is the only element, so a second read has to come back without a packet.
        element->readNext(4096, record);
        EXPECT_EQ(nullptr, record.packet.get());
    }
}

// Names the instances after the table rows, so a failure shows "iab" or "mga" in place of a
// number. GoogleTest needs these names to be unique.
std::string fixtureName(const testing::TestParamInfo<Fixture>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Fixtures, DescriptorFixture, testing::ValuesIn(FIXTURES), fixtureName);

} // namespace
