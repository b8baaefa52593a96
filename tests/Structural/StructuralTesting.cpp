/*
 * Turns metadata values into comparable text, reads recorded reader output for a fixture, and
 * builds or loads the metadata that tests compare with it. The text helpers give "(none)" for a
 * null pointer, so an absent property can be compared like a present one. outside() parses a
 * line-based text file in one pass, where an item line belongs to the latest set line before it.
 * readerHeaderMetadata() picks one partition header by its status and loads it, while
 * addTimelineTrack() creates its sets in the caller's metadata and links them from component up to
 * package.
 */
#include "StructuralTesting.h"

#include "StandardDictionary.h"
#include "TestSupport.h"

#include "Metadata/Structural/PackageHelpers.h"
#include "Metadata/Structural/Sequence.h"
#include "Metadata/Structural/SourceClip.h"
#include "Metadata/Structural/StructuralMetadataKeys.h"
#include "Metadata/Structural/TimecodeComponent.h"
#include "Types/Integers.h"
#include "Types/Rational.h"

#include <fstream>
#include <sstream>

using namespace Velmora;

namespace StructuralTesting {

// The high nibble comes first, so the byte 0x2F gives "2F" and n bytes give 2n digits.
std::string hexOf(const unsigned char* bytes, unsigned n)
{
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    for (unsigned i = 0; i < n; ++i) {
        s += digits[bytes[i] >> 4];
        s += digits[bytes[i] & 15];
    }
    return s;
}

std::string hexOf(const Types::UMID32* umid)
{
    return umid ? hexOf(umid->rawBuffer(), 32) : "(none)";
}

std::string hexOf(const Types::UniversalLabel* label)
{
    return label ? hexOf(label->rawBuffer(), 16) : "(none)";
}

std::string uuidText(const Types::UUID* uuid)
{
    if (!uuid)
        return "(none)";
    // The cuts below count on exactly 32 digits: 8, 4, 4, 4 and the remaining 12.
    std::string h = hexOf(uuid->rawBuffer(), 16);
    for (char& c : h)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" + h.substr(16, 4) + "-" +
           h.substr(20);
}

std::string text(const Types::UTF16String* s)
{
    return s ? VelmoraTest::N(s->value()) : "(none)";
}

std::string OutsideSet::item(const std::string& key) const
{
    // A missing key and an item with empty text both give an empty string.
    auto found = items.find(key);
    return found == items.end() ? std::string() : found->second;
}

// The pointers refer into sets, so they hold only while this object lives and sets is not changed.
std::vector<const OutsideSet*> Outside::setsNamed(const std::string& name) const
{
    std::vector<const OutsideSet*> out;
    for (const OutsideSet& s : sets)
        if (s.name == name)
            out.push_back(&s);
    return out;
}

// The last four characters of the fixture name are replaced, so "a.mxf" reads "a.txt". A file that
// cannot be opened gives an empty result, not an error.
Outside outside(const std::string& fixture)
{
    Outside o;
    std::ifstream in(std::string(VELMORA_TEST_DATA) + "/outside/" + fixture.substr(0, fixture.size() - 4) +
                     ".txt");
    std::string line;
    while (std::getline(in, line)) {
        // Only the first '=' splits the line, so the value may hold more of them.
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string head = line.substr(0, eq), rest = line.substr(eq + 1);
        if (head.rfind("ffprobe.", 0) == 0) {
            std::string value = rest;
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            o.ffprobe[head.substr(8)] = value;
        } else if (head.rfind("mediainfo.", 0) == 0) {
            o.mediainfo[head.substr(10)] = rest;
        } else if (head == "set") {
            o.sets.push_back(OutsideSet{rest, {}});
        } else if (head == "item" && !o.sets.empty()) {
            // "item=TrackID=2" arrives here as "TrackID=2" and is stored as key TrackID with value
            // 2.
            const std::size_t eq2 = rest.find('=');
            o.sets.back().items.insert(std::make_pair(rest.substr(0, eq2), rest.substr(eq2 + 1)));
        } else if (head == "partition") {
            std::istringstream fields(rest);
            PartitionSIDs p{};
            fields >> p.kind >> p.bodySID >> p.indexSID;
            o.partitions.push_back(p);
        }
    }
    return o;
}

std::unique_ptr<Metadata::PartitionMetadata> readerHeaderMetadata(const std::string& fixture)
{
    using namespace HeaderMetadataTesting;
    const std::vector<PartitionHeader> headers = partitionHeaders(fixtureBytes(fixture));
    if (headers.empty())
        return nullptr;
    const PartitionHeader* chosen = &headers.front();
    // Status 1 and 3 are the open ones.
    if (chosen->status == 1 || chosen->status == 3) {
        // The loop does not stop at a match, so the last closed header wins; with none, the open
        // first header stays chosen.
        for (const PartitionHeader& h : headers)
            if (h.status == 2 || h.status == 4)
                chosen = &h;
    }
    return loadHeaderMetadata(chosen->bytes, VelmoraDictionary::standardDictionary());
}

Metadata::Structural::TimelineTrack* addTimelineTrack(Metadata::PartitionMetadata& m,
                                                      Metadata::Structural::GenericPackage& package, unsigned id,
                                                      unsigned number, const Types::UniversalLabel& kind,
                                                      Metadata::Structural::StructuralComponent* component)
{
    using namespace Metadata::Structural;
    TimelineTrack* track = make<TimelineTrack>(m, StructuralMetadataKeys::timelineTrack());
    const Types::UInt32 trackID(id), trackNumber(number);
    const Types::Rational rate(25, 1);
    const Types::Position origin(0);
    const Types::Length duration(10);
    track->trackID(&trackID);
    track->trackNumber(&trackNumber);
    track->editRate(&rate);
    track->origin(&origin);
    Sequence* sequence = make<Sequence>(m, StructuralMetadataKeys::sequence());
    sequence->dataDefinition(&kind);
    sequence->duration(&duration);
    if (!component) {
        if (isTimecodeDataDefinition(kind))
            component = make<TimecodeComponent>(m, StructuralMetadataKeys::timecodeComponent());
        else
            component = make<SourceClip>(m, StructuralMetadataKeys::sourceClip());
    }
    // A component passed in also has its data definition and duration overwritten, to agree with
    // the sequence.
    component->dataDefinition(&kind);
    component->duration(&duration);
    sequence->addStructuralComponent(0, component);
    track->sequence(sequence);
    package.addTrack(package.tracksCount(), track);
    return track;
}

} // namespace StructuralTesting
