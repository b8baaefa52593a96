// A plain walk over the KLV packets of a whole file, written apart from the
// library's readers: what the fuzz targets compare those readers with. Only
// files whose packets tile the bytes from the first to the last are judged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace PlainKLV {

struct Packet {
    uint64_t offset;
    uint64_t head;
    uint64_t length;
    const uint8_t* key;
    uint64_t valueOffset() const { return offset + head; }
    uint64_t end() const { return offset + head + length; }
};

struct Walk {
    std::vector<Packet> packets;
    // The packets tile the bytes exactly, each with a key the KLV reader
    // takes (06 0e 2b 34, category 0 to 3 or 5) and a BER length of at most
    // eight bytes.
    bool whole = true;

    // The index of the packet whose key starts at offset, or packets.size().
    size_t find(uint64_t offset) const
    {
        size_t low = 0, high = packets.size();
        while (low < high) {
            const size_t mid = low + (high - low) / 2;
            if (packets[mid].offset < offset)
                low = mid + 1;
            else
                high = mid;
        }
        return low < packets.size() && packets[low].offset == offset ? low : packets.size();
    }
};

inline uint64_t number(const uint8_t* at, unsigned int bytes)
{
    uint64_t v = 0;
    for (unsigned int i = 0; i < bytes; ++i)
        v = v << 8 | at[i];
    return v;
}

// The packet at an offset, when a whole one starts there.
inline bool packetAt(const uint8_t* data, size_t size, uint64_t at, Packet& out)
{
    if (at >= size || size - at < 17 || std::memcmp(data + at, "\x06\x0e\x2b\x34", 4) != 0 ||
        !(data[at + 4] <= 3 || data[at + 4] == 5))
        return false;
    uint64_t length = data[at + 16];
    uint64_t head = 17;
    if (length & 0x80) {
        const unsigned int n = length & 0x7f;
        if (n == 0 || n > 8 || size - at < 17 + n)
            return false;
        length = number(data + at + 17, n);
        head += n;
    }
    if (length > size - at - head)
        return false;
    out = Packet{at, head, length, data + at};
    return true;
}

// The packets from offset from to the end of the bytes.
inline Walk walk(const uint8_t* data, size_t size, uint64_t from = 0)
{
    Walk out;
    for (uint64_t at = from; at < size;) {
        Packet p;
        if (!packetAt(data, size, at, p)) {
            out.whole = false;
            return out;
        }
        out.packets.push_back(p);
        at = p.end();
    }
    return out;
}

inline bool isPartitionPack(const uint8_t* key)
{
    return std::memcmp(key, "\x06\x0e\x2b\x34\x02\x05\x01\x01\x0d\x01\x02\x01\x01", 13) == 0 && key[13] >= 2 &&
           key[13] <= 4;
}

inline bool isFill(const uint8_t* key)
{
    return std::memcmp(key, "\x06\x0e\x2b\x34\x01\x01\x01", 7) == 0 &&
           std::memcmp(key + 8, "\x03\x01\x02\x10\x01\x00\x00\x00", 8) == 0;
}

inline bool isIndexSegment(const uint8_t* key)
{
    return std::memcmp(key, "\x06\x0e\x2b\x34\x02\x53\x01\x01\x0d\x01\x02\x01\x01\x10", 14) == 0 &&
           (key[14] == 0x01 || key[14] == 0x00) && key[15] == 0x00;
}

// What a partition pack states of its streams, and its areas: the header
// metadata after the pack (and one fill), HeaderByteCount bytes of it,
// IndexByteCount bytes of index, then the body up to end (the next pack's
// offset or the end of the bytes).
struct Partition {
    unsigned int indexSID;
    unsigned int bodySID;
    uint64_t bodyOffset;
    uint64_t indexStart;
    uint64_t bodyStart;
    uint64_t bodyEnd;
};

// The partition of the pack at index pack of the walk, whose value holds at
// least 64 bytes; false when its areas run past end or the index or the body
// does not start on a packet.
inline bool partitionAt(const uint8_t* data, const Walk& w, size_t pack, uint64_t end, Partition& out)
{
    const Packet& p = w.packets[pack];
    const uint8_t* v = data + p.valueOffset();
    uint64_t metadata = p.end();
    if (pack + 1 < w.packets.size() && isFill(w.packets[pack + 1].key))
        metadata = w.packets[pack + 1].end();
    const uint64_t headerBytes = number(v + 32, 8), indexBytes = number(v + 40, 8);
    if (headerBytes > end - metadata || indexBytes > end - metadata - headerBytes)
        return false;
    out.indexSID = static_cast<unsigned int>(number(v + 48, 4));
    out.bodyOffset = number(v + 52, 8);
    out.bodySID = static_cast<unsigned int>(number(v + 60, 4));
    out.indexStart = metadata + headerBytes;
    out.bodyStart = out.indexStart + indexBytes;
    out.bodyEnd = end;
    const size_t none = w.packets.size();
    return (out.indexStart == end || w.find(out.indexStart) != none) &&
           (out.bodyStart == end || w.find(out.bodyStart) != none);
}

} // namespace PlainKLV
