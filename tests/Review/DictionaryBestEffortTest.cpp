// SMPTE 377M's best-effort durations: the standard dictionary marks the
// Duration of sequences, source clips and timecode components best effort
// with the distinguished value -1, so header metadata whose durations are
// still unknown is incomplete, and the partitions a writer lays out before it
// knows them say so.
#include "GCAnalyzers.h"
#include "GenericContainerTesting.h"
#include "Op1aWriting.h"
#include "StandardDictionary.h"
#include "TestSupport.h"

#include "DataIO/File/FileDataSource.h"
#include "GenericContainer/ClipWrapper/Wrapper.h"
#include "MXFIO/Partition.h"
#include "MXFIO/Reader.h"
#include "MetaMetadata/MetaAttribute.h"
#include "MetaMetadata/MetaMetadataSet.h"
#include "Metadata/Element.h"
#include "Metadata/PartitionMetadataUtilities.h"
#include "Metadata/Structural/Sequence.h"
#include "Metadata/Structural/StructuralMetadataKeys.h"
#include "Metadata/Structural/StructuralMetadataULs.h"
#include "Packs/PartitionPack.h"
#include "Types/Integers.h"

#include <gtest/gtest.h>

#include <string>

using namespace Velmora;
using namespace Velmora::Metadata::Structural;
using MetaMetadata::AttributeRequiredStatus;

namespace {

// Looks up each set by key and the property by its label, then compares the required status and
// the distinguished value with the table. A failed ASSERT ends the whole test, so the cases after
// it do not run.
TEST(DictionaryBestEffort, DurationsOfTimelineComponentsAreBestEffortWithMinusOne)
{
    struct Case {
        const char* name;
        const KLV::Key& key;
        const Types::UniversalLabel& property;
        AttributeRequiredStatus::Status status;
    } const cases[] = {
        {"Sequence", StructuralMetadataKeys::sequence(), StructuralMetadataULs::duration(),
         AttributeRequiredStatus::BEST_EFFORT},
        {"SourceClip", StructuralMetadataKeys::sourceClip(), StructuralMetadataULs::duration(),
         AttributeRequiredStatus::BEST_EFFORT},
        {"TimecodeComponent", StructuralMetadataKeys::timecodeComponent(), StructuralMetadataULs::duration(),
         AttributeRequiredStatus::BEST_EFFORT},
        // A point event, or a segment of a static track, has no duration.
        {"DMSegment", StructuralMetadataKeys::dmSegment(), StructuralMetadataULs::duration(),
         AttributeRequiredStatus::OPTIONAL},
        {"DMSourceClip", StructuralMetadataKeys::dmSourceClip(), StructuralMetadataULs::duration(),
         AttributeRequiredStatus::OPTIONAL},
        // Writers leave it out of header metadata they call complete.
        {"FileDescriptor", StructuralMetadataKeys::fileDescriptor(), StructuralMetadataULs::containerDuration(),
         AttributeRequiredStatus::OPTIONAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MetaMetadata::MetaMetadataSet* set = VelmoraDictionary::standardDictionary()->find(c.key);
        ASSERT_NE(nullptr, set);
        const auto attribute = set->findMetaAttribute(c.property);
        ASSERT_TRUE(attribute.get());
        EXPECT_EQ(c.status, attribute->requiredStatus());
        // The cast gives null both when there is no distinguished value and when it is not a
        // Length, so the best effort cases check the type as well as the number.
        const auto* distinguished = dynamic_cast<const Types::Length*>(attribute->getDistinguishedValue());
        if (c.status == AttributeRequiredStatus::BEST_EFFORT) {
            ASSERT_NE(nullptr, distinguished);
            EXPECT_EQ(-1, distinguished->value());
        } else {
            // The uncast pointer is tested here, so that a distinguished value of another type is
            // not missed.
            EXPECT_EQ(nullptr, attribute->getDistinguishedValue());
        }
    }
}

// Adds a single Sequence to the fixture's header metadata and varies only its Duration. The list
// of incomplete elements and the partition status derived from the metadata must then agree.
TEST(DictionaryBestEffort, UnknownDurationsMakeHeaderMetadataIncomplete)
{
    struct Case {
        const char* name;
        bool present;
        long long duration;
        bool incomplete;
    } const cases[] = {
        {"unknown", true, -1, true},
        {"absent", false, 0, true},
        {"known", true, 25, false},
        {"zero", true, 0, false},
    };
    // Zero is a known duration and counts as complete; only -1 or a missing property makes the
    // metadata incomplete.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GenericContainerTesting::MetadataPtr m =
            GenericContainerTesting::headerMetadata(VelmoraDictionary::standardDictionary());
        auto* sequence = dynamic_cast<Sequence*>(m->createMetadataSet(StructuralMetadataKeys::sequence()));
        ASSERT_NE(nullptr, sequence);
        const Types::Length duration(c.duration);
        // A null pointer stands for leaving the property out, so the 0 in the row for the absent
        // duration is not used.
        sequence->duration(c.present ? &duration : nullptr);

        Templates::vector<Metadata::Element*> incomplete;
        m->incompleteElements(incomplete);
        // The count is exact: the rest of the fixture's metadata must add no incomplete element of
        // its own, or the known and zero cases would fail.
        ASSERT_EQ(c.incomplete ? 1u : 0u, incomplete.size());
        if (c.incomplete) {
            // Addresses are compared, so the element reported has to be the Duration held by this
            // very sequence, not an equal one elsewhere.
            EXPECT_EQ(&sequence->find(StructuralMetadataULs::duration()), incomplete[0]);
        }
        // With false as the second argument both expected states are open ones, and the duration
        // decides only between incomplete and complete.
        EXPECT_EQ(c.incomplete ? Packs::PartitionPack::OPEN_INCOMPLETE : Packs::PartitionPack::OPEN_COMPLETE,
                  Metadata::verifyPartitionMetadataStatus(*m, false));
    }
}

// A writer lays out the header partition before the essence has ended: its
// durations are -1 then, and the pack says incomplete until the partitions
// are rewritten with what the essence gave.
TEST(DictionaryBestEffort, PartitionsWrittenBeforeTheDurationsAreKnownAreIncomplete)
{
    // The same file is built twice, once left as first laid out and once with its partitions
    // rewritten, so the rewrite is the only difference between the passes.
    for (const bool rewrite : {false, true}) {
        SCOPED_TRACE(rewrite ? "rewritten" : "as first written");
        const Templates::Rational<int> rate(25, 1);
        std::unique_ptr<OPBuilders::GenericOPBuilder> builder =
            VelmoraTest::op1aBuilder(VelmoraDictionary::standardDictionary(), "best effort");
        GenericContainer::ClipWrapper::Wrapper wrapper(builder->metadata(), GCTesting::pcmFrameWrapped(), rate,
                                                       Templates::SharedPtr<DataIO::BufferSliceSource>(), 0);
        // 1920 samples in each of 25 units a second make 48000 samples a second, and 5 units last
        // a fifth of a second.
        GCTesting::Settings pcm;
        pcm.samplesPerUnit = 1920;
        pcm.units = 5;
        wrapper.addAnalyzer(GCTesting::shared(new GCTesting::PCMAnalyzer(pcm)));
        VelmoraTest::TempDir dir;
        const VelmoraTest::WrittenFile file =
            VelmoraTest::writeOp1a(*builder, wrapper.commit(), rate, dir.file("file.mxf"), rewrite);

        DataIO::File::FileDataSource source(VelmoraTest::W(file.path.c_str()).c_str(), 65536);
        MXFIO::Reader reader(source, VelmoraDictionary::standardDictionary(), 0);
        // Follows the partitions from the header on until nextPartition gives null. The scope of
        // the trace names the offset of the pack that fails.
        for (MXFIO::Partition* p = reader.headerPartition(); p != nullptr; p = reader.nextPartition(p)) {
            const Packs::PartitionPack& pack = p->partitionPack();
            // Body partitions are passed over, which leaves the header and footer packs to be
            // checked.
            if (pack.partitionKind() == Packs::PartitionPack::BODY_PARTITION)
                continue;
            SCOPED_TRACE("partition at " + std::to_string(p->partitionAbsoluteOffset()));
            // The packs are closed in both passes; only the completeness follows the rewrite.
            EXPECT_FALSE(pack.isOpen());
            EXPECT_EQ(rewrite, pack.isComplete());
        }

        // A second opinion from an outside tool. Where mediainfo is not installed this check is
        // left out and the test can still pass.
        if (VelmoraTest::haveTool("mediainfo")) {
            const std::string info =
                VelmoraTest::runCommand("mediainfo --Inform='General;%Format_Settings%' '" + file.path + "'");
            EXPECT_EQ(rewrite ? "Closed / Complete\n" : "Closed / Incomplete\n", info);
        }
    }
}

} // namespace
