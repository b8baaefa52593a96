// The operational-pattern builder and its proxies on header metadata they did
// not expect: a file package track that does not resolve, and a set factory
// that makes another class for a structural key.
#include "OPBuilderTesting.h"
#include "TestSupport.h"

#include "Metadata/MetadataSetFactory.h"
#include "OPBuilders/MaterialPackageProxy.h"
#include "Metadata/Structural/SourcePackage.h"
#include "Metadata/Structural/Structural.h"
#include "Metadata/Structural/StructuralMetadataKeys.h"
#include "Metadata/Structural/TrackableMetadataSet.h"
#include "Types/UUID.h"

#include <gtest/gtest.h>

using namespace Velmora;
using namespace OPBuilderTesting;
namespace Keys = Velmora::Metadata::Structural::StructuralMetadataKeys;

namespace {

TEST(GenericOPBuilderUpdate, AFilePackageTrackThatDoesNotResolveIsRefused)
{
    Utils::Test::DeterministicScope deterministic;
    std::unique_ptr<OPBuilders::GenericOPBuilder> builder = genericBuilder();
    Metadata::PartitionMetadata& m = *builder->metadata();
    FilePackage p = addFilePackage(m, 1, {picture(10), sound(10)}, containerLabel(1));
    builder->update();
    const std::vector<std::string> batch = essenceContainers(m);
    ASSERT_TRUE(m.removeMetadataSet(Types::UUID(*p.tracks[0]->instanceUID())));
    ASSERT_EQ(2u, p.package->tracksCount());
    EXPECT_EQ(nullptr, p.package->track(0u));
    EXPECT_THROW_MESSAGE(builder->update(), Exceptions::InvalidFormat, "track != 0: Track is null");
    EXPECT_EQ(batch, essenceContainers(m));
}

// A trackable class of the host's, registered for a structural key.
class HostSet : public Metadata::Structural::TrackableMetadataSet {
public:
    HostSet(const KLV::Key& key, const MetaMetadata::MetaMetadataSet* definition, Metadata::MetadataSetOwner* owner)
        : TrackableMetadataSet(key, definition, owner)
    {
    }
};

Metadata::MetadataSet* hostSet(const KLV::Key& key, const MetaMetadata::MetaMetadataSet* definition,
                               Metadata::MetadataSetOwner* owner)
{
    return new HostSet(key, definition, owner);
}

Metadata::MetadataSet* plainSet(const KLV::Key& key, const MetaMetadata::MetaMetadataSet* definition,
                                Metadata::MetadataSetOwner* owner)
{
    return new Metadata::MetadataSet(key, definition, owner);
}

// The proxies refuse a set of another class with a typed error and remove
// it again; a material package is made once the creators are the structural
// ones.
TEST(MaterialPackageProxy, ASetFactoryMakingAnotherClassIsRefused)
{
    const struct Case {
        const char* name;
        const KLV::Key& key;
        Metadata::MetadataSetCreator creator;
    } cases[] = {
        {"a trackable host class for the timecode sequence", Keys::sequence(), &hostSet},
        {"a trackable host class for the material package", Keys::materialPackage(), &hostSet},
        {"a plain set for the timecode track", Keys::timelineTrack(), &plainSet},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Utils::Test::DeterministicScope deterministic;
        std::unique_ptr<OPBuilders::GenericOPBuilder> builder = genericBuilder();
        Metadata::PartitionMetadata& m = *builder->metadata();
        const std::size_t before = m.find(c.key).size();
        Metadata::MetadataSetFactory::instance().registerCreator(c.key, c.creator);
        std::string outcome = "made";
        try {
            builder->createMaterialPackage(startTimecode(), rate(25));
        } catch (const Exceptions::InvalidMetadataSet&) {
            outcome = "refused";
        }
        Metadata::Structural::initialize(); // the structural creators again
        EXPECT_EQ("refused", outcome);
        EXPECT_EQ(before, m.find(c.key).size());
        EXPECT_NE(nullptr, builder->createMaterialPackage(startTimecode(), rate(25))->package());
    }
}

} // namespace
