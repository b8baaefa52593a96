// The generic builder: the skeleton it makes, the label it derives, the
// essence-container batch, and the failures of update.
#include "OPBuilderTesting.h"
#include "StandardDictionary.h"
#include "TestSupport.h"

#include "Metadata/Structural/ContentStorage.h"
#include "Metadata/Structural/DataDefinitionULs.h"
#include "Metadata/Structural/GenericDescriptor.h"
#include "Metadata/Structural/Identification.h"
#include "Metadata/Structural/Preface.h"
#include "Metadata/Structural/Sequence.h"
#include "Metadata/Structural/StructuralMetadataKeys.h"
#include "Metadata/Structural/StructuralMetadataULs.h"
#include "Metadata/Structural/Wrappings.h"
#include "OPBuilders/MaterialPackageProxy.h"
#include "OPBuilders/TrackProxy.h"
#include "Types/ProductVersion.h"
#include "Types/Timestamp.h"
#include "Types/UMID32.h"
#include "Types/UUID.h"
#include "Types/UTF16String.h"
#include "Types/VersionType.h"
#include "Utils/Version.h"

#include <gtest/gtest.h>

using namespace Velmora;
using namespace OPBuilderTesting;
using OPBuilders::GenericOPBuilder;
using OPBuilders::MaterialPackageProxy;
using OPBuilders::TrackProxy;
namespace Keys = Metadata::Structural::StructuralMetadataKeys;

namespace {

// The first twelve bytes of the label are the same throughout these tests; a case gives the last
// four.
const char* const OP_PREFIX = "06.0e.2b.34.04.01.01.01.0d.01.02.01.";

std::string op(const char* tail)
{
    return std::string(OP_PREFIX) + tail;
}

Metadata::Structural::Preface& prefaceOf(GenericOPBuilder& builder)
{
    return *Metadata::Structural::findPreface(*builder.metadata());
}

MaterialPackageProxy* material(GenericOPBuilder& builder)
{
    return builder.createMaterialPackage(startTimecode(), rate(25));
}

// The build functions are plain pointers, so the lambdas in the table must not capture anything.
struct LabelCase {
    const char* name;
    void (*build)(GenericOPBuilder&);
    const char* beforeUpdate; // currentOP bytes 12-15 before update
    const char* afterUpdate;  // and the Preface's label after it
};

// Of the last four bytes, the first tells how clips fill a track (01 one whole clip, 02 several,
// 03 a part), the second how packages combine (01 one, 02 file packages side by side, 03 alternate
// material packages), and the third carries flags on top of 01. The first byte and the 03 for
// alternates show in currentOP at once; the 02 for ganging and the flags appear after update().
const LabelCase LABEL_CASES[] = {
    {"one package one clip each", [](GenericOPBuilder& b) {
         // q is in the metadata but no clip refers to it, so it does not count as ganged. Two
         // tracks playing the same package do not either.
         FilePackage p = addFilePackage(*b.metadata(), 1, {picture(10)}, containerLabel(1));
         FilePackage q = addFilePackage(*b.metadata(), 2, {sound(10)}, containerLabel(2));
         MaterialPackageProxy* m = material(b);
         m->addTrack(0, nullptr)->addClip(p.package, p.tracks[0]);
         m->addTrack(0, nullptr)->addClip(p.package, p.tracks[0]);
         (void)q;
     }, "01.01.01.00", "01.01.01.00"},
    {"two essence tracks in a file package", [](GenericOPBuilder& b) {
         // The essence tracks are counted in update(), which adds the flag 08 and turns the third
         // byte from 01 into 09.
         FilePackage p = addFilePackage(*b.metadata(), 1, {picture(10), sound(10), timecode(10)}, containerLabel(1));
         material(b)->addTracksFrom(0, p.package);
     }, "01.01.01.00", "01.01.09.00"},
    {"ganged file packages", [](GenericOPBuilder& b) {
         FilePackage p = addFilePackage(*b.metadata(), 1, {picture(10)}, containerLabel(1));
         FilePackage q = addFilePackage(*b.metadata(), 2, {sound(10)}, containerLabel(2));
         MaterialPackageProxy* m = material(b);
         m->addTracksFrom(0, p.package);
         m->addTracksFrom(0, q.package);
     }, "01.01.01.00", "01.02.01.00"},
    {"alternate packages stay 3", [](GenericOPBuilder& b) {
         // The second material package plays both p and q, which on its own would be ganging, but
         // two material packages already make 03 and update() does not lower it to 02.
         FilePackage p = addFilePackage(*b.metadata(), 1, {picture(10)}, containerLabel(1));
         FilePackage q = addFilePackage(*b.metadata(), 2, {sound(10)}, containerLabel(2));
         material(b)->addTracksFrom(0, p.package);
         MaterialPackageProxy* second = material(b);
         second->addTracksFrom(0, p.package);
         second->addTracksFrom(0, q.package);
     }, "01.03.01.00", "01.03.01.00"},
    {"second clip", [](GenericOPBuilder& b) {
         FilePackage p = addFilePackage(*b.metadata(), 1, {picture(10)}, containerLabel(1));
         TrackProxy* t = material(b)->addTrack(0, nullptr);
         t->addClip(p.package, p.tracks[0]);
         t->addClip(p.package, p.tracks[0]);
     }, "02.01.01.00", "02.01.01.00"},
    {"sub-clip", [](GenericOPBuilder& b) {
         FilePackage p = addFilePackage(*b.metadata(), 1, {picture(10)}, containerLabel(1));
         material(b)->addTrack(0, nullptr)->addSubClip(p.package, p.tracks[0], 2, 5);
     }, "03.01.01.00", "03.01.01.00"},
    {"sub-clip of the whole track", [](GenericOPBuilder& b) {
         // Start 0 and length 10 cover the whole track of 10 units, so this counts as a plain
         // clip, unlike the arguments 2 and 5 of the case before, which leave part of it out.
         FilePackage p = addFilePackage(*b.metadata(), 1, {picture(10)}, containerLabel(1));
         material(b)->addTrack(0, nullptr)->addSubClip(p.package, p.tracks[0], 0, 10);
     }, "01.01.01.00", "01.01.01.00"},
    {"sub-clip of a source without Duration", [](GenericOPBuilder& b) {
         SourceTrack open = picture(10);
         // Without a Duration the builder cannot tell that 10 is the whole length, so the same
         // arguments now count as a part.
         open.hasDuration = false;
         FilePackage p = addFilePackage(*b.metadata(), 1, {open}, containerLabel(1));
         material(b)->addTrack(0, nullptr)->addSubClip(p.package, p.tracks[0], 0, 10);
     }, "03.01.01.00", "03.01.01.00"},
    {"external essence switched on", [](GenericOPBuilder& b) {
         // No material package is made here: the switch alone adds the flag 02 to the third byte,
         // and it shows after update().
         addFilePackage(*b.metadata(), 1, {picture(10)}, containerLabel(1));
         b.externalEssence(true);
     }, "01.01.01.00", "01.01.03.00"},
};

// gtest finds this function by its name and prints the case's name in messages instead of the
// struct's raw bytes.
void PrintTo(const LabelCase& c, std::ostream* os)
{
    *os << c.name;
}

class LabelTable : public testing::TestWithParam<LabelCase> {};

TEST_P(LabelTable, DerivesTheLabel)
{
    Utils::Test::DeterministicScope deterministic;
    std::unique_ptr<GenericOPBuilder> builder = genericBuilder();
    GetParam().build(*builder);
    EXPECT_EQ(op(GetParam().beforeUpdate), text(builder->currentOP()));
    // The Preface keeps the plainest label until update() writes the derived one, even where
    // currentOP has already moved on.
    EXPECT_EQ(op("01.01.01.00"), operationalPattern(*builder->metadata()));
    builder->update();
    EXPECT_EQ(op(GetParam().afterUpdate), operationalPattern(*builder->metadata()));
    EXPECT_EQ(op(GetParam().afterUpdate), text(builder->currentOP()));
}

// Parameterized test names may hold just letters, digits and underscores, so the readable case
// names go through caseName.
INSTANTIATE_TEST_SUITE_P(Cases, LabelTable, testing::ValuesIn(LABEL_CASES),
                         [](const testing::TestParamInfo<LabelCase>& info) { return caseName(info.param.name); });

TEST(GenericOPBuilder, BuildsTheSkeleton)
{
    Utils::Test::DeterministicScope deterministic;
    // The second flag adds 04 to the label's third byte, 01 to 05, and the Preface has it from the
    // start, without an update().
    std::unique_ptr<GenericOPBuilder> builder = genericBuilder(false, true);
    Metadata::Structural::Preface& preface = prefaceOf(*builder);
    EXPECT_EQ(op("01.01.05.00"), operationalPattern(*builder->metadata()));
    ASSERT_NE(nullptr, preface.version());
    EXPECT_EQ(Types::VersionType(1, 2), *preface.version());
    ASSERT_NE(nullptr, preface.objectModelVersion());
    EXPECT_EQ(1u, preface.objectModelVersion()->value());
    EXPECT_EQ(0u, preface.dmSchemesCount());
    ASSERT_EQ(1u, preface.identificationsCount());
    const Metadata::Structural::Identification& id = *preface.identification(0);
    EXPECT_EQ("Velmora Tests", VelmoraTest::N(id.companyName()->value()));
    EXPECT_EQ("opbuilders", VelmoraTest::N(id.productName()->value()));
    EXPECT_EQ("1.0", VelmoraTest::N(id.versionString()->value()));
    // Addresses are compared, not values: the reference has to lead to this very set in the
    // metadata.
    EXPECT_EQ(&id, preface.generation());
    ASSERT_NE(nullptr, preface.contentStorage());
    EXPECT_EQ(&id, preface.contentStorage()->generation());
    // Without a timestamp, the current (here the fixed) date in both places.
    ASSERT_NE(nullptr, preface.lastModifiedDate());
    EXPECT_EQ(*preface.lastModifiedDate(), *id.modifiedDate());
    EXPECT_EQ(Types::Timestamp(2003, 1, 1, 1, 0, 0, static_cast<unsigned short>(0)), *id.modifiedDate());
    EXPECT_EQ("win32", VelmoraTest::N(id.platform()->value()));
}

TEST(GenericOPBuilder, ToolkitVersionFollowsTheProductVersion)
{
    const Types::ProductVersion zeros(0, 0, 0, 0, Types::ProductVersion::VERSION_UNKNOWN);
    const Types::ProductVersion product(2, 5, 1, 7, Types::ProductVersion::VERSION_RELEASED);
    // A real product version makes the builder record the library's own version as the toolkit
    // version. A version of all zeros is recorded for both, and a null one leaves both out.
    const Types::ProductVersion library(Version::major(), Version::minor(), Version::patch(), Version::build(),
                                        Version::releaseVersion());
    struct Case {
        const char* name;
        const Types::ProductVersion* given;
        const Types::ProductVersion* toolkit;
    } cases[] = {{"none", nullptr, nullptr}, {"all zeros", &zeros, &zeros}, {"a real version", &product, &library}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<GenericOPBuilder> builder = genericBuilder(false, false, c.given);
        const Metadata::Structural::Identification& id = *prefaceOf(*builder).identification(0);
        if (c.given == nullptr) {
            EXPECT_EQ(nullptr, id.productVersion());
            EXPECT_EQ(nullptr, id.toolkitVersion());
            continue;
        }
        ASSERT_NE(nullptr, id.productVersion());
        EXPECT_EQ(*c.given, *id.productVersion());
        ASSERT_NE(nullptr, id.toolkitVersion());
        EXPECT_EQ(*c.toolkit, *id.toolkitVersion());
    }
}

TEST(GenericOPBuilder, EssenceContainerBatchIsSortedAndUnique)
{
    Utils::Test::DeterministicScope deterministic;
    std::unique_ptr<GenericOPBuilder> builder = genericBuilder();
    // The labels 9, 3 and 9 must come out as 3 and 9. The fourth package has no label and adds
    // nothing, which is not the error that a descriptor stripped of its label raises in
    // UpdateFailures.
    addFilePackage(*builder->metadata(), 1, {picture(10)}, containerLabel(9));
    addFilePackage(*builder->metadata(), 2, {sound(10)}, containerLabel(3));
    addFilePackage(*builder->metadata(), 3, {sound(10)}, containerLabel(9));
    addFilePackage(*builder->metadata(), 4, {sound(10)}, nullptr);
    builder->update();
    EXPECT_EQ((std::vector<std::string>{text(Types::UniversalLabel(containerLabel(3))),
                                        text(Types::UniversalLabel(containerLabel(9)))}),
              essenceContainers(*builder->metadata()));

    // External essence empties the batch at the next update.
    builder->externalEssence(true);
    // update() rebuilds the batch rather than adding to it, so the two labels go although the
    // packages are still there.
    builder->update();
    EXPECT_TRUE(essenceContainers(*builder->metadata()).empty());
}

TEST(GenericOPBuilder, MultipleWrappingsLabelCanBeSuppressed)
{
    const std::string multiple = text(Metadata::Structural::Wrappings::multipleWrapping());
    EXPECT_EQ("06.0e.2b.34.04.01.01.03.0d.01.03.01.02.7f.01.00", multiple);
    for (bool suppress : {false, true}) {
        SCOPED_TRACE(suppress ? "suppressed" : "kept");
        Utils::Test::DeterministicScope deterministic;
        std::unique_ptr<GenericOPBuilder> builder = genericBuilder();
        Metadata::PartitionMetadata& m = *builder->metadata();
        // The package is made without a label because a descriptor built by hand is attached
        // below: a multiple descriptor with the multiple-wrapping label over two sound descriptors
        // with labels of their own.
        FilePackage p = addFilePackage(m, 1, {picture(10), sound(10)}, nullptr);
        auto* top = dynamic_cast<Metadata::Structural::MultipleDescriptor*>(
            m.createMetadataSet(Keys::multipleDescriptor()));
        top->essenceContainer(&Metadata::Structural::Wrappings::multipleWrapping());
        // Added as 7 and then 5, so the expected order 5, 7 cannot come from the order of
        // insertion.
        for (unsigned char last : {7, 5}) {
            auto* sub = dynamic_cast<Metadata::Structural::FileDescriptor*>(
                m.createMetadataSet(Keys::genericSoundEssenceDescriptor()));
            const Types::UniversalLabel label(containerLabel(last));
            sub->essenceContainer(&label);
            top->addSubDescriptor(top->subDescriptorsCount(), sub);
        }
        p.package->descriptor(top);
        builder->suppressMultipleWrappingsUL(suppress);
        builder->update();
        std::vector<std::string> expected{text(Types::UniversalLabel(containerLabel(5))),
                                          text(Types::UniversalLabel(containerLabel(7)))};
        // Suppression takes out this one label; those of the sub-descriptors stay in the batch.
        if (!suppress)
            expected.push_back(multiple);
        EXPECT_EQ(expected, essenceContainers(m));
    }
}

// A failing update writes nothing after the failing step; a failure in the
// batch leaves the batch as the last update made it.
TEST(GenericOPBuilder, UpdateFailures)
{
    struct Case {
        const char* name;
        // Applied after one good update(), so that there is a batch to lose when the second one
        // fails.
        void (*damage)(Metadata::PartitionMetadata&, FilePackage&);
        const char* message;
    } cases[] = {
        {"track without sequence",
         [](Metadata::PartitionMetadata&, FilePackage& p) { p.tracks[0]->sequence(nullptr); },
         "seq != 0: Track has no sequence"},
        {"sequence without data definition",
         [](Metadata::PartitionMetadata&, FilePackage& p) {
             clearValue(*p.tracks[0]->sequence(), Metadata::Structural::StructuralMetadataULs::dataDefinition());
         },
         "definition != 0: Sequence has no Data Definition"},
        {"descriptor without label",
         [](Metadata::PartitionMetadata& m, FilePackage&) {
             // A second package gets a valid label, which is then cleared from its descriptor; as
             // the newest package it is the last in storage. The first package is still good, so a
             // batch rewritten label by label could already have changed when the failure comes.
             addFilePackage(m, 9, {sound(10)}, containerLabel(4));
             auto* storage = Metadata::Structural::findPreface(m)->contentStorage();
             auto* late = dynamic_cast<Metadata::Structural::SourcePackage*>(
                 storage->package(storage->packagesCount() - 1));
             clearValue(*late->descriptor(), Metadata::Structural::StructuralMetadataULs::essenceContainer());
         },
         "ul != 0: FileDescriptor doesn't have a EssenceContainer UL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Utils::Test::DeterministicScope deterministic;
        std::unique_ptr<GenericOPBuilder> builder = genericBuilder();
        Metadata::PartitionMetadata& m = *builder->metadata();
        FilePackage p = addFilePackage(m, 1, {picture(10), sound(10)}, containerLabel(1));
        builder->update();
        const std::vector<std::string> batch = essenceContainers(m);
        ASSERT_EQ(1u, batch.size());
        c.damage(m, p);
        // The text includes the failed condition, so an InvalidFormat from some other check does
        // not pass.
        EXPECT_THROW_MESSAGE(builder->update(), Exceptions::InvalidFormat, c.message);
        EXPECT_EQ(batch, essenceContainers(m));
    }
}

TEST(GenericOPBuilder, GivenPackageUIDAndTimestamp)
{
    Utils::Test::DeterministicScope deterministic;
    const Types::Timestamp when(2020, 6, 1, 12, 30, 0, static_cast<unsigned short>(0));
    static const unsigned char product[16] = {1};
    GenericOPBuilder builder(VelmoraDictionary::standardDictionary(), VelmoraTest::W("c"), VelmoraTest::W("p"),
                             VelmoraTest::W("v"), Types::UUID(product), nullptr, &when, false, false);
    // The first four bytes open a UMID as SMPTE defines it. The last byte is not zero, so a UID
    // cut short on its way into the package would compare unequal.
    unsigned char bytes[32] = {0x06, 0x0a, 0x2b, 0x34};
    bytes[31] = 0x42;
    const Types::UMID32 uid(bytes);
    MaterialPackageProxy* m = builder.createMaterialPackage(startTimecode(), rate(25), uid);
    // The given UID takes the place of a generated one, and the given timestamp goes into the
    // package as well as the Preface, so the fixed date of the deterministic scope must not appear
    // in either.
    EXPECT_EQ(uid, *m->package()->packageUID());
    EXPECT_EQ(when, *m->package()->packageCreationDate());
    EXPECT_EQ(when, *prefaceOf(builder).lastModifiedDate());
    EXPECT_EQ(m->package(), prefaceOf(builder).contentStorage()->package(0));
}

} // namespace
