/*
 * Collects essence analyzers and settings, then turns them into one source that writes
 * clip-wrapped essence. Adding an analyzer reserves a track ID and sorts it into one of four lists
 * by its kind. commit() works once: it creates the source package if partition metadata was given,
 * converts the lists into entries with key, track number and constant size, and builds a
 * Worker_impl from the result. Settings are read at that point, so they have to be made before it.
 */
#include "GenericContainer/ClipWrapper/Wrapper.h"

#include "GenericContainer/ContainerSetup.h"
#include "Exceptions/Exceptions.h"
#include "GenericContainer/ClipWrapper/Worker_impl.h"
#include "GenericContainer/ClipWrapper/Wrapper_impl.h"
#include "Metadata/Structural/GenericDescriptor.h"
#include "Metadata/Structural/SourcePackage.h"

namespace Velmora {
namespace GenericContainer {
namespace ClipWrapper {

using Templates::Rational;
namespace Structural = Metadata::Structural;

Wrapper_impl::Wrapper_impl(Templates::SharedPtr<Metadata::PartitionMetadata> metadata,
                           Structural::SourcePackage* package, const Types::UniversalLabel& label,
                           const Rational<int>& rate, Templates::SharedPtr<DataIO::BufferSliceSource> buffer,
                           unsigned long long length)
    : ContainerData(metadata, rate, 1, label, package), bufferSource(buffer), clipLength(length)
{
    checkPackageRate(rate);
}

unsigned int Wrapper_impl::analyzerCount() const
{
    return static_cast<unsigned int>(compound_.size() + picture_.size() + sound_.size() + data_.size());
}

void Wrapper_impl::add(Templates::SharedPtr<EssenceAnalyzer> analyzer, unsigned char elementNumber)
{
    VELMORA_ASSERT(InvalidValue, analyzer.get() != nullptr, "No analyzer given");
    // Steps of 256 keep the low byte unchanged, which nextBaseTrackID() requires to be zero.
    // Starting at 256 with 256 and 512 taken, the search ends at 768.
    while (usedTrackIDs.find(nextBaseTrackID_) != usedTrackIDs.end())
        nextBaseTrackID_ += 256;
    usedTrackIDs[nextBaseTrackID_] = 1;
    // setUpList() looks this ID up again at commit, so the track ID follows the order of adding
    // and not the order of the lists.
    trackIDOfAnalyzer[analyzer.get()] = nextBaseTrackID_;

    EssenceAnalyzer* a = analyzer.get();
    PendingList* list = nullptr;
    // The first matching cast decides the list, so an analyzer that fits several kinds is filed
    // under the earliest one tested.
    if (dynamic_cast<SystemAnalyzer*>(a)) {
        VELMORA_THROW(InvalidElement, "Trying to add a SystemAnalyzer");
    } else if (dynamic_cast<CompoundAnalyzer*>(a)) {
        if (this -> compound_.size () > Wrapper::MAXIMUM_ITEM_COUNT)
            Exceptions::throwAssertionFailure<Exceptions::IndexOutOfBounds>(
                "this -> compound_.size () <= MAXIMUM_ITEM_COUNT", "Trying to add more CompoundAnalyzers than allowed",
                __FILE__, __LINE__);
        list = &compound_;
    } else if (dynamic_cast<PictureAnalyzer*>(a)) {
        if (this -> picture_.size () > Wrapper::MAXIMUM_ITEM_COUNT)
            Exceptions::throwAssertionFailure<Exceptions::IndexOutOfBounds>(
                "this -> picture_.size () <= MAXIMUM_ITEM_COUNT", "Trying to add more PictureAnalyzers than allowed",
                __FILE__, __LINE__);
        list = &picture_;
    } else if (dynamic_cast<SoundAnalyzer*>(a)) {
        if (this -> sound_.size () > Wrapper::MAXIMUM_ITEM_COUNT)
            Exceptions::throwAssertionFailure<Exceptions::IndexOutOfBounds>(
                "this -> sound_.size () <= MAXIMUM_ITEM_COUNT", "Trying to add more than SoundAnalyzers than allowed",
                __FILE__, __LINE__);
        list = &sound_;
    } else if (dynamic_cast<DataAnalyzer*>(a)) {
        if (this -> data_.size () > Wrapper::MAXIMUM_ITEM_COUNT)
            Exceptions::throwAssertionFailure<Exceptions::IndexOutOfBounds>(
                "this -> data_.size () <= MAXIMUM_ITEM_COUNT", "Trying to add more DataAnalyzers than allowed",
                __FILE__, __LINE__);
        list = &data_;
    }
    if (list) {
        // The first analyzer filed becomes the timecode source, whatever its kind. The worker
        // preloads it for the start time code and checks only its units against the track.
        if (firstAnalyzerPending) {
            timecodeAnalyzer = a;
            firstAnalyzerPending = false;
        }
        // Numbers from 128 up request automatic numbering, which is why addAnalyzer() without a
        // number passes 128. The list size is taken before this analyzer joins.
        const unsigned char number =
            elementNumber < 128 ? elementNumber : automaticElementNumber(*list, static_cast<unsigned int>(list->size() % 256));
        list->push_back(Pending{analyzer, number});
    }
    // Each analyzer's requirement is combined with the value so far, as in kagSize(), so a later
    // call does not simply replace an earlier one.
    kagSize = lcmKAG(kagSize, a->requiredKAGSize());
}

void Wrapper_impl::createPackage()
{
    Metadata::PartitionMetadata& metadata = *partitionMetadata;
    // A compound analyzer, or picture, sound and data together, gives 0x0D. Otherwise the first
    // non-empty list decides and its size picks the value: one picture with two sounds gives 0x05,
    // two pictures give 0x06. The starting value remains only when all lists are empty.
    unsigned int materialType = 0x0F;
    if (!compound_.empty() || (!picture_.empty() && !sound_.empty() && !data_.empty()))
        materialType = 0x0D;
    else if (!picture_.empty())
        materialType = picture_.size() == 1 ? 0x05 : 0x06;
    else if (!sound_.empty())
        materialType = sound_.size() == 1 ? 0x08 : 0x09;
    else if (!data_.empty())
        materialType = data_.size() == 1 ? 0x0B : 0x0C;

    Structural::SourcePackage* package = createContainerSourcePackage(metadata, materialType);
    // Stored now because setUpList() passes sourcePackage to each analyzer's setMetadata().
    sourcePackage = package;

    // A single analyzer needs no joint descriptor, so one is created only from two upwards.
    if (analyzerCount() > 1)
        descriptor = createMultipleDescriptor(metadata, *package, rate_, essenceContainerUL);
}

unsigned int Wrapper_impl::packageBytes(EssenceAnalyzer& analyzer, const Rational<int>& analyzerRate) const
{
    // The index counts packages: an analyzer at a finer rate (sound in
    // samples) gives the edit units of one package period to each, and a
    // constant size holds only when that is a whole number of them.
    Rational<long long> units(analyzerRate);
    // Edit units per package: 48000 over 25 gives 1920, so 6-byte units make 11520 bytes. 48000
    // over 30000/1001 gives 8008/5, not a whole number, and the result is 0, which callers take as
    // no constant size.
    units /= Rational<long long>(rate_);
    // An analyzer slower than the package rate still gives one whole unit at a time.
    if (units < 1LL)
        units = 1LL;
    if (units.denominator() != 1)
        return 0;
    // Multiplied in 64 bits so that the range check sees the true product before it is narrowed.
    const unsigned long long bytes =
        static_cast<unsigned long long>(units.numerator()) * analyzer.boundedEditUnitSize();
    VELMORA_ASSERT(InvalidValue, bytes <= 0xFFFFFFFFULL, "An edit unit's constant size does not fit 32 bits");
    return static_cast<unsigned int>(bytes);
}

void Wrapper_impl::setUpList(PendingList& list)
{
    const unsigned int n = static_cast<unsigned int>(list.size());
    const bool buffered = bufferSource.get() != nullptr;
    for (Pending& pending : list) {
        EssenceAnalyzer& analyzer = *pending.analyzer;
        // The rate is settled first, since packageBytes() further down depends on what
        // analyzerRate() then reports.
        setUpAnalyzerRate(analyzer, rate_);
        if (analyzer.containsTemporalDependencies()) {
            // The check receives temporalReordering as earlier analyzers left it, so the flag may
            // be set only afterwards.
            checkReorderingAnalyzer(analyzer, rate_, temporalReordering);
            temporalReordering = true;
            extendedTable = true;
        }
        // With a buffer, the key uses a fixed item type and element number 0, because the buffer's
        // bytes are not split up by analyzer.
        const unsigned char itemType = buffered ? 0x17 : analyzer.itemTypeIdentifier();
        const unsigned char elementType = analyzer.essenceElementType();
        unsigned int trackNumber = 0;
        // This has to come before setMetadata(), which is given the track number obtained here.
        const KLV::Key key = essenceElementKey(itemType, static_cast<unsigned char>(n), elementType,
                                               buffered ? 0 : pending.elementNumber, trackNumber);
        if (partitionMetadata.get()) {
            // Goes back to the ID add() reserved for this analyzer. The loop after setMetadata()
            // then moves on to a free one, so nextBaseTrackID() reports an unused ID.
            nextBaseTrackID_ = trackIDOfAnalyzer[pending.analyzer.get()];
            usedTrackIDs[nextBaseTrackID_] = 1;
            analyzer.setMetadata(*partitionMetadata, sourcePackage, trackNumber, nextBaseTrackID_);
            while (usedTrackIDs.find(nextBaseTrackID_) != usedTrackIDs.end())
                nextBaseTrackID_ += 256;
        }
        AnalyzerEntry entry;
        entry.analyzer = pending.analyzer;
        // The analyzer has the last word on its key; the worker later writes the one stored in the
        // entry.
        entry.key = analyzer.proposeKey(key);
        const Rational<int> own = analyzerRate(analyzer);
        const bool cbe = analyzer.isCBE();
        // Zero stands for no constant size: the buffer is in use, the analyzer is not constant, or
        // a package does not hold a whole number of units. Without a buffer, any such entry calls
        // for the extended table.
        entry.entryByteCount = buffered || !cbe ? 0 : packageBytes(analyzer, own);
        if (!buffered && entry.entryByteCount == 0)
            extendedTable = true;
        entries.push_back(entry);
    }
}

// ---- Wrapper ----------------------------------------------------------------

Wrapper::Wrapper(Templates::SharedPtr<Metadata::PartitionMetadata> metadata, const Types::UniversalLabel& essenceContainer,
                 const Rational<int>& rate, Templates::SharedPtr<DataIO::BufferSliceSource> bufferSource,
                 unsigned long long clipLength)
    : impl_(new Wrapper_impl(metadata, nullptr, essenceContainer, rate, bufferSource, clipLength))
{
}

// This form leaves the partition metadata empty, so commit() neither creates a package nor calls
// setMetadata() on the analyzers; the caller's package is used.
Wrapper::Wrapper(Structural::SourcePackage* package, const Types::UniversalLabel& essenceContainer,
                 const Rational<int>& rate, Templates::SharedPtr<DataIO::BufferSliceSource> bufferSource,
                 unsigned long long clipLength)
    : impl_(new Wrapper_impl(Templates::SharedPtr<Metadata::PartitionMetadata>(), package, essenceContainer, rate,
                             bufferSource, clipLength))
{
}

Wrapper::~Wrapper() { delete impl_; }

void Wrapper::addAnalyzer(Templates::SharedPtr<EssenceAnalyzer> analyzer) { impl_->add(analyzer, 128); }

void Wrapper::addAnalyzer(Templates::SharedPtr<EssenceAnalyzer> analyzer, unsigned char elementNumber)
{
    impl_->add(analyzer, elementNumber);
}

void Wrapper::demultiplexerSource(Templates::SharedPtr<DataIO::SliceSource> source, unsigned int readSize)
{
    // Only stored here; commit() hands both values to the worker, and without a source the worker
    // keeps its own default read size.
    impl_->demultiplexerSource_ = source;
    impl_->demultiplexerReadSize = readSize;
}

void Wrapper::defaultStartTimecode(bool overrideSourceTimecode, unsigned char hours, unsigned char minutes,
                                   unsigned char seconds, unsigned char frames)
{
    impl_->ContainerData::defaultStartTimecode(overrideSourceTimecode, hours, minutes, seconds, frames);
}

void Wrapper::suppressTimecodeDiscontinuities(bool value) { impl_->ContainerData::suppressTimecodeDiscontinuities(value); }

void Wrapper::generateTimecodeTrack(bool value) { impl_->ContainerData::generateTimecodeTrack(value); }

void Wrapper::kagSize(unsigned int size) { impl_->kagSize = lcmKAG(impl_->kagSize, size); }

bool Wrapper::nextBaseTrackID(unsigned int trackID)
{
    // A refused ID changes nothing: 0x201 fails on its low byte, and 0x200 fails only if it is
    // taken. An accepted ID is not reserved until the next add() uses it.
    if ((trackID & 0xFF) != 0 || impl_->usedTrackIDs.find(trackID) != impl_->usedTrackIDs.end())
        return false;
    impl_->nextBaseTrackID_ = trackID;
    return true;
}

unsigned int Wrapper::nextBaseTrackID() const { return impl_->nextBaseTrackID_; }

Templates::auto_ptr<Source> Wrapper::commit()
{
    Wrapper_impl& w = *impl_;
    VELMORA_ASSERT(InvalidState, !w.committed, "The clip wrapper was already committed");
    // Without a buffer, one given length cannot cover several clips.
    VELMORA_ASSERT(InvalidState, w.clipLength == 0 || w.analyzerCount() <= 1 || w.bufferSource.get() != nullptr,
                   "A clip length is given for one clip, and there are several analyzers");
    // Set before the work starts, so a commit that throws halfway cannot be repeated; a second
    // pass would append the entries again.
    w.committed = true;
    if (w.partitionMetadata.get())
        w.createPackage();
    // The order of these calls is the order of the entries, and so of the clips written without a
    // buffer: compound, picture, sound, data, regardless of the order of adding.
    w.setUpList(w.compound_);
    w.setUpList(w.picture_);
    w.setUpList(w.sound_);
    w.setUpList(w.data_);
    Worker_impl* worker = new Worker_impl(w, w.bufferSource, w.clipLength);
    // The source owns the worker from here on, so it is freed if the next step throws; the raw
    // pointer is kept only to reach a method that Source may not offer.
    Templates::auto_ptr<Source> source(worker);
    if (w.demultiplexerSource_.get())
        worker->demultiplexerSource(w.demultiplexerSource_, w.demultiplexerReadSize);
    return source;
}

} // namespace ClipWrapper
} // namespace GenericContainer
} // namespace Velmora
