// On every fixture the typed classes agree with what ffprobe (or, where
// ffprobe cannot open the file, mediainfo's trace) reads from it.
#include "StructuralTesting.h"

#include "Metadata/Structural/ContentStorage.h"
#include "Metadata/Structural/EssenceContainerData.h"
#include "Metadata/Structural/GenericDescriptor.h"
#include "Metadata/Structural/GenericPackage.h"
#include "Metadata/Structural/Identification.h"
#include "Metadata/Structural/Preface.h"
#include "Metadata/Structural/Sequence.h"
#include "Metadata/Structural/StructuralMetadataKeys.h"
#include "Metadata/Structural/Track.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

using namespace Velmora;
using namespace Velmora::Metadata::Structural;
using namespace StructuralTesting;
using Metadata::MetadataSet;

namespace {

std::string upper(std::string s)
{
    // The inner cast is needed because toupper() is undefined for negative values, which a plain
    // char can have.
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// "060e2b34.04010101.0d010201.01010900" or "0x060A..." as plain upper hex.
std::string plainHex(const std::string& s)
{
    std::string out;
    // rfind() with position 0 can match only at the start, so this tests for a leading "0x" and
    // skips it. Dots and dashes are dropped: "0x06-0a.2b" becomes "060A2B".
    for (std::size_t i = s.rfind("0x", 0) == 0 ? 2 : 0; i < s.size(); ++i)
        if (s[i] != '.' && s[i] != '-')
            out += s[i];
    return upper(out);
}

// stoul() stops at the first character that is not a digit, so "12 (0xC)" gives 12. Text that does
// not start with a number, such as an empty item, makes it throw.
unsigned leadingNumber(const std::string& s)
{
    return static_cast<unsigned>(std::stoul(s));
}

class FixtureStructural : public testing::TestWithParam<std::string> {
protected:
    // Loads the fixture and its captured readings before each test. A failed ASSERT here keeps the
    // test body from running, so the bodies use preface and storage without checking them.
    void SetUp() override
    {
        metadata = readerHeaderMetadata(GetParam());
        ASSERT_TRUE(metadata);
        seen = outside(GetParam());
        ASSERT_FALSE(seen.sets.empty()) << "no capture for " << GetParam();
        preface = findPreface(*metadata);
        ASSERT_NE(nullptr, preface);
        storage = preface->contentStorage();
        ASSERT_NE(nullptr, storage);
    }

    // Empty ffprobe values mean the capture has only mediainfo's readings, and the tests then
    // leave out the comparisons with ffprobe.
    bool fromFfprobe() const { return !seen.ffprobe.empty(); }
    const OutsideSet& only(const std::string& name) const
    {
        // Static, so that a reference can still be returned when no set has the name. The mismatch
        // is recorded with EXPECT because ASSERT needs a function returning void; the test goes on
        // with the empty set, or with the first of several.
        static const OutsideSet none;
        std::vector<const OutsideSet*> s = seen.setsNamed(name);
        EXPECT_EQ(1u, s.size()) << name;
        return s.empty() ? none : *s.front();
    }

    // Gives the first material package in storage order, or null when there is none, which the
    // caller has to check.
    MaterialPackage* material() const
    {
        for (unsigned i = 0; i < storage->packagesCount(); ++i)
            if (MaterialPackage* m = dynamic_cast<MaterialPackage*>(storage->package(i)))
                return m;
        return nullptr;
    }

    // preface and storage point into this metadata and are valid only as long as it is.
    std::unique_ptr<Metadata::PartitionMetadata> metadata;
    Outside seen;
    Preface* preface = nullptr;
    ContentStorage* storage = nullptr;
};

TEST_P(FixtureStructural, PrefaceAndIdentificationAgree)
{
    const OutsideSet& mediainfoPreface = only("Preface");
    std::string op;
    // The item can occur more than once under the same name. Only a value of 32 characters is a
    // full 16-byte label in hex; if several are, the last wins, and if none is, op stays empty and
    // the comparisons fail.
    for (auto i = mediainfoPreface.items.equal_range("OperationalPattern"); i.first != i.second; ++i.first)
        if (i.first->second.size() == 32)
            op = i.first->second;
    if (fromFfprobe()) {
        EXPECT_EQ(plainHex(seen.ffprobe.at("format.tags.operational_pattern_ul")), op);
    }
    EXPECT_EQ(op, hexOf(preface->operationalPattern()));

    ASSERT_EQ(1u, preface->identificationsCount());
    const Identification* id = preface->identification(0);
    ASSERT_NE(nullptr, id);
    const OutsideSet& mi = only("Identification");
    EXPECT_EQ(mi.item("CompanyName"), text(id->companyName()));
    EXPECT_EQ(mi.item("ProductName"), text(id->productName()));
    EXPECT_EQ(mi.item("Platform"), text(id->platform()));
    // mediainfo gives UIDs as plain upper-case hex, so the typed value is brought to that form
    // first. ffprobe's values further down are compared with uuidText() as it is.
    EXPECT_EQ(mi.item("ProductUID"), plainHex(uuidText(id->productUID())));
    EXPECT_EQ(mi.item("ThisGenerationUID"), plainHex(uuidText(id->thisGenerationUID())));
    if (fromFfprobe()) {
        EXPECT_EQ(seen.ffprobe.at("format.tags.company_name"), text(id->companyName()));
        EXPECT_EQ(seen.ffprobe.at("format.tags.product_name"), text(id->productName()));
        EXPECT_EQ(seen.ffprobe.at("format.tags.application_platform"), text(id->platform()));
        EXPECT_EQ(seen.ffprobe.at("format.tags.product_uid"), uuidText(id->productUID()));
        EXPECT_EQ(seen.ffprobe.at("format.tags.generation_uid"), uuidText(id->thisGenerationUID()));
    }
}

TEST_P(FixtureStructural, SourceClipsResolveToTheFilePackagesTheReadersName)
{
    MaterialPackage* mp = material();
    ASSERT_NE(nullptr, mp);
    EXPECT_EQ(only("Material Package").item("PackageUID"), hexOf(mp->packageUID()));
    if (fromFfprobe()) {
        EXPECT_EQ(plainHex(seen.ffprobe.at("format.tags.material_package_umid")), hexOf(mp->packageUID()));
    }

    // A set, because clips of several tracks may lead to the same file package, which then counts
    // once.
    std::set<std::string> resolved;
    for (unsigned t = 0; t < mp->tracksCount(); ++t) {
        Track* track = mp->track(t);
        ASSERT_NE(nullptr, track);
        Sequence* sequence = track->sequence();
        ASSERT_NE(nullptr, sequence);
        for (unsigned c = 0; c < sequence->structuralComponentsCount(); ++c) {
            // Components that are not source clips, such as a timecode, refer to no package and
            // are passed over.
            SourceClip* clip = dynamic_cast<SourceClip*>(sequence->structuralComponent(c));
            if (!clip)
                continue;
            GenericPackage* file = clip->sourcePackage();
            // The cast gives null both for an unresolved package and for one of another class, so
            // this one check covers both.
            ASSERT_NE(nullptr, dynamic_cast<SourcePackage*>(file));
            ASSERT_NE(nullptr, clip->sourceTrack());
            // Passing the Types::UInt32 itself selects the lookup by track ID; a plain number
            // would be taken as an index.
            Track* fileTrack = file->track(*clip->sourceTrack());
            ASSERT_NE(nullptr, fileTrack);
            EXPECT_EQ(clip->sourceTrack()->value(), fileTrack->trackID()->value());
            resolved.insert(hexOf(file->packageUID()));
        }
    }
    std::set<std::string> named;
    // mediainfo's list covers the clips of all packages, including those in file packages. Those
    // ending a chain have 64 zeros as package ID and must be left out, since nothing resolves from
    // them.
    for (const OutsideSet* clip : seen.setsNamed("Source Clip"))
        if (clip->item("SourcePackageID") != std::string(64, '0'))
            named.insert(clip->item("SourcePackageID"));
    EXPECT_EQ(named, resolved);
    if (fromFfprobe()) {
        std::set<std::string> streams;
        // The tag name is searched for as part of the key because a stream prefix comes before it.
        // Streams sharing a file package collapse to one entry in the set.
        for (const auto& tag : seen.ffprobe)
            if (tag.first.find(".tags.file_package_umid") != std::string::npos)
                streams.insert(plainHex(tag.second));
        EXPECT_EQ(streams, resolved);
    }
}

TEST_P(FixtureStructural, EssenceContainerDataCarryThePartitionsStreams)
{
    std::vector<const OutsideSet*> mi = seen.setsNamed("Essence Container Data");
    // Must be fatal: the loop below indexes mi with the storage's positions, which also relies on
    // both listing the sets in the same order.
    ASSERT_EQ(mi.size(), storage->essenceContainerDataCount());
    // Collects the stream IDs of the whole file, whatever partition they occur in. A 0 from a
    // partition may land here too, so the body SID is checked against 0 separately.
    std::set<unsigned> bodySIDs, indexSIDs;
    for (const PartitionSIDs& p : seen.partitions) {
        bodySIDs.insert(p.bodySID);
        indexSIDs.insert(p.indexSID);
    }
    for (unsigned i = 0; i < storage->essenceContainerDataCount(); ++i) {
        EssenceContainerData* data = storage->essenceContainerData(i);
        ASSERT_NE(nullptr, data);
        GenericPackage* linked = data->linkedPackage();
        ASSERT_NE(nullptr, dynamic_cast<SourcePackage*>(linked));
        // Looks up by UMID instead of index; the lookup must return the same object that this
        // index gave. The next line does the same for the package.
        EXPECT_EQ(data, storage->essenceContainerData(*linked->packageUID()));
        EXPECT_EQ(linked, storage->package(*linked->packageUID()));
        EXPECT_EQ(mi[i]->item("LinkedPackageUID"), hexOf(linked->packageUID()));
        ASSERT_NE(nullptr, data->bodySID());
        EXPECT_EQ(leadingNumber(mi[i]->item("BodySID")), data->bodySID()->value());
        EXPECT_NE(0u, data->bodySID()->value());
        EXPECT_EQ(1u, bodySIDs.count(data->bodySID()->value()));
        // The index SID may be absent, and then nothing is compared; the body SID is required.
        if (data->indexSID()) {
            EXPECT_EQ(leadingNumber(mi[i]->item("IndexSID")), data->indexSID()->value());
            EXPECT_EQ(1u, indexSIDs.count(data->indexSID()->value()));
        }
    }
}

TEST_P(FixtureStructural, EverySetOfABuiltClassIsAnObjectOfIt)
{
    namespace Keys = StructuralMetadataKeys;
    typedef std::function<bool(MetadataSet*)> Is;
    // Pairs each key with a test for its class. DMSourceClip passes a cast to SourceClip, and
    // MultipleDescriptor one to FileDescriptor, so the entries for those two base classes also
    // rule out the derived one.
    const std::vector<std::pair<const KLV::Key*, Is>> classes = {
        {&Keys::preface(), [](MetadataSet* s) { return dynamic_cast<Preface*>(s) != nullptr; }},
        {&Keys::identification(), [](MetadataSet* s) { return dynamic_cast<Identification*>(s) != nullptr; }},
        {&Keys::contentStorage(), [](MetadataSet* s) { return dynamic_cast<ContentStorage*>(s) != nullptr; }},
        {&Keys::essenceContainerData(),
         [](MetadataSet* s) { return dynamic_cast<EssenceContainerData*>(s) != nullptr; }},
        {&Keys::materialPackage(),
         [](MetadataSet* s) { return dynamic_cast<MaterialPackage*>(s) != nullptr; }},
        {&Keys::sourcePackage(), [](MetadataSet* s) { return dynamic_cast<SourcePackage*>(s) != nullptr; }},
        {&Keys::timelineTrack(), [](MetadataSet* s) { return dynamic_cast<TimelineTrack*>(s) != nullptr; }},
        {&Keys::eventTrack(), [](MetadataSet* s) { return dynamic_cast<EventTrack*>(s) != nullptr; }},
        {&Keys::staticTrack(), [](MetadataSet* s) { return dynamic_cast<StaticTrack*>(s) != nullptr; }},
        {&Keys::sequence(), [](MetadataSet* s) { return dynamic_cast<Sequence*>(s) != nullptr; }},
        {&Keys::sourceClip(),
         [](MetadataSet* s) { return dynamic_cast<SourceClip*>(s) && !dynamic_cast<DMSourceClip*>(s); }},
        {&Keys::timecodeComponent(),
         [](MetadataSet* s) { return dynamic_cast<TimecodeComponent*>(s) != nullptr; }},
        {&Keys::dmSegment(), [](MetadataSet* s) { return dynamic_cast<DMSegment*>(s) != nullptr; }},
        {&Keys::dmSourceClip(), [](MetadataSet* s) { return dynamic_cast<DMSourceClip*>(s) != nullptr; }},
        {&Keys::fileDescriptor(),
         [](MetadataSet* s) {
             // Without the second half, a multiple descriptor created under the plain file
             // descriptor key would pass unnoticed.
             return dynamic_cast<FileDescriptor*>(s) && !dynamic_cast<MultipleDescriptor*>(s);
         }},
        {&Keys::multipleDescriptor(),
         [](MetadataSet* s) { return dynamic_cast<MultipleDescriptor*>(s) != nullptr; }},
    };
    std::map<std::string, unsigned> counted;
    // Walks the sets themselves, so those that no package or preface links to are checked as well.
    // Keys missing from the table are passed over.
    for (auto i = metadata->begin(); i != metadata->end(); ++i) {
        for (const auto& c : classes) {
            if (i->first == *c.first) {
                EXPECT_TRUE(c.second(i->second)) << hexOf(i->first.rawBuffer(), 16);
                ++counted[hexOf(c.first->rawBuffer(), 16)];
            }
        }
    }
    // The counts guard against a loop that matched nothing. operator[] gives 0 for a class that
    // never occurred, which equals an empty list from mediainfo.
    EXPECT_EQ(seen.setsNamed("Timeline Track").size(), counted[hexOf(Keys::timelineTrack().rawBuffer(), 16)]);
    EXPECT_EQ(seen.setsNamed("Source Clip").size(), counted[hexOf(Keys::sourceClip().rawBuffer(), 16)]);
    EXPECT_EQ(seen.setsNamed("Sequence").size(), counted[hexOf(Keys::sequence().rawBuffer(), 16)]);
    EXPECT_EQ(seen.setsNamed("Multiple Descriptor").size(),
              counted[hexOf(Keys::multipleDescriptor().rawBuffer(), 16)]);
}

TEST_P(FixtureStructural, SourcePackagesReachTheirMultipleDescriptors)
{
    unsigned multiples = 0;
    for (unsigned i = 0; i < storage->packagesCount(); ++i) {
        SourcePackage* file = dynamic_cast<SourcePackage*>(storage->package(i));
        if (!file)
            continue;
        // A source package with another kind of descriptor, or none, is skipped here; the count
        // after the loop catches a multiple descriptor that was not reached.
        if (MultipleDescriptor* multiple = dynamic_cast<MultipleDescriptor*>(file->descriptor())) {
            ++multiples;
            EXPECT_EQ(static_cast<GenericDescriptor*>(multiple), file->descriptor());
            // One sub-descriptor per track with essence.
            unsigned essenceTracks = 0;
            for (unsigned t = 0; t < file->tracksCount(); ++t) {
                Sequence* sequence = file->track(t)->sequence();
                // Only the first component decides. A timecode track starts with a
                // TimecodeComponent and so needs no sub-descriptor; a missing or empty sequence
                // does not count either.
                if (sequence && sequence->structuralComponentsCount() &&
                    dynamic_cast<SourceClip*>(sequence->structuralComponent(0)))
                    ++essenceTracks;
            }
            EXPECT_EQ(essenceTracks, multiple->subDescriptorsCount());
        }
    }
    EXPECT_EQ(seen.setsNamed("Multiple Descriptor").size(), multiples);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FixtureStructural, testing::ValuesIn(VelmoraTest::mxfFixtures()),
                         VelmoraTest::fixtureTestName);

} // namespace
