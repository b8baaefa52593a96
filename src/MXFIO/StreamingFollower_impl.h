// Following the essence of one BodySID in a file that is still being
// written: where the bytes of an open clip end, and how many edit units are
// complete. Used by the content storage reader while it streams.
#pragma once

#include "DataIO/RandomAccessDataSource.h"
#include "Platform/Memory.h"
#include "Templates/Containers.h"

namespace Velmora {
namespace MXFIO {

class Partition;
class Reader2;
class Seeker;

// A clip-wrapped KLV whose length may still be the writer's placeholder 0,
// patched only when writing ends. Until then the clip runs to the first key
// of a partition pack or fill item after its value start; bytes at the end
// of the data that could begin such a key are held back until more data, or
// the final size, tells what they are.
class OpenClip {
public:
    VELMORA_CLASS_ALLOCATION

    OpenClip(unsigned long long keyOffset, unsigned long long valueStart, unsigned long long length);

    // Looks at the data again; finalData: nothing more will be written.
    void update(DataIO::RandomAccessDataSource& source, bool finalData);
    unsigned long long keyOffset() const { return keyOffset_; }
    unsigned long long valueStart() const { return valueStart_; }
    // The value bytes known to be written end at this absolute offset.
    unsigned long long writtenEnd() const { return written_; }
    // Where the clip's length says its value ends, once it says; else the
    // written end.
    unsigned long long statedEnd() const;
    // The clip's end is known and every byte up to it is written, or the
    // data is final: nothing more will come.
    bool complete() const { return complete_; }

private:
    void scan(DataIO::RandomAccessDataSource& source, unsigned long long end);

    unsigned long long keyOffset_;
    unsigned long long valueStart_;
    unsigned long long length_;
    unsigned long long written_;
    bool complete_ = false;
};

// The clip KLV that begins the body at bodyStart (after any fill items), or
// null while its key and length are not yet written.
OpenClip* openClipAt(DataIO::RandomAccessDataSource& source, unsigned long long bodyStart);

// Whether the first content package of the body at bodyStart is wholly
// written: the key of one of its elements comes again, or a partition pack
// follows it, or its constant byte count (0: none) is written, or the data
// is final. For a clip-wrapped body, whether the clip's key is written.
bool firstPackageWritten(DataIO::RandomAccessDataSource& source, unsigned long long bodyStart, bool finalData,
                         bool clipWrapped, unsigned int editUnitByteCount);

// Counts the complete content packages of the BodySID with the streaming
// index provider's own reader, which finds partitions as they are written:
// a walk over the key and length of each body packet, each read once, that
// starts where an index entry or the constant edit-unit byte count puts the
// last known content package. A package is complete once its last element
// is wholly written. The walk keeps the stream offset of each package it
// meets past the index, so that those can be sought before their index
// segment is written.
class StreamingDurationTracker {
public:
    VELMORA_CLASS_ALLOCATION

    // The seeker must use the streaming index provider.
    StreamingDurationTracker(Seeker& seeker, unsigned int bodySID);
    StreamingDurationTracker(const StreamingDurationTracker&) = delete;
    StreamingDurationTracker& operator=(const StreamingDurationTracker&) = delete;

    // elementsKnown: the seeker knows the elements of a content package;
    // clip: the container's clip when it is clip-wrapped, else null.
    void refresh(bool elementsKnown, OpenClip* clip);
    // Complete edit units.
    long long editUnits() const { return counted_; }
    // The walk reached the footer: nothing more will come.
    bool completed() const { return footer_; }
    // The last content package start met: edit unit `unit` starts at stream
    // offset `offset`. False before the first.
    bool lastPackageStart(unsigned long long& unit, unsigned long long& offset) const;
    // The stream offset of a complete edit unit the walk met past the
    // index; false for one it did not.
    bool packageStart(long long unit, unsigned long long& offset) const;
    // The footer partition, once the walk has reached it.
    Partition* footer() const { return footerPartition_; }

private:
    void jump(unsigned long long end);
    void walk(unsigned long long end, OpenClip* clip);

    Seeker& seeker_;
    Reader2& reader_;
    unsigned int bodySID_;
    Partition* partition_ = nullptr;
    unsigned long long at_ = 0;
    long long counted_ = 0;
    bool footer_ = false;
    bool broken_ = false;
    bool elementsKnown_ = false;
    // Variable-size index entries: their edit units, -1 without.
    long long indexed_ = -1;
    Partition* footerPartition_ = nullptr;
    bool started_ = false;
    unsigned long long startUnit_ = 0;
    unsigned long long startOffset_ = 0;
    // Stream offsets of the packages met from edit unit startsFrom_ on.
    long long startsFrom_ = 0;
    Templates::vector<unsigned long long> starts_;
};

} // namespace MXFIO
} // namespace Velmora
