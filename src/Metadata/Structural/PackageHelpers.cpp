/*
 * Answers questions about packages and builds new tracks and clips on top of the plain metadata
 * accessors. Tracks are classified by the data definition of their sequence, and that
 * classification feeds the duration, timecode and essence label queries. Times are computed as
 * exact fractions of seconds, so tracks with different edit rates can be compared without
 * rounding. Descriptor trees are walked recursively with a set of visited nodes. Queries mostly
 * report absent data as null, false or an empty value, while a missing Preface or ContentStorage
 * raises an exception.
 */
#include "Metadata/Structural/PackageHelpers.h"

#include "Accessors_impl.h"
#include "Exceptions/Exceptions.h"
#include "Metadata/ArrayReferenceElement.h"
#include "Metadata/PartitionMetadata.h"
#include "Metadata/Structural/ContentStorage.h"
#include "Metadata/Structural/DataDefinitionULs.h"
#include "Metadata/Structural/EssenceContainerData.h"
#include "Metadata/Structural/GenericDescriptor.h"
#include "Metadata/Structural/GenericPackage.h"
#include "Metadata/Structural/PictureDescriptors.h"
#include "Metadata/Structural/Preface.h"
#include "Metadata/Structural/Sequence.h"
#include "Metadata/Structural/SoundDescriptors.h"
#include "Metadata/Structural/StructuralMetadataKeys.h"
#include "Metadata/Structural/StructuralMetadataULs.h"
#include "Metadata/Structural/Track.h"
#include "Platform/Portability.h"
#include "Types/UUID.h"

#include <limits>

namespace Velmora {
namespace Metadata {
namespace Structural {

namespace {

using Seconds = Templates::Rational<long long>;
// Descriptors met so far in one walk of a descriptor tree: a multiple
// descriptor that (through others) holds itself is walked once.
using Visited = Templates::set<const GenericDescriptor*>;

// Null for a null track, a track without a sequence, or a sequence without a definition; callers
// treat all three alike.
const Types::UniversalLabel* trackDataDefinition(const Track* track)
{
    if (!track)
        return nullptr;
    const Sequence* sequence = track->sequence();
    return sequence ? sequence->dataDefinition() : nullptr;
}

// n edit units at num/den last n * den / num seconds; false for a rate with
// a zero term.
bool seconds(long long n, const Types::Rational& rate, Seconds& result)
{
    // The numerator becomes the divisor below, so a zero there has to be turned away as well as a
    // zero denominator.
    if (rate.numerator() == 0 || rate.denominator() == 0)
        return false;
    result = Seconds(n);
    // Multiplies by the inverted rate: 50 units at 25/1 give 50 * 1/25 = 2 seconds, and 30 units
    // at 30000/1001 give 1001/1000 seconds.
    result *= Seconds(rate.denominator(), rate.numerator());
    return true;
}

// The rate rounded up to whole frames; 0 for a zero denominator.
unsigned char roundedTimecodeBase(const Types::Rational& rate)
{
    const long long num = rate.numerator(), den = rate.denominator();
    if (den == 0)
        return 0;
    // Adding den - 1 before the integer division rounds up: 30000/1001 gives 31000 / 1001 = 30,
    // and 25/1 stays 25.
    return static_cast<unsigned char>(static_cast<int>((num + den - 1) / den));
}

// True as soon as one file descriptor in the tree has a locator. A multiple descriptor is judged
// by its sub-descriptors alone; its own locators are not looked at.
bool hasLocators(const GenericDescriptor* descriptor, Visited& visited)
{
    // insert reports false for a descriptor already met, which ends a cycle. Answering false for a
    // repeat loses nothing, since a first visit that found locators would have ended the walk.
    if (!descriptor || !visited.insert(descriptor).second)
        return false;
    if (const MultipleDescriptor* multiple = dynamic_cast<const MultipleDescriptor*>(descriptor)) {
        for (unsigned int i = 0; i < multiple->subDescriptorsCount(); ++i)
            if (hasLocators(multiple->subDescriptor(i), visited))
                return true;
        return false;
    }
    // Descriptors that are not file descriptors, such as physical ones, count as having no
    // locators.
    const FileDescriptor* file = dynamic_cast<const FileDescriptor*>(descriptor);
    return file && file->locatorsCount() != 0;
}

// Ambiguous is kept apart from none so that a nested search can stop the whole walk instead of
// letting a later single match win.
enum class Match { none, one, ambiguous };

// The one descriptor below (or at) descriptor that matches the definition;
// two matches anywhere below a multiple descriptor make the whole search
// ambiguous.
Match matchByDefinition(const FileDescriptor* descriptor, const Types::UniversalLabel& definition,
                        Visited& visited, const FileDescriptor*& found)
{
    // A descriptor reached by two paths is counted the first time only, so it cannot be ambiguous
    // with itself.
    if (!descriptor || !visited.insert(descriptor).second)
        return Match::none;
    if (const MultipleDescriptor* multiple = dynamic_cast<const MultipleDescriptor*>(descriptor)) {
        Match result = Match::none;
        for (unsigned int i = 0; i < multiple->subDescriptorsCount(); ++i) {
            // Each branch reports into its own variable, so found changes only once the branch has
            // exactly one match.
            const FileDescriptor* match = nullptr;
            const Match sub = matchByDefinition(multiple->subDescriptor(i), definition, visited, match);
            // Two sound descriptors searched for audio: the first sets result to one, the second
            // arrives while result is already one, and the answer is ambiguous. found may then
            // still hold the first match, so it is meaningful only when the result is one.
            if (sub == Match::ambiguous || (sub == Match::one && result == Match::one))
                return Match::ambiguous;
            if (sub == Match::one) {
                result = Match::one;
                found = match;
            }
        }
        return result;
    }
    // The casts accept derived types too, so a CDCI or MPEG-2 descriptor matches the picture
    // definition. A data definition matches nothing here.
    const bool matches = (definition == DataDefinitionULs::audio() &&
                          dynamic_cast<const GenericSoundEssenceDescriptor*>(descriptor)) ||
                         (definition == DataDefinitionULs::picture() &&
                          dynamic_cast<const GenericPictureEssenceDescriptor*>(descriptor));
    if (!matches)
        return Match::none;
    found = descriptor;
    return Match::one;
}

bool belongsToTrack(const FileDescriptor& descriptor, unsigned int trackID, unsigned int tracks)
{
    // An explicit link decides alone. Without one, the descriptor belongs to the track only if the
    // package has a single track of whatever kind: a picture track beside a timecode track already
    // makes the count 2 and the answer false.
    const Types::UInt32* linked = descriptor.linkedTrack();
    return linked ? linked->value() == trackID : tracks == 1;
}

// Turns a null result of findPreface into a NotFound exception, so callers can use the reference
// without a check.
Preface& prefaceOf(const PartitionMetadata& metadata)
{
    Preface* preface = findPreface(metadata);
    if (!preface)
        VELMORA_THROW(NotFound, "The Preface-keyed set is no Preface");
    return *preface;
}

// Inherits the NotFound of prefaceOf; a Preface without a storage is reported as InvalidFormat.
ContentStorage& contentStorageOf(const PartitionMetadata& metadata)
{
    ContentStorage* contentStorage = prefaceOf(metadata).contentStorage();
    VELMORA_ASSERT(InvalidFormat, contentStorage != 0, "Preface has no ContentStorage");
    return *contentStorage;
}

} // namespace

bool isEssenceDataDefinition(const Types::UniversalLabel& label)
{
    return label == DataDefinitionULs::picture() || label == DataDefinitionULs::audio() ||
           label == DataDefinitionULs::data();
}

bool isTimecodeDataDefinition(const Types::UniversalLabel& label)
{
    return label == DataDefinitionULs::timecode12MInactive() ||
           label == DataDefinitionULs::timecode12MActive() || label == DataDefinitionULs::timecode309M();
}

// A track whose definition cannot be read is neither an essence track nor a timecode track.
bool isEssenceTrack(const Track* track)
{
    const Types::UniversalLabel* definition = trackDataDefinition(track);
    return definition && isEssenceDataDefinition(*definition);
}

bool isTimeCodeTrack(const Track* track)
{
    const Types::UniversalLabel* definition = trackDataDefinition(track);
    return definition && isTimecodeDataDefinition(*definition);
}

// Appends to the list without clearing it, in package order. Event and static tracks fail the cast
// and are skipped.
void getAllTimelineTracks(const GenericPackage& package, Templates::list<TimelineTrack*>& tracks)
{
    for (unsigned int i = 0; i < package.tracksCount(); ++i)
        if (TimelineTrack* track = dynamic_cast<TimelineTrack*>(package.track(i)))
            tracks.push_back(track);
}

// Like getAllTimelineTracks, it adds to what the list already holds, but keeps only tracks whose
// sequence has a picture, audio or data definition.
void getAllEssenceTracks(const GenericPackage& package, Templates::list<TimelineTrack*>& tracks)
{
    for (unsigned int i = 0; i < package.tracksCount(); ++i) {
        TimelineTrack* track = dynamic_cast<TimelineTrack*>(package.track(i));
        if (track && isEssenceTrack(track))
            tracks.push_back(track);
    }
}

// The first timecode track in package order wins; later ones are ignored. Null if there is none.
TimelineTrack* getTimecodeTrack(const GenericPackage& package)
{
    for (unsigned int i = 0; i < package.tracksCount(); ++i) {
        TimelineTrack* track = dynamic_cast<TimelineTrack*>(package.track(i));
        if (track && isTimeCodeTrack(track))
            return track;
    }
    return nullptr;
}

// Looks for a descriptor by track link, one level deep. A nested multiple descriptor is tested as
// a file descriptor itself and its children are not searched; the first match in order is
// returned.
const FileDescriptor* fileDescriptorForTrack(const SourcePackage& package, unsigned int trackID)
{
    const unsigned int tracks = package.tracksCount();
    const GenericDescriptor* descriptor = package.descriptor();
    if (const MultipleDescriptor* multiple = dynamic_cast<const MultipleDescriptor*>(descriptor)) {
        for (unsigned int i = 0; i < multiple->subDescriptorsCount(); ++i) {
            const FileDescriptor* sub = multiple->subDescriptor(i);
            if (sub && belongsToTrack(*sub, trackID, tracks))
                return sub;
        }
        // The top multiple descriptor is not offered as a substitute when none of its children
        // belongs to the track.
        return nullptr;
    }
    const FileDescriptor* file = dynamic_cast<const FileDescriptor*>(descriptor);
    return file && belongsToTrack(*file, trackID, tracks) ? file : nullptr;
}

// First tries the descriptor linked to the track, then falls back to the one descriptor whose type
// fits the track's data definition. The result can also be null because the descriptor found has
// no container label.
const Types::UniversalLabel* essenceULOfTrack(const SourcePackage& package, const TimelineTrack* track)
{
    if (!track || !track->trackID())
        return nullptr;
    const FileDescriptor* file = fileDescriptorForTrack(package, track->trackID()->value());
    if (!file) {
        const Types::UniversalLabel* definition = trackDataDefinition(track);
        // Only picture and audio have a descriptor type that matchByDefinition can test, so other
        // definitions stop here.
        if (!definition ||
            (*definition != DataDefinitionULs::picture() && *definition != DataDefinitionULs::audio()))
            return nullptr;
        Visited visited;
        const FileDescriptor* match = nullptr;
        // A package descriptor that is absent or no file descriptor becomes null in the cast and
        // yields no match. An ambiguous search also gives null rather than a guess between
        // candidates.
        if (matchByDefinition(dynamic_cast<const FileDescriptor*>(package.descriptor()), *definition, visited,
                              match) != Match::one)
            return nullptr;
        file = match;
    }
    return file->essenceContainer();
}

// Computes where the track starts and ends in seconds from its origin, sequence duration and edit
// rate. Both outputs are left untouched when it returns false.
bool trackBoundsInSeconds(const TimelineTrack* track, Seconds& start, Seconds& end)
{
    if (!track)
        return false;
    const Sequence* sequence = track->sequence();
    const Types::Length* duration = sequence ? sequence->duration() : nullptr;
    const Types::Position* origin = track->origin();
    const Types::Rational* rate = track->editRate();
    // A duration of -1 is treated as not known, the same as a missing one.
    if (!duration || duration->value() == -1 || !origin || !rate)
        return false;
    Seconds first, length;
    if (!seconds(origin->value(), *rate, first) || !seconds(duration->value(), *rate, length))
        return false;
    // With origin 25 and duration 250 at 25/1, start is 1 second and end is 1 + 10 = 11 seconds.
    start = first;
    end = first;
    end += length;
    return true;
}

// Span from the earliest start to the latest end over the essence tracks, or -1 if it cannot be
// told. Tracks lasting 0 to 10 and 2 to 12 seconds give 12.
Seconds packageDurationInSeconds(const GenericPackage& package)
{
    const Seconds unknown(-1);
    // Opposite extremes, so the first measured track replaces both.
    Seconds earliest(std::numeric_limits<long long>::max()), latest(std::numeric_limits<long long>::min());
    bool found = false;
    for (unsigned int i = 0; i < package.tracksCount(); ++i) {
        const TimelineTrack* track = dynamic_cast<const TimelineTrack*>(package.track(i));
        if (!track || !isEssenceTrack(track))
            continue;
        Seconds start, end;
        // One essence track without usable bounds makes the whole duration unknown, as the span of
        // the others could be too short.
        if (!trackBoundsInSeconds(track, start, end))
            return unknown;
        if (start < earliest)
            earliest = start;
        if (end > latest)
            latest = end;
        found = true;
    }
    // Without this exit the subtraction below would work on the two extreme start values.
    if (!found)
        return unknown;
    latest -= earliest;
    return latest;
}

// Reads the flag from the first structural component only. Unlike the other track queries it
// raises an exception for each missing piece, so call it when a timecode track is known to exist.
bool isDropFrame(const TimelineTrack* track)
{
    VELMORA_ASSERT(InvalidValue, track != 0, "No timecode track");
    const Sequence* seq = track->sequence();
    VELMORA_ASSERT(InvalidFormat, seq != 0, "Timecode track has no sequence");
    const unsigned int count = seq->structuralComponentsCount();
    VELMORA_ASSERT(InvalidFormat, count != 0, "Timecode track has no timecode components");
    const StructuralComponent* component = seq->structuralComponent(0);
    VELMORA_ASSERT(InvalidFormat, component != 0, "Timecode track has no timecode components");
    const TimecodeComponent* tc = dynamic_cast<const TimecodeComponent*>(component);
    VELMORA_ASSERT(InvalidFormat, tc != 0, "Timecode component has invalid type");
    const Types::Boolean* b = tc->dropFrame();
    VELMORA_ASSERT(InvalidFormat, b != 0, "Timecode component does not have the 'dropFrame' element");
    return b->value();
}

// Expresses the package duration in frames of its timecode track. A missing track or rate, or an
// unknown duration, gives a default TimeCode.
Utils::TimeCode packageDurationAsTimeCode(const GenericPackage& package)
{
    const TimelineTrack* track = getTimecodeTrack(package);
    const Types::Rational* rate = track ? track->editRate() : nullptr;
    const unsigned char base = rate ? roundedTimecodeBase(*rate) : 0;
    if (base == 0)
        return Utils::TimeCode();
    const Seconds duration = packageDurationInSeconds(package);
    // Tested before the multiplication, while -1 is still recognisable as the marker for unknown.
    if (duration == Seconds(-1))
        return Utils::TimeCode();
    // Uses the exact rate, not the rounded base: 10.01 seconds at 30000/1001 are 300 frames. A
    // part of a frame counts as a whole one, so 0.5 seconds at 25/1, or 12.5 frames, becomes 13.
    Seconds frames = duration;
    frames *= Seconds(rate->numerator(), rate->denominator());
    // Rounded up; a duration is never negative.
    const long long whole =
        frames.numerator() / frames.denominator() + (frames.numerator() % frames.denominator() > 0 ? 1 : 0);
    // The drop-frame flag is read last, so its exceptions can arise only once the rate and
    // duration are usable.
    return Utils::TimeCode(base, whole, isDropFrame(track));
}

// Takes the start from the first component of the timecode track's sequence; a missing or negative
// start gives a default TimeCode.
Utils::TimeCode startTimecode(const GenericPackage& package)
{
    const TimelineTrack* track = getTimecodeTrack(package);
    const Types::Rational* rate = track ? track->editRate() : nullptr;
    const unsigned char base = rate ? roundedTimecodeBase(*rate) : 0;
    if (base == 0)
        return Utils::TimeCode();
    const Sequence* sequence = track->sequence();
    const TimecodeComponent* component =
        sequence && sequence->structuralComponentsCount() != 0
            ? dynamic_cast<const TimecodeComponent*>(sequence->structuralComponent(0))
            : nullptr;
    const Types::Position* start = component ? component->startTimecode() : nullptr;
    if (!start || start->value() < 0)
        return Utils::TimeCode();
    // Sequence and component are already known to be present, which leaves a missing dropFrame
    // element as the case where isDropFrame objects.
    return Utils::TimeCode(base, start->value(), isDropFrame(track));
}

namespace {

// The sets a helper made, removed again (in the order made) unless the
// helper keeps them: a failing step leaves nothing behind.
class MadeSets {
public:
    // Starts in the state that removes, so leaving early by return or exception cleans up unless
    // keep was called.
    explicit MadeSets(PartitionMetadata& metadata) : metadata_(metadata), kept_(false) {}
    ~MadeSets()
    {
        if (!kept_)
            discard();
    }
    // A copy would hold the same sets and try to remove them a second time.
    MadeSets(const MadeSets&) = delete;
    MadeSets& operator=(const MadeSets&) = delete;

    MetadataSet* make(const KLV::Key& key)
    {
        // Room is reserved before the set is created: the push_back afterwards cannot fail for
        // lack of memory and leave a set that nobody would remove.
        made_.reserve(made_.size() + 1);
        MetadataSet* set = metadata_.createMetadataSet(key);
        made_.push_back(set);
        return set;
    }
    void keep() { kept_ = true; }
    // Sets the flag first, so the destructor does not repeat the removal after an explicit call.
    void discard()
    {
        kept_ = true;
        for (MetadataSet* set : made_) {
            const Types::UUID* id = set->instanceUID();
            // Removal goes by instance UID, so a set without one cannot be addressed and is left.
            if (!id)
                continue;
            // Copied, because the pointer refers to a value held by the very set that is about to
            // be removed.
            const Types::UUID uid(*id);
            // This also runs from the destructor, perhaps during unwinding, where an escaping
            // exception would end the program. Catching inside the loop lets the remaining sets
            // still be removed.
            try {
                metadata_.removeMetadataSet(uid);
            } catch (...) {
                // Cleanup after a failure must not hide it.
            }
        }
    }

private:
    PartitionMetadata& metadata_;
    Templates::vector<MetadataSet*> made_;
    bool kept_;
};

} // namespace

// Creates a track and its sequence, fills both, and attaches the track to the package as the last
// step, so the package does not refer to a half-built track. Returns null if the package's track
// array refuses the change; other exceptions pass through after cleanup.
TimelineTrack* createTimelineTrack(PartitionMetadata& metadata, GenericPackage& package,
                                   const Types::UniversalLabel& dataDefinition, unsigned int trackID,
                                   unsigned int trackNumber, Types::Position origin,
                                   Templates::Rational<int> editRate, long long duration)
{
    MadeSets made(metadata);
    TimelineTrack* track = dynamic_cast<TimelineTrack*>(made.make(StructuralMetadataKeys::timelineTrack()));
    VELMORA_ASSERT(InvalidValue, track != 0, "The timeline track key gives no TimelineTrack");
    const Types::UInt32 id(trackID), number(trackNumber);
    const Types::Rational rate(editRate);
    track->trackID(&id);
    track->trackNumber(&number);
    track->editRate(&rate);
    track->origin(&origin);

    // Made through the same guard, so a failure from here on removes the track as well.
    Sequence* sequence = dynamic_cast<Sequence*>(made.make(StructuralMetadataKeys::sequence()));
    VELMORA_ASSERT(InvalidValue, sequence != 0, "The sequence key gives no Sequence");
    const Types::Length length(duration);
    sequence->dataDefinition(&dataDefinition);
    sequence->duration(&length);
    track->sequence(sequence);

    try {
        // Appended: an empty array read from a file with element size 0 takes
        // the size of its first item, which an insert never adopts.
        Accessors::viewForChange<ArrayReferenceElement>(package, StructuralMetadataULs::tracks()).append(track);
    } catch (const Exceptions::InvalidChange&) {
        // Only InvalidChange is turned into a null return; both new sets are taken out of the
        // metadata first.
        made.discard();
        return nullptr;
    }
    // Called only after the append has succeeded; from then on the package refers to the track.
    made.keep();
    return track;
}

// Creates a clip in the metadata and appends it to the sequence. The sequence must not be null,
// and its own duration is not set here.
SourceClip* addSourceClip(PartitionMetadata& metadata, Sequence* sequence,
                          const Types::UniversalLabel& dataDefinition, unsigned long long startPosition,
                          long long duration)
{
    VELMORA_ASSERT(InvalidValue, sequence != 0, "No sequence to add a source clip to");
    SourceClip* clip =
        dynamic_cast<SourceClip*>(metadata.createMetadataSet(StructuralMetadataKeys::sourceClip()));
    VELMORA_ASSERT(InvalidValue, clip != 0, "The source clip key gives no SourceClip");
    const Types::Position start(static_cast<long long>(startPosition));
    const Types::Length length(duration);
    clip->dataDefinition(&dataDefinition);
    clip->startPosition(&start);
    clip->duration(&length);
    // The clip names no source yet; a caller that has one sets the track and package on the
    // returned clip.
    clip->sourceTrack(nullptr);
    clip->sourcePackage(nullptr);
    // Using the current count as the index puts the clip after the existing components.
    sequence->addStructuralComponent(sequence->structuralComponentsCount(), clip);
    return clip;
}

// Essence counts as external if a descriptor has a locator and the package has no body stream in
// this metadata.
bool isExternalEssence(const PartitionMetadata& metadata, const SourcePackage& package)
{
    Visited visited;
    // Leaves before the content storage is looked up, so a package without locators does not raise
    // an error over a missing storage.
    if (!hasLocators(package.descriptor(), visited))
        return false;
    const ContentStorage& contentStorage = contentStorageOf(metadata);
    if (!package.packageUID())
        Exceptions::throwAssertionFailure<Exceptions::InvalidFormat>(
            "package.packageUID () != 0", "Package has no packageUID", __FILE__, __LINE__);
    const EssenceContainerData* data = contentStorage.essenceContainerData(*package.packageUID());
    const Types::UInt32* bodySID = data ? data->bodySID() : nullptr;
    // No container data, no body SID and a body SID of 0 all mean external. With a body SID of 1
    // the essence counts as internal despite its locators.
    return !bodySID || bodySID->value() == 0;
}

// The reference points to the value held by the Preface, so it must not outlive that value. A
// missing pattern is raised as NotFound with the element's label in the text.
const Types::UniversalLabel& operationalPattern(const PartitionMetadata& metadata)
{
    const Types::UniversalLabel* pattern = prefaceOf(metadata).operationalPattern();
    if (!pattern)
        VELMORA_THROW(NotFound, (Platform::stringToWstring("The Preface has no OperationalPattern ") +
                                 StructuralMetadataULs::operationalPattern().toString(Types::DOTTED_HEX))
                                    .c_str());
    return *pattern;
}

// Returns a batch of its own with copies of the labels. Null entries are skipped, so it may hold
// fewer items than the Preface counts, or none.
Templates::auto_ptr<Types::Batch> essenceContainers(const PartitionMetadata& metadata)
{
    const Preface& preface = prefaceOf(metadata);
    Templates::auto_ptr<Types::Batch> batch(new Types::Batch(16));
    for (unsigned int i = 0; i < preface.essenceContainersCount(); ++i)
        if (const Types::UniversalLabel* label = preface.essenceContainer(i))
            batch->append(Templates::auto_ptr<Types::SimpleDataType>(new Types::UniversalLabel(*label)));
    return batch;
}

// Stops at the first external source package; packages of other types fail the cast and are passed
// over. The exceptions of isExternalEssence pass through.
bool hasExternalEssence(const PartitionMetadata& metadata)
{
    const ContentStorage& contentStorage = contentStorageOf(metadata);
    for (unsigned int i = 0; i < contentStorage.packagesCount(); ++i) {
        const SourcePackage* package = dynamic_cast<const SourcePackage*>(contentStorage.package(i));
        if (package && isExternalEssence(metadata, *package))
            return true;
    }
    return false;
}

} // namespace Structural
} // namespace Metadata
} // namespace Velmora
