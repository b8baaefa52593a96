/*
 * Builds an MXF file in steps: a nextUnit call carries out one step, appends what it yields to the
 * caller's chain and returns the state reached. Sources must be added before the first call; those
 * with essence to write get a handler in a map keyed by BodySID, where key 0 serves partitions
 * without essence. The run method leads from the header through draining and the body to the
 * footer, and current names the handler whose turn it is. All steps share the byte position, the
 * last partition offset and the random index pack, so a written partition has to go through
 * reportPartition. An exception in a step bars further output.
 */
#include "MXFIO/PullCreator.h"

#include "DataIO/Chain.h"
#include "DataIO/ChainDataSinkAdapter.h"
#include "DataIO/Memory/MemoryBlockFactory.h"
#include "Exceptions/Exceptions.h"
#include "GenericContainer/Source.h"
#include "GenericStream/Source.h"
#include "MXFIO/CreatorListener.h"
#include "MXFIO/FutureUpdater.h"
#include "MXFIO/PartitionWriter.h"
#include "MXFIO/PullCreatorSettings_impl.h"
#include "MXFIO/SourceHandlers_impl.h"
#include "Metadata/PartitionMetadataUtilities.h"
#include "Metadata/Structural/ContentStorage.h"
#include "Metadata/Structural/PackageHelpers.h"
#include "Metadata/Structural/Preface.h"
#include "Metadata/Structural/TrackableMetadataSet.h"
#include "Packs/RandomIndexPack.h"
#include "Types/Batch.h"

namespace Velmora {
namespace MXFIO {

using Packs::PartitionPack;

namespace {

const unsigned long long RIP_BLOCK_SIZE = 1024;

// Bytes appended to chain since its last slice was last (with lastSize
// bytes); walks only the new slices.
unsigned long long appendedSince(const DataIO::Chain& chain, const DataIO::Slice* last, unsigned long long lastSize)
{
    // When run finds the chain empty it passes null for last; nothing matches and the whole chain
    // is counted. Example: a chain that ended in a 100-byte slice, now grown to 130 and followed
    // by a new slice of 50, gives 50 + (130 - 100) = 80.
    unsigned long long total = 0;
    for (DataIO::Chain::const_iterator it = chain.end(); it != chain.begin();) {
        --it;
        if (*it == last)
            return total + ((*it)->size() - lastSize);
        total += (*it)->size();
    }
    return total;
}

} // namespace

// State kept between calls. The handlers are given the address of settings, which is declared
// before them and so outlives them on destruction; keep that order.
struct PullCreator::Impl {
    VELMORA_CLASS_ALLOCATION

    typedef Templates::map<unsigned int, Templates::SharedPtr<BaseSourceHandler>> Handlers;
    typedef Templates::list<Templates::SharedPtr<GenericContainer::Source>> DrainedSources;

    Impl(Templates::SharedPtr<Metadata::PartitionMetadata> m, unsigned long long spare, unsigned long long maximum,
         unsigned long long runIn)
        : metadata(m), settings(spare, maximum, runIn), lastPartition(0), state(HEADER_DUE), newPartitionDue(false),
          endOfSources(false), footerPosition(0), position(0), sidGenerator(new DefaultSIDGenerator()),
          sourceCount(0), splitAllowed(true), started(false), failed(false)
    {
        nonEssenceWriter.reset(new BasePartitionWriter());
        nonEssenceWriter->metadataSpareSpace(spare);
        nonEssenceWriter->metadataMaximumSpace(maximum);
        // Key 0 exists from the start and the map is not emptied later, so a size of 1 means that
        // nothing is left but the handler that writes the footer.
        handlers[0] = Templates::SharedPtr<BaseSourceHandler>(
            new GenericContainerSourceHandler(&settings, nonEssenceWriter), true);
        current = handlers.begin();
        // On an empty list this is end(), and it stays end() when sources are appended, which is
        // why writeHeader sets it again.
        drainedIt = drained.begin();
    }

    Templates::SharedPtr<Metadata::PartitionMetadata> metadata;
    PullCreatorSettings settings;
    Packs::RandomIndexPack rip;
    // Offset of the partition reported last; the next partition is written with it as its
    // PreviousPartition.
    unsigned long long lastPartition;
    Status state;
    // Asks for a partition before the next unit. The request waits in run until splitAllowed is
    // true.
    bool newPartitionDue;
    // Set when no source has essence left. From then on a body partition carries no essence, and
    // writing it removes its handler.
    bool endOfSources;
    Templates::SharedPtr<BasePartitionWriter> nonEssenceWriter;
    // Ordered by BodySID, so sources take their turns by SID and not in the order they were added.
    Handlers handlers;
    Handlers::iterator current;
    DrainedSources drained;
    DrainedSources::iterator drainedIt;
    unsigned long long footerPosition;
    Templates::set<CreatorListener*> listeners;
    // Bytes appended so far. It is raised at the end of run, so within a step it is still the
    // offset where that step's output begins.
    unsigned long long position;
    Templates::auto_ptr<AbstractSIDGenerator> sidGenerator;
    unsigned int sourceCount;
    // Handed to writeUnit along with the chain. While it is false, neither a partition nor a
    // change of source may come in between units.
    bool splitAllowed;
    // Handlers whose source has ended, whatever their writer reports.
    Templates::set<unsigned int> ended;
    bool started;
    bool failed;

    // The header step picks the first source and the next state from the handlers it finds, so a
    // source added afterwards would come too late for both choices.
    void refuseOnceStarted() const
    {
        VELMORA_ASSERT(OperationNotAllowed, !started, "Sources must be added before the first nextUnit.");
    }
    // Without this check a repeated BodySID would replace the earlier handler in the map, and that
    // source would drop out of the file.
    void refuseUsed(unsigned int currentBodySID) const
    {
        VELMORA_ASSERT(InvalidValue, handlers.find(currentBodySID) == handlers.end(),
                       "BodySID value is already in use!");
    }

    bool unfinished(Handlers::iterator it) const
    {
        return ended.find(it->first) == ended.end() &&
               it->second->partitionWriter().status() != AbstractPartitionWriter::FINISHED;
    }

    // The next unfinished handler after the current one, wrapping round once
    // past key 0; end() when there is none.
    Handlers::iterator nextUnfinished()
    {
        // Example: with keys 0, 1, 2, 3 and current at 3, the first loop finds nothing and the
        // second returns 1 if it is unfinished. The second loop also reaches current itself, so
        // callers must expect to get it back.
        Handlers::iterator it = current;
        for (++it; it != handlers.end(); ++it)
            if (it->first != 0 && unfinished(it))
                return it;
        for (it = handlers.upper_bound(0); it != handlers.end(); ++it)
            if (unfinished(it))
                return it;
        return handlers.end();
    }

    // Counting for the unit limit and the multiplex period starts afresh with the turn, so what a
    // source wrote in an earlier turn does not shorten this one.
    void makeCurrent(Handlers::iterator it)
    {
        current = it;
        current->second->resetUnitsInPartition();
        current->second->startMultiplexTurn();
    }

    // Switch rule: a change of source opens a body partition.
    void advance()
    {
        // A lone unfinished source gets itself back here. It then goes on in its partition, and no
        // new turn is started.
        Handlers::iterator it = nextUnfinished();
        if (it == handlers.end() || it == current)
            return;
        makeCurrent(it);
        newPartitionDue = true;
    }

    // The handler of key 0 has the same class, so the type alone would not tell it from a source;
    // the key is tested as well.
    bool isEssenceContainer(Handlers::const_iterator it) const
    {
        return it->first != 0 && dynamic_cast<GenericContainerSourceHandler*>(it->second.get()) != nullptr;
    }

    // Call it after the partition is in the chain, because the partition's own writer still needs
    // the old lastPartition. The offset passed is where the partition starts, not where it ends.
    void reportPartition(unsigned int bodySID, const AbstractPartitionWriter::PartitionResult& result,
                         unsigned long long at)
    {
        rip.add(bodySID, at);
        lastPartition = at;
        for (Templates::set<CreatorListener*>::const_iterator it = listeners.begin(); it != listeners.end(); ++it)
            (*it)->partitionPackWritten(at, result.first, result.second);
    }

    void writeHeader(PartitionPack::PartitionStatus status, DataIO::Chain& chain);
    void drainOne();
    void writePartitionStep(PartitionPack::PartitionStatus repeatStatus, DataIO::Chain& chain);
    void writeUnitStep(DataIO::Chain& chain);
    void endOfSource();
    void writeFooter(PartitionPack::PartitionStatus status, DataIO::Chain& chain);
    Status run(bool closingForm, PartitionPack::PartitionStatus status, bool closing, DataIO::Chain& chain);
};

void PullCreator::Impl::writeHeader(PartitionPack::PartitionStatus status, DataIO::Chain& chain)
{
    // Sources may have been added since construction, so both iterators are set anew: to the
    // lowest BodySID, or to key 0 when there is no source.
    Handlers::iterator first = handlers.upper_bound(0);
    current = first != handlers.end() ? first : handlers.begin();
    drainedIt = drained.begin();

    Metadata::Structural::Preface* preface = Metadata::Structural::findPreface(*metadata);
    Metadata::Structural::ContentStorage* storage = preface != nullptr ? preface->contentStorage() : nullptr;
    // Entries already present in the metadata are kept, and handlers add theirs only when there
    // are none. A missing storage is passed on as null.
    if (storage == nullptr || storage->essenceContainerDataCount() == 0)
        for (Handlers::iterator it = handlers.begin(); it != handlers.end(); ++it)
            it->second->updateEssenceContainerData(*metadata, storage);

    Handlers::iterator headerHandler = handlers.begin();
    // Either setting moves the header from the writer of key 0 to that of the first essence
    // container. Generic streams are passed over, so a file with nothing but streams keeps key 0.
    if (settings.headerPartitionHasEssence || settings.useFirstContainerForIndexTableGenerationOnHeader)
        for (Handlers::iterator it = first; it != handlers.end(); ++it)
            if (isEssenceContainer(it)) {
                headerHandler = it;
                break;
            }
    // Essence follows the header only when an essence container's writer
    // writes it; that source then goes first.
    const bool essence = settings.headerPartitionHasEssence && headerHandler->first != 0;
    if (essence)
        current = headerHandler;
    // A run-in size counts only together with KAG alignment; otherwise the writer is given 0.
    const unsigned long long runIn =
        settings.runInKagAligned && settings.runInSize != 0 ? settings.runInSize : 0;
    // The cast holds because headerHandler is either key 0, built with this class in the
    // constructor, or an entry that passed isEssenceContainer.
    GenericContainerSourceHandler& handler = static_cast<GenericContainerSourceHandler&>(*headerHandler->second);
    AbstractPartitionWriter::PartitionResult result =
        handler.baseWriter().writeHeader(*metadata, status, 0, true, true, essence, runIn, chain);
    reportPartition(essence ? current->first : 0, result, position);

    // Essence in the header partition can follow at once; without it a body partition has to open
    // before the first unit.
    newPartitionDue = !essence;
    if (!drained.empty())
        state = DRAINING;
    else
        state = handlers.size() == 1 ? FOOTER_DUE : BODY;
    if (newPartitionDue)
        advance();
}

void PullCreator::Impl::drainOne()
{
    // Draining ends one call after the last source is finished. That call only changes the state.
    if (drainedIt == drained.end()) {
        state = handlers.size() == 1 ? FOOTER_DUE : BODY;
        return;
    }
    // The bytes go into a local chain and are dropped, so the source is read through while the
    // output and the position stay as they are.
    DataIO::Chain scratch;
    bool split = true;
    Templates::SharedPtr<FutureUpdater> updater;
    Templates::Rational<long long> duration;
    GenericContainer::Source& source = **drainedIt;
    const bool more = source.next(scratch, split, updater, duration);
    // A source that returns false but delivered bytes is asked again, unless done() reports its
    // end. It is finalized once, before the iterator moves on.
    if ((!more && scratch.empty()) || source.done()) {
        source.finalize();
        ++drainedIt;
    }
}

void PullCreator::Impl::writePartitionStep(PartitionPack::PartitionStatus repeatStatus, DataIO::Chain& chain)
{
    const unsigned int bodySID = current->first;
    const bool essence = bodySID != 0 && !endOfSources;
    // Generic-stream partitions carry no header metadata and take no turn
    // of the repetition.
    bool repeat = false;
    if (settings.metadataRepetitionPeriod != 0 && isEssenceContainer(current)) {
        // With a period of 3 the countdown goes 3 to 2, then 2 to 1, and at 1 the third partition
        // repeats the metadata and reloads 3. A period of 1 repeats it in every essence container
        // partition.
        if (settings.metadataRepetitionCountdown < 2) {
            settings.metadataRepetitionCountdown = settings.metadataRepetitionPeriod;
            repeat = true;
        } else
            --settings.metadataRepetitionCountdown;
    }
    // After the end of essence this is the stream's last partition: it
    // carries the segments its generator kept for the final partition,
    // which would otherwise never be written. It stays on its source's grid.
    if (endOfSources) {
        AbstractPartitionWriter& writer = current->second->partitionWriter();
        writer.kagSize(writer.kagSize());
    }
    AbstractPartitionWriter::PartitionResult result = current->second->writePartition(
        metadata.get(), PartitionPack::BODY_PARTITION, repeatStatus, position, lastPartition, 0,
        Metadata::Structural::operationalPattern(*metadata), Metadata::Structural::essenceContainers(*metadata),
        repeat, true, essence, endOfSources, 0, chain);
    // A partition written after the end of essence is listed under 0, since its BodySID would
    // announce essence that it does not hold.
    reportPartition(essence ? bodySID : 0, result, position);

    if (endOfSources) {
        // The successor is taken first because erase makes current invalid. The flag
        // newPartitionDue stays set here, so further body steps write one partition per handler
        // until a single one remains. Example: if handlers 1 and 2 are left, 1 gets a body
        // partition and 2 is kept to write the footer.
        Handlers::iterator next = current;
        ++next;
        handlers.erase(current);
        current = next != handlers.end() ? next : handlers.begin();
        if (handlers.size() == 1)
            state = FOOTER_DUE;
    } else
        newPartitionDue = false;
}

void PullCreator::Impl::writeUnitStep(DataIO::Chain& chain)
{
    Templates::SharedPtr<FutureUpdater> updater;
    const AbstractPartitionWriter::Status result = current->second->writeUnit(chain, splitAllowed, updater);
    // Listeners get the offset at which this step's output begins, as position has not been raised
    // yet.
    if (updater.get() != nullptr)
        for (Templates::set<CreatorListener*>::const_iterator it = listeners.begin(); it != listeners.end(); ++it)
            (*it)->futureUpdaterCreated(position, updater);

    // A writer can reach its end with the unit just written, so its status is asked as well. The
    // return matters: endOfSource may move current or erase its handler, and the limits below
    // would then apply to the wrong source.
    if (result == AbstractPartitionWriter::FINISHED ||
        current->second->partitionWriter().status() == AbstractPartitionWriter::FINISHED) {
        endOfSource();
        return;
    }
    BaseSourceHandler& handler = *current->second;
    // The same source continues in a new partition. With a limit of 25, the 25th unit sets the
    // flag and counting begins again; if no split is allowed there, the partition comes later.
    if (settings.masterEditUnitsPerPartition != 0 &&
        handler.unitsInPartition() >= settings.masterEditUnitsPerPartition) {
        newPartitionDue = true;
        handler.resetUnitsInPartition();
    }
    // Another source may follow only where this one allows a split.
    if (settings.partitionMultiplexPeriod != 0 && splitAllowed &&
        !(handler.elapsed() < settings.partitionMultiplexPeriod))
        advance();
}

void PullCreator::Impl::endOfSource()
{
    // The essence metadata is completed before any later partition or the footer can write it out.
    current->second->finalizeEssenceMetadata();
    ended.insert(current->first);
    newPartitionDue = true;
    // An ended source leaves no KLV open.
    splitAllowed = true;
    // While other sources have essence, the ended handler stays in the map, so that the cleanup
    // below can still ask it about remaining indexes.
    Handlers::iterator next = nextUnfinished();
    if (next != handlers.end()) {
        makeCurrent(next);
        return;
    }
    // Reached once, after the last source. Handlers with no index left to write go; the others
    // each get one more partition, the last of them being the footer.
    for (Handlers::iterator it = handlers.upper_bound(0); it != handlers.end();) {
        if (it->second->indexesAfterEndOfEssence())
            ++it;
        else
            it = handlers.erase(it);
    }
    // Key 0 is needed for the footer only if no source handler remains. Left in beside others, it
    // would be given a body partition of its own.
    if (handlers.size() > 1)
        handlers.erase(0);
    endOfSources = true;
    current = handlers.begin();
    if (handlers.size() == 1)
        state = FOOTER_DUE;
}

void PullCreator::Impl::writeFooter(PartitionPack::PartitionStatus status, DataIO::Chain& chain)
{
    // Taken before anything is appended, so it is the offset of the footer pack itself.
    footerPosition = position;
    current = handlers.begin();
    // A generic stream handler cannot write the footer, so one left as the last handler ends in
    // this failure.
    GenericContainerSourceHandler* handler = dynamic_cast<GenericContainerSourceHandler*>(current->second.get());
    VELMORA_ASSERT(InvalidState, handler != nullptr, "The footer needs a writer with header metadata.");
    BasePartitionWriter& writer = handler->baseWriter();
    writer.kagSize(settings.footerKAGSize);
    AbstractPartitionWriter::PartitionResult result = writer.writeFooter(
        *metadata, status, footerPosition, lastPartition, settings.footerHasMetadata, true, chain);
    // Reported before the random index pack is serialized, so that the pack lists the footer too.
    reportPartition(0, result, footerPosition);
    if (settings.writeRIP) {
        DataIO::ChainDataSinkAdapter sink(DataIO::Memory::MemoryBlockFactory::instance(), chain, 0,
                                          RIP_BLOCK_SIZE);
        rip.serialize(sink);
    }
    state = DONE;
}

PullCreator::Status PullCreator::Impl::run(bool closingForm, PartitionPack::PartitionStatus status, bool closing,
                                           DataIO::Chain& chain)
{
    VELMORA_ASSERT(InvalidState, !failed, "A previous nextUnit failed; the output is incomplete.");
    started = true;
    // A step may enlarge the last slice as well as add new ones, so both its address and its old
    // size are needed to count the new bytes.
    const DataIO::Slice* last = chain.empty() ? nullptr : *(--chain.end());
    const unsigned long long lastSize = last != nullptr ? last->size() : 0;
    try {
        switch (state) {
        case HEADER_DUE:
            writeHeader(closingForm ? Metadata::verifyPartitionMetadataStatus(*metadata, closing) : status, chain);
            break;
        case DRAINING:
            drainOne();
            break;
        case BODY:
            if (newPartitionDue && splitAllowed) {
                // In the closing form the metadata is not consulted for body partitions: closing
                // chooses between closed and open, and the status is incomplete either way.
                const PartitionPack::PartitionStatus repeatStatus =
                    closingForm ? (closing ? PartitionPack::CLOSED_INCOMPLETE : PartitionPack::OPEN_INCOMPLETE)
                                : status;
                // A partition and a unit are separate steps, so the caller gets control back
                // between the pack and the essence that follows it.
                writePartitionStep(repeatStatus, chain);
            } else
                writeUnitStep(chain);
            break;
        case FOOTER_DUE:
            writeFooter(closingForm ? Metadata::verifyPartitionMetadataStatus(*metadata, closing) : status, chain);
            break;
        case DONE:
            break;
        }
    } catch (...) {
        // The chain may hold part of a step and the state may be half changed. Going on would give
        // wrong offsets, so later calls are refused.
        failed = true;
        throw;
    }
    position += appendedSince(chain, last, lastSize);
    return state;
}

PullCreator::PullCreator(Templates::SharedPtr<Metadata::PartitionMetadata> metadata,
                         unsigned long long metadataSpareSpace, unsigned long long metadataMaximumSpace,
                         unsigned long long runInSize)
    : impl_(nullptr)
{
    // Checked before Impl is allocated, so a failure here leaves nothing to free.
    VELMORA_ASSERT(InvalidValue, metadata.get() != nullptr, "PullCreator needs header metadata.");
    impl_ = new Impl(metadata, metadataSpareSpace, metadataMaximumSpace, runInSize);
}

PullCreator::~PullCreator()
{
    delete impl_;
}

void PullCreator::metadataSpareSpace(unsigned long long space)
{
    // Changes the settings alone. The writer of key 0 got its value at construction, and an
    // essence container's writer gets one in addEssenceContainer, so set this before adding
    // sources.
    impl_->settings.metadataSpareSpace = space;
}

void PullCreator::metadataMaximumSpace(unsigned long long space)
{
    impl_->settings.metadataMaximumSpace = space;
}

void PullCreator::metadataRepetitionPeriod(unsigned int period)
{
    impl_->settings.metadataRepetitionPeriod = period;
    // The countdown is reloaded too, so a change during writing restarts the count with the new
    // period.
    impl_->settings.metadataRepetitionCountdown = period;
}

void PullCreator::masterEditUnitsPerPartition(unsigned int units)
{
    impl_->settings.masterEditUnitsPerPartition = units;
}

void PullCreator::partitionMultiplexPeriod(Templates::Rational<long long> period)
{
    impl_->settings.partitionMultiplexPeriod = period;
}

void PullCreator::headerPartitionHasEssence(bool value)
{
    impl_->settings.headerPartitionHasEssence = value;
}

void PullCreator::footerHasMetadata(bool value)
{
    impl_->settings.footerHasMetadata = value;
}

void PullCreator::writeRIP(bool value)
{
    impl_->settings.writeRIP = value;
}

void PullCreator::runInKagAligned(bool value)
{
    impl_->settings.runInKagAligned = value;
}

bool PullCreator::runInKagAligned() const
{
    return impl_->settings.runInKagAligned;
}

void PullCreator::useFirstContainerForIndexTableGenerationOnHeader(bool value)
{
    impl_->settings.useFirstContainerForIndexTableGenerationOnHeader = value;
}

bool PullCreator::useFirstContainerForIndexTableGenerationOnHeader() const
{
    return impl_->settings.useFirstContainerForIndexTableGenerationOnHeader;
}

void PullCreator::footerKagAlignSize(unsigned int size)
{
    impl_->settings.footerKAGSize = size;
}

void PullCreator::nonEssenceKAGSize(unsigned int size)
{
    // Sets the footer's grid as well. A different footer value must be given through
    // footerKagAlignSize after this call, or it is overwritten.
    impl_->nonEssenceWriter->kagSize(size);
    impl_->settings.footerKAGSize = size;
}

void PullCreator::serializationOrder(Metadata::PartitionMetadata::SerializationOrder order)
{
    impl_->settings.serializationOrder = order;
    // Handlers already present are told too, so this may be called before or after sources are
    // added.
    for (Impl::Handlers::iterator it = impl_->handlers.begin(); it != impl_->handlers.end(); ++it)
        it->second->serializationOrder(order);
}

Metadata::PartitionMetadata::SerializationOrder PullCreator::serializationOrder() const
{
    return impl_->settings.serializationOrder;
}

void PullCreator::sidGenerator(Templates::auto_ptr<AbstractSIDGenerator> sidGenerator)
{
    // A null generator would fail only later, when a source asks for its SIDs. A valid one
    // replaces the old one for sources added from now on.
    if (sidGenerator.get() == 0)
        Exceptions::throwAssertionFailure<Exceptions::InvalidType>(
            "sidGenerator.get () != 0", "SID Generator must be valid object!", __FILE__, __LINE__);
    impl_->sidGenerator = sidGenerator;
}

AbstractSIDGenerator* PullCreator::sidGenerator() const
{
    return impl_->sidGenerator.get();
}

void PullCreator::addListener(CreatorListener* listener)
{
    // Null is ignored, and adding a listener twice still notifies it once. The set does not own
    // its listeners, so they have to stay alive until removed or until the creator is gone.
    if (listener != nullptr)
        impl_->listeners.insert(listener);
}

void PullCreator::removeListener(CreatorListener* listener)
{
    impl_->listeners.erase(listener);
}

PullCreator::Status PullCreator::status() const
{
    return impl_->state;
}

unsigned int PullCreator::addEssenceContainer(Templates::auto_ptr<GenericContainer::Source> source,
                                              IndexTableGeneration bodyGeneration,
                                              IndexTableGeneration footerGeneration, bool skipEssence,
                                              IndexTableSegmentType segmentType)
{
    impl_->refuseOnceStarted();
    VELMORA_ASSERT(InvalidValue, source.get() != nullptr, "GenericContainer::Source must be given.");
    // A skipped source gets no handler and uses up no number. The 0 returned says that it has no
    // BodySID.
    if (skipEssence) {
        impl_->drained.push_back(Templates::SharedPtr<GenericContainer::Source>(source.get(), true));
        source.release();
        return 0;
    }
    // The generator gets 1 for the first source. The count is not taken back if a check below
    // fails, so the next source added asks with a higher number.
    ++impl_->sourceCount;
    const unsigned int currentBodySID = impl_->sidGenerator->bodySID(impl_->sourceCount);
    VELMORA_ASSERT(InvalidValue, currentBodySID > 0, "BodySID value must be greater than 0!");
    const unsigned int currentIndexSID = impl_->sidGenerator->indexSID(impl_->sourceCount);
    VELMORA_ASSERT(InvalidValue, currentIndexSID > 0, "IndexSID value must be greater than 0!");
    impl_->refuseUsed(currentBodySID);

    Templates::SharedPtr<BasePartitionWriter> writer(
        new PartitionWriter(source, currentBodySID, currentIndexSID, bodyGeneration, footerGeneration, false,
                            segmentType),
        true);
    // The writer takes its values from the settings at this moment.
    writer->metadataSpareSpace(impl_->settings.metadataSpareSpace);
    writer->metadataMaximumSpace(impl_->settings.metadataMaximumSpace);
    writer->serializationOrder(impl_->settings.serializationOrder);
    impl_->handlers[currentBodySID] = Templates::SharedPtr<BaseSourceHandler>(
        new GenericContainerSourceHandler(&impl_->settings, writer), true);
    return currentBodySID;
}

unsigned int PullCreator::addGenericStream(Templates::auto_ptr<GenericStream::Source> source, unsigned int kagSize)
{
    impl_->refuseOnceStarted();
    VELMORA_ASSERT(InvalidValue, source.get() != nullptr, "GenericStream::Source must be given.");
    // Streams share the count and the BodySID range with essence containers, but ask for no
    // IndexSID.
    ++impl_->sourceCount;
    const unsigned int currentBodySID = impl_->sidGenerator->bodySID(impl_->sourceCount);
    VELMORA_ASSERT(InvalidValue, currentBodySID > 0, "BodySID value must be greater than 0!");
    impl_->refuseUsed(currentBodySID);

    Templates::SharedPtr<GenericStreamPartitionWriter> writer(new GenericStreamPartitionWriter(source, currentBodySID),
                                                              true);
    writer->kagSize(kagSize);
    impl_->handlers[currentBodySID] = Templates::SharedPtr<BaseSourceHandler>(
        new GenericStreamSourceHandler(&impl_->settings, writer), true);
    return currentBodySID;
}

Templates::vector<const GenericContainer::Source*> PullCreator::creatorSources() const
{
    Templates::vector<const GenericContainer::Source*> sources;
    // Results come in BodySID order and leave out key 0, generic streams and skipped sources.
    // Handlers erased after the end of essence are missing too, so ask before writing ends.
    for (Impl::Handlers::const_iterator it = impl_->handlers.upper_bound(0); it != impl_->handlers.end(); ++it) {
        GenericContainerSourceHandler* handler = dynamic_cast<GenericContainerSourceHandler*>(it->second.get());
        if (handler == nullptr)
            continue;
        PartitionWriter* writer = dynamic_cast<PartitionWriter*>(&handler->baseWriter());
        if (writer != nullptr)
            sources.push_back(writer->source());
    }
    return sources;
}

PullCreator::Status PullCreator::nextUnit(PartitionPack::PartitionStatus status, DataIO::Chain& chain)
{
    // The caller's status is used unchanged for the header, repeated metadata and the footer.
    return impl_->run(false, status, false, chain);
}

PullCreator::Status PullCreator::nextUnit(bool closing, DataIO::Chain& chain)
{
    // The status given here has no effect, since in the closing form run derives its own from
    // closing and the metadata.
    return impl_->run(true, PartitionPack::OPEN_INCOMPLETE, closing, chain);
}

} // namespace MXFIO
} // namespace Velmora
