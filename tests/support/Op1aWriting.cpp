/*
 * Builds header metadata, drives a creator over one source until it is done, then rewrites the two
 * outer partitions in place. The builder is shared state: writeOp1a adds a material package to it
 * and updates it before the creator takes its metadata, and with rewrite set updates it again once
 * the essence is written. A creator that does not finish, or a partition that cannot be rewritten,
 * ends in std::runtime_error.
 */
#include "Op1aWriting.h"

#include "TestSupport.h"

#include "DataIO/File/FileDataSink.h"
#include "MXFIO/Creator.h"
#include "Metadata/Structural/GenericPackage.h"
#include "OPBuilders/MaterialPackageProxy.h"
#include "Types/ProductVersion.h"
#include "Types/UUID.h"
#include "Utils/SMPTETimeCode.h"

#include <stdexcept>

namespace VelmoraTest {

using namespace Velmora;

std::unique_ptr<OPBuilders::GenericOPBuilder> op1aBuilder(Templates::SharedPtr<MetaMetadata::Dictionary> dictionary,
                                                          const char* product)
{
    static const unsigned char productUID[16] = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80,
                                                 0x90, 0xa0, 0xb0, 0xc0, 0xd0, 0xe0, 0xf0, 0x03};
    const Types::ProductVersion version(1, 0, 0, 0, Types::ProductVersion::VERSION_RELEASED);
    return std::unique_ptr<OPBuilders::GenericOPBuilder>(new OPBuilders::GenericOPBuilder(
        dictionary, W("Velmora Tests"), W(product), W("1.0"), Types::UUID(productUID), &version, nullptr, false,
        false));
}

WrittenFile writeOp1a(OPBuilders::GenericOPBuilder& builder, Templates::auto_ptr<GenericContainer::Source> source,
                      const Templates::Rational<int>& rate, const std::string& path, bool rewrite)
{
    WrittenFile out;
    out.path = path;
    // Fetched before source is handed to the creator, since the material package needs its tracks
    // first.
    Metadata::Structural::SourcePackage& package = source->sourcePackage();
    builder.createMaterialPackage(Utils::TimeCode(rate.numerator() / rate.denominator(), 0, false), rate)
        ->addTracksFrom(0, &package);
    builder.update();

    DataIO::File::FileDataSink sink(W(path.c_str()).c_str(), false, 65536);
    MXFIO::Creator creator(builder.metadata(), sink, 4096, 0);
    creator.addEssenceContainer(source, MXFIO::INDEX_NONE, MXFIO::INDEX_ALL_SEGMENTS, false,
                                MXFIO::INDEX_SEGMENT_CHOOSE);
    bool done = false;
    // The cap turns a creator that never reports DONE into an exception rather than a test that
    // hangs.
    for (int call = 0; call < 1000000 && !done; ++call)
        done = creator.writeUnit(true) == MXFIO::PullCreator::DONE;
    if (!done)
        throw std::runtime_error("the creator did not finish " + path);
    creator.finishWork(sink);
    // The packs are keyed by offset, so after finishWork the last entry is the footer.
    out.footer = creator.partitionPacks().rbegin()->first;
    if (rewrite) {
        // The file package is complete now: the material package follows it.
        builder.update();
        // The sink is moved to each pack before its partition is updated; partitions between these
        // two stay as first written.
        for (unsigned long long offset : {0ULL, out.footer}) {
            sink.seek(offset);
            if (!creator.updatePartition(offset, true))
                throw std::runtime_error("the partition at " + std::to_string(offset) + " cannot be rewritten");
        }
    }
    sink.flush();
    return out;
}

} // namespace VelmoraTest
