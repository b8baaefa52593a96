// Reads the essence of one track of a file package from one essence
// container, element by element.
#pragma once

#include "KLV/Packet.h"
#include "Metadata/Structural/GenericDescriptor.h"
#include "Templates/auto_ptr.h"
#include "Types/Rational.h"

namespace Velmora {
namespace MXFIO {

// What an element reader fills for one element: the element's packet (value
// unread) and where the element stands in its clip and index.
struct ElementData {
    Templates::auto_ptr<KLV::Packet> packet;
    // Edit units, of the reader's own rate, the element holds, and those of
    // them that lie before the clip's start and after its end.
    unsigned int editUnitCount = 0;
    unsigned int skippedAtStart = 0;
    unsigned int skippedAtEnd = 0;
    bool partial = false;
    // Edit unit of the element, counted from the start of the track.
    long long position = 0;
    signed char temporalOffset = 0;
    unsigned char flags = 0x80;
    signed char keyFrameOffset = 0;
    short reorderedGOPPosition = 0;
    unsigned char gopClosed = 1;

    // Deletes the packet and sets every field to the values above.
    void reset();
};

class ElementReader {
public:
    ElementReader() {}
    ElementReader(const ElementReader&) {}
    ElementReader& operator=(const ElementReader&) { return *this; }
    virtual ~ElementReader() {}

    // May be null.
    virtual Metadata::Structural::FileDescriptor* descriptor() const = 0;
    // Position of the element in the content package.
    virtual unsigned int elementIndex() const = 0;
    virtual unsigned int trackNumber() const = 0;
    virtual Types::Rational editRate() const = 0;
    // Track edit units; duration is negative when open.
    virtual long long origin() const = 0;
    virtual long long duration() const = 0;
    virtual bool temporalReordering() const = 0;
    // Leaves record.packet null at the end.
    virtual void readNext(unsigned long long maxSkip, ElementData& record) = 0;
    virtual bool rewind() = 0;
    virtual bool seekFromOrigin(long long editUnit) = 0;
    virtual bool seek(long long editUnit) = 0;
    virtual bool seekTrackPosition(unsigned long long editUnit) = 0;
    virtual long long position() = 0;
    // Bytes of the element in constant-size content packages, else 0.
    virtual unsigned int elementSize() const = 0;
};

} // namespace MXFIO
} // namespace Velmora
