// A plain model of a file's index tables for the Seeker fuzz target: the
// file walked KLV by KLV from its first partition pack, the partitions'
// areas, and the index table segments in their index areas, parsed item by
// item. It answers only where the file leaves no doubt: a walk that covers
// every byte, partitions whose areas end on KLV boundaries, packs and a RIP
// whose partition offsets are where the packs are, one answer from every
// segment that holds an edit unit.
#pragma once

#include "../PlainKLV.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace IndexModel {

struct Delta {
    int posTableIndex;
    unsigned int slice;
    unsigned int elementDelta;
};

struct Entry {
    unsigned long long streamOffset;
    std::vector<unsigned int> sliceOffsets;
};

struct Segment {
    unsigned int indexSID = 0;
    unsigned int bodySID = 0;
    bool hasBodySID = false;
    long long start = 0;
    long long duration = 0;
    unsigned int editUnitByteCount = 0;
    bool hasDeltas = false;
    std::vector<Delta> deltas;
    std::vector<Entry> entries;
};

// A KLV of the walk: key offset, key and length bytes, value length.
using Klv = PlainKLV::Packet;
// A partition's streams and areas, offsets absolute.
using Partition = PlainKLV::Partition;
using PlainKLV::isFill;
using PlainKLV::isPartitionPack;
using PlainKLV::number;

inline bool isRIP(const uint8_t* k)
{
    return std::memcmp(k, "\x06\x0e\x2b\x34\x02\x05\x01\x01\x0d\x01\x02\x01\x01\x11", 14) == 0;
}
inline bool isSegment(const uint8_t* k)
{
    return std::memcmp(k, "\x06\x0e\x2b\x34\x02\x53\x01\x01\x0d\x01\x02\x01\x01\x10\x01", 15) == 0;
}

// A generic-container element or system item key, whose last four bytes
// are its track number.
inline bool isElementKey(const uint8_t* k)
{
    return k[0] == 0x06 && k[1] == 0x0e && k[2] == 0x2b && k[3] == 0x34 && k[8] == 0x0d && k[9] == 0x01 &&
           k[10] == 0x03 && k[11] == 0x01;
}
// Track numbers compared as the element map does: the element count byte
// (the second) masked.
inline bool sameTrack(const uint8_t* key, unsigned int track)
{
    return key[12] == (track >> 24 & 0xff) && key[14] == (track >> 8 & 0xff) && key[15] == (track & 0xff);
}

class Model {
public:
    Model(const uint8_t* data, size_t size) : data_(data), size_(size) { clean_ = walk() && areas(); }

    // Whether the model answers at all.
    bool clean() const { return clean_; }

    // The stream offset of an edit unit and the entry it comes from (null
    // for a constant byte count): false where the file leaves doubt or no
    // segment holds it.
    bool streamOffset(unsigned int indexSID, unsigned int bodySID, long long editUnit, unsigned long long& offset,
                      const Segment** from) const
    {
        *from = nullptr;
        if (!clean_ || editUnit < 0)
            return false;
        bool any = false, found = false;
        unsigned long long answer = 0;
        const Segment* first = nullptr;
        // The segments that hold edit unit 0 decide on a constant byte count.
        unsigned int byteCount = 0;
        for (const Segment& s : segments_) {
            if (!mine(s, indexSID, bodySID))
                continue;
            any = true;
            if (holds(s, 0) && s.editUnitByteCount != 0) {
                if (byteCount != 0 && byteCount != s.editUnitByteCount)
                    return false;
                byteCount = s.editUnitByteCount;
            }
        }
        if (!any)
            return false;
        if (byteCount != 0) {
            offset = static_cast<unsigned long long>(byteCount) * static_cast<unsigned long long>(editUnit);
            return true;
        }
        for (const Segment& s : segments_) {
            if (!mine(s, indexSID, bodySID) || s.editUnitByteCount != 0 || !holds(s, editUnit))
                continue;
            const unsigned long long at = static_cast<unsigned long long>(editUnit - s.start);
            if (at >= s.entries.size())
                continue;
            const Entry& e = s.entries[at];
            if (found && (e.streamOffset != answer || e.sliceOffsets != first->entries[editUnit - first->start].sliceOffsets))
                return false;
            found = true;
            answer = e.streamOffset;
            first = &s;
        }
        if (!found)
            return false;
        offset = answer;
        *from = first;
        return true;
    }

    // The absolute offset of a stream offset of the BodySID: in the body of
    // the partition with the greatest BodyOffset not above it.
    bool absolute(unsigned int bodySID, unsigned long long stream, unsigned long long& at) const
    {
        const Partition* best = nullptr;
        for (const Partition& p : partitions_)
            if (p.bodySID == bodySID && p.bodyOffset <= stream && (!best || p.bodyOffset >= best->bodyOffset))
                best = &p;
        if (!best || stream - best->bodyOffset >= best->bodyEnd - best->bodyStart)
            return false;
        at = best->bodyStart + (stream - best->bodyOffset);
        return true;
    }

    // The KLV whose key starts at that absolute offset, or null.
    const Klv* klvAt(unsigned long long at) const
    {
        const size_t i = klvs_.find(at);
        return i == klvs_.packets.size() ? nullptr : &klvs_.packets[i];
    }

    // The first body partition of the BodySID, null without one.
    const Partition* firstBody(unsigned int bodySID) const
    {
        for (const Partition& p : partitions_)
            if (p.bodySID == bodySID)
                return &p;
        return nullptr;
    }

    const std::vector<Segment>& segments() const { return segments_; }

private:
    static bool mine(const Segment& s, unsigned int indexSID, unsigned int bodySID)
    {
        return s.indexSID == indexSID && (!s.hasBodySID || s.bodySID == bodySID);
    }
    static bool holds(const Segment& s, long long editUnit)
    {
        return s.duration == 0 ? s.start == editUnit || (s.editUnitByteCount != 0 && editUnit >= s.start)
                               : editUnit >= s.start && editUnit - s.start < s.duration;
    }

    bool walk()
    {
        unsigned long long at = 0;
        // A run-in before the first partition pack, as the reader allows.
        while (at + 16 <= size_ && at <= 65536 && !isPartitionPack(data_ + at))
            ++at;
        if (at + 16 > size_ || at > 65536)
            return false;
        runIn_ = at;
        klvs_ = PlainKLV::walk(data_, size_, at);
        return klvs_.whole;
    }

    // The pack at a partition offset (from the first pack), or null.
    const Klv* packAt(unsigned long long offset) const
    {
        const Klv* k = offset <= size_ - runIn_ ? klvAt(runIn_ + offset) : nullptr;
        return k && isPartitionPack(k->key) ? k : nullptr;
    }

    // The reader finds partitions through the offsets the packs and the RIP
    // state: those must be where the packs are.
    bool offsetsAgree() const
    {
        for (const Klv& k : klvs_.packets) {
            const unsigned long long valueAt = k.valueOffset();
            if (isPartitionPack(k.key)) {
                if (k.length < 88)
                    return false;
                const uint8_t* v = data_ + valueAt;
                const unsigned long long footer = number(v + 24, 8);
                if (number(v + 8, 8) != k.offset - runIn_ || (footer != 0 && !packAt(footer)))
                    return false;
            } else if (isRIP(k.key)) {
                for (unsigned long long e = valueAt; k.end() - e >= 16; e += 12) {
                    const Klv* pack = packAt(number(data_ + e + 4, 8));
                    if (!pack || pack->length < 88 || number(data_ + pack->valueOffset() + 60, 4) != number(data_ + e, 4))
                        return false;
                }
            }
        }
        return true;
    }

    // The index and body areas of every partition, and the segments of the
    // index areas.
    bool areas()
    {
        if (!offsetsAgree())
            return false;
        const std::vector<Klv>& klvs = klvs_.packets;
        for (size_t i = 0; i < klvs.size(); ++i) {
            const Klv& pack = klvs[i];
            if (!isPartitionPack(pack.key))
                continue;
            if (pack.length < 88)
                return false;
            size_t next = i + 1;
            while (next < klvs.size() && !isPartitionPack(klvs[next].key))
                ++next;
            const unsigned long long end = next < klvs.size() ? klvs[next].offset : size_;
            Partition part;
            if (!PlainKLV::partitionAt(data_, klvs_, i, end, part))
                return false;
            for (size_t k = klvs_.find(part.indexStart); k < klvs.size() && klvs[k].offset < part.bodyStart; ++k) {
                if (isSegment(klvs[k].key) && !segment(klvs[k]))
                    return false;
            }
            if (part.bodySID != 0)
                partitions_.push_back(part);
        }
        return true;
    }

    bool segment(const Klv& k)
    {
        Segment s;
        unsigned int slices = 0, positions = 0;
        const uint8_t* deltaArray = nullptr;
        const uint8_t* entryArray = nullptr;
        unsigned long long deltaLength = 0, entryLength = 0;
        for (unsigned long long at = k.valueOffset(); at < k.end();) {
            if (k.end() - at < 4)
                return false;
            const unsigned int tag = static_cast<unsigned int>(number(data_ + at, 2));
            const unsigned long long length = number(data_ + at + 2, 2);
            const uint8_t* v = data_ + at + 4;
            if (length > k.end() - at - 4)
                return false;
            at += 4 + length;
            switch (tag) {
            case 0x3F0C:
                if (length == 8)
                    s.start = static_cast<long long>(number(v, 8));
                break;
            case 0x3F0D:
                if (length == 8)
                    s.duration = static_cast<long long>(number(v, 8));
                break;
            case 0x3F05:
                if (length == 4)
                    s.editUnitByteCount = static_cast<unsigned int>(number(v, 4));
                break;
            case 0x3F06:
                if (length == 4)
                    s.indexSID = static_cast<unsigned int>(number(v, 4));
                break;
            case 0x3F07:
                if (length == 4) {
                    s.bodySID = static_cast<unsigned int>(number(v, 4));
                    s.hasBodySID = true;
                }
                break;
            case 0x3F08:
                if (length == 1)
                    slices = v[0];
                break;
            case 0x3F0E:
                if (length == 1)
                    positions = v[0];
                break;
            case 0x3F09:
                deltaArray = v;
                deltaLength = length;
                break;
            case 0x3F0A:
                entryArray = v;
                entryLength = length;
                break;
            default:
                break;
            }
        }
        // Arrays whose shape the model cannot be sure of make the file doubtful.
        if (deltaArray) {
            if (deltaLength < 8 || number(deltaArray + 4, 4) != 6 || number(deltaArray, 4) * 6 != deltaLength - 8)
                return false;
            s.hasDeltas = true;
            for (unsigned long long i = 0; i < number(deltaArray, 4); ++i) {
                const uint8_t* d = deltaArray + 8 + 6 * i;
                s.deltas.push_back(Delta{static_cast<signed char>(d[0]), d[1], static_cast<unsigned int>(number(d + 2, 4))});
            }
        }
        if (entryArray) {
            const unsigned long long entrySize = 11 + 4ull * slices + 8ull * positions;
            if (entryLength < 8 || number(entryArray + 4, 4) != entrySize ||
                number(entryArray, 4) * entrySize != entryLength - 8)
                return false;
            for (unsigned long long i = 0; i < number(entryArray, 4); ++i) {
                const uint8_t* e = entryArray + 8 + entrySize * i;
                Entry entry;
                entry.streamOffset = number(e + 3, 8);
                for (unsigned int n = 0; n < slices; ++n)
                    entry.sliceOffsets.push_back(static_cast<unsigned int>(number(e + 11 + 4 * n, 4)));
                s.entries.push_back(entry);
            }
        }
        segments_.push_back(s);
        return true;
    }

    const uint8_t* data_;
    size_t size_;
    bool clean_ = false;
    unsigned long long runIn_ = 0;
    PlainKLV::Walk klvs_;
    std::vector<Partition> partitions_;
    std::vector<Segment> segments_;
};

} // namespace IndexModel
