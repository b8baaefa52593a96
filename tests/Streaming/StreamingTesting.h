// What the streaming tests share: files written unit by unit by the pull or
// the push creator into a growing file, and what a reader hands out.
#pragma once

#include "GrowingFile.h"

#include "MXFIO/ContentStorageProfile.h"
#include "MXFIO/EssenceReader.h"
#include "MXFIO/Reader2.h"
#include "Metadata/PartitionMetadata.h"
#include "Metadata/Structural/GenericPackage.h"
#include "Metadata/Structural/Preface.h"
#include "Templates/Rational.h"
#include "Templates/SharedPtr.h"

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace StreamingTesting {

using Bytes = std::vector<unsigned char>;

enum class Writer { PULL, PUSH };
enum class Essence {
    // MPEG-2 long GOP pictures and PCM, frame-wrapped, an index segment in
    // every body partition.
    LONG_GOP_PCM,
    // Constant-size DV frames, frame-wrapped, no index at all.
    DV,
    // PCM clip-wrapped in OP-Atom, its length deferred to the end.
    CLIP_PCM,
};
const char* name(Writer writer);
const char* name(Essence essence);

// Edit units of every essence's file.
const unsigned EDIT_UNITS = 10;

// Writes one file into a growing file, one unit of the creator per step,
// then the end-of-writing patches as steps of their own: the deferred
// lengths, then (push creator) the partitions rewritten in place.
class FileWriter {
public:
    FileWriter(Writer writer, Essence essence, unsigned partitionSpacing, VelmoraTest::GrowingFile& file);
    ~FileWriter();
    // False once everything is written; the file is then finished.
    bool step();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// One element as a reader hands it out. Pieces of an open clip are joined
// into one delivery.
struct Delivery {
    unsigned int trackID = 0;
    unsigned long long keyOffset = 0;
    Bytes value;
    // Where the KLV ends (of its first piece for a clip read in pieces).
    unsigned long long end = 0;
    bool operator==(const Delivery& o) const
    {
        return trackID == o.trackID && keyOffset == o.keyOffset && value == o.value;
    }
};
void PrintTo(const Delivery& d, std::ostream* os);

// A reader on a file: the header metadata of its first partition (the open
// header of a file being written) or of its first partition with final
// metadata, and an essence reader on its material package.
struct OpenReader {
    OpenReader(Velmora::DataIO::RandomAccessDataSource& source, bool finalMetadata);

    Velmora::MXFIO::Reader2 reader;
    Velmora::Templates::SharedPtr<Velmora::Metadata::PartitionMetadata> metadata;
    std::unique_ptr<Velmora::MXFIO::EssenceReader> essence;
};

// A profile that polls at every refresh.
Velmora::Templates::SharedPtr<Velmora::MXFIO::ContentStorageProfile> immediatePolls();

// Reads every element until no packet comes; pieces of one clip (same key
// offset as the last delivery of the track) extend that delivery.
void readAvailable(Velmora::MXFIO::EssenceReader& reader, std::vector<Delivery>& out);

// Seconds, at 25 edit units a second, of frame-wrapped essence whose every
// element ends within the first `visible` bytes: the fewest elements any
// track has whole there (deliveries in file order).
Velmora::Templates::Rational<long long> presentWithin(const std::vector<Delivery>& deliveries,
                                                      unsigned long long visible);

} // namespace StreamingTesting
