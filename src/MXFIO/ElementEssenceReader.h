// The element readers that a content storage reader creates: frame-wrapped
// (one element per content package) and clip-wrapped (the whole clip as one
// element, delivered once).
#pragma once

#include "KLV/Key.h"
#include "MXFIO/ElementReader.h"
#include "DataIO/RandomAccessDataSource.h"
#include "Platform/Memory.h"
#include "Templates/Rational.h"

namespace Velmora {
namespace MXFIO {

class ContentStorageReader;
class Seeker;

class BaseElementEssenceReader : public ElementReader {
public:
    VELMORA_CLASS_ALLOCATION

    BaseElementEssenceReader(unsigned int trackNumber, const Templates::Rational<int>& trackEditRate,
                             const Templates::Rational<int>& containerEditRate,
                             const Templates::Rational<long long>& start,
                             const Templates::Rational<long long>& duration,
                             Metadata::Structural::FileDescriptor* descriptor, Seeker& seeker,
                             ContentStorageReader& container, DataIO::RandomAccessDataSource& source,
                             long long trackOrigin);

    Metadata::Structural::FileDescriptor* descriptor() const override { return descriptor_; }
    // Learnt late for a growing file whose first content package was not
    // written when the reader was made.
    unsigned int elementIndex() const override;
    unsigned int trackNumber() const override { return trackNumber_; }
    Types::Rational editRate() const override { return Types::Rational(trackEditRate_); }
    long long origin() const override;
    long long duration() const override;
    bool temporalReordering() const override;
    unsigned int elementSize() const override { return elementSize_; }

protected:
    // The next packet of this track's element, or null at the end.
    Templates::auto_ptr<KLV::Packet> matchingPacket(unsigned long long maxSkip);
    bool ownElement(const KLV::Key& key) const;
    // Position-table offset of the element in container edit unit c, seconds.
    Templates::Rational<long long> positionTableOffset(long long c) const;
    long long containerEditUnitAt(const Templates::Rational<long long>& seconds) const;
    long long trackEditUnit(long long containerEditUnit) const;
    // Track edit units that element c covers.
    long long editUnitsInElement(long long containerEditUnit) const;
    void computeElementSize();

    DataIO::RandomAccessDataSource& source_;
    unsigned int trackNumber_;
    Metadata::Structural::FileDescriptor* descriptor_;
    unsigned int elementSize_;
    ContentStorageReader& container_;
    Seeker& seeker_;
    KLV::Key key_;
    mutable unsigned int elementIndex_;
    mutable bool elementIndexKnown_;
    Templates::Rational<long long> start_;
    Templates::Rational<long long> duration_;
    Templates::Rational<int> trackEditRate_;
    Templates::Rational<int> containerEditRate_;
    long long trackOrigin_;
};

class ElementEssenceReader : public BaseElementEssenceReader {
public:
    VELMORA_CLASS_ALLOCATION

    ElementEssenceReader(unsigned int trackNumber, const Templates::Rational<int>& trackEditRate,
                         const Templates::Rational<int>& containerEditRate, const Templates::Rational<long long>& start,
                         const Templates::Rational<long long>& duration,
                         Metadata::Structural::FileDescriptor* descriptor, Seeker& seeker,
                         ContentStorageReader& container, DataIO::RandomAccessDataSource& source, long long trackOrigin);

    void readNext(unsigned long long maxSkip, ElementData& record) override;
    bool rewind() override;
    bool seekFromOrigin(long long editUnit) override;
    bool seek(long long editUnit) override;
    bool seekTrackPosition(unsigned long long editUnit) override;
    long long position() override;

private:
    bool positionAt(long long containerEditUnit);
    bool placeFromOutside(long long containerEditUnit);
    [[noreturn]] void unreachable(long long containerEditUnit);

    long long containerEditUnit_ = 0;
    // The last positioning succeeded.
    bool positioned_ = true;
    // Key offset of the packet delivered last since the last seek, or none.
    bool delivered_ = false;
    unsigned long long lastKeyOffset_ = 0;
    long long trackEditUnit_ = 0;
    long long lastDelivered_ = -1;
    long long positionBase_ = 0;
    signed char keyFrameAdjustment_ = 0;
    long long originAlignment_ = 0;
    long long requestedPosition_ = 0;
};

class ElementEssenceReaderClipWrap : public BaseElementEssenceReader {
public:
    VELMORA_CLASS_ALLOCATION

    ElementEssenceReaderClipWrap(unsigned int trackNumber, const Templates::Rational<int>& trackEditRate,
                                 const Templates::Rational<int>& containerEditRate,
                                 const Templates::Rational<long long>& start,
                                 const Templates::Rational<long long>& duration,
                                 Metadata::Structural::FileDescriptor* descriptor, Seeker& seeker,
                                 ContentStorageReader& container, DataIO::RandomAccessDataSource& source,
                                 long long trackOrigin);

    void readNext(unsigned long long maxSkip, ElementData& record) override;
    bool rewind() override;
    bool seekFromOrigin(long long editUnit) override;
    bool seek(long long editUnit) override;
    bool seekTrackPosition(unsigned long long editUnit) override;
    long long position() override { return countDelivered_; }

private:
    // The clip found while its file is followed, delivered piece by piece.
    void readPiece(ElementData& record);
    // The record of the whole clip KLV in the record's packet.
    void wholeClip(ElementData& record);

    long long countDelivered_ = -1;
    long long requestedStart_ = 0;
    bool clipFound_ = false;
    KLV::Key clipKey_ = KLV::fillItemKey();
    unsigned long long clipKeyOffset_ = 0;
    unsigned long long clipValueStart_ = 0;
    unsigned long long clipLength_ = 0;
    unsigned long long pieceFrom_ = 0;
};

} // namespace MXFIO
} // namespace Velmora
