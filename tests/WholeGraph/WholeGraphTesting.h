// What the whole-graph tests share: a small hand-made structure, a text of
// a whole graph, and written header metadata read back in written order.
#pragma once

#include "StructuralTesting.h"

#include "Metadata/MetadataSet.h"
#include "Metadata/PartitionMetadata.h"
#include "Metadata/Structural/ContentStorage.h"
#include "Metadata/Structural/GenericPackage.h"
#include "Metadata/Structural/Preface.h"
#include "Metadata/Structural/Track.h"
#include "MetaMetadata/Dictionary.h"
#include "Templates/SharedPtr.h"
#include "Types/UUID.h"

#include <memory>
#include <string>
#include <vector>

namespace WholeGraphTesting {

using HeaderMetadataTesting::Bytes;

// Preface, ContentStorage listing a source package before a material
// package; the material package holds a picture, a sound and a timecode
// track (in that order), each with a sequence of one component.
struct Small {
    std::unique_ptr<Velmora::Metadata::PartitionMetadata> m;
    Velmora::Metadata::Structural::Preface* preface = nullptr;
    Velmora::Metadata::Structural::ContentStorage* storage = nullptr;
    Velmora::Metadata::Structural::GenericPackage* source = nullptr;
    Velmora::Metadata::Structural::GenericPackage* material = nullptr;
    std::vector<Velmora::Metadata::Structural::TimelineTrack*> tracks;
};
Small smallGraph(Velmora::Templates::SharedPtr<Velmora::MetaMetadata::Dictionary> dictionary);

// The first material package the Preface's ContentStorage lists, null when
// none.
Velmora::Metadata::Structural::GenericPackage* firstMaterialPackage(Velmora::Metadata::PartitionMetadata& m);

// A timeline track with a sequence of one source clip (or timecode
// component for a timecode kind), appended to package.
Velmora::Metadata::Structural::TimelineTrack* addTrack(Velmora::Metadata::PartitionMetadata& m,
                                                       Velmora::Metadata::Structural::GenericPackage& package,
                                                       unsigned id, const Velmora::Types::UniversalLabel& kind);

using HeaderMetadataTesting::graph;

// Written header metadata (primer first) loaded again, with its sets in the
// order they were written.
struct Reloaded {
    std::unique_ptr<Velmora::Metadata::PartitionMetadata> m;
    std::vector<Velmora::Metadata::MetadataSet*> order;
};
Reloaded reload(const Bytes& written);

// A fresh UUID-like value ending in last, for references to nothing.
Velmora::Types::UUID uuid(unsigned char last);
using HeaderMetadataTesting::uidText;

} // namespace WholeGraphTesting
