/*
 * Provides analyzers whose behaviour is dictated by a settings object, plus an in-memory slice
 * source. An analyzer logs the calls it gets, creates its track and descriptor in setMetadata(),
 * hands out generated edit units in nextEditUnit() and writes the resulting lengths in finalize(),
 * so these must run in that order. The counters for delivered units and bytes link the steps: they
 * choose size, content and timecode of the next unit and give the final duration. Content depends
 * only on seed and stream position, so expected bytes can be computed independently.
 */
#include "GCAnalyzers.h"

#include "DataIO/Memory/MemoryBlockFactory.h"
#include "DataIO/Slice.h"
#include "Metadata/PartitionMetadata.h"
#include "Metadata/Structural/DataDefinitionULs.h"
#include "Metadata/Structural/GenericDescriptor.h"
#include "Metadata/Structural/PackageHelpers.h"
#include "Metadata/Structural/PictureDescriptors.h"
#include "Metadata/Structural/Sequence.h"
#include "Metadata/Structural/SoundDescriptors.h"
#include "Metadata/Structural/DataDescriptors.h"
#include "Metadata/Structural/SourcePackage.h"
#include "Metadata/Structural/StructuralMetadataKeys.h"
#include "Metadata/Structural/Track.h"
#include "Types/Integers.h"
#include "Types/Rational.h"

#include <cstring>
#include <stdexcept>

namespace GCTesting {

using namespace Velmora;
namespace Structural = Metadata::Structural;
namespace Keys = Structural::StructuralMetadataKeys;
using GenericContainer::EditUnit;

// A pure function of seed and position, so any part of a stream can be computed without the bytes
// before it. The unsigned arithmetic wraps by definition and gives the same result everywhere.
// Using i + 1 keeps position 0 of seed 0 from starting with x = 0.
unsigned char syntheticByte(unsigned int seed, unsigned long long i)
{
    unsigned long long x = (i + 1) * 0x9E3779B97F4A7C15ULL + seed * 0xBF58476D1CE4E5B9ULL;
    x ^= x >> 29;
    return static_cast<unsigned char>(x >> 11);
}

// Gives a window of the stream: offset 100 and n 10 yield positions 100 to 109. To check a unit
// from nextEditUnit(), pass the sum of the sizes of the units before it as the offset.
std::vector<unsigned char> syntheticBytes(unsigned int seed, unsigned long long offset, unsigned long long n)
{
    std::vector<unsigned char> bytes(n);
    for (unsigned long long i = 0; i < n; ++i)
        bytes[i] = syntheticByte(seed, offset + i);
    return bytes;
}

namespace {

// The list must hold exactly 16 bytes, the size of the buffer the label is built from.
Types::UniversalLabel label(std::initializer_list<unsigned char> bytes)
{
    unsigned char b[16];
    std::copy(bytes.begin(), bytes.end(), b);
    return Types::UniversalLabel(b);
}

} // namespace

// The static is built on the first call and lives until the program ends, so callers may keep the
// reference or pass its address, as the descriptors do.
const Types::UniversalLabel& mpeg2FrameWrapped()
{
    static const Types::UniversalLabel l =
        label({0x06, 0x0e, 0x2b, 0x34, 0x04, 0x01, 0x01, 0x02, 0x0d, 0x01, 0x03, 0x01, 0x02, 0x04, 0x60, 0x01});
    return l;
}

const Types::UniversalLabel& pcmFrameWrapped()
{
    static const Types::UniversalLabel l =
        label({0x06, 0x0e, 0x2b, 0x34, 0x04, 0x01, 0x01, 0x01, 0x0d, 0x01, 0x03, 0x01, 0x02, 0x06, 0x01, 0x00});
    return l;
}

const Types::UniversalLabel& pcmClipWrapped()
{
    static const Types::UniversalLabel l =
        label({0x06, 0x0e, 0x2b, 0x34, 0x04, 0x01, 0x01, 0x01, 0x0d, 0x01, 0x03, 0x01, 0x02, 0x06, 0x02, 0x00});
    return l;
}

const Types::UniversalLabel& multipleWrappings()
{
    static const Types::UniversalLabel l =
        label({0x06, 0x0e, 0x2b, 0x34, 0x04, 0x01, 0x01, 0x03, 0x0d, 0x01, 0x03, 0x01, 0x02, 0x7f, 0x01, 0x00});
    return l;
}

template <typename Kind>
Scripted<Kind>::Scripted(const Settings& s) : settings(s)
{
}

template <typename Kind>
Scripted<Kind>::~Scripted()
{
}

// Does nothing without a log. Entries read "name.call", so analyzers sharing one log show the
// order of calls between them. The log sits behind a pointer, which lets const methods record too.
template <typename Kind>
void Scripted<Kind>::record(const char* call) const
{
    if (settings.log)
        settings.log->push_back(settings.name + "." + call);
}

// A zero numerator in the settings means "not set"; the rate last given through editRate() then
// applies. trackRate() falls back the same way, so a later editRate() changes only rates the
// settings leave open.
template <typename Kind>
Rational<int> Scripted<Kind>::ownRate() const
{
    return settings.ownRate.numerator() != 0 ? settings.ownRate : rate;
}

template <typename Kind>
Rational<int> Scripted<Kind>::trackRate() const
{
    return settings.trackRate.numerator() != 0 ? settings.trackRate : rate;
}

// Converts the delivered units into track edit units: seconds per unit, times units, times track
// rate. With 1920 samples at 48000 a unit lasts 1/25 s; 10 units are 2/5 s, which at a track rate
// of 25 gives 10. The fractions stay exact until the last division, which cuts off any remainder.
template <typename Kind>
long long Scripted<Kind>::trackUnits() const
{
    Rational<long long> seconds = settings.useUnitDuration
                                      ? Rational<long long>(settings.unitDuration)
                                      : Rational<long long>(static_cast<long long>(settings.samplesPerUnit) *
                                                                ownRate().denominator(),
                                                            ownRate().numerator());
    seconds *= static_cast<long long>(delivered);
    seconds *= Rational<long long>(trackRate());
    return seconds.numerator() / seconds.denominator();
}

template <typename Kind>
Rational<int> Scripted<Kind>::editRate()
{
    record("editRate");
    return ownRate();
}

template <typename Kind>
void Scripted<Kind>::editRate(const Rational<int>& r)
{
    record("editRate=");
    rate = r;
}

template <typename Kind>
bool Scripted<Kind>::preload()
{
    record("preload");
    return settings.preloadResult;
}

// Number and id are stored before anything can fail, so they can be inspected even after a false
// result. A missing descriptor ends the call before a track is created.
template <typename Kind>
bool Scripted<Kind>::setMetadata(Metadata::PartitionMetadata& metadata, Structural::SourcePackage* package,
                                 unsigned int number, unsigned int id)
{
    record("setMetadata");
    trackNumber = number;
    trackID = id;
    Structural::FileDescriptor* made = makeDescriptor(metadata);
    if (!made)
        return false;
    // The -1 lengths here and in the source clip are replaced by finalize(), once the number of
    // units is known.
    track = Structural::createTimelineTrack(metadata, *package, dataDefinition(), id, number, Types::Position(0),
                                            trackRate(), -1);
    if (!track)
        return false;
    Structural::addSourceClip(metadata, track->sequence(), dataDefinition(), 0, -1);
    // Set only once the track exists, so a non-null track implies a descriptor; finalize() relies
    // on this and tests the track alone.
    descriptor = made;
    // This is the track's rate, not the analyzer's own: for PCM the two can be 25 and 48000. It
    // matches the container duration, which finalize() counts in track units.
    const Types::Rational sampleRate(trackRate());
    descriptor->sampleRate(&sampleRate);
    descriptor->linkedTrack(track);
    // Under a multiple descriptor the new one is appended, so sub-descriptors follow the order of
    // the setMetadata() calls. Otherwise, also when the package has no descriptor yet, it becomes
    // the package's own.
    if (auto* multiple = dynamic_cast<Structural::MultipleDescriptor*>(package->descriptor()))
        multiple->addSubDescriptor(multiple->subDescriptorsCount(), descriptor);
    else
        package->descriptor(descriptor);
    return true;
}

template <typename Kind>
bool Scripted<Kind>::nextEditUnit(EditUnit& unit)
{
    record("nextEditUnit");
    // After the last unit the caller's edit unit is left untouched and no counter moves.
    if (delivered >= settings.units)
        return false;
    // The listed sizes repeat in a cycle: {100, 50} gives 100, 50, 100 and so on. The size is per
    // sample, so 2 bytes times 1920 samples make a unit of 3840 bytes. A size of zero yields a
    // valid unit without a slice.
    unsigned long long size = settings.sizes.empty() ? settings.unitSize
                                                     : settings.sizes[delivered % settings.sizes.size()];
    size *= settings.samplesPerUnit;
    if (size > 0) {
        DataIO::BlockHolder holder = DataIO::Memory::MemoryBlockFactory::instance().create(size);
        unsigned char* bytes = holder.block()->data();
        for (unsigned long long i = 0; i < size; ++i)
            bytes[i] = syntheticByte(settings.seed, bytesDelivered + i);
        // The header replaces the first 20 generated bytes instead of being put in front, so the
        // size stays as set and the bytes from 20 on still match their stream position. Units
        // under 20 bytes stay plain.
        if (settings.keyed && size >= 20) {
            static const unsigned char pack[16] = {0x06, 0x0e, 0x2b, 0x34, 0x02, 0x05, 0x01, 0x01,
                                                   0x0d, 0x01, 0x03, 0x01, 0x04, 0x01, 0x01, 0x00};
            std::memcpy(bytes, pack, 16);
            const unsigned long long length = size - 20;
            // A BER length in long form: 0x83 announces three length bytes, high byte first. A
            // unit of 300 bytes has 280 left after the header, written as 83 00 01 18. Three bytes
            // can hold lengths up to 0xFFFFFF.
            bytes[16] = 0x83;
            bytes[17] = static_cast<unsigned char>(length >> 16);
            bytes[18] = static_cast<unsigned char>(length >> 8);
            bytes[19] = static_cast<unsigned char>(length);
        }
        blocks.push_back(bytes);
        unit.data.push_back(Templates::auto_ptr<DataIO::Slice>(new DataIO::Slice(holder.block(), 0, size)));
    }
    // Counts the header bytes too, so the next unit continues at its true stream position.
    bytesDelivered += size;
    // Must follow the same formula as trackUnits(), or the track length would not equal the sum of
    // the unit durations.
    unit.duration = settings.useUnitDuration
                        ? settings.unitDuration
                        : Rational<int>(static_cast<int>(settings.samplesPerUnit) * ownRate().denominator(),
                                        ownRate().numerator());
    // A list of timecodes takes precedence over a start timecode and repeats in a cycle. With
    // neither, the unit's timecode is left alone.
    if (!settings.timecodes.empty()) {
        unit.timeCode = settings.timecodes[delivered % settings.timecodes.size()];
    } else if (settings.startTimecode.isDefined()) {
        // Counts up from a copy for each unit, so unit 0 gets the start itself and unit 3 the
        // start after three increments, and the setting is unchanged.
        Utils::TimeCode tc = settings.startTimecode;
        for (unsigned long long i = 0; i < delivered; ++i)
            ++tc;
        unit.timeCode = tc;
    }
    unit.valid = true;
    // Raised last, because size and timecode above use it as the zero-based index of this unit.
    ++delivered;
    return true;
}

// Fails unless setMetadata() has created a track. The length reflects the units delivered so far,
// so call it after the last nextEditUnit(). Sequence, clip and descriptor get the same value and
// must agree.
template <typename Kind>
bool Scripted<Kind>::finalize()
{
    record("finalize");
    if (!track)
        return false;
    const Types::Length length(trackUnits());
    track->sequence()->duration(&length);
    track->sequence()->structuralComponent(0)->duration(&length);
    descriptor->containerDuration(&length);
    return true;
}

template <typename Kind>
Types::UniversalLabel Scripted<Kind>::universalLabel()
{
    record("universalLabel");
    return mpeg2FrameWrapped();
}

template <typename Kind>
bool Scripted<Kind>::isCBE() const
{
    record("isCBE");
    return settings.cbe;
}

template <typename Kind>
unsigned int Scripted<Kind>::boundedEditUnitSize() const
{
    record("boundedEditUnitSize");
    return settings.bounded != 0 ? settings.bounded : settings.unitSize;
}

template <typename Kind>
bool Scripted<Kind>::containsTemporalDependencies() const
{
    record("containsTemporalDependencies");
    return settings.temporalDependencies;
}

// Gives the timecode of the first unit, however many units have been delivered.
template <typename Kind>
Utils::TimeCode Scripted<Kind>::currentTimeCode()
{
    record("currentTimeCode");
    return settings.timecodes.empty() ? settings.startTimecode : settings.timecodes.front();
}

template <typename Kind>
unsigned char Scripted<Kind>::itemTypeIdentifier() const
{
    record("itemTypeIdentifier");
    return settings.itemType;
}

template <typename Kind>
unsigned char Scripted<Kind>::essenceElementType() const
{
    record("essenceElementType");
    // Zero in the settings means "not set" and selects the default of the concrete analyzer.
    return settings.elementType != 0 ? settings.elementType : defaultElementType();
}

template <typename Kind>
unsigned int Scripted<Kind>::requiredKAGSize() const
{
    record("requiredKAGSize");
    return settings.requiredKAG;
}

// With neverDone set this stays false for good, although nextEditUnit() still returns false once
// the units are used up.
template <typename Kind>
bool Scripted<Kind>::done()
{
    record("done");
    return !settings.neverDone && delivered >= settings.units;
}

template <typename Kind>
Rational<int> Scripted<Kind>::getDuration() const
{
    record("getDuration");
    return settings.duration;
}

template <typename Kind>
Rational<int> Scripted<Kind>::getPreChargeDuration() const
{
    record("getPreChargeDuration");
    return settings.precharge;
}

// The value is only kept for inspection; getPreChargeDuration() goes on returning the one from the
// settings.
template <typename Kind>
void Scripted<Kind>::setPreChargeDuration(const Rational<int>& duration)
{
    record("setPreChargeDuration");
    givenPrecharge = duration;
}

// Adds zero bytes of the regular unit size, ignoring any list of sizes. The delivery counters stay
// as they are, so null units neither shift the content or timecode of later units nor count in
// finalize(). Duration, timecode and validity are not set here.
template <typename Kind>
void Scripted<Kind>::fillNullEditUnit(EditUnit& unit)
{
    record("fillNullEditUnit");
    ++nullUnits;
    const unsigned long long size = static_cast<unsigned long long>(settings.unitSize) * settings.samplesPerUnit;
    if (size == 0)
        return;
    DataIO::BlockHolder holder = DataIO::Memory::MemoryBlockFactory::instance().create(size);
    std::memset(holder.block()->data(), 0, size);
    unit.data.push_back(Templates::auto_ptr<DataIO::Slice>(new DataIO::Slice(holder.block(), 0, size)));
}

// The member definitions are in this source file, so a further analyzer kind must be instantiated
// here or its users fail to link.
template class Scripted<GenericContainer::PictureAnalyzer>;
template class Scripted<GenericContainer::SoundAnalyzer>;
template class Scripted<GenericContainer::DataAnalyzer>;
template class Scripted<GenericContainer::SystemAnalyzer>;

PictureAnalyzer::PictureAnalyzer(const Settings& s) : Scripted(s) {}

// Throws rather than returning null, both when no set is created and when it has another class,
// since the cast yields null either way.
Structural::FileDescriptor* PictureAnalyzer::makeDescriptor(Metadata::PartitionMetadata& m)
{
    auto* d = dynamic_cast<Structural::CDCIEssenceDescriptor*>(m.createMetadataSet(Keys::mpeg2VideoDescriptor()));
    if (!d)
        throw std::runtime_error("no MPEG2VideoDescriptor");
    const Types::UInt32 width(720), height(288), depth(8), h(2), v(1);
    const Types::UInt8 layout(1);
    const Types::Rational aspect(4, 3);
    d->storedWidth(&width);
    d->storedHeight(&height);
    d->frameLayout(&layout);
    d->aspectRatio(&aspect);
    d->componentDepth(&depth);
    d->horizontalSubsampling(&h);
    d->verticalSubsampling(&v);
    const Types::UniversalLabel coding =
        label({0x06, 0x0e, 0x2b, 0x34, 0x04, 0x01, 0x01, 0x03, 0x04, 0x01, 0x02, 0x02, 0x01, 0x01, 0x11, 0x00});
    d->pictureEssenceCoding(&coding);
    d->essenceContainer(&mpeg2FrameWrapped());
    return d;
}

const Types::UniversalLabel& PictureAnalyzer::dataDefinition() const { return Structural::DataDefinitionULs::picture(); }

// The comma expression changes the by-value copy before the base is constructed and then yields
// it. Rate, sample size and item type given by the caller are thus overridden, while the other
// settings pass through; samplesPerUnit still decides how long a unit is.
PCMAnalyzer::PCMAnalyzer(Settings s) : Scripted((s.ownRate = Rational<int>(48000, 1), s.unitSize = 2,
                                                  s.itemType = 0x16, s))
{
}

Structural::FileDescriptor* PCMAnalyzer::makeDescriptor(Metadata::PartitionMetadata& m)
{
    auto* d = dynamic_cast<Structural::WAVEAudioEssenceDescriptor*>(
        m.createMetadataSet(Keys::waveAudioEssenceDescriptor()));
    if (!d)
        throw std::runtime_error("no WAVEAudioEssenceDescriptor");
    const Types::Rational sampling(48000, 1);
    // The figures depend on each other: 1 channel of 16 bits gives a block of 2 bytes, and 48000
    // of those per second give 96000. Rate and block size must also match the settings forced in
    // the constructor.
    const Types::UInt32 channels(1), bits(16), bps(96000);
    const Types::UInt16 align(2);
    d->audioSamplingRate(&sampling);
    d->channelCount(&channels);
    d->quantizationBits(&bits);
    d->blockAlign(&align);
    d->avgBps(&bps);
    d->essenceContainer(settings.clipWrapped ? &pcmClipWrapped() : &pcmFrameWrapped());
    return d;
}

const Types::UniversalLabel& PCMAnalyzer::dataDefinition() const { return Structural::DataDefinitionULs::audio(); }

DataAnalyzer::DataAnalyzer(const Settings& s) : Scripted(s) {}

// Does not throw, unlike the picture and PCM versions: a null result makes setMetadata() return
// false.
Structural::FileDescriptor* DataAnalyzer::makeDescriptor(Metadata::PartitionMetadata& m)
{
    return dynamic_cast<Structural::FileDescriptor*>(m.createMetadataSet(Keys::genericDataEssenceDescriptor()));
}

const Types::UniversalLabel& DataAnalyzer::dataDefinition() const { return Structural::DataDefinitionULs::data(); }

// Set after the base has taken its copy of the settings, so units of at least 20 bytes start with
// a key and length whatever the caller asked for.
SystemAnalyzer::SystemAnalyzer(const Settings& s) : Scripted(s) { settings.keyed = true; }

const Types::UniversalLabel& SystemAnalyzer::dataDefinition() const { return Structural::DataDefinitionULs::data(); }

} // namespace GCTesting

namespace GCTesting {

// A piece of 0 becomes 1, as read() could otherwise never advance. Empty input still gets a block
// of one byte, so the destructor has one to release, while size_ stays 0 and read() yields empty
// slices.
MemorySliceSource::MemorySliceSource(const std::vector<unsigned char>& bytes, unsigned long long piece)
    : size_(bytes.size()), piece_(piece == 0 ? 1 : piece)
{
    DataIO::BlockHolder holder = DataIO::Memory::MemoryBlockFactory::instance().create(size_ ? size_ : 1);
    if (size_)
        std::memcpy(holder.block()->data(), bytes.data(), size_);
    // Takes the block over from the holder; the destructor gives it back.
    block_ = holder.release();
}

MemorySliceSource::~MemorySliceSource() { block_->release(); }

// Returns the smallest of the rest, the request and the piece size, so callers must cope with
// short reads. With 10 bytes and a piece of 4, read(100) gives 4, 4, 2 and then empty slices.
Templates::auto_ptr<DataIO::Slice> MemorySliceSource::read(unsigned long long howMuch)
{
    unsigned long long n = size_ - offset_;
    if (n > howMuch)
        n = howMuch;
    if (n > piece_)
        n = piece_;
    Templates::auto_ptr<DataIO::Slice> slice(n ? new DataIO::Slice(block_, offset_, n) : new DataIO::Slice());
    offset_ += n;
    return slice;
}

// Not bound by the piece size, unlike read(). From offset 4 of 10 bytes, skip(100) moves to the
// end and returns 6; a further call returns 0.
unsigned long long MemorySliceSource::skip(unsigned long long howMuch)
{
    unsigned long long n = size_ - offset_;
    if (n > howMuch)
        n = howMuch;
    offset_ += n;
    return n;
}

} // namespace GCTesting
