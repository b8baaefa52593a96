/*
 * Builds the small structure the whole-graph tests start from and loads written metadata back for
 * comparison. smallGraph makes its sets in one PartitionMetadata, links them from the Preface down
 * and hands out plain pointers to them, which are usable while the m of the Small lives. reload
 * reads with the standard dictionary, whichever dictionary the bytes were written with, and fills
 * in the order of the sets as it loads.
 */
#include "WholeGraphTesting.h"

#include "StandardDictionary.h"
#include "TestSupport.h"

#include "Metadata/Structural/DataDefinitionULs.h"
#include "Metadata/Structural/Sequence.h"
#include "Metadata/Structural/StructuralMetadataKeys.h"
#include "Types/Integers.h"
#include "Metadata/Structural/PackageHelpers.h"
#include "Types/Rational.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Velmora;
using namespace Velmora::Metadata::Structural;
using Metadata::MetadataSet;
using Metadata::PartitionMetadata;
using StructuralTesting::addTimelineTrack;
using StructuralTesting::make;

namespace WholeGraphTesting {

namespace {

} // namespace

TimelineTrack* addTrack(PartitionMetadata& m, GenericPackage& package, unsigned id,
                        const Types::UniversalLabel& kind)
{
    return addTimelineTrack(m, package, id, id, kind, nullptr);
}

GenericPackage* firstMaterialPackage(PartitionMetadata& m)
{
    ContentStorage* storage = findPreface(m)->contentStorage();
    for (unsigned i = 0; i < storage->packagesCount(); ++i) {
        // An entry that resolves to nothing gives a null package, which the cast passes through as
        // null, so it is skipped like a package of another class.
        if (dynamic_cast<MaterialPackage*>(storage->package(i)))
            return storage->package(i);
    }
    return nullptr;
}

Small smallGraph(Templates::SharedPtr<MetaMetadata::Dictionary> dictionary)
{
    Small s;
    s.m = HeaderMetadataTesting::emptyMetadata(dictionary);
    PartitionMetadata& m = *s.m;
    s.preface = make<Preface>(m, StructuralMetadataKeys::preface());
    s.storage = make<ContentStorage>(m, StructuralMetadataKeys::contentStorage());
    s.preface->contentStorage(s.storage);
    s.source = make<SourcePackage>(m, StructuralMetadataKeys::sourcePackage());
    s.material = make<MaterialPackage>(m, StructuralMetadataKeys::materialPackage());
    // Source before material, and below the timecode track last, so that a regrouping write has
    // something to move.
    s.storage->appendPackage(s.source);
    s.storage->appendPackage(s.material);
    s.tracks.push_back(addTrack(m, *s.material, 1, DataDefinitionULs::picture()));
    s.tracks.push_back(addTrack(m, *s.material, 2, DataDefinitionULs::audio()));
    s.tracks.push_back(addTrack(m, *s.material, 3, DataDefinitionULs::timecode12MInactive()));
    return s;
}

Reloaded reload(const Bytes& written)
{
    Reloaded r;
    r.m = HeaderMetadataTesting::loadHeaderMetadata(written, VelmoraDictionary::standardDictionary(), &r.order);
    return r;
}

Types::UUID uuid(unsigned char last)
{
    // The bytes not listed are zero; only the last one tells two values apart.
    unsigned char b[16] = {0x5a, 0x11, 0xde, 0xad};
    b[15] = last;
    return Types::UUID(b);
}


} // namespace WholeGraphTesting
