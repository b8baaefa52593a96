// The OP-Atom builder's label and the aggregator that joins the files of one
// clip.
#include "OPBuilderTesting.h"
#include "TestSupport.h"

#include "Metadata/Structural/ContentStorage.h"
#include "Metadata/Structural/DataDefinitionULs.h"
#include "Metadata/Structural/GenericDescriptor.h"
#include "Metadata/Structural/Preface.h"
#include "Metadata/Structural/Sequence.h"
#include "Metadata/Structural/SourceClip.h"
#include "Metadata/Structural/StructuralMetadataKeys.h"
#include "OPBuilders/MaterialPackageProxy.h"
#include "OPBuilders/OPAtomAggregator.h"
#include "OPBuilders/TrackProxy.h"
#include "Types/Integers.h"
#include "Types/UMID32.h"

#include <gtest/gtest.h>

using namespace Velmora;
using namespace OPBuilderTesting;
using OPBuilders::MaterialPackageProxy;
using OPBuilders::OPAtomAggregator;
using OPBuilders::OPAtomBuilder;
using OPBuilders::TrackProxy;
namespace Keys = Metadata::Structural::StructuralMetadataKeys;

namespace {

// The first 13 of the label's 16 bytes as text, with a trailing dot, so that a test appends the
// last three, as in "01.00.00".
const std::string OP_ATOM = "06.0e.2b.34.04.01.01.02.0d.01.02.01.10.";

// Two conditions combine in the byte at index 13: a second clip on a track adds 1 and a second
// track adds 2, so two tracks of two clips give 03. After an update the label in the metadata and
// the one the builder reports must agree.
TEST(OPAtomBuilder, Byte13)
{
    struct Case {
        const char* name;
        unsigned tracks;
        unsigned clips;
        const char* label;
    } cases[] = {
        {"one track one clip", 1, 1, "00.00.00"},
        {"two clips", 1, 2, "01.00.00"},
        {"two tracks", 2, 1, "02.00.00"},
        {"both", 2, 2, "03.00.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Utils::Test::DeterministicScope deterministic;
        std::unique_ptr<OPAtomBuilder> builder = opAtomBuilder();
        EXPECT_EQ(OP_ATOM + "00.00.00", operationalPattern(*builder->metadata()));
        // The file has two tracks in every case, so p.tracks[t] stays in range, and the label 00
        // for one material track shows that the file's own track count does not matter.
        FilePackage p = addFilePackage(*builder->metadata(), 1, {sound(10), sound(10)}, containerLabel(1));
        builder->topLevelFilePackage(*p.package);
        MaterialPackageProxy* m = builder->createMaterialPackage(startTimecode(), rate(25));
        for (unsigned t = 0; t < c.tracks; ++t) {
            TrackProxy* track = m->addTrack(0, nullptr);
            for (unsigned k = 0; k < c.clips; ++k)
                track->addClip(p.package, p.tracks[t]);
        }
        builder->update();
        EXPECT_EQ(OP_ATOM + c.label, operationalPattern(*builder->metadata()));
        EXPECT_EQ(OP_ATOM + c.label, text(builder->currentOP()));
        EXPECT_EQ(std::vector<std::string>{text(Types::UniversalLabel(containerLabel(1)))},
                  essenceContainers(*builder->metadata()));
        // Clips on a track follow each other while tracks run side by side: two clips of 10 give
        // 20, two tracks of one clip stay at 10.
        EXPECT_EQ(static_cast<long long>(10 * c.clips), timecodeDuration(*m->package()));
    }
}

// The two material packages call for different labels: the first has one track with two clips
// (01), the second two tracks with one clip each (02). The expected 01 shows which one decides.
TEST(OPAtomBuilder, JudgesTheFirstMaterialPackage)
{
    Utils::Test::DeterministicScope deterministic;
    std::unique_ptr<OPAtomBuilder> builder = opAtomBuilder();
    builder->update();
    EXPECT_EQ(OP_ATOM + "00.00.00", operationalPattern(*builder->metadata()));

    FilePackage p = addFilePackage(*builder->metadata(), 1, {sound(10), sound(10)}, containerLabel(1));
    builder->topLevelFilePackage(*p.package);
    MaterialPackageProxy* first = builder->createMaterialPackage(startTimecode(), rate(25));
    TrackProxy* track = first->addTrack(0, nullptr);
    track->addClip(p.package, p.tracks[0]);
    track->addClip(p.package, p.tracks[0]);
    // The second proxy replaces the first; its package stays, and is judged
    // (its sequence got no data definition from an update: set it here).
    track->track()->sequence()->dataDefinition(&Metadata::Structural::DataDefinitionULs::audio());
    MaterialPackageProxy* second = builder->createMaterialPackage(startTimecode(), rate(25));
    second->addTrack(0, nullptr)->addClip(p.package, p.tracks[0]);
    second->addTrack(0, nullptr)->addClip(p.package, p.tracks[1]);
    // One file package and both material packages.
    EXPECT_EQ(3u, Metadata::Structural::findPreface(*builder->metadata())->contentStorage()->packagesCount());
    builder->update();
    EXPECT_EQ(OP_ATOM + "01.00.00", operationalPattern(*builder->metadata()));
}

// Builders over one sound track each, with the timecode track placed last.
struct Clip {
    // The three vectors run in parallel, one index for one file of the clip. The files and
    // materials are plain pointers to objects made through the builder at the same index, so the
    // builders must outlive their use.
    std::vector<std::unique_ptr<OPAtomBuilder>> builders;
    std::vector<FilePackage> files;
    std::vector<MaterialPackageProxy*> materials;
};

// File k gets package id k + 1 and duration 10 + k, so three files last 10, 11 and 12 and a mix-up
// between them shows. The file package is added and named as top level first, the material tracks
// are then taken from it, and update runs last.
Clip atomClip(unsigned n)
{
    Clip clip;
    for (unsigned k = 0; k < n; ++k) {
        clip.builders.push_back(opAtomBuilder());
        OPAtomBuilder& b = *clip.builders.back();
        clip.files.push_back(addFilePackage(*b.metadata(), static_cast<unsigned char>(k + 1),
                                            {sound(10 + k)}, containerLabel(1)));
        b.topLevelFilePackage(*clip.files.back().package);
        clip.materials.push_back(b.createMaterialPackage(startTimecode(), rate(25)));
        clip.materials.back()->addTracksFrom(0, clip.files.back().package);
        b.update();
    }
    return clip;
}

// After commit the material packages of all three builders describe the same whole: one shared
// package UID, a timecode track and one sound track for each file.
TEST(OPAtomAggregator, JoinsTheFiles)
{
    Utils::Test::DeterministicScope deterministic;
    Clip clip = atomClip(3);
    OPAtomAggregator aggregator;
    for (auto& b : clip.builders)
        aggregator.addOPAtomBuilder(b.get());
    // A null builder must not count as a fourth file.
    aggregator.addOPAtomBuilder(nullptr);
    const Types::UMID32 shared = *clip.materials[0]->package()->packageUID();
    aggregator.commit();
    for (unsigned i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const Metadata::Structural::MaterialPackage& m = *clip.materials[i]->package();
        EXPECT_EQ(shared, *m.packageUID());
        // One timecode track plus three sound tracks; the assertion ends the test before the loop
        // could reach for a missing track.
        ASSERT_EQ(4u, m.tracksCount());
        for (unsigned t = 0; t < 4; ++t) {
            EXPECT_EQ(t, m.track(t)->trackID()->value());
            if (t == 0)
                continue;
            // Each essence track refers to the file that carries it.
            const auto* sourceClip = dynamic_cast<const Metadata::Structural::SourceClip*>(
                m.track(t)->sequence()->structuralComponent(0));
            // Material track t belongs to file t - 1: track 3 points to files[2], to source track
            // 3, with duration 12.
            EXPECT_EQ(*clip.files[t - 1].package->packageUID(), *sourceClip->sourcePackageUID());
            EXPECT_EQ(t, sourceClip->sourceTrack()->value());
            EXPECT_EQ(10 + t - 1, duration(*m.track(t)));
        }
        const Metadata::Structural::SourcePackage& file = *clip.files[i].package;
        // addFilePackage numbers tracks from 1 in every file, so the second and third files must
        // have been renumbered to 2 and 3.
        EXPECT_EQ(i + 1, file.track(0u)->trackID()->value());
        const auto* descriptor = dynamic_cast<const Metadata::Structural::FileDescriptor*>(file.descriptor());
        // The descriptor has to follow the new track ID, or it would name a track its package no
        // longer has.
        EXPECT_EQ(i + 1, descriptor->linkedTrack()->value());
        EXPECT_EQ(10 + i, descriptor->containerDuration()->value());
    }
}

// This and the next three functions damage the builder at index 1, the number the expected
// messages name. Position 0 is the sound track, as the timecode track is still last before a
// commit.
void noMaterialTrack(Clip& clip)
{
    Metadata::Structural::MaterialPackage& m = *clip.materials[1]->package();
    m.removeTrack(0);
}
// Puts a timecode component ahead of the source clip, so the sequence still holds its clip but
// does not start with it.
void clipNotFirst(Clip& clip)
{
    Metadata::PartitionMetadata& metadata = *clip.builders[1]->metadata();
    auto* component = dynamic_cast<Metadata::Structural::StructuralComponent*>(
        metadata.createMetadataSet(Keys::timecodeComponent()));
    clip.materials[1]->package()->track(0u)->sequence()->addStructuralComponent(0, component);
}
void noDescriptor(Clip& clip)
{
    clip.files[1].package->descriptor(nullptr);
}
// Package 0 is the file package, appended before the material package was created, so index 1 is
// the material package.
void noMaterialPackage(Clip& clip)
{
    Metadata::Structural::findPreface(*clip.builders[1]->metadata())->contentStorage()->removePackage(1);
}

// commit checks every builder before it changes any.
TEST(OPAtomAggregator, RefusesWithoutChange)
{
    struct Case {
        const char* name;
        void (*damage)(Clip&);
        bool structure; // InvalidStructure, else OperationNotAllowed
        const char* message;
    } cases[] = {
        {"one builder", nullptr, false, "opAtomBuilders_.size () > 1: Can only aggregate 2 or more OPAtomBuilder's."},
        {"no material package", noMaterialPackage, true, "OPAtomBuilder 1 has no material package"},
        {"no picture or sound track", noMaterialTrack, true,
         "OPAtomBuilder 1 has no picture or sound track in its material package"},
        {"sequence not starting with a source clip", clipNotFirst, true,
         "OPAtomBuilder 1 has a material picture or sound track whose sequence does not start with a source clip"},
        {"no file descriptor", noDescriptor, true,
         "OPAtomBuilder 1 has a source package with a picture or sound track but no file descriptor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Utils::Test::DeterministicScope deterministic;
        Clip clip = atomClip(2);
        OPAtomAggregator aggregator;
        aggregator.addOPAtomBuilder(clip.builders[0].get());
        // A case without damage leaves the second builder out, so the aggregator holds just one.
        if (c.damage != nullptr) {
            c.damage(clip);
            aggregator.addOPAtomBuilder(clip.builders[1].get());
        }
        // Taken after the damage, so a difference can only come from commit. With the damage in
        // the second builder, an unchanged first one shows that nothing was altered before the
        // check failed.
        const std::vector<unsigned char> before0 = serialized(*clip.builders[0]->metadata());
        const std::vector<unsigned char> before1 = serialized(*clip.builders[1]->metadata());
        // The exception type is a macro argument and cannot come from the table, hence the flag
        // and two calls.
        if (c.structure)
            EXPECT_THROW_MESSAGE(aggregator.commit(), Exceptions::InvalidStructure, c.message);
        else
            EXPECT_THROW_MESSAGE(aggregator.commit(), Exceptions::OperationNotAllowed, c.message);
        EXPECT_EQ(before0, serialized(*clip.builders[0]->metadata()));
        EXPECT_EQ(before1, serialized(*clip.builders[1]->metadata()));
    }
}

} // namespace
