// Writes the fixtures of the newer descriptor classes with the library's own
// writers and the standard dictionary (make_descriptor_fixtures.sh runs it):
//   iab.mxf        OP1a, clip-wrapped IAB frames: IABEssenceDescriptor with an
//                  IABSoundfieldLabelSubDescriptor
//   mga.mxf        OP1a, clip-wrapped MGA frames: MGASoundEssenceDescriptor with
//                  an MGAAudioMetadataSubDescriptor and an
//                  MGASoundfieldGroupLabelSubDescriptor
//   timedtext.mxf  OP1a, one clip-wrapped timed-text document:
//                  DCTimedTextDescriptor with a DCTimedTextResourceSubDescriptor
//   jpeg2000.mxf   OP1a, frame-wrapped JPEG 2000 codestreams (the files given):
//                  CDCI descriptor with a JPEG2000SubDescriptor, container
//                  label byte 14 = 06 (progressive frame)
// The essence is that of descriptor_fixture_frames.h, which the tests share.
//
//   make_descriptor_fixtures OUTPUT_DIR CODESTREAM...
#include "Op1aWriting.h"
#include "descriptor_fixture_frames.h"
#include "StandardDictionary.h"
#include "TestSupport.h"

#include "DataIO/Memory/MemoryBlockFactory.h"
#include "DataIO/Slice.h"
#include "GenericContainer/ClipWrapper/Wrapper.h"
#include "GenericContainer/EssenceAnalyzer.h"
#include "GenericContainer/Multiplexer/Mux.h"
#include "Metadata/Element.h"
#include "Metadata/PartitionMetadata.h"
#include "Metadata/SimpleElement.h"
#include "Metadata/Structural/DataDefinitionULs.h"
#include "Metadata/Structural/PackageHelpers.h"
#include "Metadata/Structural/PictureDescriptors.h"
#include "Metadata/Structural/Sequence.h"
#include "Metadata/Structural/SoundDescriptors.h"
#include "Metadata/Structural/DataDescriptors.h"
#include "Metadata/Structural/SourcePackage.h"
#include "Metadata/Structural/StructuralMetadataKeys.h"
#include "Metadata/Structural/StructuralMetadataULs.h"
#include "Metadata/Structural/Track.h"
#include "Templates/WideText.h"
#include "Types/ISO7String.h"
#include "Types/Integers.h"
#include "Types/J2KPictureComponent.h"
#include "Types/UTF16String.h"
#include "Types/UUID.h"
#include "Platform/Portability.h"
#include "Utils/Test/DeterministicScope.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Velmora;
namespace Structural = Metadata::Structural;
using Bytes = std::vector<unsigned char>;
using Templates::Rational;

namespace {

// Turns a dotted hex text into a label, so that properties without a named constant can be written
// out below.
Types::UniversalLabel ul(const char* dotted) { return Types::UniversalLabel(VelmoraTest::hex(dotted).data()); }
KLV::Key key(const char* dotted) { return KLV::Key(VelmoraTest::hex(dotted).data()); }

// A UUID of the fixtures: n in the last byte.
Types::UUID uuid(unsigned char n)
{
    // Fixed bytes instead of generated ones, so the links between sets can be written down by
    // number and are the same on each run.
    unsigned char b[16] = {0x7e, 0x57, 0xf1, 0x78, 0x00, 0x00, 0x40, 0x00, 0x80, 0, 0, 0, 0, 0, 0, n};
    return Types::UUID(b);
}

Templates::wstring wide(const char* ascii)
{
    Templates::wstring out;
    // Widens one char at a time without decoding, which is right for ASCII and not for multi-byte
    // text.
    for (const char* p = ascii; *p; ++p)
        out.push_back(static_cast<unsigned short>(*p));
    return out;
}

// Sets a property through the element interface, as a host does for the
// properties no accessor has.
void set(Metadata::MetadataSet& s, const char* label, Types::SimpleDataType* value)
{
    // The auto_ptr takes over value, so callers pass a newly made object and do not delete it. The
    // reference cast throws std::bad_cast if the property is not a simple element.
    dynamic_cast<Metadata::SimpleElement&>(s.find(ul(label)))
        .set(Templates::auto_ptr<Types::SimpleDataType>(value), false);
}
// For properties that hold a collection: adds one item and leaves those already there. Ownership
// of item passes as in set.
void append(Metadata::MetadataSet& s, const char* label, Types::SimpleDataType* item)
{
    dynamic_cast<Metadata::CollectionElement&>(s.find(ul(label)))
        .append(Templates::auto_ptr<Types::SimpleDataType>(item));
}
void setText(Metadata::MetadataSet& s, const char* label, const char* text)
{
    set(s, label, new Types::UTF16String(wide(text).c_str()));
}

// Appends sub to the descriptor's SubDescriptors.
void addSubDescriptor(Metadata::MetadataSet& descriptor, Metadata::MetadataSet* sub)
{
    // Takes the set itself and not its UUID; the element makes the reference. The sub-descriptor
    // must therefore have been created in the same metadata before.
    dynamic_cast<Metadata::CollectionReferenceElement&>(descriptor.find(Structural::StructuralMetadataULs::subDescriptors()))
        .append(sub);
}

// Labels of the sub-descriptor properties.
const char* const MCA_LABEL_DICTIONARY_ID = "06.0e.2b.34.01.01.01.0e.01.03.07.01.01.00.00.00";
const char* const MCA_TAG_SYMBOL = "06.0e.2b.34.01.01.01.0e.01.03.07.01.02.00.00.00";
const char* const MCA_TAG_NAME = "06.0e.2b.34.01.01.01.0e.01.03.07.01.03.00.00.00";
const char* const MCA_LINK_ID = "06.0e.2b.34.01.01.01.0e.01.03.07.01.05.00.00.00";
const char* const RFC5646_SPOKEN_LANGUAGE = "06.0e.2b.34.01.01.01.0d.03.01.01.02.03.15.00.00";

// One essence stream: its frames, rate, element key bytes, label, and the
// descriptor with its sub-descriptors.
struct Stream {
    std::vector<Bytes> frames;
    Rational<int> rate;
    // Edit units of the track per frame.
    long long unitsPerFrame = 1;
    unsigned char itemType = 0;
    unsigned char elementType = 0;
    Types::UniversalLabel container = Types::UniversalLabel(std::vector<unsigned char>(16, 0).data());
    // Has no usable default: it must be set before the analyzer is given its metadata, because
    // setMetadata dereferences it.
    const Types::UniversalLabel* dataDefinition = nullptr;
    // A function and not a finished descriptor, because the sets have to be created in the
    // metadata of the file being written, which does not exist yet when the stream is described.
    std::function<Structural::FileDescriptor*(Metadata::PartitionMetadata&)> descriptor;
};

// Delivers a stream's frames one edit unit each and makes its track and
// descriptor in the file package.
template <typename Kind>
class FramesAnalyzer : public Kind {
public:
    explicit FramesAnalyzer(const Stream& stream) : stream_(stream) {}

    Rational<int> editRate() override { return stream_.rate; }
    // The rate is fixed by the stream, so a request to change it is ignored.
    void editRate(const Rational<int>&) override {}
    unsigned long long maximumToSkip() const override { return 0; }
    void maximumToSkip(unsigned long long) override {}
    bool preload() override { return true; }
    bool setMetadata(Metadata::PartitionMetadata& metadata, Structural::SourcePackage* package,
                     unsigned int trackNumber, unsigned int trackID) override
    {
        // Descriptor and track are remembered here for finalize, which fills in their durations
        // once the essence has been delivered.
        descriptor_ = stream_.descriptor(metadata);
        track_ = Structural::createTimelineTrack(metadata, *package, *stream_.dataDefinition, trackID, trackNumber,
                                                 Types::Position(0), stream_.rate, -1);
        Structural::addSourceClip(metadata, track_->sequence(), *stream_.dataDefinition, 0, -1);
        const Types::Rational sampleRate(stream_.rate);
        descriptor_->sampleRate(&sampleRate);
        // Ties the descriptor to the track just made, so the track has to be created first.
        descriptor_->linkedTrack(track_);
        descriptor_->essenceContainer(&stream_.container);
        package->descriptor(descriptor_);
        return true;
    }
    bool nextEditUnit(GenericContainer::EditUnit& unit) override
    {
        // Returning false with unit untouched marks the end of the stream; done gives the same
        // answer without taking a frame.
        if (delivered_ >= stream_.frames.size())
            return false;
        const Bytes& frame = stream_.frames[delivered_++];
        // Each frame is copied into a block of its own, so the unit does not point into the frames
        // held by the stream.
        DataIO::BlockHolder holder = DataIO::Memory::MemoryBlockFactory::instance().create(frame.size());
        std::memcpy(holder.block()->data(), frame.data(), frame.size());
        unit.data.push_back(Templates::auto_ptr<DataIO::Slice>(new DataIO::Slice(holder.block(), 0, frame.size())));
        // The duration in seconds, units * denominator / numerator. An IAB frame at 24/1 gives
        // 1/24; the timed-text document with 48 units gives 48/24, or 2 seconds.
        unit.duration = Rational<int>(static_cast<int>(stream_.unitsPerFrame) * stream_.rate.denominator(),
                                      stream_.rate.numerator());
        unit.valid = true;
        return true;
    }
    bool finalize() override
    {
        // The length in edit units, not frames: ten IAB frames of one unit give 10, the single
        // timed-text document of 48 units gives 48.
        const Types::Length length(static_cast<long long>(stream_.frames.size()) * stream_.unitsPerFrame);
        track_->sequence()->duration(&length);
        // Component 0 is the source clip added in setMetadata, which must have run before; until
        // then track_ and descriptor_ are null. Sequence, clip and descriptor get the same length.
        track_->sequence()->structuralComponent(0)->duration(&length);
        descriptor_->containerDuration(&length);
        return true;
    }
    Types::UniversalLabel universalLabel() override { return stream_.container; }
    // The frames differ in size, so the stream is reported as not constant and the bounded size as
    // 0.
    bool isCBE() const override { return false; }
    void boundedEditUnitSize(int) override {}
    unsigned int boundedEditUnitSize() const override { return 0; }
    bool containsTemporalDependencies() const override { return false; }
    Utils::TimeCode currentTimeCode() override { return Utils::TimeCode(); }
    unsigned char itemTypeIdentifier() const override { return stream_.itemType; }
    unsigned char essenceElementType() const override { return stream_.elementType; }
    unsigned int requiredKAGSize() const override { return 1; }
    bool done() override { return delivered_ >= stream_.frames.size(); }

private:
    // A copy, so the analyzer does not depend on the caller's Stream staying alive.
    Stream stream_;
    // The index of the next frame to deliver, which equals the number delivered so far.
    size_t delivered_ = 0;
    Structural::FileDescriptor* descriptor_ = nullptr;
    Structural::TimelineTrack* track_ = nullptr;
};

// A class and not an alias like the two below, because SoundAnalyzer has two further functions
// that need an empty body.
class SoundFrames : public FramesAnalyzer<GenericContainer::SoundAnalyzer> {
public:
    using FramesAnalyzer::FramesAnalyzer;
    void soundSlot26() override {}
    void soundSlot27() override {}
};
using PictureFrames = FramesAnalyzer<GenericContainer::PictureAnalyzer>;
using DataFrames = FramesAnalyzer<GenericContainer::DataAnalyzer>;

// Turns a null result into an exception that names the key, so a class that cannot be made stops
// the program with a readable message and callers can use the reference without a check.
Metadata::MetadataSet& created(Metadata::PartitionMetadata& metadata, const char* setKey)
{
    Metadata::MetadataSet* s = metadata.createMetadataSet(key(setKey));
    if (!s)
        throw std::runtime_error(std::string("no set made for ") + setKey);
    return *s;
}

Structural::GenericSoundEssenceDescriptor& sound(Metadata::PartitionMetadata& metadata, const char* setKey)
{
    // Creating the set is not enough: it must also have been made as a class derived from the
    // sound descriptor, or the typed setters below could not be used.
    auto* d = dynamic_cast<Structural::GenericSoundEssenceDescriptor*>(&created(metadata, setKey));
    if (!d)
        throw std::runtime_error(std::string("not made as a sound descriptor: ") + setKey);
    // The values the IAB and MGA descriptors share: 48 kHz, a channel count of 0 and 24 bits.
    // Anything particular to one of them is set by its own writer.
    const Types::Rational sampling(48000, 1);
    const Types::UInt32 channels(0), bits(24);
    d->audioSamplingRate(&sampling);
    d->channelCount(&channels);
    d->quantizationBits(&bits);
    return *d;
}

void writeClipWrapped(const Stream& stream, GenericContainer::EssenceAnalyzer* analyzer, const std::string& path)
{
    // Declared before the builder, and so destroyed after it, to cover everything from the making
    // of the metadata to the written file.
    Utils::Test::DeterministicScope deterministic;
    std::unique_ptr<OPBuilders::GenericOPBuilder> builder =
        VelmoraTest::op1aBuilder(VelmoraDictionary::standardDictionary(), "descriptor fixtures");
    GenericContainer::ClipWrapper::Wrapper wrapper(builder->metadata(), stream.container, stream.rate,
                                                   Templates::SharedPtr<DataIO::BufferSliceSource>(), 0);
    // The shared pointer takes over the analyzer, so callers pass a new one and do not delete it.
    // It has to be added before commit is called below.
    wrapper.addAnalyzer(Templates::SharedPtr<GenericContainer::EssenceAnalyzer>(analyzer, true));
    VelmoraTest::writeOp1a(*builder, wrapper.commit(), stream.rate, path);
}

void writeIAB(const std::string& path)
{
    Stream s;
    s.frames = DescriptorFixtures::iabFrames();
    s.rate = Rational<int>(24, 1);
    s.itemType = 0x16;
    s.elementType = 0x0d;
    s.container = ul("06.0e.2b.34.04.01.01.0d.0d.01.03.01.02.1d.01.01");
    s.dataDefinition = &Structural::DataDefinitionULs::audio();
    // Runs later, from setMetadata, and captures nothing: what it needs comes from the constants
    // and from the metadata passed in.
    s.descriptor = [](Metadata::PartitionMetadata& m) -> Structural::FileDescriptor* {
        Structural::GenericSoundEssenceDescriptor& d = sound(m, "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.7b.00");
        Metadata::MetadataSet& label = created(m, "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.7c.00");
        set(label, MCA_LABEL_DICTIONARY_ID, new Types::UniversalLabel(ul("06.0e.2b.34.04.01.01.0d.03.02.02.21.00.00.00.00")));
        set(label, MCA_LINK_ID, new Types::UUID(uuid(1)));
        setText(label, MCA_TAG_SYMBOL, "IAB");
        setText(label, MCA_TAG_NAME, "Immersive Audio Bitstream");
        set(label, RFC5646_SPOKEN_LANGUAGE, new Types::ISO7String("en"));
        addSubDescriptor(d, &label);
        // The set belongs to the metadata, so its address stays usable after the function returns.
        return &d;
    };
    // The stream is used twice, copied into the analyzer and read here for container and rate, so
    // both see the same values.
    writeClipWrapped(s, new SoundFrames(s), path);
}

void writeMGA(const std::string& path)
{
    Stream s;
    s.frames = DescriptorFixtures::mgaFrames();
    s.rate = Rational<int>(25, 1);
    s.itemType = 0x16;
    s.elementType = 0x0e;
    s.container = ul("06.0e.2b.34.04.01.01.0d.0d.01.03.01.02.25.01.01");
    s.dataDefinition = &Structural::DataDefinitionULs::audio();
    // Makes three sets: the descriptor and two sub-descriptors that refer to each other through a
    // UUID value and not through a reference element.
    s.descriptor = [](Metadata::PartitionMetadata& m) -> Structural::FileDescriptor* {
        Structural::GenericSoundEssenceDescriptor& d = sound(m, "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.81.06");
        set(d, "06.0e.2b.34.01.01.01.0e.04.02.03.04.01.00.00.00", new Types::UInt16(1));     // block align
        set(d, "06.0e.2b.34.01.01.01.0e.04.02.03.04.02.00.00.00", new Types::UInt32(13000)); // bytes per second
        // Its link is uuid(2). The group label below repeats that value as its section link, so
        // the two must be changed together; uuid(3) is the link of the group label itself.
        Metadata::MetadataSet& metadata = created(m, "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.81.07");
        set(metadata, "06.0e.2b.34.01.01.01.0e.04.02.03.05.01.00.00.00", new Types::UUID(uuid(2))); // link
        set(metadata, "06.0e.2b.34.01.01.01.0e.04.02.03.05.02.00.00.00", new Types::UInt8(1));      // index
        set(metadata, "06.0e.2b.34.01.01.01.0e.04.02.03.05.03.00.00.00", new Types::UInt8(3));      // identifier
        // This property holds a list of labels, so the value is appended instead of set.
        append(metadata, "06.0e.2b.34.01.01.01.0e.04.02.03.05.04.00.00.00",
               new Types::UniversalLabel(ul("06.0e.2b.34.04.01.01.0d.04.04.02.14.00.00.00.00")));
        Metadata::MetadataSet& group = created(m, "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.81.08");
        set(group, MCA_LABEL_DICTIONARY_ID, new Types::UniversalLabel(ul("06.0e.2b.34.04.01.01.0d.03.02.02.22.00.00.00.00")));
        set(group, MCA_LINK_ID, new Types::UUID(uuid(3)));
        setText(group, MCA_TAG_SYMBOL, "MGA");
        set(group, "06.0e.2b.34.01.01.01.0e.04.02.03.06.01.00.00.00", new Types::UUID(uuid(2))); // section link
        setText(group, "06.0e.2b.34.01.01.01.0e.04.02.03.06.02.00.00.00", "APR_1001");            // programme
        // The order of these two calls is the order of the entries in SubDescriptors.
        addSubDescriptor(d, &metadata);
        addSubDescriptor(d, &group);
        return &d;
    };
    writeClipWrapped(s, new SoundFrames(s), path);
}

void writeTimedText(const std::string& path)
{
    Stream s;
    s.frames = DescriptorFixtures::timedTextFrames();
    s.rate = Rational<int>(24, 1);
    // The single document stands for the whole clip: 48 units at 24 per second are 2 seconds, the
    // end time of the paragraph in the document. Changing one means changing the other.
    s.unitsPerFrame = 48;
    s.itemType = 0x17;
    s.elementType = 0x0b;
    s.container = ul("06.0e.2b.34.04.01.01.0a.0d.01.03.01.02.13.01.01");
    s.dataDefinition = &Structural::DataDefinitionULs::data();
    s.descriptor = [](Metadata::PartitionMetadata& m) -> Structural::FileDescriptor* {
        auto* d = dynamic_cast<Structural::FileDescriptor*>(&created(m, "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.64.00"));
        set(*d, "06.0e.2b.34.01.01.01.0c.01.01.15.12.00.00.00.00", new Types::UUID(uuid(4))); // ResourceID
        setText(*d, "06.0e.2b.34.01.01.01.0c.04.09.05.00.00.00.00.00", "UTF-8");
        setText(*d, "06.0e.2b.34.01.01.01.08.01.02.01.05.01.00.00.00", "http://www.w3.org/ns/ttml");
        // Describes a font resource that goes with the document. It has a UUID of its own,
        // different from the ResourceID of the descriptor.
        Metadata::MetadataSet& resource = created(m, "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.65.00");
        set(resource, "06.0e.2b.34.01.01.01.0c.01.01.15.13.00.00.00.00", new Types::UUID(uuid(5)));
        setText(resource, "06.0e.2b.34.01.01.01.07.04.09.02.01.00.00.00.00", "application/x-font-opentype");
        set(resource, "06.0e.2b.34.01.01.01.04.01.03.04.04.00.00.00.00", new Types::UInt32(3)); // EssenceStreamID
        addSubDescriptor(*d, &resource);
        return d;
    };
    writeClipWrapped(s, new DataFrames(s), path);
}

// Reads n bytes from offset at as a big-endian number: ff 4f gives 0xff, then 0xff << 8 | 0x4f =
// 0xff4f. n may be 4 at most to fit the result. at() throws std::out_of_range if the codestream is
// too short.
unsigned int be(const Bytes& b, size_t at, size_t n)
{
    unsigned int v = 0;
    for (size_t i = 0; i < n; ++i)
        v = v << 8 | b.at(at + i);
    return v;
}

// The SIZ segment right after the codestream's SOC marker.
void describeCodestream(Structural::JPEG2000PictureSubDescriptor& j2k, const Bytes& c)
{
    // The fixed offsets below hold only if SIZ follows SOC directly, so anything else is rejected.
    // Bytes 0 and 1 are SOC, 2 and 3 the SIZ marker, 4 and 5 the segment length, which is not
    // needed here.
    if (be(c, 0, 2) != 0xff4f || be(c, 2, 2) != 0xff51)
        throw std::runtime_error("no SOC and SIZ at the start of the codestream");
    const Types::UInt16 rsiz(static_cast<unsigned short>(be(c, 6, 2)));
    // Eight fields of four bytes in the order of the segment: size, image offset, tile size and
    // tile offset, x before y in each pair. They run from offset 8 to 39.
    const Types::UInt32 x(be(c, 8, 4)), y(be(c, 12, 4)), xo(be(c, 16, 4)), yo(be(c, 20, 4)), xt(be(c, 24, 4)),
        yt(be(c, 28, 4)), xto(be(c, 32, 4)), yto(be(c, 36, 4));
    // Two bytes, so the narrowing to UInt16 loses nothing.
    const unsigned int components = be(c, 40, 2);
    const Types::UInt16 csiz(static_cast<unsigned short>(components));
    j2k.rsiz(&rsiz);
    j2k.xsiz(&x);
    j2k.ysiz(&y);
    j2k.xOsiz(&xo);
    j2k.yOsiz(&yo);
    j2k.xTsiz(&xt);
    j2k.yTsiz(&yt);
    j2k.xTOsiz(&xto);
    j2k.yTOsiz(&yto);
    j2k.csiz(&csiz);
    // Three bytes per component from offset 42: precision, then horizontal and vertical
    // separation. Component 1, for example, is read from offsets 45, 46 and 47.
    for (unsigned int i = 0; i < components; ++i)
        j2k.addJ2KPictureComponent(i, Types::J2KPictureComponent(c.at(42 + 3 * i), c.at(43 + 3 * i), c.at(44 + 3 * i)));
}

void writeJPEG2000(const std::string& path, const std::vector<Bytes>& codestreams)
{
    Stream s;
    s.frames = codestreams;
    s.rate = Rational<int>(24, 1);
    s.itemType = 0x15;
    s.elementType = 0x08;
    s.container = ul("06.0e.2b.34.04.01.01.0d.0d.01.03.01.02.0c.06.00");
    s.dataDefinition = &Structural::DataDefinitionULs::picture();
    // Needs at least one codestream, which main makes sure of. The first one describes the whole
    // track, so the others should have the same format.
    const Bytes first = codestreams.front();
    // Captures the codestream by value, because the function is stored in the stream and copied
    // with it into the analyzer.
    s.descriptor = [first](Metadata::PartitionMetadata& m) -> Structural::FileDescriptor* {
        auto* d = dynamic_cast<Structural::CDCIEssenceDescriptor*>(
            m.createMetadataSet(Structural::StructuralMetadataKeys::cdciEssenceDescriptor()));
        // Width and height are read from the same SIZ offsets, 8 and 12, that describeCodestream
        // uses for Xsiz and Ysiz, so descriptor and sub-descriptor agree.
        const Types::UInt32 width(be(first, 8, 4)), height(be(first, 12, 4)), depth(8), one(1);
        const Types::UInt8 fullFrame(0);
        // The ratio of the pixel counts, which amounts to square pixels: 1920 by 1080 would give
        // 16:9.
        const Types::Rational aspect(static_cast<int>(width.value()), static_cast<int>(height.value()));
        const Types::UniversalLabel coding = ul("06.0e.2b.34.04.01.01.07.04.01.02.02.03.01.01.7f");
        d->storedWidth(&width);
        d->storedHeight(&height);
        d->frameLayout(&fullFrame);
        d->aspectRatio(&aspect);
        d->addVideoLineMap(0, Types::Int32(0));
        d->addVideoLineMap(1, Types::Int32(0));
        d->componentDepth(&depth);
        // One in both directions: no colour subsampling.
        d->horizontalSubsampling(&one);
        d->verticalSubsampling(&one);
        d->pictureEssenceCoding(&coding);
        auto* j2k = dynamic_cast<Structural::JPEG2000PictureSubDescriptor*>(
            m.createMetadataSet(Structural::StructuralMetadataKeys::jpeg2000PictureSubDescriptor()));
        // Fills the sub-descriptor from the codestream before it is linked as entry 0 of the
        // descriptor.
        describeCodestream(*j2k, first);
        d->addLinkedSubDescriptor(0, j2k);
        return d;
    };

    Utils::Test::DeterministicScope deterministic;
    std::unique_ptr<OPBuilders::GenericOPBuilder> builder =
        VelmoraTest::op1aBuilder(VelmoraDictionary::standardDictionary(), "descriptor fixtures");
    // Frame wrapping goes through the multiplexer and not the clip wrapper, which is why this
    // writer does not use writeClipWrapped. The steps are otherwise the same: add the analyzer,
    // commit, write.
    GenericContainer::Multiplexer::Mux mux(builder->metadata(), s.container, s.rate);
    mux.addAnalyzer(Templates::SharedPtr<GenericContainer::EssenceAnalyzer>(new PictureFrames(s), true), false,
                    Rational<long long>());
    VelmoraTest::writeOp1a(*builder, mux.commit(), s.rate, path);
}

} // namespace

int main(int argc, char** argv)
{
    // At least one codestream is required, since writeJPEG2000 takes its description from the
    // first. Wrong usage returns 2, a failure while writing 1.
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR CODESTREAM...\n", argv[0]);
        return 2;
    }
    try {
        const std::string dir = argv[1];
        std::vector<Bytes> codestreams;
        // The codestreams become frames in the order of the arguments, and they are read before
        // the first fixture is written.
        for (int i = 2; i < argc; ++i)
            codestreams.push_back(VelmoraTest::readFile(argv[i]));
        // An exception ends the run at the fixture that failed; those written before it stay in
        // the directory.
        writeIAB(dir + "/iab.mxf");
        writeMGA(dir + "/mga.mxf");
        writeTimedText(dir + "/timedtext.mxf");
        writeJPEG2000(dir + "/jpeg2000.mxf", codestreams);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    } catch (const Exceptions::BaseException& e) {
        // The library's exceptions carry a wide text, so they need a handler of their own and a
        // conversion before printing.
        std::fprintf(stderr, "%s\n", Platform::wstringToString(e.what()).c_str());
        return 1;
    }
    return 0;
}
