/*
 * Splits a stream of 436M data into edit units and describes them in the file's metadata.
 * setMetadata() creates the track, the source clip and the descriptor once; nextEditUnit() then
 * reads one unit at a time and counts it; finalize() writes the count as the final duration. The
 * counter lives in the TrackBuilder, which exists only after setMetadata(), so units read before
 * that call are not counted. Derived classes provide the label and the descriptor and can look at
 * each payload through processPayload().
 */
#include "GenericContainer/S436M/S436MBaseAnalyzer.h"

#include "DataIO/Chain.h"
#include "DataIO/SliceReader.h"
#include "Exceptions/Exceptions.h"
#include "GenericContainer/EditUnit.h"
#include "Metadata/Structural/DataDefinitionULs.h"
#include "Metadata/Structural/DataDescriptors.h"
#include "Metadata/Structural/GenericDescriptor.h"
#include "Metadata/Structural/PackageHelpers.h"
#include "Metadata/Structural/Sequence.h"
#include "Metadata/Structural/SourcePackage.h"
#include "Metadata/Structural/Track.h"
#include "Types/Rational.h"
#include "Utils/Time.h"

#include <limits>

namespace Velmora {
namespace GenericContainer {
namespace S436M {

using Templates::Rational;
namespace Structural = Metadata::Structural;

namespace {

const char* const notFormat = "Input stream is not according to format.";

// What setMetadata() leaves for the later calls. The builder does not delete the objects it points
// to, and finalize() writes through track and descriptor, so these must still exist then.
struct TrackBuilder {
    TrackBuilder(const Types::UniversalLabel& l, Metadata::PartitionMetadata& m, Structural::SourcePackage* p,
                 unsigned int number, unsigned int id)
        : label(l), metadata(m), package(p), trackNumber(number), trackID(id)
    {
    }
    Types::UniversalLabel label;
    Metadata::PartitionMetadata& metadata;
    Structural::SourcePackage* package;
    unsigned int trackNumber;
    unsigned int trackID;
    Structural::GenericDataEssenceDescriptor* descriptor = nullptr;
    Structural::TimelineTrack* track = nullptr;
    unsigned long long editUnitCount = 0;
    Rational<int> editRate = Rational<int>(1, 1);
    bool finalized = false;
};

// Reads the slice with the most significant byte first: 00 00 01 00 gives 256. An empty slice
// gives 0, and the 64-bit result has room for 8 bytes; the callers here pass 2 or 4.
unsigned long long bigEndian(const DataIO::Slice& slice)
{
    unsigned long long value = 0;
    for (const unsigned char* p = slice.begin(); p != slice.end(); ++p)
        value = (value << 8) | *p;
    return value;
}

} // namespace

struct S436MBaseAnalyzer::Impl {
    explicit Impl(const Templates::SharedPtr<DataIO::SliceSource>& source) : reader(source) {}
    ~Impl() { delete trackBuilder; }

    DataIO::SliceReader reader;
    TrackBuilder* trackBuilder = nullptr;
    Rational<int> editRate_;
    // -1/1 marks a duration that was not set; setMetadata() tests for exactly this value.
    Rational<int> duration_ = Rational<int>(-1, 1);
    Rational<int> preChargeDuration_;

    // Exactly n bytes into the unit's data; the end of the stream inside an
    // element is a format error.
    Templates::auto_ptr<DataIO::Slice> exactly(unsigned long long n)
    {
        Templates::auto_ptr<DataIO::Slice> slice;
        // A shortage can show up as an exception or as a slice that is too short, so both are
        // checked and end in the same InvalidFormat.
        try {
            slice = reader.readAligned(n);
        } catch (const Exceptions::NotEnoughData&) {
            VELMORA_THROW(InvalidFormat, notFormat);
        }
        if (slice->size() != n)
            VELMORA_THROW(InvalidFormat, notFormat);
        return slice;
    }
};

S436MBaseAnalyzer::S436MBaseAnalyzer(Templates::SharedPtr<DataIO::SliceSource> source, Rational<int> editRate)
    : impl_(new Impl(source))
{
    impl_->editRate_ = editRate;
}

S436MBaseAnalyzer::~S436MBaseAnalyzer() { delete impl_; }

Rational<int> S436MBaseAnalyzer::editRate() { return impl_->editRate_; }
void S436MBaseAnalyzer::editRate(const Rational<int>& rate) { impl_->editRate_ = rate; }
unsigned long long S436MBaseAnalyzer::maximumToSkip() const { return 0; }
void S436MBaseAnalyzer::maximumToSkip(unsigned long long) {}
bool S436MBaseAnalyzer::preload() { return true; }
bool S436MBaseAnalyzer::isCBE() const { return false; }
void S436MBaseAnalyzer::boundedEditUnitSize(int) {}
// Edit units vary in size with their packets, so there is no fixed size to report; this goes with
// isCBE() being false.
unsigned int S436MBaseAnalyzer::boundedEditUnitSize() const { return 0; }
bool S436MBaseAnalyzer::containsTemporalDependencies() const { return false; }
Utils::TimeCode S436MBaseAnalyzer::currentTimeCode() { return Utils::TimeCode(); }
unsigned char S436MBaseAnalyzer::itemTypeIdentifier() const { return 0x17; }
unsigned int S436MBaseAnalyzer::requiredKAGSize() const { return 1; }
bool S436MBaseAnalyzer::done() { return impl_->reader.endOfStream(); }
void S436MBaseAnalyzer::setDuration(const Rational<int>& duration) { impl_->duration_ = duration; }
Rational<int> S436MBaseAnalyzer::getDuration() const { return impl_->duration_; }
Rational<int> S436MBaseAnalyzer::getPreChargeDuration() const { return impl_->preChargeDuration_; }
void S436MBaseAnalyzer::processPayload(const DataIO::Slice&) {}

// Throws for every duration, so getPreChargeDuration() keeps returning the initial value.
void S436MBaseAnalyzer::setPreChargeDuration(const Rational<int>&)
{
    VELMORA_THROW(NotImplemented, "Not implemented");
}

// Works once per analyzer: a second call returns false and creates nothing. The edit rate and the
// duration are copied into the track here, so both have to be set before this call; a later
// editRate(rate) changes the duration of the units but not the rate of the track.
bool S436MBaseAnalyzer::setMetadata(Metadata::PartitionMetadata& metadata, Structural::SourcePackage* package,
                                    unsigned int trackNumber, unsigned int trackID)
{
    if (impl_->trackBuilder)
        return false;
    VELMORA_ASSERT(InvalidValue, package != nullptr, "No source package given");
    // Checked before anything is created: the new descriptor can only join
    // a multiple descriptor.
    Structural::GenericDescriptor* existing = package->descriptor();
    Structural::MultipleDescriptor* multiple = dynamic_cast<Structural::MultipleDescriptor*>(existing);
    VELMORA_ASSERT(InvalidFormat, existing == nullptr || multiple != nullptr,
                   "The package's descriptor is no MultipleDescriptor");

    impl_->trackBuilder = new TrackBuilder(universalLabel(), metadata, package, trackNumber, trackID);
    TrackBuilder& b = *impl_->trackBuilder;
    b.editRate = impl_->editRate_;
    // An unset duration is passed on as -1 and not converted. It is provisional in either case, as
    // finalize() replaces it with the number of units read.
    const long long duration = impl_->duration_ == Rational<int>(-1, 1)
                                   ? -1
                                   : Utils::Time::convertSecondsToEditUnit(impl_->duration_, b.editRate);
    const Types::UniversalLabel& data = Structural::DataDefinitionULs::data();
    b.track = Structural::createTimelineTrack(metadata, *package, data, trackID, trackNumber,
                                              Types::Position(static_cast<long long>(b.editUnitCount)), b.editRate,
                                              duration);
    if (!b.track)
        return false;
    Structural::addSourceClip(metadata, b.track->sequence(), data, b.editUnitCount, duration);

    b.descriptor = createMetadataSet(metadata);
    VELMORA_ASSERT(InvalidMetadataSet, b.descriptor != nullptr, "No data descriptor was created");
    const Types::Rational sampleRate(b.editRate);
    b.descriptor->sampleRate(&sampleRate);
    b.descriptor->essenceContainer(&b.label);
    b.descriptor->linkedTrack(b.track);
    b.descriptor->dataEssenceCoding(&b.label);
    // Appending at the current count keeps the existing sub-descriptors in their places. Without a
    // multiple descriptor the package had none at all, as checked above, so the new one becomes
    // the package's own.
    if (multiple)
        multiple->addSubDescriptor(multiple->subDescriptorsCount(), b.descriptor);
    else
        package->descriptor(b.descriptor);
    return true;
}

// Each unit is a 2-byte packet count followed by that many packets. A packet has 6 bytes of
// fields, two 4-byte numbers and the payload. One packet with an array count of 8 and an item size
// of 1 makes 2 + 6 + 8 + 8 = 24 bytes, stored as 8 slices. A count of 0 gives a valid unit that
// holds only the count.
bool S436MBaseAnalyzer::nextEditUnit(EditUnit& unit)
{
    DataIO::SliceReader& reader = impl_->reader;
    if (reader.endOfStream()) {
        unit.valid = false;
        return false;
    }
    Templates::auto_ptr<DataIO::Slice> count;
    // A stream that ends within the count means that there is no further unit, whereas an end
    // inside a packet is a format error.
    try {
        count = reader.readAligned(2);
    } catch (const Exceptions::NotEnoughData&) {
        return false;
    }
    if (count->size() != 2)
        return false;
    const unsigned long long packets = bigEndian(*count);
    unit.valid = true;
    unit.summedCount = 0;
    unit.duration = Rational<int>(impl_->editRate_.denominator(), impl_->editRate_.numerator());
    unit.data.push_back(count);

    static const unsigned int fields[] = {2, 1, 1, 2};
    for (unsigned long long p = 0; p < packets; ++p) {
        for (unsigned int size : fields)
            unit.data.push_back(impl_->exactly(size));
        Templates::auto_ptr<DataIO::Slice> arrayCount = impl_->exactly(4);
        Templates::auto_ptr<DataIO::Slice> itemSize = impl_->exactly(4);
        // Both factors are below 2^32, so their product always fits into 64 bits and the check
        // below sees the true value: 65536 * 65536 = 4294967296 is one above the limit and is
        // rejected before anything is read.
        const unsigned long long payloadSize = bigEndian(*arrayCount) * bigEndian(*itemSize);
        unit.data.push_back(arrayCount);
        unit.data.push_back(itemSize);
        // Computed in 64 bits: a product past 32 bits is no 436M payload.
        if (payloadSize > std::numeric_limits<unsigned int>::max())
            VELMORA_THROW(InvalidFormat, notFormat);
        Templates::auto_ptr<DataIO::Slice> payload = impl_->exactly(payloadSize);
        processPayload(*payload);
        unit.data.push_back(payload);
    }
    // Reached only when all packets were read, so a unit that ended in an exception is not
    // counted.
    if (impl_->trackBuilder)
        ++impl_->trackBuilder->editUnitCount;
    return unit.valid;
}

// Belongs after the last nextEditUnit(), because units read later are still counted but no longer
// written. Returns false if setMetadata() was never called; further calls return true and change
// nothing.
bool S436MBaseAnalyzer::finalize()
{
    TrackBuilder* b = impl_->trackBuilder;
    if (!b)
        return false;
    if (b->finalized)
        return true;
    b->finalized = true;
    if (!b->package || !b->track)
        return true;
    const Types::Length count(static_cast<long long>(b->editUnitCount));
    Structural::Sequence* sequence = b->track->sequence();
    if (sequence) {
        sequence->duration(&count);
        const unsigned int components = sequence->structuralComponentsCount();
        // The last component gets the same length as the sequence: after 250 units the sequence,
        // this component and the descriptor all say 250.
        if (components > 0)
            sequence->structuralComponent(components - 1)->duration(&count);
    }
    if (b->descriptor)
        b->descriptor->containerDuration(&count);
    return true;
}

} // namespace S436M
} // namespace GenericContainer
} // namespace Velmora
