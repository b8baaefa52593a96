// A sequential reader of AVI files (RIFF form "AVI ", with the OpenDML
// extension forms "AVIX"): it collects the main header and one record per
// stream from the header lists, then hands out the data chunks of the "movi"
// lists one at a time with their chunk ids. It never seeks.
#pragma once

#include "DataIO/Chain.h"
#include "DataIO/SliceReader.h"
#include "Platform/Memory.h"

namespace Velmora {
namespace Essence {
namespace AVI {

// The chunk id "avih", its size and the main header fields in file order
// (as host integers). A chunk shorter than the fields leaves the rest 0.
struct MainHeader {
    VELMORA_CLASS_ALLOCATION

    unsigned int fcc;
    unsigned int cb;
    unsigned int microSecPerFrame;
    unsigned int maxBytesPerSec;
    unsigned int paddingGranularity;
    unsigned int flags;
    unsigned int totalFrames;
    unsigned int initialFrames;
    unsigned int streams;
    unsigned int suggestedBufferSize;
    unsigned int width;
    unsigned int height;
    unsigned int reserved[4];
};

struct STREAMInfo {
    VELMORA_CLASS_ALLOCATION

    unsigned int fccType;
    unsigned int fccHandler;
    // "auds": the format tag; "vids": the compression; "iavs": fccHandler;
    // else 0. 0 too when the format data is too short to hold it.
    unsigned int format;
    // The two characters that open the stream's chunk ids, the first in the
    // low byte.
    unsigned int prefix;
    // The bytes of the stream's strf chunk, owned by the reader (null when
    // there were none).
    const unsigned char* formatData;
    unsigned int formatSize;
};

class AVIReader {
public:
    VELMORA_CLASS_ALLOCATION

    // The reader is not owned and must outlive this one. Nothing is read.
    explicit AVIReader(DataIO::SliceReader& reader);
    ~AVIReader();
    AVIReader(const AVIReader&) = delete;
    AVIReader& operator=(const AVIReader&) = delete;

    // Walks the header lists up to the first "movi" list; null when the input
    // is no AVI file or its structure stops the walk first. Inside the walk
    // (a list is open), returns the main header at once.
    const MainHeader* initialize();
    // One step of the walk: reads at most one data chunk of a "movi" list
    // (chunk id into chunkId, its bytes appended to data), then walks on to
    // the next "movi" list when this one has ended. True while the walk can
    // go on, also when a step delivered nothing (data is then unchanged).
    // Truncated chunks throw NotEnoughData.
    bool read(unsigned int& chunkId, DataIO::Chain& data);
    // Throws IndexOutOfBounds for a stream index not below the streams whose
    // header list has closed.
    STREAMInfo info(unsigned int stream) const;

private:
    struct Impl;
    Impl* impl_;
};

} // namespace AVI
} // namespace Essence
} // namespace Velmora
