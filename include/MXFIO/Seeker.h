// The locator of one essence container (a BodySID with its IndexSID): turns
// an edit unit into a stream offset (constant edit-unit byte count, index
// entry, or estimate without an index), a stream offset into the body
// partition holding it, and answers the index facts of an edit unit and the
// place of each element in a content package.
//
// Every query that reads leaves the source at the position it found it,
// also when it throws.
#pragma once

#include "IndexTables/DeltaEntryArray.h"
#include "KLV/Key.h"
#include "MXFIO/ContentStorageProfile.h"
#include "MXFIO/IndexTableProvider.h"
#include "MXFIO/PartitionProvider.h"
#include "Platform/Memory.h"
#include "Templates/Containers.h"
#include "Templates/Rational.h"
#include "Templates/SharedPtr.h"

namespace Velmora {
namespace MXFIO {

class Partition;
class Reader;

class Seeker {
public:
    VELMORA_CLASS_ALLOCATION

    // Chooses the providers for the reader (a Reader2 finds more), reads the
    // segment holding edit unit 0 and applies the profile, which may be
    // empty. The reader must outlive the Seeker.
    Seeker(Reader& reader, bool loadRIP, unsigned int bodySID, unsigned int indexSID, bool streaming,
           Templates::SharedPtr<ContentStorageProfile> profile);
    virtual ~Seeker();
    Seeker(const Seeker&) = delete;
    Seeker& operator=(const Seeker&) = delete;

    // Stream offset of the edit unit's content package; false when the index
    // does not reach it or for a negative edit unit.
    bool editUnitToStreamOffset(long long editUnit, unsigned long long& streamOffset);
    // The body partition that holds the stream offset, or null; the caller
    // then goes there with Partition::gotoBodyRelativePosition.
    Partition* partitionForStreamOffset(unsigned long long streamOffset, long long editUnit);

    // The estimate without an index: containerSize / duration, set once
    // while unknown; a non-positive duration is ignored.
    void setBytesPerEditUnit(unsigned long long containerSize, const Templates::Rational<long long>& duration);
    // editUnit edit units end at streamOffset; an edit unit of 0 is ignored.
    void recordStreamOffset(unsigned long long editUnit, unsigned long long streamOffset);
    // -1/1 while unknown.
    Templates::Rational<long long> bytesPerEditUnit() const;
    // 0 when not constant.
    unsigned int editUnitByteCount() const;
    // 0/1 without an index.
    Templates::Rational<int> indexEditRate() const;
    bool hasIndexTable();
    // End of the last segment known, -1 without one.
    long long indexedDuration();

    // editUnit + TemporalOffset of its index entry. An edit unit before the
    // start of an open-ended segment that is the only one for it throws
    // Exceptions::IndexOutOfBounds.
    bool storedEditUnit(long long editUnit, long long& stored);
    // The key frame of the edit unit as the index gives it.
    bool keyFrameEditUnit(long long editUnit, long long& keyFrame);
    // Index entry and GOP facts of the edit unit; outputs past the known
    // ones are left unchanged.
    bool gopInfo(long long editUnit, signed char& temporalOffset, unsigned char& flags, signed char& keyFrameOffset,
                 unsigned char& gopOffset, short& reorderedGOPPosition, unsigned char& gopClosed);

    void setContentStorageProfile(Templates::SharedPtr<ContentStorageProfile> profile);
    // A growing file may write the segment of edit unit 0 after the seeker
    // was built: once it is there, its EditUnitByteCount, delta entries and
    // IndexEditRate are taken and the element map is cleared, to be built
    // again with the delta entries. True when that happened now.
    bool learnFirstSegment();

    // Element map: learnt from the first content package of the partition's
    // body (maxSkip bounds the bytes skipped before a key). Clip-wrapped, one
    // element; a body starting with fill throws Exceptions::InvalidFormat.
    void buildElementMap(Partition* partition, unsigned long long maxSkip, bool clipWrapped);
    // Position of the key's element, or with next the one after it (0 after
    // the last); 0 for an unknown element.
    unsigned int elementIndex(const KLV::Key& key, bool next);
    bool trackNumberExists(unsigned int trackNumber);
    // Masked track numbers by position (the element-count byte cleared).
    Templates::vector<unsigned int> elementTrackNumbers() const;
    // The last element met whose delta entry has PosTableIndex -1, as given; 0 when none.
    unsigned int reorderedTrackNumber() const;
    bool isTemporallyReordered(unsigned int trackNumber);
    // StreamOffset + SliceOffset + ElementDelta of the element in the edit
    // unit; false without delta entries or index entry. Exceptions::KeyNotFound
    // for an element not in the map.
    bool elementStreamOffset(long long editUnit, unsigned int trackNumber, unsigned long long& streamOffset);
    // The element's PosTable entry in the edit unit, 0/1 when none.
    Templates::Rational<long long> positionTableOffset(long long editUnit, unsigned int trackNumber);
    // Size of the element in a constant-size content package, 0 when unknown.
    unsigned int elementSize(unsigned int trackNumber, long long editUnit);

    // The providers chosen.
    IndexTableProvider& indexTableProvider() const;
    PartitionProvider& partitionProvider() const;

private:
    struct Impl;
    Impl* impl_;
};

} // namespace MXFIO
} // namespace Velmora
