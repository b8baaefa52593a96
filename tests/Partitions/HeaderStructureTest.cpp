// Header metadata loaded through the reader's partitions: the preface, its
// content storage, the packages and their tracks give the track IDs, edit
// rates and durations that mediainfo reads from each fixture.
#include "PartitionTesting.h"
#include "StructuralTesting.h"

#include "MXFIO/EssenceElementKeys.h"
#include "Metadata/Structural/ContentStorage.h"
#include "Metadata/Structural/DataDefinitionULs.h"
#include "Metadata/Structural/GenericPackage.h"
#include "Metadata/Structural/Preface.h"
#include "Metadata/Structural/Sequence.h"
#include "Metadata/Structural/Track.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>

using namespace Velmora;
using namespace Velmora::Metadata::Structural;
using namespace PartitionTesting;

namespace {

// "trackID editRate duration" of every timeline track, editRate as
// mediainfo prints it ("25.000"), the duration signed.
typedef std::multiset<std::string> TrackRows;

// Both sides of a comparison build their rows here, so equal tracks give equal text, such as "2
// 25.000 250".
std::string row(const std::string& id, const std::string& rate, long long duration)
{
    return id + " " + rate + " " + std::to_string(duration);
}

// The cast comes before the division, which would otherwise drop the fraction: 30000/1001 must
// give "29.970", not "29.000".
std::string rateText(const Types::Rational& rate)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(rate.numerator()) / rate.denominator());
    return text;
}

// Without a space find gives npos, and substr then returns the whole string, so a bare number
// passes through unchanged.
std::string firstWord(const std::string& s)
{
    return s.substr(0, s.find(' '));
}

// What mediainfo's trace of the header partition lists: each timeline track
// with the sequence listed after it (its trace drops leading zeros of UID
// bytes, so the Sequence item cannot name it).
TrackRows mediainfoTracks(const StructuralTesting::Outside& seen)
{
    TrackRows rows;
    // Points to the latest timeline track still waiting for its sequence. It is cleared once used,
    // so a further Sequence that follows some other kind of track adds no row. A track that never
    // gets a sequence is replaced by the next one.
    const StructuralTesting::OutsideSet* pending = nullptr;
    for (const StructuralTesting::OutsideSet& set : seen.sets) {
        if (set.name == "Timeline Track") {
            pending = &set;
        } else if (set.name == "Sequence" && pending) {
            // mediainfo prints the signed Length unsigned: -1 (unknown) as 2^64 - 1.
            const long long duration = static_cast<long long>(std::stoull(firstWord(set.item("Duration"))));
            rows.insert(row(firstWord(pending->item("TrackID")), pending->item("EditRate"), duration));
            pending = nullptr;
        }
    }
    return rows;
}

// Throws instead of asserting because the fatal gtest assertions need a function returning void.
// An exception that leaves the test body is reported by gtest as a failure.
const Preface& prefaceOf(const Metadata::PartitionMetadata& metadata)
{
    const Preface* preface = findPreface(metadata);
    if (!preface)
        throw std::runtime_error("no Preface");
    return *preface;
}

// Goes from the preface to its content storage, through each package and each of its tracks, and
// makes one row per timeline track. Rows of separate packages may be equal, which is why the
// result is a multiset: a lost track then still shows as a difference.
TrackRows readerTracks(const Metadata::PartitionMetadata& metadata)
{
    TrackRows rows;
    const ContentStorage* storage = prefaceOf(metadata).contentStorage();
    // EXPECT records the failure but goes on, so the test for null below is still needed before
    // storage is used.
    EXPECT_NE(nullptr, storage);
    if (!storage)
        return rows;
    for (unsigned p = 0; p < storage->packagesCount(); ++p) {
        const GenericPackage* package = storage->package(p);
        EXPECT_NE(nullptr, package) << p;
        if (!package)
            continue;
        for (unsigned t = 0; t < package->tracksCount(); ++t) {
            // The cast gives null for tracks of other kinds. Those, and timeline tracks without a
            // sequence, ID or edit rate, add no row; if mediainfo lists such a track, the
            // comparison shows it as missing.
            const TimelineTrack* track = dynamic_cast<const TimelineTrack*>(package->track(t));
            if (!track || !track->sequence() || !track->trackID() || !track->editRate())
                continue;
            // An absent duration becomes 0, which keeps it apart from a stored -1, meaning
            // unknown.
            const Types::Length* duration = track->sequence()->duration();
            rows.insert(row(std::to_string(track->trackID()->value()), rateText(*track->editRate()),
                            duration ? duration->value() : 0));
        }
    }
    return rows;
}

// The edit rates and IDs alone: open and closed copies differ in durations.
TrackRows withoutDurations(const TrackRows& rows)
{
    TrackRows out;
    // Cuts at the last space, "2 25.000 -1" becoming "2 25.000". Rows that become equal are all
    // kept, so the number of tracks is still compared.
    for (const std::string& r : rows)
        out.insert(r.substr(0, r.rfind(' ')));
    return out;
}

TEST(HeaderStructure, EveryPartitionsMetadataGivesMediainfosTracks)
{
    for (const std::string& name : fixtures()) {
        // The second round puts 300 garbage bytes before the file. All absolute offsets shift, but
        // the metadata must read the same.
        for (unsigned long long runIn : {0ull, 300ull}) {
            SCOPED_TRACE(name + " run-in " + std::to_string(runIn));
            const StructuralTesting::Outside seen = StructuralTesting::outside(name);
            ASSERT_FALSE(seen.sets.empty()) << "no capture";
            const TrackRows expected = mediainfoTracks(seen);
            // Two empty sets would compare equal, so an empty expectation must not get through.
            ASSERT_FALSE(expected.empty());

            InMemory m(runIn ? garbageRunIn(fileBytes(name), runIn) : fileBytes(name));
            MXFIO::Partition* header = m.reader.headerPartition();
            ASSERT_NE(nullptr, header);
            Templates::SharedPtr<Metadata::PartitionMetadata> metadata = header->metadata();
            ASSERT_NE(nullptr, metadata.get());
            // The capture describes the header partition, so here the durations are compared too;
            // later copies are held to IDs and rates.
            EXPECT_EQ(expected, readerTracks(*metadata));

            unsigned copies = 0;
            for (MXFIO::Partition* p = header; p; p = m.reader.nextPartition(p)) {
                // A header byte count of 0 means that this partition carries no metadata copy,
                // which is no error.
                if (p->partitionPack().headerByteCount() == 0)
                    continue;
                SCOPED_TRACE(p->partitionAbsoluteOffset());
                Templates::SharedPtr<Metadata::PartitionMetadata> copy = p->metadata();
                ASSERT_NE(nullptr, copy.get());
                EXPECT_EQ(withoutDurations(expected), withoutDurations(readerTracks(*copy)));
                ++copies;
            }
            // Guards against a walk that compared nothing at all.
            EXPECT_GE(copies, 1u);
        }
    }
}

// tests/data/<fixture>.mediainfo.txt: "video,ID,milliseconds,frames" and
// "audio,ID,milliseconds", for the fixtures made with it.
struct MediainfoDuration {
    std::string kind;
    // Track ID within the material package, by which the test below looks the track up.
    unsigned id;
    long long milliseconds;
    long long frames; // -1 when not given
};

// A fixture without this text file yields an empty list, since getline fails at once on the
// unopened stream, and the caller then passes over the fixture.
std::vector<MediainfoDuration> mediainfoDurations(const std::string& fixture)
{
    std::vector<MediainfoDuration> out;
    // Cuts the last four characters, so the fixture name must end in an extension of that length,
    // such as ".mxf".
    std::ifstream in(std::string(VELMORA_TEST_DATA) + "/" + fixture.substr(0, fixture.size() - 4) +
                     ".mediainfo.txt");
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::istringstream split(line);
        for (std::string f; std::getline(split, f, ',');)
            fields.push_back(f);
        if (fields.size() < 3)
            continue;
        // "video,2,10000,250" gives 250 frames. "audio,3,10000" has no fourth field and gets -1,
        // which turns the frame comparison off.
        out.push_back({fields[0], static_cast<unsigned>(std::stoul(fields[1])), std::stoll(fields[2]),
                       fields.size() > 3 ? std::stoll(fields[3]) : -1});
    }
    return out;
}

// The final copy of the header metadata names mediainfo's tracks with the
// durations it reports, even where the header's copy is open and leaves
// them unknown.
TEST(HeaderStructure, FinalMetadataGivesMediainfosDurations)
{
    // Counts the tracks whose duration was really compared. Fixtures and tracks passed over do not
    // raise it, so the last check fails if too many were.
    unsigned checked = 0;
    for (const std::string& name : fixtures()) {
        const std::vector<MediainfoDuration> durations = mediainfoDurations(name);
        if (durations.empty())
            continue;
        SCOPED_TRACE(name);
        InMemory m(fileBytes(name));
        MXFIO::Partition* final = m.reader.firstPartitionWithFinalMetadata();
        ASSERT_NE(nullptr, final);
        Templates::SharedPtr<Metadata::PartitionMetadata> metadata = final->metadata();
        ASSERT_NE(nullptr, metadata.get());
        const ContentStorage* storage = prefaceOf(*metadata).contentStorage();
        ASSERT_NE(nullptr, storage);
        const MaterialPackage* material = nullptr;
        // Stops at the first package that is a MaterialPackage; for other kinds the cast gives
        // null and the search goes on.
        for (unsigned p = 0; p < storage->packagesCount() && !material; ++p)
            material = dynamic_cast<const MaterialPackage*>(storage->package(p));
        ASSERT_NE(nullptr, material);
        for (const MediainfoDuration& d : durations) {
            SCOPED_TRACE(d.kind + " " + std::to_string(d.id));
            // The UInt32 wrapper selects the lookup by track ID. A plain unsigned, as in
            // readerTracks, asks for a position instead.
            const TimelineTrack* track = dynamic_cast<const TimelineTrack*>(material->track(Types::UInt32(d.id)));
            ASSERT_NE(nullptr, track);
            ASSERT_NE(nullptr, track->sequence());
            ASSERT_NE(nullptr, track->editRate());
            ASSERT_NE(nullptr, track->sequence()->dataDefinition());
            // Any kind other than "video" is held to the sound definition.
            EXPECT_EQ(d.kind == "video" ? DataDefinitionULs::picture() : DataDefinitionULs::audio(),
                      *track->sequence()->dataDefinition());
            EXPECT_TRUE(MXFIO::isDataDefinitionEssence(*track->sequence()->dataDefinition()));
            ASSERT_NE(nullptr, track->sequence()->duration());
            const long long duration = track->sequence()->duration()->value();
            // A file written to a pipe keeps its open header's unknown
            // durations; mediainfo counts its essence instead.
            if (duration < 0) {
                EXPECT_TRUE(final->partitionPack().isOpen());
                EXPECT_EQ(-1, duration);
                continue;
            }
            const Types::Rational& rate = *track->editRate();
            // The duration counts edit units, so it is divided by the rate: 250 units at 25/1 give
            // 10000 ms, and 300 at 30000/1001 give 10010. The leading 1000.0 keeps the arithmetic
            // in floating point until llround takes the nearest millisecond.
            EXPECT_EQ(d.milliseconds,
                      std::llround(1000.0 * static_cast<double>(duration) * rate.denominator() / rate.numerator()));
            if (d.frames >= 0) {
                // One edit unit of such a track is one frame, so the count must match exactly,
                // without the rounding allowed for milliseconds.
                EXPECT_EQ(d.frames, duration);
            }
            ++checked;
        }
    }
    EXPECT_GE(checked, 3u);
}

} // namespace
