/*
 * Writes clip KLVs as a stream of chunks: one KLV per analyzer when no buffer source is given, or
 * one KLV filled from the buffer. Each next() runs the base engine, which gathers edit units and
 * index entries, then puts key and length ahead of the clip's first bytes. A length known up front
 * is written once and checked by counting; otherwise a zero length goes out with an updater that
 * gets the final bytes when the clip closes. currentEntry_, currentIndex_ and streamOffset()
 * describe the open clip and move on together, after it has been closed.
 */
#include "GenericContainer/ClipWrapper/Worker_impl.h"

#include "ByteCoders/BER.h"
#include "DataIO/Memory/MemoryBlockFactory.h"
#include "Exceptions/Exceptions.h"
#include "GenericContainer/ClipWrapper/KLVLengthUpdater.h"
#include "GenericContainer/EditUnit.h"
#include "GenericContainer/RateRatio.h"
#include "Utils/Padding.h"

#include <cstring>

namespace Velmora {
namespace GenericContainer {
namespace ClipWrapper {

using Templates::Rational;

// ---- KLVLengthUpdater -------------------------------------------------------

KLVLengthUpdater::~KLVLengthUpdater() {}

void KLVLengthUpdater::update(unsigned long long position, unsigned long long& patchPosition, DataIO::Chain& output)
{
    // The position is reported even when there is no slice to write; the slice itself leaves
    // slice_ for the local, so ready() turns false again.
    patchPosition = position;
    Templates::auto_ptr<DataIO::Slice> slice = slice_;
    if (slice.get() && slice->size() != 0)
        output.push_back(slice);
}

bool KLVLengthUpdater::ready() const { return slice_.get() != nullptr; }

void KLVLengthUpdater::finalBytes(Templates::auto_ptr<DataIO::Slice> keyAndLength) { slice_ = keyAndLength; }

// ---- Worker_impl ------------------------------------------------------------

Worker_impl::Worker_impl(const ContainerData& data, Templates::SharedPtr<DataIO::BufferSliceSource> bufferSource,
                         unsigned long long clipLength)
    : BaseWorkerImpl(data, IndexSegmentInfo::CLIP_WRAP), bufferSource_(bufferSource), pendingUpdater_(nullptr),
      currentIndex_(0), demultiplexerReadSize_(4096), clipLength_(clipLength), klWritten_(false),
      knownLengthBytes_(0)
{
    // The iterator must come from containerData(), because next() compares it with the end of that
    // same list.
    ContainerData& d = containerData();
    currentEntry_ = d.entries.begin();
    // One flag per entry, indexed by currentIndex_; entryFinished() reads it without a range
    // check, so an index must be below the entry count.
    ended_.assign(d.entries.size(), 0);
    if (EssenceAnalyzer* timecodeSource = d.timecodeAnalyzer) {
        // The time code is asked for only after preload(), since it becomes the start of the
        // timecode track.
        timecodeSource->preload();
        setupTimecodeTrack(timecodeSource->currentTimeCode(), d.rate_, Rational<int>(-1, 1));
    }
    updateTrackOrigins();
}

Worker_impl::~Worker_impl() {}

void Worker_impl::demultiplexerSource(Templates::SharedPtr<DataIO::SliceSource> source, unsigned int readSize)
{
    demultiplexerSource_ = source;
    demultiplexerReadSize_ = readSize;
}

bool Worker_impl::entryFinished(unsigned int index) const
{
    if (ended_[index])
        return true;
    unsigned int i = 0;
    for (const AnalyzerEntry& entry : containerData().entries)
        if (i++ == index)
            return entry.analyzer->done();
    return true;
}

bool Worker_impl::allFinished() const
{
    // An empty entry list counts as finished, so done() then depends only on the demultiplexer
    // source.
    unsigned int i = 0;
    for (const AnalyzerEntry& entry : containerData().entries) {
        const unsigned int index = i++;
        if (!ended_[index] && !entry.analyzer->done())
            return false;
    }
    return true;
}

bool Worker_impl::done() const
{
    if (doneFlag())
        return true;
    if (!allFinished())
        return false;
    if (demultiplexerSource_.get() && !demultiplexerSource_->endOfStream())
        return false;
    // The result is recorded although the method is const, so that later calls can stop at the
    // first test.
    const_cast<Worker_impl*>(this)->markDone();
    return true;
}

Templates::auto_ptr<DataIO::Slice> Worker_impl::keyAndLength(unsigned long long length)
{
    // The length field is 8 bytes wide whatever the value, so the placeholder for length 0 and the
    // final bytes take the same room.
    return createKLSlice(*currentEntry_, length, 8);
}

void Worker_impl::countKnownLength(unsigned long long bytes)
{
    // Subtracting keeps the test from overflowing, as knownLengthBytes_ never exceeds clipLength_.
    // With a length of 1000 and 900 counted, 100 more bytes pass and 101 throw.
    if (bytes > clipLength_ - knownLengthBytes_)
        VELMORA_THROW(InvalidLength, "The clip's essence runs past the clip length given");
    knownLengthBytes_ += bytes;
}

void Worker_impl::checkKnownLengthReached() const
{
    if (clipLength_ != 0 && knownLengthBytes_ != clipLength_)
        VELMORA_THROW(InvalidLength, "The clip ended before the clip length given");
}

void Worker_impl::closePendingClip(unsigned long long clipBytes, DataIO::Chain& output)
{
    // No updater is pending when the clip length was given up front, so such a clip returns here.
    if (!pendingUpdater_)
        return;
    // keyAndLength() takes the key from currentEntry_, so this must run before the caller moves on
    // to the next entry.
    pendingUpdater_->finalBytes(keyAndLength(clipBytes));
    pendingUpdater_ = nullptr;
    const unsigned int kag = containerData().kagSize;
    if (kag > 1) {
        // The fill is worked out from the whole KLV, key and length included, not from the value
        // bytes alone.
        const unsigned long long fill = Utils::alignBytes(kag, klLength() + clipBytes, klLength());
        if (fill != 0)
            createKLVFiller(fill, klLength(), output);
    }
}

void Worker_impl::drainBuffer(DataIO::Chain& output)
{
    while (bufferSource_->accessible() != 0) {
        Templates::auto_ptr<DataIO::Slice> slice = bufferSource_->read(1);
        const unsigned long long size = slice->size();
        // A buffer that reports bytes it does not hand out would loop.
        if (size == 0)
            break;
        if (clipLength_ != 0)
            countKnownLength(size);
        output.push_back(slice);
    }
}

bool Worker_impl::next(DataIO::Chain& output, bool& splitAllowed,
                       Templates::SharedPtr<MXFIO::FutureUpdater>& updater, Rational<long long>& duration)
{
    ContainerData& d = containerData();
    if (currentEntry_ == d.entries.end() || done()) {
        markDone();
        return false;
    }
    // The engine's output is collected apart, because key and length are decided only afterwards
    // and still have to precede it.
    DataIO::Chain unit;
    const bool result = BaseWorkerImpl::next(unit, splitAllowed, updater, duration);

    // Key and length come first in the output of this call.
    DataIO::Chain head;
    if (clipLength_ != 0) {
        if (!klWritten_) {
            // The first entry's key serves here because commit() accepts a given length only for a
            // single analyzer or for a buffer, and both make one KLV.
            head.push_back(createKLSlice(d.entries.front(), clipLength_, 8));
            klWritten_ = true;
        }
    } else if (!pendingUpdater_) {
        KLVLengthUpdater* created = new KLVLengthUpdater;
        // lengthUpdater_ shares ownership of the updater, which keeps the raw pendingUpdater_
        // valid until the clip closes, even if the caller drops its copy.
        lengthUpdater_ = Templates::SharedPtr<MXFIO::FutureUpdater>(created, true);
        head.push_back(keyAndLength(0));
        pendingUpdater_ = created;
        updater = lengthUpdater_;
    }
    // Splitting stays forbidden while a clip is open; the branches below allow it again at the
    // clip's end.
    splitAllowed = false;

    if (!bufferSource_.get()) {
        // Counting comes before anything is appended, so an overlong clip throws with the output
        // untouched.
        if (clipLength_ != 0)
            countKnownLength(unit.data_size());
        output.push_back(head);
        output.push_back(unit);
        if (!entryFinished(currentIndex_))
            return result;
        // The clip is closed in the same call that read its last unit. If the analyzer delivered
        // nothing at all, this still yields a KLV, with length 0.
        finalizeEntry(*currentEntry_);
        splitAllowed = true;
        // The byte count is saved first because streamOffset() restarts at 0 for the next clip.
        const unsigned long long clipBytes = streamOffset();
        if (clipLength_ != 0)
            checkKnownLengthReached();
        closePendingClip(clipBytes, output);
        currentEntry_->clipByteCount = clipBytes;
        streamOffset(0);
        ++currentEntry_;
        ++currentIndex_;
        // True even after the last clip; the following call finds currentEntry_ at the end and
        // returns false.
        return true;
    }

    // With a buffer, the engine runs only for its other effects; the essence bytes written are
    // those drained from bufferSource_.
    unit.clear();
    output.push_back(head);
    drainBuffer(output);
    if (!allFinished())
        return result;
    if (demultiplexerSource_.get() && !demultiplexerSource_->endOfStream()) {
        // The slice read is dropped at once: the read serves to move the demultiplexer forward,
        // and drainBuffer() then takes what the buffer holds. One such read is made per call until
        // the source ends.
        Templates::auto_ptr<DataIO::Slice> released = demultiplexerSource_->read(demultiplexerReadSize_);
        released.reset();
        drainBuffer(output);
        if (!demultiplexerSource_->endOfStream())
            return true;
    }
    splitAllowed = true;
    if (clipLength_ != 0)
        checkKnownLengthReached();
    if (pendingUpdater_) {
        // The buffer's absolute offset is the clip's length here, since the unit bytes from the
        // engine were discarded.
        closePendingClip(bufferSource_->absoluteOffset(), output);
        return false;
    }
    return result;
}

void Worker_impl::doNextContentPackage(DataIO::Chain& output, Rational<long long>& duration)
{
    if (bufferSource_.get()) {
        BaseWorkerImpl::doNextContentPackage(output, duration);
        return;
    }
    ContainerData& d = containerData();
    if (done() || currentEntry_ == d.entries.end()) {
        markDone();
        return;
    }
    // Reset before reading, because readEditUnit() adds the entry's constant size to it.
    sliceOffset(0);
    prepareNewEntry();
    const unsigned long long before = output.data_size();
    Rational<long long> unitDuration;
    const bool read = readEditUnit(*currentEntry_, output, unitDuration);
    if (!read) {
        // A unit left invalid ends the clip as done would; no index entry
        // stands for it.
        ended_[currentIndex_] = 1;
        return;
    }
    processAnalyzerIndexEntrySliceOffset(d.entries.size() > 1, 0);
    // The index entry is appended while streamOffset() still stands at the start of this unit; the
    // next line moves it past the bytes just added.
    appendIndexEntry();
    streamOffset(streamOffset() + output.data_size() - before);
    updateContentInfo();
    if (duration < unitDuration)
        duration = unitDuration;
}

bool Worker_impl::readEditUnit(AnalyzerEntry& entry, DataIO::Chain& output, Rational<long long>& duration)
{
    ContainerData& d = containerData();
    const Rational<long long> rate(d.rate_);
    // The end of the current package period in seconds: at rate 25 with 4 packages counted, 5/25 =
    // 1/5.
    Rational<long long> end(static_cast<long long>(packageCount() + 1));
    end /= rate;
    processIndexEntryTemporalOffset(entry.extendedEntry, entry.temporalOffset, entry.position, end);

    EditUnit element;
    Rational<long long> clock = entry.position;
    clock += entry.temporalOffset;
    Rational<long long> last;
    // Units are gathered until the period is filled, so an analyzer at twice the package rate
    // normally gives two. Durations add up, while the time code comes from the first unit only.
    do {
        EditUnit unit;
        if (!entry.analyzer->nextEditUnit(unit) || !unit.valid)
            break;
        output.push_back(unit.data);
        const Rational<long long> unitDuration(unit.duration);
        entry.position += unitDuration;
        clock += unitDuration;
        last = unitDuration;
        element.duration += unit.duration;
        element.flags = unit.flags;
        element.keyFrameOffset = unit.keyFrameOffset;
        if (!element.valid && unit.timeCode.isDefined())
            element.timeCode = unit.timeCode;
        element.valid = true;
        // A unit without duration would never reach the limit.
        if (!(unitDuration > 0LL))
            break;
    } while (!packageFilled(clock, end, d.rate_, last));
    // element.valid doubles as the sign that at least one unit arrived; without one the package
    // count stays as it was.
    if (!element.valid)
        return false;
    if (entry.analyzer.get() == d.timecodeAnalyzer)
        timecodeHandler().checkTimeCode(element, d.rate_);
    packageCount(packageCount() + 1);
    sliceOffset(sliceOffset() + entry.entryByteCount);
    processAnalyzerIndexEntrySliceOffset(entry.entryByteCount == 0, 0);
    processAnalyzerIndexEntry(entry.analyzer->containsTemporalDependencies(), element.flags, element.keyFrameOffset);
    duration = Rational<long long>(element.duration);
    return true;
}

void Worker_impl::finalize()
{
    ContainerData& d = containerData();
    // A short clip throws here, before the base class finalizes anything.
    if (clipLength_ != 0)
        checkKnownLengthReached();

    // Analyzers finalized at their clip's end are skipped by the engine.
    BaseWorkerImpl::finalize();

    // A clip still open was stopped before its analyzer ended, so it gets the length reached so
    // far. No fill follows, as there is no output chain here. The end test protects
    // keyAndLength(), which dereferences currentEntry_.
    if (pendingUpdater_ && currentEntry_ != d.entries.end()) {
        pendingUpdater_->finalBytes(keyAndLength(streamOffset()));
        pendingUpdater_ = nullptr;
    }
}

} // namespace ClipWrapper
} // namespace GenericContainer
} // namespace Velmora
