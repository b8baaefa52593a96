// Lays out a complete OP1a file around a generic-container source, so that
// outside readers can open what a test multiplexes: header partition with
// header metadata (a material package over the file package, essence
// container data), one body partition with the content, a footer with the
// generator's index segments, and the random index pack.
#pragma once

#include "DataIO/RandomAccessDataSink.h"
#include "GenericContainer/Source.h"
#include "MXFIO/Creator.h"
#include "MXFIO/IndexTableGenerator.h"
#include "Metadata/PartitionMetadata.h"
#include "Templates/Rational.h"

#include "IndexTables/IndexTableSegment.h"

#include <memory>
#include <vector>

namespace GCTesting {

struct AssembledFile {
    std::vector<unsigned char> bytes;
    // Absolute offset of the first content byte (the stream offset 0).
    unsigned long long bodyStart = 0;
    // Absolute offset of the footer partition, where the content ends.
    unsigned long long bodyEnd = 0;
    // Absolute offset of every content unit.
    std::vector<unsigned long long> units;
    // Absolute offset and size of the footer's index segments.
    unsigned long long indexStart = 0;
    unsigned long long indexSize = 0;
};

// Pulls the source to its end, finalizes it and writes the file. The
// generator gets IndexSID 2, BodySID 1 and the strategies (none in the
// body, all segments in the footer) with the given layout.
AssembledFile assemble(Velmora::Metadata::PartitionMetadata& metadata, Velmora::GenericContainer::Source& source,
                       Velmora::MXFIO::IndexTableSegmentType layout);

// A material package whose tracks play the essence and timecode tracks of
// the file packages from their origins, made the preface's primary package
// (OP1a, or OP1b over several file packages; `container` as its essence
// container when it has none).
void addMaterialPackage(Velmora::Metadata::PartitionMetadata& metadata,
                        const std::vector<Velmora::Metadata::Structural::SourcePackage*>& files,
                        const Velmora::Types::UniversalLabel& container);

// Writes every unit the push creator pulls (closing the partitions), then
// patches its deferred bytes into the sink.
void pushAll(Velmora::MXFIO::Creator& creator, Velmora::DataIO::RandomAccessDataSink& sink);

// The footer's index segments, parsed back.
std::vector<std::unique_ptr<Velmora::IndexTables::IndexTableSegment>> indexSegments(const AssembledFile& file);
// Every index segment of the bytes, in file order.
std::vector<std::unique_ptr<Velmora::IndexTables::IndexTableSegment>>
indexSegments(const unsigned char* bytes, unsigned long long size);

} // namespace GCTesting
