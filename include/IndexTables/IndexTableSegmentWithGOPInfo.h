// An index table segment that derives, from its index entries, the
// group-of-pictures structure of long-GOP essence: per edit unit its GOP and
// its position in the GOP in stored and in display order, per GOP its size
// and whether it is closed. What depends on the neighbouring segments is
// completed on request.
#pragma once

#include "IndexTables/IndexTableSegment.h"
#include "Platform/Memory.h"
#include "Templates/Containers.h"
#include "Templates/SharedPtr.h"

namespace Velmora {
namespace IndexTables {

// One record per index entry; -1 and -2147483648 while unknown.
struct GOPInfo {
    VELMORA_CLASS_ALLOCATION

    GOPInfo();

    // Position of the entry in its GOP in stored order (0: the key frame).
    signed char gopPosition;
    // Position in its GOP, in display order, of the edit unit stored here.
    signed char displayGopPosition;
    // Number of the entry's GOP in stored order.
    int gopIndex;
    // Number of the GOP that the display position of this edit unit falls in.
    int displayGopIndex;
};

// One record per GOP.
struct GOPStructuralInfo {
    VELMORA_CLASS_ALLOCATION

    GOPStructuralInfo(unsigned int gopSize, bool closed);

    // Index entries of the GOP (within this segment, see updateMissingInfo).
    unsigned int gopSize;
    // False when a predicted entry refers to a key frame before the GOP's own.
    bool closed;
};

class IndexTableSegmentWithGOPInfo : public IndexTableSegment {
public:
    VELMORA_CLASS_ALLOCATION

    using GOPIndex2SizeMap = Templates::map<int, GOPStructuralInfo>;

    // Parses as IndexTableSegment does; the records are derived from the
    // entries on the first question about them.
    IndexTableSegmentWithGOPInfo(KLV::Packet& packet, IndexTableSegmentListener* listener);
    ~IndexTableSegmentWithGOPInfo() override;

    // Exceptions::IndexOutOfBounds beyond the last record.
    const GOPInfo& gopInfo(unsigned int i) const;
    // GOP number -> GOP. A neighbour's GOPs that completion adds carry
    // numbers relative to this segment (the previous segment's last is -1).
    const GOPIndex2SizeMap& gopIndex2SizeMap() const;

    // Completes the records at both ends of this segment from the segment
    // before and the one after (either may be null); changes the records of
    // this segment and of next. A neighbour whose entry count differs from
    // its duration is passed over. The GOP that runs across a boundary gets,
    // in both maps, its size from its key frame up to the first key frame of
    // the later segment (or that segment's end), and the earlier part's
    // closed flag. Exceptions::InvalidIndexSegment for a neighbour that does
    // not adjoin; Exceptions::NotImplemented when the earlier segment of a
    // pair has no key frame; Exceptions::IndexOutOfBounds when it has no
    // records.
    void updateMissingInfo(const IndexTableSegmentWithGOPInfo* previous,
                           const IndexTableSegmentWithGOPInfo* next) const;
    // Estimates displayGopPosition of record i from other's duration (other
    // is usually this segment), for a segment without neighbours.
    void updateMissingIndex(unsigned int i, const IndexTableSegmentWithGOPInfo* other) const;

private:
    struct GOPImpl;
    // The records, derived from the entries when first asked for.
    GOPImpl& gop() const;
    void derive(GOPImpl& records) const;
    mutable GOPImpl* gop_;
};

} // namespace IndexTables
} // namespace Velmora
