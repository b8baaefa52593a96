/*
 * Multiplexes the edit units of several essence analyzers into the content packages of a generic
 * container. For each package doNextContentPackage runs elementStep over the entries in list
 * order; that gathers the edit units due, puts key and length in front and fill behind, and
 * reports the offsets to the index builder. Impl holds the counters they share: packageCount gives
 * the package's place in time, streamOffset its place in the byte stream, sliceOffset_ the place
 * within it. After the last package, finalize closes the analyzers and cuts the tracks of the
 * source package to the shortest known duration.
 */
#include "GenericContainer/BaseWorkerImpl.h"

#include "ByteCoders/BER.h"
#include "DataIO/Memory/MemoryBlockFactory.h"
#include "Exceptions/Exceptions.h"
#include "GenericContainer/DefaultIndexTableGenerator.h"
#include "GenericContainer/GenericContainerIndexTableGenerator.h"
#include "GenericContainer/IndexEntryBuilder.h"
#include "GenericContainer/NullEssenceProvider.h"
#include "GenericContainer/RateRatio.h"
#include "KLV/Key.h"
#include "Metadata/Structural/PackageHelpers.h"
#include "Metadata/Structural/Sequence.h"
#include "Metadata/Structural/SourcePackage.h"
#include "Metadata/Structural/Track.h"
#include "Utils/Padding.h"
#include "Utils/Time.h"

#include <cstring>

namespace Velmora {
namespace GenericContainer {

using Templates::Rational;
namespace Structural = Metadata::Structural;

namespace {

// Fill values are slices of one zero block of at least this size, so that a
// KAG of 0 or 1 still gets pieces of a useful size.
const unsigned long long minimumZeroBlock = 64 * 1024;
// A frame-wrapped element carries a 4-byte BER length.
const unsigned long long maximumFrameElement = 1ULL << 24;

// Positions add up over the whole recording, so they are kept with 64-bit parts.
Rational<long long> wide(const Rational<int>& r) { return Rational<long long>(r); }

} // namespace

struct BaseWorkerImpl::Impl {
    explicit Impl(const ContainerData& d, IndexSegmentInfo::ContentWrapKind kind)
        : data(d), wrapKind(kind), timecode(d.partitionMetadata, d.sourcePackage, d.rate_, d.timecodeInfo)
    {
    }

    ContainerData data;
    IndexSegmentInfo::ContentWrapKind wrapKind;
    unsigned int klLength_ = 0;
    unsigned long long packageCount = 0;
    // Mutable because done() is const but stores its answer; once true it stays true.
    mutable bool done = false;
    unsigned long long streamOffset = 0;
    // Bytes of the current package so far, fill included. The next field marks where the last
    // padded item ended, so their difference is the size of the item in progress.
    unsigned int sliceOffset_ = 0;
    unsigned int lastItemSliceOffset_ = 0;
    // Holds one finished package, so that fillCache can make it before next asks for it.
    DataIO::Chain cache;
    Rational<long long> cacheDuration;
    TimecodeHandler timecode;
    Templates::auto_ptr<MXFIO::IndexTableGenerator> generator;
    IndexEntryBuilder builder;
    DataIO::BlockHolder zeroBlock;
    Rational<int> largestPrecharge;
    // Per entry, in list order: the analyzer left an edit unit invalid.
    Templates::vector<char> ended;
    // Per entry: the analyzer's isCBE when the index layout was set up.
    Templates::vector<char> analyzerCBE;
    // The timecode analyzer's element of the package being made; checked
    // once the package is kept.
    bool timecodePending = false;
    Utils::TimeCode pendingTimeCode;
    Rational<int> pendingDuration;
};

BaseWorkerImpl::BaseWorkerImpl(const ContainerData& data, IndexSegmentInfo::ContentWrapKind wrapKind)
    : impl_(new Impl(data, wrapKind))
{
    try {
        // The key takes 16 bytes; the length field takes 8 in clip wrapping and 4 otherwise.
        impl_->klLength_ = wrapKind == IndexSegmentInfo::CLIP_WRAP ? 24 : 20;
        impl_->done = impl_->data.entries.empty();
        impl_->ended.assign(impl_->data.entries.size(), 0);
        impl_->analyzerCBE.assign(impl_->data.entries.size(), 0);

        unsigned long long zeroSize = impl_->data.kagSize;
        if (zeroSize < minimumZeroBlock)
            zeroSize = minimumZeroBlock;
        impl_->zeroBlock = DataIO::Memory::MemoryBlockFactory::instance().create(zeroSize);
        std::memset(impl_->zeroBlock.block()->data(), 0, zeroSize);

        for (AnalyzerEntry& entry : impl_->data.entries) {
            const Rational<int> precharge = entry.analyzer->getPreChargeDuration();
            if (impl_->largestPrecharge < precharge)
                impl_->largestPrecharge = precharge;
        }
        // A second loop, because the largest precharge is only known once every analyzer has been
        // asked. System items take it over, so fetchEditUnit finds no lead for them if they report
        // it back.
        for (AnalyzerEntry& entry : impl_->data.entries)
            if (entry.systemItem)
                entry.analyzer->setPreChargeDuration(impl_->largestPrecharge);
        impl_->timecode.precharge(impl_->largestPrecharge);

        indexTableGeneratorImpl(Templates::auto_ptr<MXFIO::IndexTableGenerator>(new DefaultIndexTableGenerator));
    } catch (...) {
        // The destructor does not run when the constructor throws, so Impl is released here.
        delete impl_;
        throw;
    }
}

BaseWorkerImpl::~BaseWorkerImpl() { delete impl_; }

// ---- Source -----------------------------------------------------------------

bool BaseWorkerImpl::next(DataIO::Chain& output, bool& splitAllowed,
                          Templates::SharedPtr<MXFIO::FutureUpdater>& updater, Rational<long long>& duration)
{
    if (!chacheHasData())
        doNextContentPackage(impl_->cache, impl_->cacheDuration);
    // Must be read before releaseCache, which sets it back to 0.
    duration = impl_->cacheDuration;
    releaseCache(output);
    splitAllowed = true;
    updater.reset();
    // The flag changes only when done() is evaluated, which doNextContentPackage does before
    // making a package. The call that delivers the last package can therefore still return true,
    // and the next one returns false with nothing added to the output.
    return !impl_->done;
}

bool BaseWorkerImpl::done() const
{
    if (impl_->done)
        return true;
    // Without multiplexAllEssence the first ended entry ends the container. With it every entry
    // must have ended, apart from system items, which alone do not keep the container running.
    const bool all = impl_->data.multiplexAllEssence;
    bool result = all;
    if (impl_->data.entries.empty()) {
        impl_->done = result;
        return result;
    }
    unsigned int i = 0;
    for (const AnalyzerEntry& entry : impl_->data.entries) {
        const unsigned int index = i++;
        if (all && entry.systemItem)
            continue;
        // The stored flag covers an analyzer that refused an edit unit although its own done()
        // still says no.
        const bool ended = impl_->ended[index] != 0 || entry.analyzer->done();
        if (!all && ended) {
            result = true;
            break;
        }
        if (all && !ended) {
            result = false;
            break;
        }
    }
    impl_->done = result;
    return result;
}

unsigned int BaseWorkerImpl::kagSize() const { return impl_->data.kagSize; }

Structural::SourcePackage& BaseWorkerImpl::sourcePackage()
{
    VELMORA_ASSERT(InvalidState, impl_->data.sourcePackage != nullptr, "The container has no source package");
    return *impl_->data.sourcePackage;
}

const Types::UniversalLabel& BaseWorkerImpl::essenceContainerUL() const { return impl_->data.essenceContainerUL; }

const Rational<int>& BaseWorkerImpl::packageRate() const { return impl_->data.rate_; }

bool BaseWorkerImpl::isCBE() const { return checkCBE(); }

MXFIO::IndexTableGenerator* BaseWorkerImpl::indexTableGenerator() { return impl_->generator.get(); }

void BaseWorkerImpl::indexTableGenerator(Templates::auto_ptr<MXFIO::IndexTableGenerator> generator)
{
    indexTableGeneratorImpl(generator);
}

// ---- cache ------------------------------------------------------------------

void BaseWorkerImpl::fillCache()
{
    if (!chacheHasData())
        doNextContentPackage(impl_->cache, impl_->cacheDuration);
}

bool BaseWorkerImpl::chacheHasData() const { return impl_->cache.data_size() > 0; }

void BaseWorkerImpl::releaseCache(DataIO::Chain& output)
{
    output.push_back(impl_->cache);
    impl_->cacheDuration = 0;
}

bool BaseWorkerImpl::checkCBE() const
{
    // An entryByteCount of 0 marks an element of variable size, and one such entry makes the whole
    // container variable.
    for (const AnalyzerEntry& entry : impl_->data.entries)
        if (entry.entryByteCount == 0)
            return false;
    return true;
}

unsigned int BaseWorkerImpl::checkPaddedCBE() const
{
    // Returns 0 when there is no constant padded size. A padding for the whole edit unit wins;
    // otherwise the item sizes are added, so 512, 0 and 4096 give 4608, and a single negative size
    // makes the result 0.
    const ContainerData& d = impl_->data;
    if (d.editUnitPadding > 0)
        return static_cast<unsigned int>(d.editUnitPadding);
    unsigned long long sum = 0;
    for (int padding : d.itemPadding) {
        if (padding < 0)
            return 0;
        sum += static_cast<unsigned int>(padding);
    }
    VELMORA_ASSERT(InvalidValue, sum <= 0xFFFFFFFFULL, "The padded item sizes do not fit 32 bits");
    return static_cast<unsigned int>(sum);
}

// ---- content packages -------------------------------------------------------

void BaseWorkerImpl::doNextContentPackage(DataIO::Chain& output, Rational<long long>& duration)
{
    // At the end output and duration stay as they were, so the cache remains empty and next hands
    // out nothing.
    if (done() || impl_->data.entries.empty())
        return;
    impl_->sliceOffset_ = 0;
    impl_->lastItemSliceOffset_ = 0;
    // Comes before the elements, since each one adds its slice offsets and flags to this entry.
    // The entry points to the stream offset at which the package will start.
    prepareNewEntry();
    // The package is assembled apart, so that a refused element leaves the
    // output and the counts untouched.
    DataIO::Chain package;
    Rational<long long> packageDuration = duration;
    impl_->timecodePending = false;
    unsigned int index = 0;
    bool essence = false;
    for (AnalyzerEntry& entry : impl_->data.entries) {
        const unsigned int at = index++;
        Rational<long long> elementDuration;
        const bool valid = elementStep(entry, at, package, elementDuration);
        // The container ends with its shortest stream: an analyzer that
        // stopped delivering without answering done leaves no partial
        // package behind, nor its index entry, timecode or count.
        if (!valid && impl_->ended[at]) {
            // Evaluates the end again now that the entry is marked as ended, so the flag that next
            // returns is up to date.
            done();
            return;
        }
        essence = valid || essence;
        // The package lasts as long as its longest element.
        if (packageDuration < elementDuration)
            packageDuration = elementDuration;
    }
    duration = packageDuration;
    if (impl_->timecodePending) {
        EditUnit unit;
        unit.timeCode = impl_->pendingTimeCode;
        unit.duration = impl_->pendingDuration;
        impl_->timecode.checkTimeCode(unit, impl_->data.rate_);
    }
    // A package in which no element needed an edit unit would be fill only:
    // it is not written.
    if (essence && !package.empty()) {
        // Measured before the push, so the count does not depend on what push_back leaves in the
        // chain.
        const unsigned long long bytes = package.data_size();
        output.push_back(package);
        impl_->streamOffset += bytes;
        appendIndexEntry();
    }
    // Counts a package even when nothing was written, because the count is also the clock:
    // gatherEditUnits derives the end time from it. Without this step the next call would ask for
    // the same interval again and the stream would stand still.
    ++impl_->packageCount;
    updateContentInfo();
}

bool BaseWorkerImpl::elementStep(AnalyzerEntry& entry, unsigned int entryIndex, DataIO::Chain& output,
                                 Rational<long long>& elementDuration)
{
    Impl& d = *impl_;
    EditUnit element;
    gatherEditUnits(entry, entryIndex, element);
    if (element.valid && entry.analyzer.get() == d.data.timecodeAnalyzer) {
        d.timecodePending = true;
        d.pendingTimeCode = element.timeCode;
        d.pendingDuration = element.duration;
    }

    DataIO::Chain bytes;
    // A system item brings its own key and length. An entry with nothing due in this package has a
    // duration of 0, gets no key either and becomes fill only.
    if (element.duration != 0 && !entry.systemItem) {
        const unsigned long long valueSize = element.data.data_size();
        // One of the 4 length bytes states that three more follow, which leaves 24 bits for the
        // size: at most 16,777,215.
        if (valueSize >= maximumFrameElement)
            VELMORA_THROW(InvalidLength, "An element value of 16,777,216 bytes or more does not fit a 4-byte BER length");
        bytes.push_back(createKLSlice(entry, valueSize, 4));
    }
    bytes.push_back(element.data);
    const unsigned long long size = bytes.data_size();
    bool variable = entry.entryByteCount == 0;
    unsigned long long fill = 0;

    if (entry.padded) {
        d.sliceOffset_ += static_cast<unsigned int>(size);
        long long itemSize = d.data.editUnitPadding;
        if (itemSize <= 0) {
            const unsigned int kind = entry.analyzer->essenceAnalyzerType();
            // An item kind outside the table, or one without a positive size, gives 0, and the
            // assertion below then refuses the element.
            itemSize = kind < ITEM_KINDS ? d.data.itemPadding[kind] : 0;
            if (itemSize < 1)
                itemSize = 0;
        }
        const unsigned int sliceOffset_ = d.sliceOffset_;
        const unsigned int lastItemSliceOffset_ = d.lastItemSliceOffset_;
        VELMORA_ASSERT(InvalidLength, itemSize > sliceOffset_ - lastItemSliceOffset_,
                       "Trying to store more data in the Generic Container then the edit unit can hold.");
        // An item size of 1000 with 700 bytes of key, length and value leaves 300 for fill, after
        // which both offsets stand at 1000. An item that is exactly full is refused above, and a
        // gap smaller than a fill item's key and length is refused in createKLVFiller.
        fill = static_cast<unsigned long long>(itemSize) - (sliceOffset_ - lastItemSliceOffset_);
        d.sliceOffset_ += static_cast<unsigned int>(fill);
        d.lastItemSliceOffset_ = d.sliceOffset_;
    } else if (variable) {
        // Fill goes up to the KAG. klLength_ is passed along because a fill item cannot be shorter
        // than its own key and length.
        fill = Utils::alignBytes(d.data.kagSize, size, d.klLength_);
        d.sliceOffset_ += static_cast<unsigned int>(size + fill);
    } else {
        const unsigned long long editUnitCurrentSize = size;
        const unsigned long long analyzerBytesPerEntry = entry.entryByteCount;
        VELMORA_ASSERT(InvalidLength, editUnitCurrentSize <= analyzerBytesPerEntry,
                       "One analyzer (CBE) has produced an edit unit larger than expected");
        // With entryByteCount 200 and 120 bytes produced, 80 are filled: 20 for key and length and
        // 60 zeros. An exact fit needs no fill item, but a gap of 1 to klLength_ - 1 bytes makes
        // createKLVFiller throw.
        fill = analyzerBytesPerEntry - editUnitCurrentSize;
        d.sliceOffset_ += entry.entryByteCount;
        // A constant size forced on a variable analyzer is a slice of its own
        // in the layout with fill slices.
        if (!d.analyzerCBE[entryIndex]) {
            GenericContainerIndexTableGenerator* generator = baseIndexGenerator();
            if (generator && generator->indexSegmentType() == 4)
                variable = true;
        }
    }
    if (fill != 0)
        createKLVFiller(fill, d.klLength_, bytes);
    output.push_back(bytes);

    // sliceOffset_ must already include this element and its fill, because the builder is handed
    // its current value.
    processAnalyzerIndexEntrySliceOffset(variable, static_cast<unsigned int>(fill));
    processAnalyzerIndexEntry(entry.analyzer->containsTemporalDependencies(), element.flags,
                              element.keyFrameOffset);
    elementDuration = wide(element.duration);
    return element.valid;
}

void BaseWorkerImpl::gatherEditUnits(AnalyzerEntry& entry, unsigned int entryIndex, EditUnit& element)
{
    Impl& d = *impl_;
    const Rational<long long> rate = wide(d.data.rate_);
    // The package's end time comes from the package count, not from adding up durations, so
    // rounding in the analyzers' units cannot build up. At 25 packages per second the first
    // package ends at 1/25 s, and an analyzer with units of 1/50 s is due to deliver two.
    Rational<long long> end(static_cast<long long>(d.packageCount + 1));
    end /= rate;
    // One hundredth of a package period. At 25 per second the limit is 0.0396 s instead of 0.04 s.
    // It serves only the temporal offset in the index; the loop below works with the full end
    // time.
    Rational<long long> margin(1);
    margin /= rate;
    margin /= 100LL;
    const Rational<long long> limit = end - margin;
    // Called before the loop moves entry.position, so the builder sees the position at which this
    // package begins.
    processIndexEntryTemporalOffset(entry.extendedEntry, entry.temporalOffset, entry.position, limit);

    Rational<long long> clock = entry.position;
    clock += entry.temporalOffset;
    bool first = true;
    Rational<long long> last;
    // An entry that is already far enough ahead skips the loop. Its element stays invalid but is
    // not marked as ended, which is how doNextContentPackage tells nothing due from a stream that
    // stopped.
    while (!packageFilled(clock, end, d.data.rate_, last)) {
        EditUnit unit;
        fetchEditUnit(entry, entryIndex, clock, unit);
        if (!unit.valid)
            break;
        // A unit without duration would never move the clock.
        VELMORA_ASSERT(InvalidValue, unit.duration > 0, "An edit unit's duration must be above 0");
        element.data.push_back(unit.data);
        const Rational<long long> duration = wide(unit.duration);
        last = duration;
        // The position stays in the entry for the next package, while clock is the same time
        // shifted by the entry's temporal offset. Both must move by the same amount.
        entry.position += duration;
        element.duration += unit.duration;
        clock += duration;
        element.summedCount += unit.summedCount;
        // When several units share a package, the flags and key frame offset of the last one
        // stand, but the timecode comes from the first one alone.
        element.flags = unit.flags;
        element.keyFrameOffset = unit.keyFrameOffset;
        if (first && unit.timeCode.isDefined())
            element.timeCode = unit.timeCode;
        first = false;
        element.valid = true;
    }
}

void BaseWorkerImpl::fetchEditUnit(AnalyzerEntry& entry, unsigned int entryIndex, const Rational<long long>& clock,
                                   EditUnit& unit)
{
    Impl& d = *impl_;
    EssenceAnalyzer& analyzer = *entry.analyzer;
    // Streams with a shorter precharge start later, so that the essence proper lines up. With a
    // largest precharge of 2 s and 0.5 s of its own, an analyzer is not asked for data during the
    // first 1.5 s.
    const Rational<int> lead = d.largestPrecharge - analyzer.getPreChargeDuration();
    const Rational<int> period = d.data.rate_.numerator() == 0 ? Rational<int>(0)
                                                                : Rational<int>(1) / d.data.rate_;
    NullEssenceProvider* provider = dynamic_cast<NullEssenceProvider*>(&analyzer);
    if (lead != 0 && clock < wide(lead)) {
        if (provider)
            provider->fillNullEditUnit(unit);
        // A lead shorter than one package period makes a single shorter unit: 0.02 s of lead at 25
        // packages per second gives 0.02 s, not 0.04 s.
        unit.duration = lead < period ? lead : period;
        unit.valid = true;
        return;
    }
    analyzer.nextEditUnit(unit);
    if (unit.valid)
        return;
    d.ended[entryIndex] = 1;
    if (d.data.multiplexAllEssence) {
        // Drops whatever the refused call left in the unit before null essence takes its place.
        unit.data.clear();
        if (provider)
            provider->fillNullEditUnit(unit);
        unit.duration = period;
        unit.valid = true;
    }
}

Templates::auto_ptr<DataIO::Slice> BaseWorkerImpl::createKLSlice(const AnalyzerEntry& entry,
                                                                 unsigned long long valueSize,
                                                                 unsigned char lengthSize)
{
    const unsigned long long size = 16ULL + lengthSize;
    DataIO::BlockHolder holder = DataIO::Memory::MemoryBlockFactory::instance().create(size);
    unsigned char* bytes = holder.block()->data();
    std::memcpy(bytes, entry.key.rawBuffer(), 16);
    ByteCoders::codeBER(valueSize, lengthSize, bytes + 16);
    return Templates::auto_ptr<DataIO::Slice>(new DataIO::Slice(holder.block(), 0, size));
}

void BaseWorkerImpl::createKLVFiller(unsigned long long fillSize, unsigned int klLength, DataIO::Chain& output)
{
    // fillSize is the size of the whole fill item. For 300 bytes with a klLength of 20 the length
    // field says 280, and 280 zeros follow.
    const unsigned long long editUnitFillItemSize = fillSize;
    const unsigned long long klLength_ = klLength;
    VELMORA_ASSERT(InvalidLength, editUnitFillItemSize >= klLength_, "Not enough size to create filler in essence.");
    VELMORA_ASSERT(InvalidLength, klLength_ > 16 && klLength_ <= 25, "A fill item's length field takes 1 to 9 bytes");
    const unsigned char lengthSize = static_cast<unsigned char>(klLength_ - 16);
    DataIO::BlockHolder holder = DataIO::Memory::MemoryBlockFactory::instance().create(klLength_);
    unsigned char* bytes = holder.block()->data();
    std::memcpy(bytes, KLV::fillItemKey().rawBuffer(), 16);
    ByteCoders::codeBER(fillSize - klLength_, lengthSize, bytes + 16);
    output.push_back(Templates::auto_ptr<DataIO::Slice>(new DataIO::Slice(holder.block(), 0, klLength_)));
    DataIO::Block* zero = impl_->zeroBlock.block();
    unsigned long long left = fillSize - klLength_;
    while (left > 0) {
        // Long fills repeat the shared zero block. With a block of 65536 bytes, 150000 zeros
        // become pieces of 65536, 65536 and 18928. As packages share this block, nobody may write
        // to it.
        const unsigned long long piece = left < zero->size() ? left : zero->size();
        output.push_back(Templates::auto_ptr<DataIO::Slice>(new DataIO::Slice(zero, 0, piece)));
        left -= piece;
    }
}

// ---- index ------------------------------------------------------------------

void BaseWorkerImpl::prepareNewEntry() { impl_->builder.prepareNewEntry(impl_->streamOffset); }

void BaseWorkerImpl::appendIndexEntry() { impl_->builder.appendIndexEntry(); }

void BaseWorkerImpl::processAnalyzerIndexEntry(bool temporalDependencies, unsigned char flags,
                                               signed char keyFrameOffset)
{
    // The count still is the number of packages before this one, so it serves as the index of the
    // package being made.
    impl_->builder.processAnalyzerIndexEntry(impl_->packageCount, temporalDependencies, flags, keyFrameOffset);
}

void BaseWorkerImpl::processAnalyzerIndexEntrySliceOffset(bool variable, unsigned int fillBytes)
{
    impl_->builder.processAnalyzerIndexEntrySliceOffset(variable, fillBytes, impl_->sliceOffset_);
}

void BaseWorkerImpl::processIndexEntryTemporalOffset(bool extended, const Rational<long long>& temporalOffset,
                                                     const Rational<long long>& position,
                                                     const Rational<long long>& limit)
{
    impl_->builder.processIndexEntryTemporalOffset(impl_->packageCount, extended, temporalOffset, position, limit,
                                                   impl_->data.rate_);
}

void BaseWorkerImpl::updateContentInfo()
{
    // Runs after the count and the offset were raised, so the generator gets totals that include
    // the package just made.
    if (GenericContainerIndexTableGenerator* generator = baseIndexGenerator())
        generator->currentContentInfo(impl_->packageCount, impl_->streamOffset);
}

GenericContainerIndexTableGenerator* BaseWorkerImpl::baseIndexGenerator()
{
    // Null when the generator in use is of another type, so callers must check the result.
    return dynamic_cast<GenericContainerIndexTableGenerator*>(impl_->generator.get());
}

unsigned int BaseWorkerImpl::valueBytes(const AnalyzerEntry& entry, unsigned int bounded)
{
    // The index puts the fill after a constant element at its key, length
    // and value: the value of one package, not of one analyzer edit unit.
    // The system item brings its own key and length in its bytes.
    const unsigned int kl = impl_->klLength_;
    // A bound of 100 with a klLength_ of 20 leaves 80 for the value. A bound no larger than the
    // key and length gives 0 instead of wrapping.
    if (entry.systemItem)
        return bounded > kl ? bounded - kl : 0;
    if (bounded == 0)
        return 0;
    const long long ratio = rateRatio(entry.analyzer->editRate(), impl_->data.rate_);
    // If the analyzer makes two edit units per package, a bound of 1000 becomes 2000. A ratio
    // below 1 counts as 1, since a package that holds the element has at least one whole unit. The
    // result is capped at 32 bits.
    const unsigned long long bytes = static_cast<unsigned long long>(ratio < 1 ? 1 : ratio) * bounded;
    return bytes > 0xFFFFFFFFULL ? 0xFFFFFFFFU : static_cast<unsigned int>(bytes);
}

void BaseWorkerImpl::indexTableGeneratorImpl(Templates::auto_ptr<MXFIO::IndexTableGenerator> generator)
{
    // The builder lets go of the old generator first, because the assignment below destroys it and
    // the builder would be left with a dangling pointer.
    impl_->builder.indexTableGenerator(nullptr);
    impl_->generator = generator;
    impl_->builder.indexTableGenerator(impl_->generator.get());
    GenericContainerIndexTableGenerator* configurable = baseIndexGenerator();
    // A generator of another type gets no layout, and analyzerCBE keeps its former values.
    if (!configurable)
        return;
    IndexSegmentInfo info(impl_->data.rate_, impl_->klLength_, checkPaddedCBE(), impl_->wrapKind,
                          impl_->data.extendedTable);
    unsigned int index = 0;
    for (const AnalyzerEntry& entry : impl_->data.entries) {
        IndexSegmentInfo::IndexEntryData element;
        element.entryByteCount = entry.entryByteCount;
        element.boundedSize = valueBytes(entry, entry.analyzer->boundedEditUnitSize());
        element.itemPadSize = entry.itemPadSize;
        element.temporalDependencies = entry.analyzer->containsTemporalDependencies();
        element.extendedEntry = entry.extendedEntry;
        element.fillFollows = entry.fillFollows;
        element.padded = entry.padded;
        element.constantSize = entry.analyzer->isCBE();
        // Stored in list order, the same index elementStep uses to find out whether a constant
        // size was forced on a variable analyzer.
        impl_->analyzerCBE[index++] = element.constantSize ? 1 : 0;
        info.indexEntryData(element);
    }
    configurable->setupIndexSegments(info);
}

// ---- header metadata --------------------------------------------------------

void BaseWorkerImpl::setupTimecodeTrack(const Utils::TimeCode& start, const Rational<int>& rate,
                                        const Rational<int>& duration)
{
    impl_->timecode.setupTimecodeTrack(start, rate, duration);
}

namespace {

// The track's edit rate when it is usable (above 0), else null.
const Types::Rational* usableRate(const Structural::TimelineTrack& track)
{
    const Types::Rational* rate = track.editRate();
    return rate && rate->numerator() > 0 && rate->denominator() > 0 ? rate : nullptr;
}

} // namespace

void BaseWorkerImpl::updateTrackOrigins()
{
    Structural::SourcePackage* package = impl_->data.sourcePackage;
    if (!package)
        return;
    for (unsigned int i = 0; i < package->tracksCount(); ++i) {
        auto* track = dynamic_cast<Structural::TimelineTrack*>(package->track(i));
        if (!track)
            continue;
        const Types::Rational* rate = usableRate(*track);
        if (!rate)
            continue;
        // The origin is counted in the track's own edit units: a precharge of 2 s is 50 on a track
        // with 25 units per second. Every usable timeline track thus skips the same stretch of
        // time.
        const Types::Position origin(
            Utils::Time::convertSecondsToEditUnit(impl_->largestPrecharge, rate->value()));
        track->origin(&origin);
    }
}

// Needs a source package, which finalize checks beforehand. Returns false and leaves smallest
// untouched when no track has a known duration.
bool BaseWorkerImpl::smallestDurationInSeconds(Rational<long long>& smallest) const
{
    Structural::SourcePackage* package = impl_->data.sourcePackage;
    bool found = false;
    for (unsigned int i = 0; i < package->tracksCount(); ++i) {
        auto* track = dynamic_cast<Structural::TimelineTrack*>(package->track(i));
        if (!track || !track->sequence() || !usableRate(*track))
            continue;
        const Types::Length* length = track->sequence()->duration();
        // A length of -1 means not known and must not win as the smallest.
        if (!length || length->value() == -1)
            continue;
        // Tracks have different edit rates, so they are compared in seconds: 100 units at 25 per
        // second are 4 s, while 180000 units at 48000 per second are 3.75 s and win.
        Rational<long long> seconds(length->value());
        seconds /= wide(usableRate(*track)->value());
        if (!found || seconds < smallest)
            smallest = seconds;
        found = true;
    }
    return found;
}

void BaseWorkerImpl::updateToSmallestDuration(const Rational<long long>& seconds)
{
    Structural::SourcePackage* package = impl_->data.sourcePackage;
    for (unsigned int i = 0; i < package->tracksCount(); ++i) {
        Structural::Track* any = package->track(i);
        // With a constant timecode the timecode track keeps its duration and is not cut with the
        // others.
        if (Structural::isTimeCodeTrack(any) && impl_->timecode.constantTimecode())
            continue;
        auto* track = dynamic_cast<Structural::TimelineTrack*>(any);
        if (!track || !track->sequence() || !usableRate(*track))
            continue;
        Structural::Sequence* sequence = track->sequence();
        const long long d = Utils::Time::convertSecondsToEditUnit(seconds, usableRate(*track)->value());
        const Types::Length length(d);
        sequence->duration(&length);
        const unsigned int count = sequence->structuralComponentsCount();
        if (count == 0)
            continue;
        long long before = 0;
        // The last component takes up the whole change, so the components still add up to the
        // sequence. With 30 and 70 units and a new duration of 90, the first keeps 30 and the last
        // becomes 60. An absent duration counts as 0.
        for (unsigned int c = 0; c + 1 < count; ++c) {
            const Types::Length* l = sequence->structuralComponent(c)->duration();
            before += l ? l->value() : 0;
        }
        const Types::Length last(d - before);
        sequence->structuralComponent(count - 1)->duration(&last);
    }
}

void BaseWorkerImpl::finalizeEntry(AnalyzerEntry& entry)
{
    if (entry.finalized)
        return;
    // Set before the call, so an analyzer whose finalize throws is not finalized a second time.
    entry.finalized = true;
    entry.analyzer->finalize();
}

void BaseWorkerImpl::finalize()
{
    // The analyzers come first, so that durations they still set while closing are taken into
    // account below.
    for (AnalyzerEntry& entry : impl_->data.entries)
        finalizeEntry(entry);
    if (impl_->data.sourcePackage) {
        Rational<long long> smallest;
        if (smallestDurationInSeconds(smallest)) {
            updateToSmallestDuration(smallest);
            return;
        }
    }
    // Reached only without a source package or without a known duration; otherwise the tracks were
    // already brought to the smallest duration above.
    impl_->timecode.updateTimecodeComponent();
    impl_->timecode.updateTimecodeSequenceDuration();
}

// ---- state for derived workers ----------------------------------------------

ContainerData& BaseWorkerImpl::containerData() { return impl_->data; }
const ContainerData& BaseWorkerImpl::containerData() const { return impl_->data; }
unsigned int BaseWorkerImpl::klLength() const { return impl_->klLength_; }
IndexSegmentInfo::ContentWrapKind BaseWorkerImpl::wrapKind() const { return impl_->wrapKind; }
unsigned long long BaseWorkerImpl::packageCount() const { return impl_->packageCount; }
// Also moves the clock: gatherEditUnits takes the end time of the next package from this count.
void BaseWorkerImpl::packageCount(unsigned long long count) { impl_->packageCount = count; }
unsigned long long BaseWorkerImpl::streamOffset() const { return impl_->streamOffset; }
// The next index entry starts from this offset, so a derived worker that writes bytes itself has
// to keep it in step.
void BaseWorkerImpl::streamOffset(unsigned long long offset) { impl_->streamOffset = offset; }
unsigned int BaseWorkerImpl::sliceOffset() const { return impl_->sliceOffset_; }
void BaseWorkerImpl::sliceOffset(unsigned int offset) { impl_->sliceOffset_ = offset; }
bool BaseWorkerImpl::doneFlag() const { return impl_->done; }
// Cannot be taken back, because done() returns at once when the flag is set.
void BaseWorkerImpl::markDone() { impl_->done = true; }
TimecodeHandler& BaseWorkerImpl::timecodeHandler() { return impl_->timecode; }
const Rational<int>& BaseWorkerImpl::largestPrecharge() const { return impl_->largestPrecharge; }

// ---- ContainerData ----------------------------------------------------------

namespace {
const unsigned char zeroKey[16] = {0};
}

AnalyzerEntry::AnalyzerEntry() : key(zeroKey) {}

ContainerData::ContainerData(Templates::SharedPtr<Metadata::PartitionMetadata> metadata, const Rational<int>& rate,
                             unsigned int kag, const Types::UniversalLabel& label,
                             Structural::SourcePackage* package)
    : partitionMetadata(metadata), sourcePackage(package), rate_(rate), kagSize(kag), essenceContainerUL(label)
{
}

void ContainerData::suppressTimecodeDiscontinuities(bool value) { timecodeInfo.suppressTimecodeDiscontinuities = value; }

void ContainerData::generateTimecodeTrack(bool value) { timecodeInfo.generateTimecodeTrack = value; }

void ContainerData::defaultStartTimecode(bool overrideSourceTimecode, unsigned char hours, unsigned char minutes,
                                         unsigned char seconds, unsigned char frames)
{
    // Marks the start timecode as given. The values are stored as they come, without a range check
    // here.
    timecodeInfo.defined = true;
    timecodeInfo.overrideSourceTimecode = overrideSourceTimecode;
    timecodeInfo.hours = hours;
    timecodeInfo.minutes = minutes;
    timecodeInfo.seconds = seconds;
    timecodeInfo.frames = frames;
}

} // namespace GenericContainer
} // namespace Velmora
