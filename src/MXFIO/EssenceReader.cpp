/*
 * Reads the essence of one package as a series of element records, either merged over its tracks
 * period by period or in the order the packets are stored. Construction turns each usable clip
 * into an element reader over the container of the clip's package, and sorts the tracks by element
 * index. nextElementEditUnit then visits the tracks in rounds against a shared period end, or
 * takes packets from a container and maps their keys back to tracks. seek and rewind reset the
 * position, period end and current track which that loop carries from call to call. For a file
 * that still grows, refreshSource measures the durations again and may put the tracks in their
 * final order.
 */
#include "MXFIO/EssenceReader.h"
#include "MXFIO/RationalRounding_impl.h"

#include "Exceptions/Exceptions.h"
#include "MXFIO/ContentStorageReader.h"
#include "MXFIO/ContentStorageReaderHelpers.h"
#include "MXFIO/EssenceElementKeys.h"
#include "MXFIO/ElementKeys_impl.h"
#include "MXFIO/GrowingSource_impl.h"
#include "Metadata/Structural/ContentStorage.h"
#include "Metadata/Structural/EssenceContainerData.h"
#include "Metadata/Structural/PackageHelpers.h"
#include "Metadata/Structural/Sequence.h"
#include "Metadata/Structural/Track.h"

#include <algorithm>
#include <limits>
#include <map>
#include <set>
#include <vector>

namespace Velmora {
namespace MXFIO {

namespace {

using Rounding::truncated;
using Rounding::ceiling;
using Rounding::positiveRate;

using Templates::Rational;
using namespace Metadata::Structural;

// Marks a track that has delivered all its elements. The package duration also takes this value
// while no length is known, which is why the reading loop tests for a duration below zero.
const Rational<long long> ENDED(-1, 1);

// Edit units divided by the edit rate: 50 units at 25/1 are 2 seconds. The count is widened first,
// so long programmes do not overflow an int rational.
Rational<long long> inSeconds(long long editUnits, const Rational<int>& rate)
{
    return editUnits2Seconds(Rational<long long>(editUnits), rate);
}

// Has no destructor although it points to owned element readers: the copy held in Impl::tracks is
// freed by ~Impl, and a track that does not get there must go through deleteClips. Copying the
// struct copies the pointers, so just one copy may be freed.
struct EssenceTrack {
    // In seconds from the start of the package, or ENDED. A track is due for reading while this
    // lies before the period end.
    Rational<long long> position;
    Rational<int> editRate;
    // Stays 0 when the track carries no ID.
    unsigned int trackID = 0;
    // With several clips this is the container of the last one collected; refreshDurations takes
    // the package durations from it.
    ContentStorageReader* container = nullptr;
    // Edit units of the clips with a known length.
    long long accumulated = 0;
    // Clip start in the track's edit units -> its element reader (owned),
    // and the container it reads.
    std::map<long long, ElementReader*> clips;
    // Same keys as clips. readTrack asks this container whether an empty read means the end of the
    // clip or data yet to come.
    std::map<long long, ContentStorageReader*> clipContainers;
    // Points into the clips map of this very copy, so it has to be set again whenever the track
    // was copied or moved. The end iterator means that no clip is selected.
    std::map<long long, ElementReader*>::iterator current;

    // Needs at least one clip; addTrack keeps tracks without clips out of the list.
    ElementReader* first() const { return clips.begin()->second; }
    bool hasClip() const { return current != clips.end(); }
};

} // namespace

// Holds the state of the reader and the steps that build it. The constructor only stores its
// arguments; collectTracks and orderTracks do the work once material is set.
struct EssenceReader::Impl {
    VELMORA_CLASS_ALLOCATION

    Impl(Reader& r, const Preface& preface, const GenericPackage& p, bool compute,
         Templates::SharedPtr<ContentStorageProfile> prof)
        : reader(&r), contentStorage(preface.contentStorage()), package(&p), computeContainerSize(compute),
          profile(prof)
    {
    }

    ~Impl()
    {
        // The element readers go first, while the containers they were obtained from still exist.
        for (EssenceTrack& t : tracks)
            for (auto& clip : t.clips)
                delete clip.second;
        for (auto& c : containers)
            delete c.second;
    }

    // Null when the content storage holds no EssenceContainerData for the
    // package (its essence lives in another file).
    ContentStorageReader* containerOf(const GenericPackage& p)
    {
        // Without a package UID or a content storage nothing can be looked up, which callers see
        // as the same null as a missing container.
        const Types::UMID32* uid = p.packageUID();
        if (uid == nullptr || contentStorage == nullptr)
            return nullptr;
        // One container per package UID: clips of the same package share it, together with its
        // reading place.
        const auto found = containers.find(*uid);
        if (found != containers.end())
            return found->second;
        EssenceContainerData* data = contentStorage->essenceContainerData(*uid);
        if (data == nullptr)
            return nullptr;
        // Made on first demand and owned by the containers map from then on.
        ContentStorageReader* container = new ContentStorageReader(*reader, *data, true, computeContainerSize, profile);
        containers.insert(std::make_pair(*uid, container));
        return container;
    }

    // The element reader of one clip, or null when the clip gives none;
    // start and length advance for the next clip.
    ElementReader* clipReader(ContentStorageReader& container, SourceClip& clip, const Rational<int>& rate,
                              long long& start, const Track* fileTrack, long long& accumulated)
    {
        // A file package names the element by the ID of its own track, a material package by the
        // source track its clip refers to.
        unsigned int trackID = 0;
        if (fileTrack != nullptr) {
            trackID = fileTrack->trackID() != nullptr ? fileTrack->trackID()->value() : 0;
        } else {
            // Returns before start advances, so the next clip takes the place of this one.
            if (clip.sourceTrack() == nullptr)
                return nullptr;
            trackID = clip.sourceTrack()->value();
        }
        const long long startPosition = clip.startPosition() != nullptr ? clip.startPosition()->value() : 0;
        // Only the clips of a material package begin inside their source; a file package is read
        // from its edit unit 0.
        const long long clipStart = material ? startPosition : 0;
        // A missing duration is treated like a negative one, as unknown.
        long long length = clip.duration() != nullptr ? clip.duration()->value() : -1;
        if (length < 0) {
            openEnded = true;
            // A clip of a file still being written stays open: it ends with
            // the data, not with the duration known when it was opened.
            if (container.following()) {
                length = -1;
            } else {
                // The container counts in its own edit rate, the clip in that of the track. A
                // partly covered unit counts as whole: 1001 container units at 50/1 are 500.5
                // units at 25/1 and become 501, less the start position.
                const Rational<long long> units = editUnitsConverter(
                    Rational<long long>(container.duration()), container.editRate().value(), rate);
                length = ceiling(units) - startPosition;
            }
        }
        // Needed also when the clip states its duration, because refreshDurations does nothing
        // unless openEnded is set.
        if (stillGrowing(reader->source()))
            openEnded = true;
        Templates::auto_ptr<ElementReader> r =
            container.elementReader(trackID, clipStart, length, Types::Rational(rate));
        // Only the first clip of a track can claim a data element. For a track number with top
        // byte 0x17 or 0x18, the number without its element count goes into a set shared by all
        // tracks. A second track with the same value gets null, which drops the track of a file
        // package and leaves a material track without this clip; the reader just made is freed on
        // return.
        if (start == 0) {
            const unsigned int number = r->trackNumber();
            const unsigned int itemType = number >> 24;
            if (itemType == 0x17 || itemType == 0x18) {
                if (!dataItemTracks.insert(ElementKeys::withoutElementCount(number)).second)
                    return nullptr;
            }
        }
        // Advances by at least 1, so that a clip of unknown length still leaves a fresh map key to
        // its successor: after a clip at 0 with length -1 the next one starts at 1. Only known
        // lengths enter the accumulated sum.
        start += length > 0 ? length : 1;
        if (length > 0)
            accumulated += length;
        // The caller takes ownership.
        return r.release();
    }

    // Depends on material being set already, since that decides where containers come from and
    // what happens to clips without a reader.
    void collectTracks()
    {
        for (unsigned int i = 0; i < package->tracksCount(); ++i) {
            // Tracks that are no timeline tracks, or lack a sequence or an edit rate, are passed
            // over without an error. The same goes below for sequences that state no duration or
            // carry something other than essence.
            TimelineTrack* track = dynamic_cast<TimelineTrack*>(package->track(i));
            if (track == nullptr || track->sequence() == nullptr || track->editRate() == nullptr)
                continue;
            Sequence* sequence = track->sequence();
            if (sequence->duration() == nullptr || sequence->dataDefinition() == nullptr ||
                !isEssenceDataDefinition(*sequence->dataDefinition()))
                continue;
            EssenceTrack t;
            t.editRate = track->editRate()->value();
            t.trackID = track->trackID() != nullptr ? track->trackID()->value() : 0;
            bool dropped = false;
            // Until addTrack has stored the track, only the local t knows its readers; without
            // this handler an exception from a later clip would leak those of the earlier ones.
            try {
                collectClips(*track, *sequence, t, dropped);
            } catch (...) {
                deleteClips(t);
                throw;
            }
            // Left out before addTrack, so a dropped track affects neither the durations nor the
            // master edit period.
            if (dropped) {
                deleteClips(t);
                continue;
            }
            addTrack(*sequence, t);
        }
    }

    // The element readers of a track's clips into t; dropped when a clip of
    // a file package gives none.
    void collectClips(TimelineTrack& track, Sequence& sequence, EssenceTrack& t, bool& dropped)
    {
        // Running start of the next clip in edit units of the track; clipReader moves it on.
        long long start = 0;
        for (unsigned int c = 0; c < sequence.structuralComponentsCount(); ++c) {
            // A component of any other kind, or a null one, gives null here and makes the whole
            // construction fail.
            SourceClip* clip = dynamic_cast<SourceClip*>(sequence.structuralComponent(c));
            if (clip == nullptr)
                Exceptions::throwAssertionFailure<Exceptions::InvalidStructure>(
                    "clip != 0", "Package contains a invalid clip in the track.", __FILE__, __LINE__);
            // Saved because clipReader changes start before the map entry is made.
            const long long at = start;
            // A file package must have its essence in this file, so a missing container is an
            // error. Clips of a material package may refer to essence stored elsewhere and are
            // skipped, without advancing start.
            if (!material) {
                ContentStorageReader* container = containerOf(*package);
                if (container == nullptr)
                    Exceptions::throwAssertionFailure<Exceptions::NotFound>(
                        "essenceContainerData != 0", "No EssenceContainerData for the file package.", __FILE__,
                        __LINE__);
                t.container = container;
                ElementReader* r = clipReader(*container, *clip, t.editRate, start, &track, t.accumulated);
                if (r == nullptr) {
                    dropped = true;
                    return;
                }
                t.clips.insert(std::make_pair(at, r));
                t.clipContainers[at] = container;
            } else {
                GenericPackage* source = clip->sourcePackage();
                if (source == nullptr)
                    continue;
                ContentStorageReader* container = containerOf(*source);
                if (container == nullptr)
                    continue;
                t.container = container;
                ElementReader* r = clipReader(*container, *clip, t.editRate, start, nullptr, t.accumulated);
                // A reader that the map does not accept has no owner and is deleted here.
                if (r != nullptr && !t.clips.insert(std::make_pair(at, r)).second)
                    delete r;
                else if (r != nullptr)
                    t.clipContainers[at] = container;
            }
        }
    }

    // The package durations from a track, which joins the tracks when it
    // has clips.
    void addTrack(const Sequence& sequence, EssenceTrack& t)
    {
        // The rate is about to be inverted and divided by, so a zero or negative one contributes
        // nothing.
        if (positiveRate(t.editRate)) {
            // The first track with a usable rate sets the period for the whole package, 25/1
            // giving 1/25 second. This comes before the test for clips, so a track whose essence
            // is not in the file can set it too.
            if (masterEditPeriod_ == Rational<int>(0))
                masterEditPeriod_ = Rational<int>(t.editRate.denominator(), t.editRate.numerator());
            const Rational<long long> length = inSeconds(t.accumulated, t.editRate);
            const long long sequenceDuration = sequence.duration()->value();
            // Known lengths combine to the longest: tracks of 4 and 6 seconds give 6. A sequence
            // duration of -1 turns the result into ENDED only while it is still zero, so a length
            // found earlier stands.
            if (sequenceDuration != -1) {
                if (!(length < duration))
                    duration = length;
                if (length > 0 && !(duration > 0))
                    duration = length;
            } else if (duration == Rational<long long>(0)) {
                duration = ENDED;
            }
            indexableDuration = duration;
        }
        if (t.clips.empty())
            return;
        tracks.push_back(t);
        // The copy in the list has a map of its own, and the copied iterator would still point
        // into the map of t.
        tracks.back().current = tracks.back().clips.begin();
    }

    // For tracks that do not join the list. The map is emptied as well, so no pointer to a deleted
    // reader stays behind.
    static void deleteClips(EssenceTrack& t)
    {
        for (auto& clip : t.clips)
            delete clip.second;
        t.clips.clear();
    }

    // Runs at construction and again from refreshDurations once a growing file shows its elements.
    // The sort is stable: tracks with equal element index keep their order in the package.
    void orderTracks()
    {
        std::stable_sort(tracks.begin(), tracks.end(), [](const EssenceTrack& a, const EssenceTrack& b) {
            return a.first()->elementIndex() < b.first()->elementIndex();
        });
        // Sorting moves the tracks about, so each iterator is taken anew from the map it now
        // belongs to. This also sets every track back to its first clip.
        for (EssenceTrack& t : tracks)
            t.current = t.clips.begin();
        // Both maps hold positions in tracks, which the sort has just changed.
        keyToTrack.clear();
        numberToTrack.clear();
        orderPending = false;
        // A container without elements cannot give a final order yet; refreshDurations sees the
        // flag and sorts again later.
        for (const auto& c : containers)
            orderPending = orderPending || c.second->elements().empty();
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            const unsigned int number = tracks[i].first()->trackNumber();
            const KLV::Key key = trackNumber2Key(Types::UInt32(number));
            const auto entry = std::make_pair(tracks[i].trackID, static_cast<unsigned long long>(i));
            // insert leaves an existing entry alone: where two tracks share a key or a number, the
            // one earlier in element order receives the packets.
            keyToTrack.insert(std::make_pair(key, entry));
            numberToTrack.insert(std::make_pair(ElementKeys::withoutElementCount(number), entry));
        }
    }

    // The track of a packet read in file order: by its exact key, else (a
    // private key, another key version, another element count) by the track
    // number in its last four bytes.
    const std::pair<unsigned int, unsigned long long>* trackOf(const KLV::Key& key) const
    {
        // Null means that the packet belongs to no track of this package; the caller drops it. The
        // pointer leads into the map and holds until the tracks are ordered again.
        const auto exact = keyToTrack.find(key);
        if (exact != keyToTrack.end())
            return &exact->second;
        // The last four bytes are compared only for keys that carry a track number; other keys
        // could match by chance.
        if (!ElementKeys::namesTrackByNumber(key))
            return nullptr;
        const auto byNumber = numberToTrack.find(ElementKeys::withoutElementCount(key2TrackNumber(key)));
        return byNumber != numberToTrack.end() ? &byNumber->second : nullptr;
    }

    // Replaces the durations worked out from the sequences by those of the current track's
    // container. With every length known and a source that no longer grows, or with no tracks,
    // nothing changes.
    void refreshDurations()
    {
        if (!openEnded || currentTrack >= tracks.size())
            return;
        ContentStorageReader* container = tracks[currentTrack].container;
        if (container == nullptr)
            return;
        // Has to come before the questions below, which would otherwise be answered from the
        // earlier state of the file.
        container->refreshSource();
        // Tracks are in element order once a growing file shows its first
        // content package; nothing was read before.
        if (orderPending) {
            // Every container must know its elements before the sort, or the order could change
            // once more after reading has begun.
            bool known = true;
            for (const auto& c : containers)
                known = known && !c.second->elements().empty();
            if (known)
                orderTracks();
        }
        const Rational<int> rate = container->editRate().value();
        // A container of 250 units at 25/1 makes the package 10 seconds long.
        duration = editUnits2Seconds(Rational<long long>(container->duration()), rate);
        indexableDuration =
            editUnits2Seconds(Rational<long long>(static_cast<long long>(container->indexableDuration())), rate);
    }

    // A track ends in two ways: it ran out of data, or a seek went before its first clip. The
    // second leaves an ordinary time in position, so both need testing.
    bool ended(const EssenceTrack& t) const { return t.position == ENDED || !t.hasClip(); }

    // The current clip's next element, moving on to later clips. False,
    // with nothing moved, while the clip waits for data a growing file has
    // yet to write.
    bool readTrack(EssenceTrack& t, unsigned long long maxSkip, ElementEditUnit& record)
    {
        // The track must have a current clip. A record left without a packet means that this clip
        // has no more to give.
        t.current->second->readNext(maxSkip, record);
        while (record.packet.get() == nullptr) {
            // Asked before moving on: leaving a clip that only waits would lose what is written to
            // it later.
            const auto container = t.clipContainers.find(t.current->first);
            if (container != t.clipContainers.end() && container->second->waitingForData())
                return false;
            ++t.current;
            // True with an empty record tells the caller that the last clip is finished and the
            // track can be marked as ended.
            if (!t.hasClip())
                return true;
            // A later clip may still stand where an earlier read or seek left it.
            t.current->second->rewind();
            t.current->second->readNext(maxSkip, record);
        }
        // The element reader counts from the start of its clip. The lengths of the clips before
        // are added: the element at 3 in a second clip that follows one of 100 units gets position
        // 103. Clips without a positive duration add nothing.
        for (auto clip = t.clips.begin(); clip != t.current; ++clip) {
            const long long d = clip->second->duration();
            if (d > 0)
                record.position += d;
        }
        return true;
    }

    // Tells which track moves the package position, so that it advances once per round however
    // many tracks there are. With tracks 0 to 2 and track 2 ended, track 1 takes over.
    bool lastLiveTrack(std::size_t index) const
    {
        for (std::size_t i = tracks.size(); i-- > 0;) {
            if (!(tracks[i].position == ENDED))
                return i == index;
        }
        return false;
    }

    // Places one track at the edit unit that contains the time. At 25/1, 0.5 seconds are 12.5
    // units, which gives unit 12 and a track position of 0.48 seconds.
    bool seekTrack(EssenceTrack& t, const Rational<long long>& time)
    {
        Rational<long long> units(time);
        units *= Rational<long long>(t.editRate);
        const long long e = truncated(units);
        t.position = inSeconds(e, t.editRate);
        // The clip wanted is the last one that starts at or before the unit, the one ahead of the
        // first later start. With clips at 0 and 100, unit 120 selects the clip at 100.
        auto after = t.clips.upper_bound(e);
        if (after == t.clips.begin()) {
            // No clip starts this early: the track counts as ended.
            t.current = t.clips.end();
            return false;
        }
        t.current = std::prev(after);
        ElementReader& r = *t.current->second;
        // The offset into the clip is counted in track units, while the element reader seeks in
        // its own: 20 units at 25/1 become 40 at 50/1.
        const Rational<long long> into =
            editUnitsConverter(Rational<long long>(e - t.current->first), t.editRate, r.editRate().value());
        return r.seek(truncated(into));
    }

    // Refers to the caller's reader, which has to outlive this object.
    Reader* reader;
    ContentStorage* contentStorage;
    const GenericPackage* package;
    // Found out by the EssenceReader constructor, before the tracks are collected.
    bool material = false;
    // Set by seek and rewind; the next read then extends the period end by one period.
    bool periodStartPending = true;
    std::vector<EssenceTrack> tracks;
    // Track numbers without element count that the first clip of some track has claimed.
    std::set<unsigned int> dataItemTracks;
    // The value is the track ID followed by the position in tracks, in both maps.
    std::map<KLV::Key, std::pair<unsigned int, unsigned long long>> keyToTrack;
    std::map<unsigned int, std::pair<unsigned int, unsigned long long>> numberToTrack;
    // Reading in file order starts from the body's first packet, not from
    // where the index places edit unit 0: until a seek or a read.
    bool fileOrderFromStart = true;
    // Stays where the last packet came from, so the next call asks that track again before it goes
    // on. The value tracks.size() means that the round is complete.
    std::size_t currentTrack = 0;
    Rational<long long> position;
    // End of the period being read, in seconds. A track whose position lies before it still owes
    // data.
    Rational<long long> periodEnd;
    // Below zero while unknown; the reading loop then runs until the tracks end.
    Rational<long long> duration;
    Rational<long long> indexableDuration;
    Rational<int> masterEditPeriod_;
    bool computeContainerSize;
    bool openEnded = false;
    // Some container did not know its elements when the tracks were ordered.
    bool orderPending = false;
    // Owned; filled while the tracks are collected and not extended afterwards.
    std::map<Types::UMID32, ContentStorageReader*> containers;
    IndexTableHandlingMode mode = USE_INDEX_TABLES;
    Templates::SharedPtr<ContentStorageProfile> profile;
};

EssenceReader::EssenceReader(Reader& reader, const Preface& preface, const GenericPackage& package, bool,
                             bool computeContainerSize, Templates::SharedPtr<ContentStorageProfile> profile)
    : impl_(new Impl(reader, preface, package, computeContainerSize, profile))
{
    // The destructor does not run for an object whose constructor throws, so impl_ is deleted by
    // hand.
    try {
        impl_->material = dynamic_cast<const MaterialPackage*>(&package) != nullptr;
        impl_->collectTracks();
        impl_->orderTracks();
        // Still zero when no track had a positive edit rate; without a period the reading could
        // not advance.
        if (impl_->masterEditPeriod_ == Rational<int>(0))
            Exceptions::throwAssertionFailure<Exceptions::InvalidValue>(
                "!(masterEditPeriod_ == 0)", "Package does not have valid Essence Tracks.", __FILE__, __LINE__);
        impl_->currentTrack = 0;
        // Follows the sorting, because it reads the container of the first track, and comes before
        // rewind, which sets each track to its start.
        impl_->refreshDurations();
        rewind();
    } catch (...) {
        delete impl_;
        throw;
    }
}

EssenceReader::~EssenceReader() { delete impl_; }

// Delivers one packet with its track, descriptor and duration. A record without a packet means the
// end, or that a growing file has no more data at present.
void EssenceReader::nextElementEditUnit(unsigned long long maxSkip, ElementEditUnit& record)
{
    Impl& m = *impl_;
    record.reset();
    const Rational<long long> period(m.masterEditPeriod_);
    // After rewind with a period of 1/25 the end moves from 0 to 1/25, which makes all tracks at
    // position 0 due.
    if (m.periodStartPending) {
        m.periodEnd += period;
        m.periodStartPending = false;
    }
    const std::size_t count = m.tracks.size();
    if (m.mode == USE_INDEX_TABLES) {
        // Element readers move the place in the container, so a later change to file order must
        // not assume the start.
        m.fileOrderFromStart = false;
        if (m.currentTrack == count)
            return;
        // Tracks left without a clip by a seek before the start count as
        // ended: with none live no period would ever deliver.
        bool live = false;
        for (const EssenceTrack& t : m.tracks)
            live = live || !m.ended(t);
        if (!live)
            return;
        // An unknown duration keeps the loop going; it then ends by a delivered packet, a waiting
        // track or the last track ending.
        while (m.duration < 0 || !(m.periodEnd > m.duration)) {
            // One step more than there are tracks leaves room for the wrap to a new period within
            // a single pass.
            for (std::size_t step = 0; step < count + 1; ++step) {
                if (m.currentTrack == count) {
                    m.currentTrack = 0;
                    m.periodEnd += period;
                    // A period past the known duration asks no track, so that
                    // data a growing file has yet to write ends none of them.
                    if (!(m.duration < 0) && m.periodEnd > m.duration)
                        return;
                }
                EssenceTrack& t = m.tracks[m.currentTrack];
                if (!m.ended(t) && t.position < m.periodEnd) {
                    // A track waiting for data keeps its place: the reading
                    // goes on from it after refreshSource.
                    if (!m.readTrack(t, maxSkip, record))
                        return;
                    if (record.packet.get() != nullptr) {
                        record.trackID = t.trackID;
                        record.descriptor = t.current->second->descriptor();
                        // Units to be skipped at either end are in the packet but not part of the
                        // playing time: 10 units with 2 skipped at the start and 1 at the end
                        // count as 7, or 0.28 seconds at 25/1. When nothing remains the packet is
                        // still delivered and no position moves.
                        const long long n = static_cast<long long>(record.editUnitCount) - record.skippedAtEnd -
                                            record.skippedAtStart;
                        if (n > 0) {
                            record.duration = inSeconds(n, t.editRate);
                            if (m.lastLiveTrack(m.currentTrack))
                                m.position += record.duration;
                            t.position += record.duration;
                        }
                        // A packet may cover several periods. The end moves up to it, and the
                        // other tracks are then read until they have caught up: five units at 25/1
                        // on one track let the rest run to 0.2 seconds.
                        if (m.periodEnd < t.position)
                            m.periodEnd = t.position;
                        return;
                    }
                    // readTrack came back empty although nothing is awaited, so all clips of this
                    // track are used up.
                    t.position = ENDED;
                    bool all = true;
                    for (const EssenceTrack& other : m.tracks)
                        all = all && m.ended(other);
                    // With an unknown duration nothing else would stop the loop once no track is
                    // live.
                    if (all)
                        return;
                }
                ++m.currentTrack;
            }
        }
        return;
    }
    if (m.containers.empty())
        return;
    // This mode reads a single container, which is why indexTableHandlingMode refuses to switch
    // when there are several.
    ContentStorageReader& container = *m.containers.begin()->second;
    if (m.fileOrderFromStart) {
        container.rewind();
        m.fileOrderFromStart = false;
    }
    for (;;) {
        Templates::auto_ptr<KLV::Packet> packet = container.nextKLV(maxSkip);
        if (packet.get() == nullptr)
            return;
        // Packets that belong to no track have their value discarded, and the search goes on with
        // the next packet.
        const std::pair<unsigned int, unsigned long long>* found = m.trackOf(packet->key());
        if (found == nullptr) {
            packet->value().discard();
            continue;
        }
        const std::size_t index = static_cast<std::size_t>(found->second);
        EssenceTrack& t = m.tracks[index];
        m.currentTrack = index;
        record.trackID = found->first;
        record.packet = packet;
        // After a seek before the first clip the track has no current clip; its first one then
        // supplies the descriptor.
        record.descriptor = (t.hasClip() ? t.current->second : t.first())->descriptor();
        // In file order each packet counts as one edit unit of its track.
        record.duration = inSeconds(1, t.editRate);
        t.position += record.duration;
        if (m.periodEnd < t.position)
            m.periodEnd = t.position;
        // The last track in element order completes a content package, so the package position
        // moves by one period there.
        if (index + 1 == count)
            m.position += period;
        return;
    }
}

// True only when every track could be placed. The new state is kept even when the result is false.
bool EssenceReader::seek(const Rational<long long>& time)
{
    Impl& m = *impl_;
    m.position = time;
    m.periodEnd = time;
    m.currentTrack = 0;
    m.periodStartPending = true;
    m.fileOrderFromStart = false;
    bool result = true;
    // The call stands left of the && so that a failure on one track does not keep the others from
    // being moved.
    for (EssenceTrack& t : m.tracks)
        result = m.seekTrack(t, time) && result;
    // Done once more so that the last seek made is that of the track which the next read begins
    // with.
    if (!m.tracks.empty())
        result = m.seekTrack(m.tracks.front(), time) && result;
    return result;
}

// Sets the same state as a seek to 0, but goes to the first clip directly and lets file order
// begin at the first packet of the body again.
void EssenceReader::rewind()
{
    Impl& m = *impl_;
    m.position = Rational<long long>(0);
    m.periodEnd = Rational<long long>(0);
    m.currentTrack = 0;
    m.periodStartPending = true;
    m.fileOrderFromStart = true;
    for (EssenceTrack& t : m.tracks) {
        t.position = Rational<long long>(0);
        t.current = t.clips.begin();
        t.current->second->rewind();
    }
    // Repeated for the track read first, so that its rewind is the last one, as in seek.
    if (!m.tracks.empty())
        m.tracks.front().current->second->rewind();
}

void EssenceReader::refreshSource() { impl_->refreshDurations(); }

Rational<long long> EssenceReader::position() const { return impl_->position; }

// In seconds, and negative while the length is unknown.
Rational<long long> EssenceReader::duration() { return impl_->duration; }

Rational<long long> EssenceReader::indexableDuration() const { return impl_->indexableDuration; }

unsigned int EssenceReader::essenceTracks() const { return static_cast<unsigned int>(impl_->tracks.size()); }

// In the order of the sorted tracks, with 0 for a track that has no ID.
Templates::vector<unsigned int> EssenceReader::essenceTrackIDs()
{
    Templates::vector<unsigned int> ids;
    for (const EssenceTrack& t : impl_->tracks)
        ids.push_back(t.trackID);
    return ids;
}

const GenericPackage* EssenceReader::package() const { return impl_->package; }

// False leaves the mode as it was. Any value other than USE_INDEX_TABLES selects reading in file
// order.
bool EssenceReader::indexTableHandlingMode(IndexTableHandlingMode mode)
{
    if (impl_->containers.size() > 1)
        return false;
    impl_->mode = mode == USE_INDEX_TABLES ? USE_INDEX_TABLES : IGNORE_INDEX_TABLES;
    return true;
}

// Reaches every container, since all of them were made during construction.
void EssenceReader::registerKLVPacketListener(SystemItemKLVPacketListener* listener)
{
    for (auto& c : impl_->containers)
        c.second->registerKLVPacketListener(listener);
}

void EssenceReader::unregisterKLVPacketListener()
{
    for (auto& c : impl_->containers)
        c.second->unregisterKLVPacketListener();
}

void EssenceReader::setContentStorageProfile(Templates::SharedPtr<ContentStorageProfile> profile)
{
    impl_->profile = profile;
    for (auto& c : impl_->containers)
        c.second->setContentStorageProfile(profile);
}

} // namespace MXFIO
} // namespace Velmora
