#include "MXFIO/ContentStorageReader.h"
#include "MXFIO/RationalRounding_impl.h"

#include "DataIO/StreamingDataSource.h"
#include "Exceptions/Exceptions.h"
#include "GenericContainer/RP224UniversalLabels.h"
#include "KLV/Reader.h"
#include "MXFIO/ContentStorageReaderHelpers.h"
#include "MXFIO/ElementEssenceReader.h"
#include "MXFIO/EssenceElementKeys.h"
#include "MXFIO/GrowingSource_impl.h"
#include "MXFIO/Partition.h"
#include "MXFIO/Reader2.h"
#include "MXFIO/PartitionProvider.h"
#include "MXFIO/PositionArithmetic_impl.h"
#include "MXFIO/Seeker.h"
#include "MXFIO/StreamingFollower_impl.h"
#include "Packs/PartitionPack.h"
#include "Metadata/PartitionMetadata.h"
#include "Metadata/Structural/ContentStorage.h"
#include "Metadata/Structural/Preface.h"
#include "Metadata/ReferenceElement.h"
#include "Metadata/Structural/PackageHelpers.h"
#include "Metadata/Structural/StructuralMetadataULs.h"
#include "Metadata/Visitors/ElementVisitor.h"
#include "Types/Reference.h"
#include "Types/UUID.h"
#include "Metadata/Structural/DataDefinitionULs.h"
#include "Metadata/Structural/GenericPackage.h"
#include "Metadata/Structural/PictureDescriptors.h"
#include "Metadata/Structural/Sequence.h"
#include "Metadata/Structural/SoundDescriptors.h"
#include "Metadata/Structural/DataDescriptors.h"
#include "Metadata/Structural/Track.h"
#include "Metadata/Structural/Visitors/MetadataSetVisitor.h"
#include "Templates/WideText.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <map>
#include <set>

namespace Velmora {
namespace MXFIO {

namespace {

using Rounding::ceiling;

using Templates::Rational;
using namespace Metadata::Structural;

const Rational<long long> UNKNOWN(-1, 1);
const unsigned long long KEY_SEARCH = 4096;

template <typename E, typename M>
[[noreturn]] void fail(const char* condition, M message, int line)
{
    Exceptions::throwAssertionFailure<E>(condition, message, __FILE__, line);
}

// Neither 0/1 nor negative.
bool known(const Rational<long long>& r) { return r.numerator() > 0; }

// Finds the file descriptor of a track, by its TrackID or by a data
// definition.
class GetDescriptor : public Visitors::NonConstDelegateMetadataSetVisitor {
public:
    explicit GetDescriptor(unsigned int trackID) : trackID_(trackID) {}
    explicit GetDescriptor(const Types::UniversalLabel& dataDefinition) : dataDefinition_(&dataDefinition) {}

    FileDescriptor* found() const { return found_; }

    using Visitors::NonConstDelegateMetadataSetVisitor::visit;
    void visit(MultipleDescriptor& set) override
    {
        // A multiple descriptor that holds itself, directly or further down,
        // is searched once.
        std::set<const MultipleDescriptor*> own;
        std::set<const MultipleDescriptor*>& visited = visited_ != nullptr ? *visited_ : own;
        if (!visited.insert(&set).second)
            return;
        for (unsigned int i = 0; i < set.subDescriptorsCount() && found_ == nullptr; ++i) {
            FileDescriptor* sub = set.subDescriptor(i);
            if (sub == nullptr)
                continue;
            GetDescriptor byTrack(trackID_);
            byTrack.visited_ = &visited;
            sub->accept(byTrack);
            found_ = byTrack.found();
        }
    }
    void visit(GenericDataEssenceDescriptor& set) override { essence(set, DataDefinitionULs::data()); }
    void visit(GenericSoundEssenceDescriptor& set) override { essence(set, DataDefinitionULs::audio()); }
    void visit(GenericPictureEssenceDescriptor& set) override { essence(set, DataDefinitionULs::picture()); }
    void visit(FileDescriptor& set) override { byLinkedTrack(set); }

private:
    void essence(FileDescriptor& set, const Types::UniversalLabel& kind)
    {
        if (dataDefinition_ != nullptr && *dataDefinition_ == kind)
            found_ = &set;
        else
            byLinkedTrack(set);
    }
    void byLinkedTrack(FileDescriptor& set)
    {
        const Types::UInt32* linked = set.linkedTrack();
        if (linked != nullptr && linked->value() == trackID_)
            found_ = &set;
    }

    unsigned int trackID_ = 0;
    FileDescriptor* found_ = nullptr;
    const Types::UniversalLabel* dataDefinition_ = nullptr;
    std::set<const MultipleDescriptor*>* visited_ = nullptr;
};

bool essenceTrack(const TimelineTrack& track)
{
    const Sequence* sequence = track.sequence();
    return sequence != nullptr && sequence->dataDefinition() != nullptr &&
           isEssenceDataDefinition(*sequence->dataDefinition());
}

// Elements are told apart by the track number alone: two essence tracks of
// the file package that share one would both take every element of it.
void requireOwnTrackNumber(const SourcePackage& package, unsigned int trackID, unsigned int trackNumber)
{
    for (unsigned int i = 0; i < package.tracksCount(); ++i) {
        const TimelineTrack* other = dynamic_cast<const TimelineTrack*>(package.track(i));
        if (other == nullptr || other->trackNumber() == nullptr || other->trackNumber()->value() != trackNumber ||
            other->trackID() == nullptr || other->trackID()->value() == trackID || !essenceTrack(*other))
            continue;
        char text[200];
        std::snprintf(text, sizeof text,
                      "Tracks %u and %u of the file package have the same track number 0x%08x: their elements "
                      "cannot be told apart.",
                      trackID, other->trackID()->value(), trackNumber);
        VELMORA_THROW(InvalidStructure, text);
    }
}

// The key of the set that the package's descriptor reference names, when
// it is a set of no class the dictionary defines as a descriptor.
const KLV::Key* foreignDescriptorKey(const SourcePackage& package)
{
    try {
        Metadata::Visitors::GetElementVisitor<Metadata::ReferenceElement> single;
        package.find(StructuralMetadataULs::descriptor()).accept(single);
        if (single.result() == nullptr || single.result()->value() == nullptr)
            return nullptr;
        Templates::vector<Metadata::MetadataSet*> found =
            package.owner()->find(StructuralMetadataULs::instanceUID(), single.result()->value()->uuid());
        return found.empty() ? nullptr : &found.front()->key();
    } catch (const Exceptions::NotFound&) {
        return nullptr;
    }
}

struct MetadataInfo {
    Rational<long long> duration = UNKNOWN;
    Rational<int> editRate;
    std::map<unsigned int, unsigned int> trackNumber2TrackID;
    Rational<long long> origin;
};

} // namespace

struct ContentStorageReader::Impl {
    VELMORA_CLASS_ALLOCATION

    Impl(ContentStorageReader& self, Reader& r, EssenceContainerData& set, bool compute)
        : owner(self), reader(&r), reader2(dynamic_cast<Reader2*>(&r)), data(&set), computeContainerSize(compute)
    {
    }
    ~Impl()
    {
        delete clip;
        delete tracker;
        delete seeker_;
    }

    DataIO::RandomAccessDataSource& source() const { return reader->source(); }

    // The first partition of the BodySID; the header counts too.
    Partition* firstPartition() const
    {
        Partition* header = reader->headerPartition();
        if (header == nullptr)
            return nullptr;
        if (header->partitionPack().bodySID() == bodySID)
            return header;
        return reader->nextPartition(header, bodySID);
    }

    void toBodyStart()
    {
        current = firstPartition();
        streamPosition = 0;
        editUnitCounter = 0;
        nextElementIndex = 0;
        if (current != nullptr)
            current->rewind();
        nextPacketOffset = source().absoluteOffset();
    }

    void buildMetadataInfo(const Rational<int>& initialRate)
    {
        metadataInfo_.editRate = initialRate;
        Metadata::MetadataSetOwner* setOwner = data->owner();
        if (dynamic_cast<Metadata::PartitionMetadata*>(setOwner) == nullptr)
            fail<Exceptions::OperationNotAllowed>(
                "metadata != 0", VELMORA_W("Invalid MetadataSetOwner. Only PartitionMetadata is supported."), __LINE__);
        GenericPackage* package = data->linkedPackage();
        if (package == nullptr)
            return;
        for (unsigned int i = 0; i < package->tracksCount(); ++i) {
            TimelineTrack* track = dynamic_cast<TimelineTrack*>(package->track(i));
            if (track == nullptr || track->sequence() == nullptr || track->editRate() == nullptr ||
                track->editRate()->denominator() == 0)
                continue;
            const Rational<int> rate = track->editRate()->value();
            if (track->trackNumber() != nullptr && track->trackID() != nullptr)
                metadataInfo_.trackNumber2TrackID.insert(
                    std::make_pair(track->trackNumber()->value(), track->trackID()->value()));
            const Types::Length* length = track->sequence()->duration();
            if (length == nullptr)
                continue;
            if (metadataInfo_.editRate.numerator() == 0)
                metadataInfo_.editRate = rate;
            if (length->value() >= 0) {
                const Rational<long long> d =
                    editUnitsConverter(Rational<long long>(length->value()), rate, metadataInfo_.editRate);
                if (d > metadataInfo_.duration)
                    metadataInfo_.duration = d;
            }
            if (track->origin() != nullptr) {
                const Rational<long long> o =
                    editUnitsConverter(Rational<long long>(track->origin()->value()), rate, metadataInfo_.editRate);
                if (o > metadataInfo_.origin)
                    metadataInfo_.origin = o;
            }
        }
    }

    void computeSize()
    {
        if (reader2 != nullptr && reader2->footerPartition() != nullptr && seeker_->editUnitByteCount() != 0) {
            containerSize_ = static_cast<long long>(containerSize(*reader2, bodySID));
            return;
        }
        if ((streaming || containerSize_ < 0) && computeContainerSize)
            containerSize_ = static_cast<long long>(reader2 != nullptr ? containerSize(*reader2, bodySID)
                                                                       : containerSize(*reader, bodySID));
    }

    void bytesPerEditUnitHint()
    {
        if (!(seeker_->bytesPerEditUnit() < 0) || !known(metadataInfo_.duration))
            return;
        if (containerSize_ < 0)
            computeSize();
        if (containerSize_ >= 0)
            seeker_->setBytesPerEditUnit(static_cast<unsigned long long>(containerSize_), metadataInfo_.duration);
    }

    long long containerByteCount() const
    {
        if (containerSize_ >= 0)
            return containerSize_;
        const Rational<long long> perUnit = seeker_->bytesPerEditUnit();
        if (known(perUnit) && known(metadataInfo_.duration)) {
            Rational<long long> total(perUnit);
            total *= metadataInfo_.duration;
            return ceiling(total);
        }
        return containerSize_;
    }

    // An unknown label: clip-wrapped when the first body packet spans the
    // container, its value alone or its whole KLV with at most one fill item
    // after it (the container size counts key, length and trailing fill).
    bool firstPacketIsClip()
    {
        if (current == nullptr)
            return false;
        Templates::auto_ptr<KLV::Packet> first = current->nextBodyKLV(KEY_SEARCH);
        if (first.get() == nullptr)
            return false;
        const long long count = containerByteCount();
        if (count < 0)
            return false;
        const unsigned long long total = static_cast<unsigned long long>(count);
        if (first->length() == total || first->klvLength() == total)
            return true;
        if (first->klvLength() > total)
            return false;
        const unsigned long long klvLength = first->klvLength();
        first.reset();
        Templates::auto_ptr<KLV::Packet> after;
        try {
            after = current->nextBodyKLV(KEY_SEARCH);
        } catch (const Exceptions::KeyNotFound&) {
            return false;
        } catch (const Exceptions::NotEnoughData&) {
            return false;
        }
        return after.get() != nullptr && KLV::isFillItem(after->key()) && klvLength + after->klvLength() == total;
    }

    void decideWrapping()
    {
        SourcePackage* package = dynamic_cast<SourcePackage*>(data->linkedPackage());
        if (package == nullptr)
            fail<Exceptions::BrokenLink>("linkedPackage != 0", "Source package not found.", __LINE__);
        FileDescriptor* descriptor = dynamic_cast<FileDescriptor*>(package->descriptor());
        if (descriptor == nullptr) {
            const KLV::Key* foreign = foreignDescriptorKey(*package);
            if (foreign == nullptr)
                fail<Exceptions::BrokenLink>("descriptor != 0", "File Descriptor not found.", __LINE__);
            Templates::wstring message = VELMORA_W("File Descriptor not found. The package's descriptor is a set of "
                                                   "key ");
            message += foreign->toString(Types::DOTTED_HEX);
            message += VELMORA_W(", which the dictionary defines as no file descriptor.");
            fail<Exceptions::BrokenLink>("descriptor != 0", message.c_str(), __LINE__);
        }
        const Types::UniversalLabel* label = descriptor->essenceContainer();
        if (label == nullptr)
            fail<Exceptions::NotFound>("essenceContainerUL != 0", "Essence Container UL not found.", __LINE__);
        using namespace GenericContainer::RP224UniversalLabels;
        const EssenceContainerInfo info = essenceContainerInfo(*label);
        // A growing file's first packet is looked at only when the reader is
        // built: the element readers made then keep their kind.
        if (info.kind != EC_UNKNOWN)
            clipWrapped = info.wrapping == CLIP_WRAPPED;
        else if (!constructed && !elementsPending)
            clipWrapped = firstPacketIsClip();
    }

    void rewindToBody()
    {
        Partition* first = firstPartition();
        current = first;
        if (first == nullptr)
            return;
        streamPosition = 0;
        editUnitCounter = 0;
        nextElementIndex = 0;
        first->rewind();
        nextPacketOffset = source().absoluteOffset();
        bytesPerEditUnitHint();
        source().seek(first->bodyAbsoluteOffset());
        unsigned long long skipped = 0;
        firstElementKey = reader->klvReader().peekNextKey(skipped, KEY_SEARCH);
        decideWrapping();
        seeker_->buildElementMap(first, KEY_SEARCH, clipWrapped);
        bytesPerEditUnitHint();
    }

    // A clip-wrapped container of known duration lasts one edit unit at the
    // reciprocal of its length in seconds.
    void clipRate()
    {
        if (!clipWrapped || metadataInfo_.duration == Rational<long long>(0))
            return;
        if (metadataInfo_.duration < 0) {
            openClipRate();
            return;
        }
        const Rational<int> oldRate = metadataInfo_.editRate;
        const Rational<long long> seconds = editUnits2Seconds(metadataInfo_.duration, oldRate);
        const long long num = seconds.denominator(), den = seconds.numerator();
        if (num > std::numeric_limits<int>::max() || num < std::numeric_limits<int>::min() ||
            den > std::numeric_limits<int>::max() || den < std::numeric_limits<int>::min())
            fail<Exceptions::InvalidValue>("rate terms fit 32 bits",
                                           "Clip length in seconds gives no 32-bit edit rate.", __LINE__);
        const Rational<int> newRate = den == 0 ? Rational<int>(0) : Rational<int>(static_cast<int>(num),
                                                                                   static_cast<int>(den));
        if (newRate.numerator() > 0)
            metadataInfo_.duration = editUnitsConverter(metadataInfo_.duration, oldRate, newRate);
        metadataInfo_.editRate = newRate;
    }

    bool positionAt(unsigned long long streamOffset, long long editUnit)
    {
        if (streamOffset == 0) {
            current = firstPartition();
            if (current == nullptr)
                return false;
            streamPosition = 0;
            editUnitCounter = 0;
            nextElementIndex = 0;
            current->rewind();
        } else {
            current = seeker_->partitionForStreamOffset(streamOffset, editUnit);
            if (current == nullptr)
                return false;
            // An offset at or past the end of the data (an index that points
            // beyond a truncated file) has nothing to read.
            const unsigned long long bodyOffset = current->partitionPack().bodyOffset();
            if (streamOffset >= bodyOffset &&
                saturatingAdd(current->bodyAbsoluteOffset(), streamOffset - bodyOffset) >= dataEnd(source())) {
                current = nullptr;
                return false;
            }
            streamPosition = streamOffset;
            current->gotoBodyRelativePosition(streamOffset);
        }
        nextPacketOffset = source().absoluteOffset();
        return true;
    }

    // The clip is the KLV at the body's start, edit unit 0: an index counts
    // edit units inside its value, where no key begins.
    bool toClip()
    {
        nextElementIndex = 0;
        editUnitCounter = 0;
        return positionAt(0, 0);
    }

    // The next partition's body lies after what the current one gave: a
    // body that starts before (areas that overlap in a damaged file) would
    // give packets again, or out of their order.
    void requireAfter(const Partition& next, unsigned long long reached) const
    {
        if (next.bodyAbsoluteOffset() >= reached)
            return;
        char text[240];
        std::snprintf(text, sizeof text,
                      "The body of partition (0x%llx) starts at 0x%llx, before 0x%llx, where the body of partition "
                      "(0x%llx) ended: their areas overlap.",
                      next.partitionAbsoluteOffset(), next.bodyAbsoluteOffset(), reached,
                      current->partitionAbsoluteOffset());
        VELMORA_THROW(InvalidFormat, text);
    }

    // Without an index or a constant edit-unit size, where an edit unit
    // starts is known only by counting content packages from the body's
    // start: a proportional estimate lands inside an element, on another
    // edit unit's packet. The starts met are kept, so each package is
    // walked over once.
    bool seeksByWalking()
    {
        // Packages are counted by their first key; a body that starts with
        // fill gives none to count by, and keeps the estimate.
        walking = !clipWrapped && !KLV::isFillItem(firstElementKey) && seeker_->editUnitByteCount() == 0 &&
                  !seeker_->hasIndexTable();
        return walking;
    }

    void notePackageStart(const KLV::Packet& packet)
    {
        if (!walking || current == nullptr || !(packet.key() == firstElementKey))
            return;
        const unsigned long long start =
            current->partitionPack().bodyOffset() + (packet.keyAbsoluteOffset() - current->bodyAbsoluteOffset());
        if (packageStarts.empty() || start > packageStarts.back())
            packageStarts.push_back(start);
    }

    bool walkTo(long long editUnit)
    {
        const unsigned long long wanted = static_cast<unsigned long long>(editUnit);
        if (wanted >= packageStarts.size()) {
            Partition* const wasCurrent = current;
            const unsigned long long wasStream = streamPosition, wasNext = nextPacketOffset;
            const long long wasCounter = editUnitCounter;
            const unsigned int wasIndex = nextElementIndex;
            const bool placed = packageStarts.empty()
                                    ? positionAt(0, 0)
                                    : positionAt(packageStarts.back(), static_cast<long long>(packageStarts.size() - 1));
            while (placed && wanted >= packageStarts.size()) {
                Templates::auto_ptr<KLV::Packet> packet = owner.nextKLV(KEY_SEARCH);
                if (packet.get() == nullptr)
                    break;
            }
            if (wanted >= packageStarts.size()) {
                // The data ends first: the reader stays where it was.
                current = wasCurrent;
                streamPosition = wasStream;
                nextPacketOffset = wasNext;
                editUnitCounter = wasCounter;
                nextElementIndex = wasIndex;
                return false;
            }
        }
        if (!positionAt(packageStarts[wanted], editUnit))
            return false;
        editUnitCounter = editUnit;
        nextElementIndex = 0;
        return true;
    }

    // Following a file that is still being written.

    // Nothing more will be written: the source is no streaming one (its
    // bytes are all there is, whether or not the file has a footer), or it
    // knows its final size and every byte of it is there.
    bool finalData() const { return !stillGrowing(source()); }

    // The elements of a content package are learnt from the first one, once
    // it is wholly written.
    bool tryBuildElements()
    {
        if (!elementsPending)
            return true;
        Partition* first = firstPartition();
        if (first == nullptr || !firstPackageWritten(source(), first->bodyAbsoluteOffset(), finalData(), clipWrapped,
                                                    seeker_->editUnitByteCount()))
            return false;
        elementsPending = false;
        rewindToBody();
        toBodyStart();
        return true;
    }

    void locateClip()
    {
        if (!clipWrapped || clip != nullptr)
            return;
        Partition* first = firstPartition();
        if (first != nullptr)
            clip = openClipAt(source(), first->bodyAbsoluteOffset());
    }

    // The rate of a clip whose length is not known: the descriptor's sample
    // rate, else the rate the tracks gave.
    void openClipRate()
    {
        Rational<int> rate;
        SourcePackage* package = dynamic_cast<SourcePackage*>(data->linkedPackage());
        FileDescriptor* descriptor =
            package != nullptr ? dynamic_cast<FileDescriptor*>(package->descriptor()) : nullptr;
        if (descriptor != nullptr && descriptor->sampleRate() != nullptr) {
            try {
                rate = descriptor->sampleRate()->value();
            } catch (const Exceptions::BaseException&) {
                // A rate that does not reduce into 32 bits is not used.
            }
        }
        if (!Rounding::positiveRate(rate))
            rate = metadataInfo_.editRate;
        if (Rounding::positiveRate(rate)) {
            metadataInfo_.editRate = rate;
            openClip = true;
        }
    }

    // The duration the data written so far gives, in edit units of the
    // container (of the open rate for a clip whose length was not known);
    // unknown while it cannot be told.
    Rational<long long> streamingDuration()
    {
        // Delta entries written after the elements were learnt: the
        // elements are learnt again with them.
        if (seeker_->learnFirstSegment() && !elementsPending) {
            Partition* first = firstPartition();
            if (first != nullptr)
                seeker_->buildElementMap(first, KEY_SEARCH, clipWrapped);
        }
        tryBuildElements();
        locateClip();
        if (clip != nullptr)
            clip->update(source(), finalData());
        tracker->refresh(!elementsPending, clip);
        if (clipWrapped)
            return clip != nullptr && clip->complete() && openClip ? finalClipDuration() : UNKNOWN;
        // Without an index, the estimate that seeks use once the file is
        // finished comes from the content packages walked.
        unsigned long long unit = 0, offset = 0;
        if (seeker_->editUnitByteCount() == 0 && tracker->lastPackageStart(unit, offset) && unit >= 1 &&
            !seeker_->hasIndexTable())
            seeker_->recordStreamOffset(unit, offset);
        return Rational<long long>(tracker->editUnits());
    }

    // A clip whose length the open header did not know lasts what the
    // footer's header metadata says its tracks last, in the open rate.
    Rational<long long> finalClipDuration()
    {
        Partition* footer = tracker->footer();
        const GenericPackage* package = data->linkedPackage();
        if (footer == nullptr || package == nullptr || package->packageUID() == nullptr)
            return UNKNOWN;
        Templates::SharedPtr<Metadata::PartitionMetadata> final;
        try {
            final = footer->metadata();
        } catch (const Exceptions::BaseException&) {
            return UNKNOWN;
        }
        Preface* preface = final.get() != nullptr ? findPreface(*final) : nullptr;
        ContentStorage* storage = preface != nullptr ? preface->contentStorage() : nullptr;
        GenericPackage* same = storage != nullptr ? storage->package(*package->packageUID()) : nullptr;
        if (same == nullptr)
            return UNKNOWN;
        Rational<long long> longest = UNKNOWN;
        for (unsigned int i = 0; i < same->tracksCount(); ++i) {
            TimelineTrack* track = dynamic_cast<TimelineTrack*>(same->track(i));
            if (track == nullptr || track->sequence() == nullptr || track->sequence()->duration() == nullptr ||
                track->editRate() == nullptr || !Rounding::positiveRate(track->editRate()->value()))
                continue;
            const long long length = track->sequence()->duration()->value();
            if (length < 0)
                continue;
            const Rational<long long> d =
                editUnitsConverter(Rational<long long>(length), track->editRate()->value(), metadataInfo_.editRate);
            if (d > longest)
                longest = d;
        }
        return longest;
    }

    // The next packet of a growing file's body: null, with the position kept
    // and waiting set, while it is not wholly written; frame-wrapped
    // elements are handed out only complete.
    Templates::auto_ptr<KLV::Packet> followingPacket(unsigned long long maxSkip)
    {
        for (;;) {
            const unsigned long long at = source().absoluteOffset();
            const unsigned long long end = dataEnd(source());
            Templates::auto_ptr<KLV::Packet> packet;
            try {
                packet = current->nextBodyKLV(maxSkip);
            } catch (const Exceptions::NotEnoughData&) {
            } catch (const Exceptions::KeyNotFound&) {
            }
            if (packet.get() != nullptr) {
                if (clipWrapped || saturatingAdd(packet->keyAbsoluteOffset(), packet->klvLength()) <= end)
                    return packet;
                packet.reset();
            } else if (atPartitionPack(at, end)) {
                Partition* next = nextOwnPartition(current);
                if (next != nullptr) {
                    requireAfter(*next, at);
                    current = next;
                    next->rewind();
                    continue;
                }
                if (streamEnded)
                    return packet;
            }
            source().seek(at);
            nextPacketOffset = at;
            waiting = true;
            return Templates::auto_ptr<KLV::Packet>();
        }
    }

    // Where an edit unit's content package starts. Following a file whose
    // index does not hold it (or holds nothing yet) and whose edit units are
    // not of one size, the content packages walked give it: no estimate.
    bool streamOffsetOf(long long editUnit, unsigned long long& offset)
    {
        if (tracker == nullptr || !streaming || seeker_->editUnitByteCount() != 0)
            return seeker_->editUnitToStreamOffset(editUnit, offset);
        // The first content package starts the stream.
        if (editUnit == 0) {
            offset = 0;
            return true;
        }
        if (tracker->packageStart(editUnit, offset))
            return true;
        return seeker_->hasIndexTable() && seeker_->editUnitToStreamOffset(editUnit, offset);
    }

    // A partition pack's key is written at `at`.
    bool atPartitionPack(unsigned long long at, unsigned long long end)
    {
        if (end < at || end - at < 16)
            return false;
        source().seek(at);
        unsigned char bytes[16];
        if (source().read(bytes, 16) != 16)
            return false;
        return Packs::isPartitionPack(KLV::Key(bytes));
    }

    // The next partition of the BodySID after p, or null: streamEnded tells
    // whether the chain ended at the footer (the stream is over) or at the
    // data written so far.
    Partition* nextOwnPartition(Partition* p)
    {
        streamEnded = false;
        for (Partition* next = reader->nextPartition(p); next != nullptr; next = reader->nextPartition(next)) {
            if (next->partitionPack().bodySID() == bodySID)
                return next;
            if (next->partitionPack().partitionKind() == Packs::PartitionPack::FOOTER_PARTITION) {
                streamEnded = true;
                return nullptr;
            }
        }
        return nullptr;
    }

    ContentStorageReader& owner;
    unsigned int nextElementIndex = 0;
    MetadataInfo metadataInfo_;
    Reader* reader;
    Reader2* reader2;
    EssenceContainerData* data;
    unsigned int bodySID = 0;
    unsigned int indexSID = 0;
    long long containerSize_ = -1;
    Partition* current = nullptr;
    unsigned long long streamPosition = 0;
    long long editUnitCounter = 0;
    unsigned long long nextPacketOffset = 0;
    KLV::Key firstElementKey = KLV::fillItemKey();
    bool clipWrapped = false;
    bool computeContainerSize;
    StreamingDurationTracker* tracker = nullptr;
    Templates::vector<unsigned long long> packageStarts;
    bool walking = false;
    Seeker* seeker_ = nullptr;
    bool streaming = false;
    // While streaming: the first content package is not yet written.
    bool elementsPending = false;
    // The last read found no packet because the written data ran out.
    bool waiting = false;
    bool streamEnded = false;
    // A clip-wrapped container's clip while its file is written.
    OpenClip* clip = nullptr;
    // The clip's length was not known when the reader was built.
    bool openClip = false;
    bool constructed = false;
    SystemItemKLVPacketListener* systemItemListener_ = nullptr;
};

ContentStorageReader::ContentStorageReader(Reader& reader, EssenceContainerData& data, bool loadRIP,
                                           bool computeContainerSize,
                                           Templates::SharedPtr<ContentStorageProfile> profile)
    : impl_(new Impl(*this, reader, data, computeContainerSize))
{
    try {
        const Types::UInt32* body = data.bodySID();
        if (body == nullptr || body->value() == 0)
            fail<Exceptions::InvalidID>("bodySID != 0", "missing bodySID from essenceContainerdata.", __LINE__);
        impl_->bodySID = body->value();
        if (data.indexSID() != nullptr)
            impl_->indexSID = data.indexSID()->value();
        bool rip = loadRIP;
        if (dynamic_cast<DataIO::StreamingDataSource*>(&reader.source()) != nullptr && impl_->reader2 == nullptr) {
            rip = false;
            impl_->streaming = true;
        }
        if (impl_->reader2 != nullptr && impl_->reader2->footerPartition() == nullptr) {
            rip = false;
            impl_->streaming = true;
        }
        impl_->seeker_ = new Seeker(reader, rip, impl_->bodySID, impl_->indexSID, impl_->streaming, profile);
        impl_->buildMetadataInfo(impl_->seeker_->indexEditRate());
        if (impl_->streaming) {
            // The body may not be written yet: the wrapping comes from the
            // label, the elements from the first content package once it is.
            impl_->current = impl_->firstPartition();
            impl_->decideWrapping();
            impl_->elementsPending = true;
            impl_->tryBuildElements();
        } else {
            impl_->rewindToBody();
        }
        if (impl_->streaming && impl_->reader2 != nullptr) {
            // A source that may still grow may not hold the BodySID's first
            // partition yet; any other must.
            if (impl_->current == nullptr && impl_->finalData())
                fail<Exceptions::NotFound>("bodySIDPartition != 0", "Unable to find partition for the bodySID specified.",
                                           __LINE__);
            impl_->tracker = new StreamingDurationTracker(*impl_->seeker_, impl_->bodySID);
            const Rational<long long> measured = impl_->streamingDuration();
            if (impl_->metadataInfo_.duration == UNKNOWN)
                impl_->metadataInfo_.duration = measured;
        }
        if (impl_->metadataInfo_.duration == UNKNOWN && impl_->tracker == nullptr && impl_->seeker_->hasIndexTable()) {
            const long long indexed = impl_->seeker_->indexedDuration();
            impl_->metadataInfo_.duration = Rational<long long>(indexed);
            if (indexed <= 0) {
                impl_->computeSize();
                const unsigned int count = impl_->seeker_->editUnitByteCount();
                impl_->metadataInfo_.duration =
                    (count != 0 && impl_->containerSize_ >= 0) ? Rational<long long>(impl_->containerSize_ / count)
                                                               : UNKNOWN;
            }
        }
        impl_->bytesPerEditUnitHint();
        impl_->clipRate();
        impl_->toBodyStart();
        impl_->constructed = true;
        impl_->seeksByWalking();
    } catch (...) {
        delete impl_;
        throw;
    }
}

ContentStorageReader::~ContentStorageReader() { delete impl_; }

bool ContentStorageReader::seek(long long editUnit)
{
    impl_->waiting = false;
    if (editUnit < 0)
        return false;
    const Rational<long long>& d = impl_->metadataInfo_.duration;
    if (known(d)) {
        if ((d.denominator() == 1 && editUnit == d.numerator()) || editUnit > d.numerator() / d.denominator())
            return false;
    }
    if (impl_->clipWrapped)
        return impl_->toClip();
    impl_->nextElementIndex = 0;
    impl_->editUnitCounter = editUnit;
    if (impl_->seeksByWalking())
        return impl_->walkTo(editUnit);
    unsigned long long offset = 0;
    if (!impl_->streamOffsetOf(editUnit, offset))
        return false;
    return impl_->positionAt(offset, editUnit);
}

bool ContentStorageReader::fineSeek(long long editUnit, unsigned int trackNumber)
{
    impl_->waiting = false;
    // No element is known before a growing file's first content package.
    if (impl_->elementsPending)
        return false;
    if (impl_->clipWrapped)
        return editUnit == 0 && impl_->toClip();
    unsigned long long offset = 0;
    if (!impl_->seeker_->elementStreamOffset(editUnit, trackNumber, offset))
        return false;
    const KLV::Key key = trackNumber2Key(Types::UInt32(trackNumber));
    impl_->nextElementIndex = impl_->seeker_->elementIndex(key, false);
    // An element found where its content package starts (behind a system
    // item) is read from the package's first element on.
    unsigned long long packageStart = 0;
    if (key != impl_->firstElementKey &&
        !(impl_->seeker_->editUnitToStreamOffset(editUnit, packageStart) && packageStart == offset)) {
        impl_->editUnitCounter = editUnit + 1;
    } else {
        impl_->nextElementIndex = 0;
        impl_->editUnitCounter = editUnit;
    }
    return impl_->positionAt(offset, editUnit);
}

Templates::auto_ptr<KLV::Packet> ContentStorageReader::nextKLV(unsigned long long maxSkip)
{
    Impl& m = *impl_;
    m.waiting = false;
    // With the data final, only a missing partition of the BodySID keeps
    // the elements unknown: nothing more will come.
    if (m.streaming && !m.tryBuildElements()) {
        m.waiting = !m.finalData();
        return Templates::auto_ptr<KLV::Packet>();
    }
    if (m.current == nullptr)
        return Templates::auto_ptr<KLV::Packet>();
    DataIO::RandomAccessDataSource& source = m.source();
    if (source.absoluteOffset() != m.nextPacketOffset)
        source.seek(m.nextPacketOffset);
    Templates::auto_ptr<KLV::Packet> packet;
    // Once the host says every byte is written, the body is read as that
    // of any finished file.
    if (m.streaming && !m.finalData()) {
        packet = m.followingPacket(maxSkip);
        if (packet.get() == nullptr) {
            if (!m.waiting)
                m.current = nullptr;
            return packet;
        }
    } else {
        packet = m.current->nextBodyKLV(maxSkip);
    }
    while (packet.get() == nullptr) {
        const unsigned long long reached = source.absoluteOffset();
        Partition* next = m.reader->nextPartition(m.current, m.bodySID);
        if (next == nullptr) {
            m.current = nullptr;
            return packet;
        }
        m.requireAfter(*next, reached);
        m.current = next;
        next->rewind();
        packet = next->nextBodyKLV(maxSkip);
    }
    m.nextElementIndex = m.seeker_->elementIndex(packet->key(), true);
    m.notePackageStart(*packet);
    if (packet->key() == m.firstElementKey) {
        ++m.editUnitCounter;
        // The stream offset where the element ends.
        m.seeker_->recordStreamOffset(static_cast<unsigned long long>(m.editUnitCounter),
                                      m.current->partitionPack().bodyOffset() + packet->keyAbsoluteOffset() +
                                          packet->klvLength() - m.current->bodyAbsoluteOffset());
    }
    m.streamPosition += packet->klvLength();
    const unsigned long long remaining = source.remaining();
    m.nextPacketOffset = source.absoluteOffset() + (remaining < packet->length() ? remaining : packet->length());
    return packet;
}

void ContentStorageReader::rewind() { impl_->toBodyStart(); }

void ContentStorageReader::discardKLVPacket(Templates::auto_ptr<KLV::Packet> packet)
{
    if (packet.get() == nullptr)
        return;
    if (impl_->systemItemListener_ != nullptr && (key2TrackNumber(packet->key()) >> 24) == 0x04) {
        impl_->systemItemListener_->systemItemPacket(packet);
        return;
    }
    packet->value().discard();
}

Templates::auto_ptr<ElementReader> ContentStorageReader::elementReader(unsigned int trackID, long long start,
                                                                       long long duration,
                                                                       const Types::Rational& editRate)
{
    SourcePackage* package = dynamic_cast<SourcePackage*>(impl_->data->linkedPackage());
    if (package == nullptr)
        fail<Exceptions::BrokenLink>("sourcePackage != 0", "Source package not found.", __LINE__);
    FileDescriptor* descriptor = nullptr;
    if (package->descriptor() != nullptr) {
        GetDescriptor byTrack(trackID);
        package->descriptor()->accept(byTrack);
        descriptor = byTrack.found();
    }
    TimelineTrack* track = dynamic_cast<TimelineTrack*>(package->track(Types::UInt32(trackID)));
    if (track == nullptr)
        fail<Exceptions::NotFound>("track != 0", "Track not found.", __LINE__);
    // A track without Origin starts at 0.
    const long long trackOrigin = track->origin() != nullptr ? track->origin()->value() : 0;
    if (track->editRate() == nullptr)
        fail<Exceptions::InvalidElement>("editRate != 0", "Track with invalid editRate", __LINE__);
    Sequence* sequence = track->sequence();
    if (sequence == nullptr)
        fail<Exceptions::InvalidElement>("sequence != 0", "Sequence not present in track.", __LINE__);
    if (descriptor == nullptr && sequence->dataDefinition() != nullptr && package->descriptor() != nullptr) {
        GetDescriptor byKind(*sequence->dataDefinition());
        package->descriptor()->accept(byKind);
        descriptor = byKind.found();
    }
    const Rational<int> trackRate = track->editRate()->value();
    const Rational<int> givenRate = editRate.value();
    const Types::Length* trackLength = sequence->duration();
    if (known(impl_->metadataInfo_.duration) && duration > 0 && trackLength != nullptr && trackLength->value() > 0 &&
        !impl_->clipWrapped) {
        Rational<long long> asked = editUnitsConverter(Rational<long long>(duration), givenRate, trackRate);
        asked -= Rational<long long>(trackLength->value());
        if (asked >= 1)
            fail<Exceptions::InvalidElement>("(sourcePackageDuration - trackDuration) < 1", "duration with bad value.",
                                             __LINE__);
    }
    if (track->trackNumber() == nullptr)
        fail<Exceptions::NotFound>("trackNumber != 0", "Track Number not found.", __LINE__);
    const unsigned int trackNumberValue = track->trackNumber()->value();
    requireOwnTrackNumber(*package, trackID, trackNumberValue);
    // A growing file may not hold a content package yet.
    if (!impl_->elementsPending && !impl_->seeker_->trackNumberExists(trackNumberValue))
        fail<Exceptions::NotFound>("impl_ -> seeker_ -> trackNumberExists (trackNumberValue)",
                                   "Track Number not found in this content Storage.", __LINE__);
    const Rational<int> containerRate = impl_->metadataInfo_.editRate;
    if (impl_->clipWrapped) {
        return Templates::auto_ptr<ElementReader>(new ElementEssenceReaderClipWrap(
            trackNumberValue, trackRate, containerRate, editUnits2Seconds(Rational<long long>(start), trackRate),
            editUnits2Seconds(Rational<long long>(duration), trackRate), descriptor, *impl_->seeker_, *this,
            impl_->source(), trackOrigin));
    }
    return Templates::auto_ptr<ElementReader>(new ElementEssenceReader(
        trackNumberValue, trackRate, containerRate, editUnits2Seconds(Rational<long long>(start), givenRate),
        editUnits2Seconds(Rational<long long>(duration), givenRate), descriptor, *impl_->seeker_, *this,
        impl_->source(), trackOrigin));
}

Templates::vector<unsigned int> ContentStorageReader::elements() { return impl_->seeker_->elementTrackNumbers(); }

unsigned int ContentStorageReader::trackNumber2TrackID(unsigned int trackNumber)
{
    const auto it = impl_->metadataInfo_.trackNumber2TrackID.find(trackNumber);
    if (it == impl_->metadataInfo_.trackNumber2TrackID.end())
        fail<Exceptions::NotFound>("it != impl_ -> metadataInfo_.trackNumber2TrackID.end ()",
                                   "TrackNumber has no trackID correnpondent.", __LINE__);
    return it->second;
}

Types::Rational ContentStorageReader::editRate() { return Types::Rational(impl_->metadataInfo_.editRate); }

long long ContentStorageReader::duration() const
{
    const Rational<long long>& d = impl_->metadataInfo_.duration;
    if (d < 0)
        return -1;
    return ceiling(d);
}

unsigned long long ContentStorageReader::indexableDuration() const
{
    const Rational<long long>& d = impl_->metadataInfo_.duration;
    if (!known(d) || !impl_->seeker_->hasIndexTable())
        return 0;
    const long long indexed = impl_->seeker_->indexedDuration();
    if (indexed <= 0)
        return static_cast<unsigned long long>(ceiling(d));
    Rational<long long> left(indexed);
    if (left > impl_->metadataInfo_.origin) {
        left -= impl_->metadataInfo_.origin;
        return static_cast<unsigned long long>(ceiling(left));
    }
    return 0;
}

long long ContentStorageReader::editUnit() const { return impl_->editUnitCounter; }

unsigned int ContentStorageReader::nextElementIndex() { return impl_->nextElementIndex; }

unsigned int ContentStorageReader::editUnitByteCount() const { return impl_->seeker_->editUnitByteCount(); }

unsigned int ContentStorageReader::temporalReordering() { return impl_->seeker_->reorderedTrackNumber(); }

void ContentStorageReader::refreshSource()
{
    Impl& m = *impl_;
    if (!m.streaming || m.tracker == nullptr)
        return;
    m.waiting = false;
    const Rational<long long> d = m.streamingDuration();
    // A duration that cannot be told yet (an open clip) leaves the one
    // known; a count, also of none, replaces it.
    if (!(d < 0)) {
        m.metadataInfo_.duration = d;
        if (m.clipWrapped && m.openClip) {
            m.clipRate();
            m.openClip = false;
        }
    }
    m.streaming = !m.tracker->completed();
}

bool ContentStorageReader::following() const { return impl_->streaming; }

bool ContentStorageReader::waitingForData() const { return impl_->waiting; }

Templates::auto_ptr<KLV::Packet> ContentStorageReader::clipPiece(const KLV::Key& key, unsigned long long keyOffset,
                                                                 unsigned long long valueStart,
                                                                 unsigned long long length, unsigned long long& from,
                                                                 bool& complete)
{
    Impl& m = *impl_;
    m.waiting = false;
    // The clip followed so far, or this one looked at afresh; once the file
    // is finished, everything written is final.
    if (m.streaming)
        m.locateClip();
    OpenClip own(keyOffset, valueStart, length);
    OpenClip& clip = m.clip != nullptr && m.clip->keyOffset() == keyOffset ? *m.clip : own;
    clip.update(m.source(), !m.streaming || m.finalData());
    const unsigned long long end = clip.writtenEnd();
    complete = clip.complete();
    if (from >= end) {
        m.waiting = !complete;
        return Templates::auto_ptr<KLV::Packet>();
    }
    // The last piece runs to where the clip says it ends: one cut short by
    // the end of the data reads short, as any KLV cut short does.
    const unsigned long long pieceEnd = complete ? std::max(end, clip.statedEnd()) : end;
    m.source().seek(from);
    const unsigned char berLength = static_cast<unsigned char>(valueStart - keyOffset - 16);
    Templates::auto_ptr<KLV::Packet> piece(new KLV::Packet(key, berLength, pieceEnd - from, m.source(), keyOffset));
    from = pieceEnd;
    return piece;
}

void ContentStorageReader::setContentStorageProfile(Templates::SharedPtr<ContentStorageProfile> profile)
{
    impl_->seeker_->setContentStorageProfile(profile);
}

void ContentStorageReader::registerKLVPacketListener(SystemItemKLVPacketListener* listener)
{
    if (impl_->systemItemListener_ != nullptr)
        fail<Exceptions::InvalidState>("impl_ -> systemItemListener_ == 0",
                                       VELMORA_W("Only one SystemItemKLVPacketListener can be registered."), __LINE__);
    impl_->systemItemListener_ = listener;
}

void ContentStorageReader::unregisterKLVPacketListener() { impl_->systemItemListener_ = nullptr; }

} // namespace MXFIO
} // namespace Velmora
