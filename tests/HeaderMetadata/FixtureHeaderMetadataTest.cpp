// The whole header metadata of every partition of every fixture, read with
// the standard dictionary: nothing dark or invalid, every InstanceUID
// indexed, sizes equal to the bytes written, orders 0 to 2 round trip, and
// the status agrees with the partition pack.
#include "HeaderMetadataTesting.h"
#include "StandardDictionary.h"

#include "Metadata/DarkMetadataSet.h"
#include "Metadata/MetadataSet.h"
#include "Metadata/MetadataULs.h"
#include "Metadata/PartitionDictionary.h"
#include "Metadata/PartitionMetadataUtilities.h"
#include "Types/UUID.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace Velmora;
using namespace HeaderMetadataTesting;
using Metadata::MetadataSet;
using Metadata::PartitionMetadata;

namespace {

void checkRoundTrip(PartitionMetadata& m);

class FixtureHeaderMetadata : public testing::TestWithParam<std::string> {};

TEST_P(FixtureHeaderMetadata, LoadsWritesAndLoadsAgain)
{
    const Bytes file = fixtureBytes(GetParam());
    ASSERT_FALSE(file.empty());
    std::vector<PartitionHeader> headers;
    try {
        headers = partitionHeaders(file);
    } catch (const Exceptions::BaseException& e) {
        FAIL() << messageOf(e);
    }
    ASSERT_GE(headers.size(), 1u);
    EXPECT_EQ(2, headers.front().kind);
    // GStreamer repeats the header metadata in the footer.
    if (GetParam().rfind("gst_", 0) == 0) {
        EXPECT_EQ(4, headers.back().kind);
    }
    for (const PartitionHeader& h : headers) {
        SCOPED_TRACE("partition at " + std::to_string(h.offset));
        std::unique_ptr<PartitionMetadata> m;
        try {
            m = loadHeaderMetadata(h.bytes, VelmoraDictionary::standardDictionary());
        } catch (const Exceptions::BaseException& e) {
            FAIL() << messageOf(e);
        }
        EXPECT_GE(m->size(), 10u);
        EXPECT_EQ(m->darkBegin(), m->darkEnd());
        for (PartitionMetadata::iterator i = m->begin(); i != m->end(); ++i) {
            MetadataSet& set = *i->second;
            EXPECT_NE(nullptr, set.metaMetadataSet());
            EXPECT_EQ(0u, set.invalidSize());
            ASSERT_NE(nullptr, set.instanceUID());
            const Templates::vector<MetadataSet*> found = m->find(Metadata::MetadataULs::instanceUID(), *set.instanceUID());
            ASSERT_EQ(1u, found.size());
            EXPECT_EQ(&set, found[0]);
        }
        // The header partition's pack states what the header metadata allows.
        // Written to a pipe, ffmpeg cannot go back to close the header, whose
        // durations stay -1 (unknown): incomplete.
        const bool unknownDurations = h.kind == 2 && GetParam() == "op1a_pipe.mxf";
        if (h.kind == 2) {
            EXPECT_EQ(h.status, Metadata::verifyPartitionMetadataStatus(*m, !unknownDurations));
        }
        EXPECT_EQ(unknownDurations ? Packs::PartitionPack::CLOSED_INCOMPLETE : Packs::PartitionPack::CLOSED_COMPLETE,
                  Metadata::verifyPartitionMetadataStatus(*m, true));

        try {
            checkRoundTrip(*m);
        } catch (const Exceptions::BaseException& e) {
            ADD_FAILURE() << messageOf(e);
        }
    }
}

void checkRoundTrip(PartitionMetadata& m0)
{
    {
        PartitionMetadata* m = &m0;
        const std::vector<std::string> before = graph(*m);
        for (int order = 0; order <= 2; ++order) {
            SCOPED_TRACE("order " + std::to_string(order));
            for (int flags = 0; flags < 4; ++flags) {
                const bool dark = flags & 1, primer = flags & 2;
                const unsigned long long size = m->serializedSize(dark, primer);
                EXPECT_EQ(size, write(*m, dark, order, primer).size()) << dark << primer;
            }
            const Bytes written = write(*m, true, order, true);
            std::unique_ptr<PartitionMetadata> again = loadHeaderMetadata(written, VelmoraDictionary::standardDictionary());
            EXPECT_EQ(before, graph(*again));
            EXPECT_EQ(written, write(*again, true, order, true));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Files, FixtureHeaderMetadata, testing::ValuesIn(VelmoraTest::mxfFixtures()),
                         VelmoraTest::fixtureTestName);

} // namespace
