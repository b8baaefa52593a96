/*
 * Builds one index table entry per content package and hands it to the index table generator.
 * prepareNewEntry starts an entry and loads the slice and position-table budgets, the process
 * methods fill it in, and appendIndexEntry writes it out. Without a generator of the right class
 * or an entry, the filling and writing steps do nothing. The picture distances and the reordering
 * state outlive the entry, so packages have to be processed in stored order.
 */
#include "GenericContainer/IndexEntryBuilder.h"

#include "GenericContainer/GenericContainerIndexTableGenerator.h"
#include "IndexTables/IndexEntry.h"
#include "Templates/auto_ptr.h"

namespace Velmora {
namespace GenericContainer {

namespace {

// Signed 8-bit arithmetic with wrap-around.
signed char wrap(int value) { return static_cast<signed char>(static_cast<unsigned char>(value & 0xFF)); }

} // namespace

struct IndexEntryBuilder::Impl {
    VELMORA_CLASS_ALLOCATION

    Templates::auto_ptr<IndexTables::IndexEntry> entry;
    GenericContainerIndexTableGenerator* generator = nullptr;
    // Both budgets come from the generator; a slice offset or position value beyond them is
    // dropped.
    unsigned char sliceCountLeft = 0;
    unsigned char posTableLeft = 0;
    // Elements of the current package seen by the slice-offset hook.
    unsigned int element = 0;

    // These fields carry over from one entry to the next; prepareNewEntry leaves them alone
    // because each picture is measured from earlier ones.
    bool openGop = false;
    signed char previousDistance = 0;
    signed char reorderTarget = 0;
    signed char reorderStep = 0;
    signed char distance = -1;

    bool active() const { return generator && entry.get(); }

    void addSliceOffset(unsigned long long offset)
    {
        if (sliceCountLeft == 0)
            return;
        --sliceCountLeft;
        entry->addSliceOffset(entry->sliceOffsetCount(), static_cast<unsigned int>(offset));
    }
};

IndexEntryBuilder::IndexEntryBuilder() : impl_(new Impl) {}

IndexEntryBuilder::~IndexEntryBuilder() { delete impl_; }

void IndexEntryBuilder::indexTableGenerator(MXFIO::IndexTableGenerator* generator)
{
    // A null pointer or a generator of another class fails the cast, which turns the builder off
    // and drops the entry in progress.
    impl_->generator = dynamic_cast<GenericContainerIndexTableGenerator*>(generator);
    if (!impl_->generator)
        impl_->entry.reset();
}

void IndexEntryBuilder::prepareNewEntry(unsigned long long streamOffset)
{
    if (!impl_->generator)
        return;
    impl_->entry.reset(new IndexTables::IndexEntry(streamOffset));
    impl_->sliceCountLeft = impl_->generator->sliceCount();
    impl_->posTableLeft = impl_->generator->posTableCount();
    impl_->element = 0;
}

void IndexEntryBuilder::processAnalyzerIndexEntrySliceOffset(bool variable, unsigned int fillBytes,
                                                             unsigned int& runningOffset)
{
    if (!impl_->active())
        return;
    // The element counter moves on even when no slice starts, so this must run once per element,
    // in order.
    const unsigned char starts = impl_->generator->sliceStarts(impl_->element++);
    // A slice begins at the fill when the generator gives the fill a slice of
    // its own, and after the element where the next element begins one.
    if (starts & GenericContainerIndexTableGenerator::SLICE_AT_FILL)
        impl_->addSliceOffset(runningOffset >= fillBytes ? runningOffset - fillBytes : 0);
    if ((starts & GenericContainerIndexTableGenerator::SLICE_AFTER_ELEMENT) ||
        ((starts & GenericContainerIndexTableGenerator::SLICE_AFTER_VARIABLE_ELEMENT) && variable))
        impl_->addSliceOffset(runningOffset);
}

void IndexEntryBuilder::processIndexEntryTemporalOffset(unsigned long long packageCount, bool extended,
                                                        const Templates::Rational<long long>& temporalOffset,
                                                        const Templates::Rational<long long>& position,
                                                        const Templates::Rational<long long>& limit,
                                                        const Templates::Rational<int>& packageRate)
{
    if (!impl_->active() || !extended || impl_->posTableLeft == 0)
        return;
    // The budget is used up even when the value stays 0. Otherwise the value is the clock less the
    // package start: package 3 at rate 25 starts at 3/25, so a clock of 1/8 gives 1/200.
    --impl_->posTableLeft;
    Templates::Rational<long long> value;
    Templates::Rational<long long> clock = position;
    clock += temporalOffset;
    // A rate of 0 has no package start; such entries get 0.
    if (packageRate.numerator() != 0 && clock < limit) {
        Templates::Rational<long long> start(static_cast<long long>(packageCount));
        start /= Templates::Rational<long long>(packageRate);
        value = clock;
        value -= start;
    }
    impl_->entry->addPosTable(impl_->entry->posTableCount(),
                              Templates::Rational<int>(static_cast<int>(value.numerator()),
                                                       static_cast<int>(value.denominator())));
}

void IndexEntryBuilder::processAnalyzerIndexEntry(unsigned long long packageCount, bool temporalDependencies,
                                                  unsigned char flags, signed char keyFrameOffset)
{
    if (!impl_->active() || !temporalDependencies)
        return;
    Impl& s = *impl_;
    IndexTables::IndexEntry& entry = *s.entry;
    entry.flags(flags);
    const bool backward = entry.backwardPrediction();
    if ((entry.forwardPrediction() || backward) && !entry.sequenceHeader()) {
        // Counts back from the last entry that took the other branch: the pictures after it get
        // -1, -2 and so on. wrap keeps this in 8 bits, so -128 is followed by 127.
        s.distance = wrap(s.distance - 1);
        // Backward-predicted pictures right after an open start refer to the group before. If that
        // group ended at distance -11, previousDistance is -12, and the first such picture, at -1,
        // gets -13.
        if (s.openGop && backward) {
            signed char offset = wrap(s.distance + s.previousDistance);
            if (s.previousDistance == wrap(s.reorderStep + s.distance)) {
                offset = wrap(offset - 1);
                entry.flags(0x3B);
            }
            entry.keyFrameOffset(offset);
        } else {
            s.openGop = false;
            entry.keyFrameOffset(s.distance);
        }
    } else {
        entry.keyFrameOffset(0);
        if (entry.randomAccess()) {
            s.openGop = false;
        } else {
            s.openGop = true;
            if (packageCount > 1)
                s.previousDistance = wrap(s.distance - 1);
        }
        s.distance = 0;
    }

    signed char temporal;
    // Example: a key picture with keyFrameOffset 2 at distance 0 gets 1 and sets the target to 2;
    // two backward-predicted pictures with 0 and 1 then get 1 and -2.
    if (keyFrameOffset == wrap(-s.distance)) {
        temporal = 0;
    } else if (!backward) {
        temporal = keyFrameOffset != s.distance ? 1 : 0;
        s.reorderStep = 1;
        s.reorderTarget = wrap(s.distance + keyFrameOffset);
    } else if (s.reorderStep == s.reorderTarget) {
        temporal = wrap(-s.reorderTarget);
    } else {
        s.reorderStep = wrap(s.reorderStep + 1);
        temporal = 1;
    }
    entry.temporalOffset(temporal);
}

void IndexEntryBuilder::appendIndexEntry()
{
    if (!impl_->active())
        return;
    impl_->generator->writeIndexEntry(*impl_->entry);
}

} // namespace GenericContainer
} // namespace Velmora
