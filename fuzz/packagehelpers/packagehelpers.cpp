// Arbitrary bytes as a partition's header metadata read with the standard
// dictionary, then the package functions on every package: descriptor trees
// that hold themselves end, durations are exact fractions with a positive
// denominator or -1/1, a label found through a track's file descriptor is
// that descriptor's, and only the documented exceptions come out. Against a
// plain model: a package's duration is the span of its essence tracks, each
// from its Origin over the plain sum of its sequence's component durations
// at its edit rate (where that sum is the sequence's Duration), and its start
// timecode is the first timecode component's StartTimecode at the rate
// rounded up. The corpus is the header metadata of the fixtures.
#include "../FuzzSupport.h"
#include "../MetadataFuzzing.h"
#include "StandardDictionary.h"

#include "DataIO/Memory/MemoryDataSource.h"
#include "Exceptions/Exceptions.h"
#include "KLV/Packet.h"
#include "KLV/Reader.h"
#include "Metadata/PartitionDictionary.h"
#include "Metadata/PartitionMetadata.h"
#include "Metadata/Structural/GenericDescriptor.h"
#include "Metadata/Structural/GenericPackage.h"
#include "Metadata/Structural/PackageHelpers.h"
#include "Metadata/Structural/Sequence.h"
#include "Metadata/Structural/Track.h"
#include "Packs/PrimerPack.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace Velmora;
using namespace Velmora::Metadata::Structural;

namespace {

// Missing or damaged properties may throw these, nothing else.
template <typename F> void expectOnly(F f)
{
    try {
        f();
    } catch (const Exceptions::InvalidFormat&) {
    } catch (const Exceptions::InvalidValue&) {
    } catch (const Exceptions::NotFound&) {
    } catch (const Exceptions::BaseException&) {
        std::abort();
    }
}

typedef __int128 Wide;

// An exact fraction of seconds, denominator positive.
struct Fraction {
    Wide num;
    Wide den;
};

bool less(const Fraction& a, const Fraction& b) { return a.num * b.den < b.num * a.den; }

Wide gcd(Wide a, Wide b)
{
    if (a < 0)
        a = -a;
    while (b != 0) {
        const Wide t = a % b;
        a = b;
        b = t;
    }
    return a;
}

// n edit units at the rate, in seconds; false for a rate with a zero term.
bool seconds(long long n, const Types::Rational& rate, Fraction& out)
{
    if (rate.numerator() == 0 || rate.denominator() == 0)
        return false;
    out.num = static_cast<Wide>(n) * rate.denominator();
    out.den = rate.numerator();
    if (out.den < 0) {
        out.num = -out.num;
        out.den = -out.den;
    }
    return true;
}

enum Answer { UNKNOWN, SPAN, NO_ANSWER };

// Track i of the package with its sequence and data definition, when it is
// a timeline track whose sequence has one.
struct TrackParts {
    const TimelineTrack* track = nullptr;
    const Sequence* sequence = nullptr;
    const Types::UniversalLabel* definition = nullptr;
};

TrackParts partsOf(const GenericPackage& package, unsigned int i)
{
    TrackParts parts;
    parts.track = dynamic_cast<const TimelineTrack*>(package.track(i));
    parts.sequence = parts.track ? parts.track->sequence() : nullptr;
    parts.definition = parts.sequence ? parts.sequence->dataDefinition() : nullptr;
    return parts;
}

// The model's package duration: UNKNOWN for -1/1, SPAN with the span, or
// NO_ANSWER where the file is not consistent enough to say.
Answer modelDuration(const GenericPackage& package, Fraction& span)
{
    Fraction earliest{0, 1}, latest{0, 1};
    bool found = false;
    for (unsigned int i = 0; i < package.tracksCount(); ++i) {
        const TrackParts parts = partsOf(package, i);
        if (!parts.definition || !isEssenceDataDefinition(*parts.definition))
            continue;
        const TimelineTrack* track = parts.track;
        const Sequence* sequence = parts.sequence;
        const Types::Length* duration = sequence->duration();
        const Types::Position* origin = track->origin();
        const Types::Rational* rate = track->editRate();
        if (!duration || duration->value() == -1 || !origin || !rate || rate->denominator() == 0)
            return UNKNOWN;
        if (rate->numerator() == 0)
            return NO_ANSWER;
        // The plain sum of the components must be the sequence's Duration.
        Wide sum = 0;
        for (unsigned int c = 0; c < sequence->structuralComponentsCount(); ++c) {
            const StructuralComponent* component = sequence->structuralComponent(c);
            const Types::Length* length = component ? component->duration() : nullptr;
            if (!length || length->value() < 0)
                return NO_ANSWER;
            sum += length->value();
        }
        if (sum != duration->value() || sequence->structuralComponentsCount() == 0)
            return NO_ANSWER;
        Fraction start, end;
        if (!seconds(origin->value(), *rate, start) ||
            !seconds(origin->value() + static_cast<long long>(sum), *rate, end))
            return NO_ANSWER;
        if (!found || less(start, earliest))
            earliest = start;
        if (!found || less(latest, end))
            latest = end;
        found = true;
    }
    if (!found)
        return UNKNOWN;
    span.num = latest.num * earliest.den - earliest.num * latest.den;
    span.den = latest.den * earliest.den;
    const Wide g = gcd(span.num, span.den);
    span.num /= g;
    span.den /= g;
    return SPAN;
}

// The model's start timecode: undefined, or the first timecode component's
// StartTimecode at the rounded rate (dropFrame tells whether it has a
// DropFrame; without one the helper refuses).
bool modelStart(const GenericPackage& package, unsigned char& base, long long& start, const Types::Boolean*& drop)
{
    for (unsigned int i = 0; i < package.tracksCount(); ++i) {
        const TrackParts parts = partsOf(package, i);
        if (!parts.definition || !isTimecodeDataDefinition(*parts.definition))
            continue;
        const TimelineTrack* track = parts.track;
        const Sequence* sequence = parts.sequence;
        const Types::Rational* rate = track->editRate();
        if (!rate || rate->denominator() == 0)
            return false;
        const long long num = rate->numerator(), den = rate->denominator();
        base = static_cast<unsigned char>(static_cast<int>((num + den - 1) / den));
        const TimecodeComponent* first = sequence->structuralComponentsCount() != 0
                                             ? dynamic_cast<const TimecodeComponent*>(sequence->structuralComponent(0))
                                             : nullptr;
        const Types::Position* startTimecode = first ? first->startTimecode() : nullptr;
        if (base == 0 || !startTimecode || startTimecode->value() < 0)
            return false;
        start = startTimecode->value();
        drop = first->dropFrame();
        return true;
    }
    return false;
}

void checkPackage(const Metadata::PartitionMetadata& m, const GenericPackage& package)
{
    expectOnly([&] {
        const Templates::Rational<long long> seconds = packageDurationInSeconds(package);
        if (seconds.denominator() <= 0)
            std::abort();
        Fraction span{0, 1};
        switch (modelDuration(package, span)) {
        case UNKNOWN:
            FUZZ_CHECK(seconds == Templates::Rational<long long>(-1));
            break;
        case SPAN:
            FUZZ_CHECK(seconds.numerator() == span.num && seconds.denominator() == span.den);
            break;
        case NO_ANSWER:
            break;
        }
    });
    expectOnly([&] {
        unsigned char base = 0;
        long long start = 0;
        const Types::Boolean* drop = nullptr;
        const bool defined = modelStart(package, base, start, drop);
        Utils::TimeCode timecode;
        try {
            timecode = startTimecode(package);
        } catch (const Exceptions::InvalidFormat&) {
            // The first component's DropFrame is missing.
            FUZZ_CHECK(defined && !drop);
            return;
        }
        FUZZ_CHECK(timecode.isDefined() == defined);
        if (!defined)
            return;
        FUZZ_CHECK(drop != nullptr);
        const Utils::TimeCode expected(base, start, drop->value());
        FUZZ_CHECK(timecode.frameRate() == base && timecode.dropFrame() == drop->value() &&
                   timecode.toFrameCounter() == expected.toFrameCounter());
    });
    expectOnly([&] { packageDurationAsTimeCode(package); });
    Templates::list<TimelineTrack*> tracks;
    getAllTimelineTracks(package, tracks);
    const SourcePackage* source = dynamic_cast<const SourcePackage*>(&package);
    if (!source)
        return;
    expectOnly([&] { isExternalEssence(m, *source); });
    for (const TimelineTrack* track : tracks) {
        const Types::UniversalLabel* label = essenceULOfTrack(*source, track);
        const Types::UInt32* id = track->trackID();
        const FileDescriptor* file = id ? fileDescriptorForTrack(*source, id->value()) : nullptr;
        if (file && label != file->essenceContainer())
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Templates::auto_ptr<Metadata::PartitionMetadata> m = MetadataFuzzing::loadHeaderMetadata(data, size);
    if (!m.get())
        return 0;
    for (Metadata::PartitionMetadata::iterator i = m->begin(); i != m->end(); ++i)
        if (const GenericPackage* package = dynamic_cast<const GenericPackage*>(i->second))
            checkPackage(*m, *package);
    expectOnly([&] { hasExternalEssence(*m); });
    expectOnly([&] { operationalPattern(*m); });
    expectOnly([&] {
        Templates::auto_ptr<Types::Batch> labels = essenceContainers(*m);
        if (labels->elementSize() != 16)
            std::abort();
    });
    return 0;
}
