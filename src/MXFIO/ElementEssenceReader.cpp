/*
 * Turns the KLV packets of one track into ElementData records, either one per container edit unit
 * or for a whole clip, and says how much of each a caller has to drop. Both readers convert
 * between seconds, container edit units and track edit units through shared helpers that apply the
 * seeker's position-table offsets. A seek places the container and notes the wanted position;
 * readNext then fetches the packet, fills the record and moves the counters on. The container is
 * held by reference and may have been moved since, so the frame reader checks its place before it
 * reads.
 */
#include "MXFIO/ElementEssenceReader.h"
#include "MXFIO/RationalRounding_impl.h"

#include "Exceptions/Exceptions.h"
#include "MXFIO/ContentStorageReader.h"
#include "MXFIO/ContentStorageReaderHelpers.h"
#include "MXFIO/EssenceElementKeys.h"
#include "MXFIO/ElementKeys_impl.h"
#include "MXFIO/GrowingSource_impl.h"
#include "MXFIO/Seeker.h"

#include <cstdio>
#include <limits>

namespace Velmora {
namespace MXFIO {

namespace {

using Rounding::truncated;
using Rounding::ceiling;
using Rounding::positiveRate;

using Templates::Rational;

// Skip counts are worked out signed and may not fit the record's unsigned fields: -5 becomes 0,
// which means nothing to skip, and 5000000000 becomes 4294967295 instead of wrapping.
unsigned int clampU32(long long v)
{
    if (v < 0)
        return 0;
    if (v > static_cast<long long>(std::numeric_limits<unsigned int>::max()))
        return std::numeric_limits<unsigned int>::max();
    return static_cast<unsigned int>(v);
}

} // namespace

// Both readNext methods call this first, so an early return hands back a record without a packet.
// The values set here also stand when the seeker has no GOP facts for an element.
void ElementData::reset()
{
    packet.reset();
    editUnitCount = 0;
    skippedAtStart = 0;
    skippedAtEnd = 0;
    partial = false;
    position = 0;
    temporalOffset = 0;
    flags = 0x80;
    keyFrameOffset = 0;
    reorderedGOPPosition = 0;
    gopClosed = 1;
}

// The class declares key_ ahead of elementIndex_, so the key is built before the seeker is asked
// with it. Changing the order of those members would pass on an unbuilt key.
BaseElementEssenceReader::BaseElementEssenceReader(unsigned int trackNumber, const Rational<int>& trackEditRate,
                                                   const Rational<int>& containerEditRate,
                                                   const Rational<long long>& start,
                                                   const Rational<long long>& duration,
                                                   Metadata::Structural::FileDescriptor* descriptor, Seeker& seeker,
                                                   ContentStorageReader& container,
                                                   DataIO::RandomAccessDataSource& source, long long trackOrigin)
    : source_(source),
      trackNumber_(trackNumber),
      descriptor_(descriptor),
      elementSize_(0),
      container_(container),
      seeker_(seeker),
      key_(trackNumber2Key(Types::UInt32(trackNumber))),
      elementIndex_(seeker.elementIndex(key_, false)),
      elementIndexKnown_(seeker.trackNumberExists(trackNumber)),
      start_(start),
      duration_(duration),
      trackEditRate_(trackEditRate),
      containerEditRate_(containerEditRate),
      trackOrigin_(trackOrigin)
{
}

// Until the seeker knows the track number, a call returns the value obtained at construction and
// the next call asks again. After the first success the index is cached, which is why the two
// fields are mutable.
unsigned int BaseElementEssenceReader::elementIndex() const
{
    if (!elementIndexKnown_ && seeker_.trackNumberExists(trackNumber_)) {
        elementIndex_ = seeker_.elementIndex(key_, false);
        elementIndexKnown_ = true;
    }
    return elementIndex_;
}

// The fraction of an edit unit is dropped: a start of 0.05 s is 2400 at a rate of 48000, but 1 at
// a rate of 25.
long long BaseElementEssenceReader::origin() const { return truncated(start_ * trackEditRate_); }

// The seeks and reads take a negative result as an open end and leave out their range checks.
long long BaseElementEssenceReader::duration() const { return truncated(duration_ * trackEditRate_); }

bool BaseElementEssenceReader::temporalReordering() const { return seeker_.isTemporallyReordered(trackNumber_); }

namespace {

// matchesElementKey on the raw bytes, without building labels per packet.
bool sameElement(const KLV::Key& a, const KLV::Key& b)
{
    // The mask is copied into plain bytes once, on the first call, so that later comparisons need
    // no label access.
    struct MaskBytes {
        MaskBytes()
        {
            for (int i = 0; i < 16; ++i)
                bytes[i] = elementMatchMask()[i];
        }
        unsigned char bytes[16];
    };
    static const MaskBytes maskBytes;
    const unsigned char* mask = maskBytes.bytes;
    const unsigned char* x = a.rawBuffer();
    const unsigned char* y = b.rawBuffer();
    // Runs from the last byte down, because the keys of one container mostly share their leading
    // bytes and a mismatch shows up sooner at the end.
    for (int i = 15; i >= 0; --i)
        if (((x[i] ^ y[i]) & mask[i]) != 0)
            return false;
    return true;
}

} // namespace

// The element of this track: its key under the element match mask, or a key
// outside the generic container that ends in the track number.
bool BaseElementEssenceReader::ownElement(const KLV::Key& key) const
{
    // Track numbers 0x15010500 and 0x15020500 count as the same element in either test, since both
    // leave out byte 13.
    if (sameElement(key, key_))
        return true;
    return ElementKeys::namesTrackByNumber(key) &&
           ElementKeys::withoutElementCount(key2TrackNumber(key)) ==
               ElementKeys::withoutElementCount(trackNumber_);
}

Templates::auto_ptr<KLV::Packet> BaseElementEssenceReader::matchingPacket(unsigned long long maxSkip)
{
    // The limit maxSkip is given afresh to each nextKLV call, so it does not bound the total
    // skipped over several foreign packets. Each foreign packet goes back to the container before
    // the next one is fetched.
    Templates::auto_ptr<KLV::Packet> packet = container_.nextKLV(maxSkip);
    while (packet.get() != nullptr && !ownElement(packet->key())) {
        container_.discardKLVPacket(packet);
        packet = container_.nextKLV(maxSkip);
    }
    return packet;
}

Rational<long long> BaseElementEssenceReader::positionTableOffset(long long c) const
{
    return seeker_.positionTableOffset(c, trackNumber_);
}

long long BaseElementEssenceReader::containerEditUnitAt(const Rational<long long>& seconds) const
{
    // The offset depends on the edit unit being looked for, so a first estimate without any offset
    // picks the table entry. The offset is then taken off the time, the reverse of trackEditUnit,
    // which adds it.
    const long long u = truncated(seconds * containerEditRate_);
    Rational<long long> t(seconds);
    t -= positionTableOffset(u);
    return truncated(t * containerEditRate_);
}

namespace {

// c / container rate x track rate without a position-table offset, exactly:
// the common case of every element, kept off the rational arithmetic.
bool plainTrackUnits(long long c, const Rational<int>& container, const Rational<int>& track, bool up,
                     long long& result)
{
    // False sends the caller to the rational arithmetic; the rate check also keeps the divisor
    // below from being zero.
    if (!positiveRate(container) || !positiveRate(track) || c < 0)
        return false;
    // A 64-bit count times two 32-bit factors fits in 128 bits. For c = 1, a container rate of
    // 30000/1001 and a track rate of 48000, n is 48048000 and d is 30000, so the result is 1601,
    // or 1602 when rounding up.
    const __int128 n = static_cast<__int128>(c) * container.denominator() * track.numerator();
    const __int128 d = static_cast<__int128>(container.numerator()) * track.denominator();
    __int128 q = n / d;
    if (up && q * d != n)
        ++q;
    if (q > std::numeric_limits<long long>::max())
        return false;
    result = static_cast<long long>(q);
    return true;
}

} // namespace

long long BaseElementEssenceReader::trackEditUnit(long long c) const
{
    // The integer shortcut holds only for a zero offset; otherwise the offset has to be added in
    // seconds before the one truncation at the end.
    const Rational<long long> offset = positionTableOffset(c);
    long long plain = 0;
    if (offset.numerator() == 0 && plainTrackUnits(c, containerEditRate_, trackEditRate_, false, plain))
        return plain;
    Rational<long long> t = editUnits2Seconds(Rational<long long>(c), containerEditRate_);
    t += offset;
    return truncated(t * trackEditRate_);
}

long long BaseElementEssenceReader::editUnitsInElement(long long c) const
{
    // The length of element c is the distance between its start and the next one's, so both
    // offsets matter. Without offsets it is the same for every c, and the shortcut converts a
    // single unit. Rounding up counts a partly covered track edit unit as a whole one.
    const Rational<long long> offsetNext = positionTableOffset(c + 1);
    const Rational<long long> offsetHere = positionTableOffset(c);
    long long plain = 0;
    if (offsetNext.numerator() == 0 && offsetHere.numerator() == 0 &&
        plainTrackUnits(1, containerEditRate_, trackEditRate_, true, plain))
        return plain;
    Rational<long long> next = editUnits2Seconds(Rational<long long>(c + 1), containerEditRate_);
    next += offsetNext;
    Rational<long long> here = editUnits2Seconds(Rational<long long>(c), containerEditRate_);
    here += offsetHere;
    next -= here;
    return ceiling(next * trackEditRate_);
}

// Called once, at the end of each derived constructor. The size is not worked out again when a
// clip's container rate is learnt later.
void BaseElementEssenceReader::computeElementSize()
{
    // An unusable container rate (an open clip) leaves the size unknown.
    if (!positiveRate(containerEditRate_))
        return;
    const Rational<long long> units =
        editUnitsConverter(Rational<long long>(duration() - origin()), containerEditRate_, trackEditRate_);
    elementSize_ = seeker_.elementSize(trackNumber_, ceiling(units));
}

// Frame wrapping.

ElementEssenceReader::ElementEssenceReader(unsigned int trackNumber, const Rational<int>& trackEditRate,
                                           const Rational<int>& containerEditRate, const Rational<long long>& start,
                                           const Rational<long long>& duration,
                                           Metadata::Structural::FileDescriptor* descriptor, Seeker& seeker,
                                           ContentStorageReader& container, DataIO::RandomAccessDataSource& source,
                                           long long trackOrigin)
    : BaseElementEssenceReader(trackNumber, trackEditRate, containerEditRate, start, duration, descriptor, seeker,
                               container, source, trackOrigin)
{
    // Track position at which the container edit unit holding the start begins. With a start of
    // 0.05 s, 25 container units per second and a track rate of 48000, that is unit 1 and position
    // 1920, while origin() is 2400. It must be set before seek, which adds it to the target.
    originAlignment_ = trackEditUnit(containerEditUnitAt(start_));
    seek(0);
    computeElementSize();
}

bool ElementEssenceReader::positionAt(long long c)
{
    // The plain seek is tried only when fineSeek fails. If both fail, the counters below follow
    // the place where the container stands, not c.
    positioned_ = container_.fineSeek(c, trackNumber_) || container_.seek(c);
    if (!positioned_) {
        containerEditUnit_ = container_.editUnit();
        trackEditUnit_ = trackEditUnit(containerEditUnit_);
        lastDelivered_ = trackEditUnit_ - 1;
        return false;
    }
    containerEditUnit_ = c;
    trackEditUnit_ = trackEditUnit(c);
    // Nothing is delivered yet, so position() reports one edit unit before the coming element.
    lastDelivered_ = trackEditUnit_ - 1;
    return true;
}

void ElementEssenceReader::unreachable(long long c)
{
    // The message depends on what the seeker can tell: an offset from the index, an index that
    // does not reach c, or no index at all. The call always ends in a throw.
    unsigned long long offset = 0;
    char text[300];
    if (seeker_.hasIndexTable() && seeker_.editUnitToStreamOffset(c, offset))
        std::snprintf(text, sizeof text,
                      "Edit unit %lld of the container cannot be read for track 0x%08x: the index places it at "
                      "stream offset 0x%llx, where the container holds no data.",
                      c, trackNumber_, offset);
    else if (seeker_.hasIndexTable())
        std::snprintf(text, sizeof text,
                      "Edit unit %lld of the container cannot be read for track 0x%08x: the index does not reach it.",
                      c, trackNumber_);
    else
        std::snprintf(text, sizeof text,
                      "Edit unit %lld of the container cannot be read for track 0x%08x: the essence ends before it.",
                      c, trackNumber_);
    VELMORA_THROW(InvalidPosition, text);
}

bool ElementEssenceReader::placeFromOutside(long long c)
{
    // A seek may go backwards, so the key offset of the last packet must no longer count against
    // the next one. The retry inside readNext calls positionAt directly and keeps that check.
    delivered_ = false;
    return positionAt(c);
}

bool ElementEssenceReader::seek(long long e)
{
    // Seeking to e equal to the duration is allowed; the next read then returns an empty record.
    if (duration() >= 0 && e > duration())
        return false;
    const long long p = e + trackOrigin_;
    // The wanted position is noted before the target moves back to a key frame. With wanted
    // position 12, key frame 10, one track unit per element and no origins or adjustment, the
    // first two records get positions -2 and -1 and are skipped in full.
    requestedPosition_ = positionBase_ = p;
    long long target = p + originAlignment_;
    long long keyFrame = 0;
    if (temporalReordering() && seeker_.keyFrameEditUnit(target, keyFrame))
        target = keyFrame;
    return placeFromOutside(containerEditUnitAt(editUnits2Seconds(Rational<long long>(target), trackEditRate_)));
}

bool ElementEssenceReader::seekFromOrigin(long long e)
{
    if (duration() >= 0 && e > duration())
        return false;
    const long long p = e + trackOrigin_;
    // The start is added in seconds, before truncation, so that the fractions of both parts count
    // together. With temporal reordering the target becomes the stored edit unit, without stepping
    // back to a key frame.
    Rational<long long> t = editUnits2Seconds(Rational<long long>(p), trackEditRate_);
    t += start_;
    long long q = truncated(t * trackEditRate_);
    requestedPosition_ = positionBase_ = q - originAlignment_;
    long long stored = 0;
    if (temporalReordering() && seeker_.storedEditUnit(p + originAlignment_, stored))
        q = stored;
    return placeFromOutside(containerEditUnitAt(editUnits2Seconds(Rational<long long>(q), trackEditRate_)));
}

bool ElementEssenceReader::seekTrackPosition(unsigned long long e)
{
    // Takes e as it stands, without range check, track origin or alignment. The wanted position
    // and its base keep the values of the last other seek.
    return placeFromOutside(
        containerEditUnitAt(editUnits2Seconds(Rational<long long>(static_cast<long long>(e)), trackEditRate_)));
}

bool ElementEssenceReader::rewind() { return seek(0); }

long long ElementEssenceReader::position()
{
    temporalReordering();
    // Relative to origin(), so an element that begins before the start has a negative position.
    // With the numbers in the constructor's example the first one is at 1920 - 2400 = -480.
    return lastDelivered_ + keyFrameAdjustment_ - origin();
}

void ElementEssenceReader::readNext(unsigned long long maxSkip, ElementData& record)
{
    record.reset();
    const long long length = duration();
    // The wanted position moves on only by edit units that were not skipped, so reaching the end
    // here means the whole range has been delivered.
    if (length >= 0 && requestedPosition_ >= length + trackOrigin_)
        return;
    const unsigned int nextIndex = container_.nextElementIndex();
    // When the next element is not the first of its edit unit, the unit being read is editUnit()
    // minus 1. The container is left where it is only if that is this track's unit and this
    // track's element has not been passed.
    const long long c = container_.editUnit() - (nextIndex != 0 ? 1 : 0);
    // A positioning that failed is tried again: the container is not at this
    // track's edit unit, and what it would read next belongs to another one.
    // An edit unit inside a known duration that cannot be reached is a fault
    // of the file, not its end.
    if ((!positioned_ || !(containerEditUnit_ == c && nextIndex <= elementIndex())) && !positionAt(containerEditUnit_)) {
        // With an open duration, or while the source still grows, the same failure just gives an
        // empty record and a later call can try again.
        if (length >= 0 && !stillGrowing(source_))
            unreachable(containerEditUnit_);
        return;
    }
    record.packet = matchingPacket(maxSkip);
    if (record.packet.get() == nullptr)
        return;
    // Elements read one after the other lie at increasing offsets: a packet
    // met again (an edit unit placed inside an earlier element's value of a
    // damaged file) is no element of this edit unit, and the track ends.
    const unsigned long long keyOffset = record.packet->keyAbsoluteOffset();
    if (delivered_ && keyOffset <= lastKeyOffset_) {
        record.packet.reset();
        return;
    }
    delivered_ = true;
    lastKeyOffset_ = keyOffset;
    // Has to precede the call of position() below, which reads it.
    lastDelivered_ = trackEditUnit_;
    const long long units = editUnitsInElement(containerEditUnit_);
    record.editUnitCount = clampU32(units);
    bool placed = true;
    if (temporalReordering()) {
        // The results go into locals first, so that a failed lookup leaves the record's defaults
        // untouched.
        signed char temporalOffset = 0, keyFrameOffset = 0;
        unsigned char flags = record.flags, gopOffset = 0, gopClosed = record.gopClosed;
        short reordered = 0;
        placed = seeker_.gopInfo(trackEditUnit_, temporalOffset, flags, keyFrameOffset, gopOffset, reordered,
                                 gopClosed);
        if (placed) {
            record.temporalOffset = temporalOffset;
            record.flags = flags;
            record.keyFrameOffset = keyFrameOffset;
            record.reorderedGOPPosition = reordered;
            record.gopClosed = gopClosed;
            // The byte is read as signed: 0xFE adjusts the position by -2.
            keyFrameAdjustment_ = static_cast<signed char>(gopOffset);
        }
    }
    if (placed) {
        const long long at = position();
        record.position = at - positionBase_;
        long long atStart = 0, atEnd = 0;
        // Of 1920 units at position -480, 480 are skipped at the start and 1440 count as
        // delivered. An element wholly before the wanted position is skipped entirely, never by
        // more than its own units.
        if (record.position < 0) {
            record.partial = true;
            atStart = units < -record.position ? units : -record.position;
        }
        const long long end = length + trackOrigin_;
        // With an end of 100, an element of 5 units at 98 reaches 103, so 3 are skipped at the end
        // and 2 count.
        if (length > 0 && at + units > end) {
            record.partial = true;
            atEnd = units < at + units - end ? units : at + units - end;
        }
        record.skippedAtStart = clampU32(atStart);
        record.skippedAtEnd = clampU32(atEnd);
        requestedPosition_ += units - atEnd - atStart;
    } else {
        // Without index facts the element still counts towards the end of
        // the wanted range, so that a clip ends where its duration says.
        requestedPosition_ += units;
    }
    // The next call expects the container at this edit unit and repositions it if it stands
    // elsewhere.
    ++containerEditUnit_;
    trackEditUnit_ = trackEditUnit(containerEditUnit_);
}

// Clip wrapping.

ElementEssenceReaderClipWrap::ElementEssenceReaderClipWrap(
    unsigned int trackNumber, const Rational<int>& trackEditRate, const Rational<int>& containerEditRate,
    const Rational<long long>& start, const Rational<long long>& duration,
    Metadata::Structural::FileDescriptor* descriptor, Seeker& seeker, ContentStorageReader& container,
    DataIO::RandomAccessDataSource& source, long long trackOrigin)
    : BaseElementEssenceReader(trackNumber, trackEditRate, containerEditRate, start, duration, descriptor, seeker,
                               container, source, trackOrigin)
{
    // Puts the container at edit unit 0, where the search for the clip's packet begins.
    seekFromOrigin(0);
    computeElementSize();
}

bool ElementEssenceReaderClipWrap::seekFromOrigin(long long e)
{
    // A duration of zero is no limit here, unlike in the frame reader.
    if (duration() > 0 && e > duration() + origin())
        return false;
    requestedStart_ = e;
    clipFound_ = false;
    if (!container_.fineSeek(0, trackNumber_) && !container_.seek(0))
        return false;
    // Reset only after the container has been placed: if that fails once the clip has been
    // delivered, the reader stays at its end.
    countDelivered_ = -1;
    return true;
}

bool ElementEssenceReaderClipWrap::rewind() { return seekFromOrigin(0); }

// The clip is read from its beginning whatever e is; the wanted edit unit shows up only in the
// skip count that wholeClip sets.
bool ElementEssenceReaderClipWrap::seek(long long e) { return seekFromOrigin(e); }

bool ElementEssenceReaderClipWrap::seekTrackPosition(unsigned long long e)
{
    return seekFromOrigin(static_cast<long long>(e));
}

void ElementEssenceReaderClipWrap::readNext(unsigned long long maxSkip, ElementData& record)
{
    record.reset();
    // Both delivery paths set the count to at least 1 when the clip is finished, so further calls
    // return an empty record until a seek.
    if (countDelivered_ >= 1)
        return;
    if (clipFound_) {
        readPiece(record);
        return;
    }
    record.packet = matchingPacket(maxSkip);
    if (record.packet.get() == nullptr)
        return;
    if (container_.following()) {
        // The clip's bytes are handed out as they are written.
        clipFound_ = true;
        clipKey_ = record.packet->key();
        clipKeyOffset_ = record.packet->keyAbsoluteOffset();
        // The value follows the 16-byte key and the length field: a key at offset 1000 with a
        // 9-byte length field puts it at 1025.
        clipValueStart_ = clipKeyOffset_ + 16 + record.packet->berLength();
        clipLength_ = record.packet->length();
        pieceFrom_ = clipValueStart_;
        // Dropped only after its key, offsets and length have been copied, since readPiece puts a
        // piece of the clip in its place.
        record.packet.reset();
        readPiece(record);
        return;
    }
    wholeClip(record);
}

void ElementEssenceReaderClipWrap::readPiece(ElementData& record)
{
    // Settled before the clipPiece call, which works with pieceFrom_.
    const bool first = pieceFrom_ == clipValueStart_;
    bool complete = false;
    record.packet =
        container_.clipPiece(clipKey_, clipKeyOffset_, clipValueStart_, clipLength_, pieceFrom_, complete);
    // An unfinished clip leaves countDelivered_ at -1, so the next readNext comes back here, even
    // if this piece was empty.
    if (!complete)
        return;
    // Once the clip has ended, its edit units go with its last piece: the
    // container's rate then gives the clip's length.
    containerEditRate_ = container_.editRate().value();
    // Only when the whole clip is a single container edit unit does the length of unit 0 equal the
    // length of the clip.
    const bool lengthKnown = positiveRate(containerEditRate_) && container_.duration() == 1;
    // The clip came in one piece after all, so it gets the same record as a clip in a finished
    // file, skip counts included.
    if (first && lengthKnown && record.packet.get() != nullptr) {
        wholeClip(record);
        return;
    }
    // An unknown length is reported as 0 edit units, yet the clip still counts as delivered.
    const long long units = lengthKnown ? editUnitsInElement(0) : 0;
    record.editUnitCount = clampU32(units);
    countDelivered_ = units > 0 ? units : 1;
}

void ElementEssenceReaderClipWrap::wholeClip(ElementData& record)
{
    // Container edit unit 0 spans the clip: at a container rate of 1/10 and a track rate of 25 it
    // holds 250 track edit units.
    const long long units = editUnitsInElement(0);
    record.editUnitCount = clampU32(units);
    record.position = 0;
    // With origin 5, wanted start 20 and track origin 0, 25 units are skipped at the start. If the
    // duration is 200, 250 - 205 = 45 are skipped at the end, whatever the wanted start.
    const long long atStart = origin() + requestedStart_ + trackOrigin_;
    record.skippedAtStart = clampU32(atStart);
    if (atStart != 0)
        record.partial = true;
    if (duration() > 0) {
        // A clip asking for more than the KLV holds skips nothing at the end.
        const long long atEnd = units - (duration() + origin() + trackOrigin_);
        record.skippedAtEnd = clampU32(atEnd);
    }
    // Delivered once, also when the clip holds no whole edit unit.
    countDelivered_ = units > 0 ? units : 1;
}

} // namespace MXFIO
} // namespace Velmora
