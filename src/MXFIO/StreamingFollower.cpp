/*
 * Follows essence in a growing file by reading packet keys and lengths and remembering how far it
 * got. OpenClip finds how much of a clip is written, from the length once that is non-zero and
 * otherwise by scanning for an ending key. StreamingDurationTracker takes the indexed extent, may
 * jump ahead to a known package, then walks the packets up to the present end of data. Both keep
 * their progress between calls, so a later call goes on where the last one stopped. The source is
 * shared with the caller, so the entry points that read it restore its position through
 * SourcePosition.
 */
#include "MXFIO/StreamingFollower_impl.h"

#include "ByteCoders/BER.h"
#include "DataIO/ReadUpTo_impl.h"
#include "Exceptions/Exceptions.h"
#include "IndexTables/IndexTableSegment.h"
#include "KLV/Key.h"
#include "MXFIO/ElementKeys_impl.h"
#include "MXFIO/EssenceElementKeys.h"
#include "MXFIO/GrowingSource_impl.h"
#include "MXFIO/IndexTableProvider.h"
#include "MXFIO/Partition.h"
#include "MXFIO/PositionArithmetic_impl.h"
#include "MXFIO/Reader2.h"
#include "MXFIO/Seeker.h"
#include "MXFIO/SourcePosition_impl.h"
#include "Packs/PartitionPack.h"
#include "Templates/Containers.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace Velmora {
namespace MXFIO {

namespace {

const unsigned char KEY_START[4] = {0x06, 0x0e, 0x2b, 0x34};
const unsigned long long SCAN_CHUNK = 65536;

// Reads up to n bytes at an absolute offset; the count read.
unsigned long long readAt(DataIO::RandomAccessDataSource& source, unsigned long long offset, unsigned char* buffer,
                          unsigned long long n)
{
    // A seek that lands elsewhere counts as nothing read, which callers treat like data not yet
    // written.
    if (source.seek(offset) != offset)
        return 0;
    return DataIO::readUpTo(source, buffer, n);
}

// The key and length of the packet at `at`, when both are written.
struct PacketHead {
    bool complete = false; // key and length are there
    bool isKey = false;    // the bytes start like a key
    // Left uninitialised, so read it only when complete is true.
    unsigned char key[16];
    unsigned char berSize = 0;
    // Size of the whole packet: key, length field and value.
    unsigned long long klvLength = 0;
};

// Needs at < end, since end - at is unsigned. An incomplete head with isKey set means wait for
// more data; one without it means the bytes cannot be used as a packet.
PacketHead headAt(DataIO::RandomAccessDataSource& source, unsigned long long at, unsigned long long end)
{
    PacketHead head;
    unsigned char bytes[25];
    const unsigned long long got = readAt(source, at, bytes, std::min<unsigned long long>(sizeof bytes, end - at));
    if (got < 4 || std::memcmp(bytes, KEY_START, 4) != 0) {
        // Fewer than four bytes cannot be judged, so they pass as a possible key and the caller
        // waits instead of giving up.
        head.isKey = got < 4;
        return head;
    }
    head.isKey = true;
    // The first length byte, the 17th, tells how long the length field is.
    if (got < 17)
        return head;
    std::memcpy(head.key, bytes, 16);
    const unsigned char size = ByteCoders::decodeBERSize(bytes[16]);
    // One leading byte and eight length bytes are the most that fit the 25-byte buffer and a
    // 64-bit length.
    if (size > 9) {
        head.isKey = false;
        return head;
    }
    if (16ULL + size > got)
        return head;
    unsigned long long length = 0;
    ByteCoders::decodeBER(bytes + 16, size, length);
    head.berSize = size;
    // With a 4-byte length field and a value of 1000 bytes this is 16 + 4 + 1000 = 1020.
    head.klvLength = saturatingAdd(16ULL + size, length);
    head.complete = true;
    return head;
}

bool endsClip(const unsigned char* key)
{
    const KLV::Key k(key);
    return Packs::isPartitionPack(k) || KLV::isFillItem(k);
}

// The cast is made on the address so that another provider type gives null and the InvalidState
// below, not std::bad_cast.
Reader2& providerReader(Seeker& seeker)
{
    IndexTableStreamingProvider* provider = dynamic_cast<IndexTableStreamingProvider*>(&seeker.indexTableProvider());
    if (provider == nullptr)
        VELMORA_THROW(InvalidState, "A streaming duration needs the streaming index provider");
    return provider->reader();
}

} // namespace

// ---------------------------------------------------------------------------
// OpenClip

OpenClip::OpenClip(unsigned long long keyOffset, unsigned long long valueStart, unsigned long long length)
    : keyOffset_(keyOffset), valueStart_(valueStart), length_(length), written_(valueStart)
{
}

unsigned long long OpenClip::statedEnd() const
{
    return length_ != 0 ? saturatingAdd(valueStart_, length_) : written_;
}

// Does nothing once the clip is complete. A non-zero length is kept and not read from the file
// again; while it is zero, each call first rereads the field and only then falls back to scanning.
void OpenClip::update(DataIO::RandomAccessDataSource& source, bool finalData)
{
    if (complete_)
        return;
    SourcePosition keep(source);
    const unsigned long long end = dataEnd(source);
    if (length_ == 0) {
        // The writer patches the length in place when the clip ends.
        const unsigned long long fieldSize = valueStart_ - keyOffset_ - 16;
        unsigned char field[9];
        // The patched length must take up the same bytes as the placeholder, or the value would
        // start elsewhere. A key at 1000 and a value at 1025 leave a 9-byte field. The upper bound
        // also rejects a difference that wrapped below zero.
        if (fieldSize >= 1 && fieldSize <= sizeof field &&
            readAt(source, keyOffset_ + 16, field, fieldSize) == fieldSize &&
            ByteCoders::decodeBERSize(field[0]) == fieldSize)
            ByteCoders::decodeBER(field, static_cast<unsigned char>(fieldSize), length_);
    }
    if (length_ != 0) {
        const unsigned long long clipEnd = saturatingAdd(valueStart_, length_);
        // For a value at 100 with length 50, data ending at 120 gives 120 and an open clip; data
        // ending at 200 gives 150 and a complete one. The max keeps the written end from moving
        // back.
        written_ = std::max(written_, std::min(clipEnd, end));
        // Nothing more will come to a clip cut short by the end of the data.
        complete_ = end >= clipEnd || finalData;
        return;
    }
    scan(source, end);
    if (finalData && !complete_) {
        // Bytes the scan held back as a possible key start belong to the clip after all, as
        // nothing can follow to complete the key.
        written_ = end;
        complete_ = true;
    }
}

// Everything before written_ has been examined and holds no ending key, so each call resumes there
// and no earlier byte is read again.
void OpenClip::scan(DataIO::RandomAccessDataSource& source, unsigned long long end)
{
    // The 15 extra bytes let a key that starts on the last examined byte be seen whole: index
    // 65535 plus 16 bytes is 65551, the buffer size.
    unsigned char buffer[SCAN_CHUNK + 15];
    while (written_ < end) {
        const unsigned long long from = written_;
        const unsigned long long got = readAt(source, from, buffer, std::min<unsigned long long>(sizeof buffer, end - from));
        if (got == 0)
            return;
        // Only the examined part is passed over; the extra bytes are read again as the start of
        // the next round.
        const unsigned long long examined = std::min<unsigned long long>(got, SCAN_CHUNK);
        for (unsigned long long i = 0; i < examined; ++i) {
            if (buffer[i] != KEY_START[0])
                continue;
            const unsigned long long left = got - i;
            // Happens only when the read came back short, since a full buffer has at least 16
            // bytes from every examined index.
            if (left < 16) {
                // Too little to tell: held back while it could start a key.
                const unsigned long long compared = std::min<unsigned long long>(left, 4);
                if (std::memcmp(buffer + i, KEY_START, compared) == 0) {
                    written_ = from + i;
                    return;
                }
                continue;
            }
            if (std::memcmp(buffer + i, KEY_START, 4) == 0 && endsClip(buffer + i)) {
                written_ = from + i;
                complete_ = true;
                return;
            }
        }
        written_ = from + examined;
    }
}

// The caller owns the returned clip. Its written end starts at the value start, so update must run
// before it says how much is there.
OpenClip* openClipAt(DataIO::RandomAccessDataSource& source, unsigned long long bodyStart)
{
    SourcePosition keep(source);
    const unsigned long long end = dataEnd(source);
    for (unsigned long long at = bodyStart; at < end;) {
        const PacketHead head = headAt(source, at, end);
        if (!head.complete)
            return nullptr;
        if (!KLV::isFillItem(KLV::Key(head.key))) {
            const unsigned long long valueStart = at + 16 + head.berSize;
            // Taking the key and length field off again gives the value length; a placeholder of 0
            // comes out as 0 and leaves the clip open.
            return new OpenClip(at, valueStart, head.klvLength - (16 + head.berSize));
        }
        at = saturatingAdd(at, head.klvLength);
    }
    return nullptr;
}

bool firstPackageWritten(DataIO::RandomAccessDataSource& source, unsigned long long bodyStart, bool finalData,
                         bool clipWrapped, unsigned int editUnitByteCount)
{
    SourcePosition keep(source);
    const unsigned long long end = dataEnd(source);
    // The comparison with bodyStart guards the unsigned subtraction when the data ends before the
    // body.
    if (!clipWrapped && editUnitByteCount != 0 && end >= bodyStart && end - bodyStart >= editUnitByteCount)
        return true;
    Templates::set<unsigned int> seen;
    unsigned long long at = bodyStart;
    while (at < end) {
        const PacketHead head = headAt(source, at, end);
        // Bytes that cannot be a key end the wait too, because more data would not change them.
        if (!head.complete)
            return finalData || !head.isKey;
        const KLV::Key key(head.key);
        if (Packs::isPartitionPack(key))
            return true;
        const bool fill = KLV::isFillItem(key);
        if (clipWrapped && !fill)
            return true;
        // A value still being written proves nothing about its package, unless the data is final.
        if (head.klvLength > end - at)
            return finalData;
        // An element seen before opens the next package, so the first one is whole. The insert
        // reports false for such a repeat.
        if (!fill && !seen.insert(ElementKeys::withoutElementCount(key2TrackNumber(key))).second)
            return true;
        at = saturatingAdd(at, head.klvLength);
    }
    // The data ends exactly after a packet, and another element of the same package could still
    // follow.
    return finalData;
}

// ---------------------------------------------------------------------------
// StreamingDurationTracker

StreamingDurationTracker::StreamingDurationTracker(Seeker& seeker, unsigned int bodySID)
    : seeker_(seeker), reader_(providerReader(seeker)), bodySID_(bodySID)
{
}

// The indexed extent is updated even when the walk can no longer go on. Jumping comes before
// walking, so packets the jump passes are not read.
void StreamingDurationTracker::refresh(bool elementsKnown, OpenClip* clip)
{
    elementsKnown_ = elementsKnown;
    DataIO::RandomAccessDataSource& source = reader_.source();
    SourcePosition keep(source);
    // The index provider looks for new partitions as it answers.
    SegmentPtr last = seeker_.indexTableProvider().lastSegment();
    if (last.get() != nullptr && last->indexEntryCount() > 0) {
        const long long start = last->indexStartPosition().value();
        const long long duration = last->indexDuration().value();
        // Written as a subtraction so that the test itself cannot overflow. A segment starting at
        // 100 with duration 50 raises indexed_ to 150.
        if (duration > 0 && start >= 0 && start <= std::numeric_limits<long long>::max() - duration)
            indexed_ = std::max(indexed_, start + duration);
    }
    // Without known elements or a clip, the walk could not tell where packages end.
    if (broken_ || footer_ || (!elementsKnown && clip == nullptr))
        return;
    const unsigned long long end = dataEnd(source);
    if (clip == nullptr)
        jump(end);
    walk(end, clip);
}

// Leaves both outputs untouched when it returns false. The unit may equal editUnits() while that
// package still lacks its last element.
bool StreamingDurationTracker::lastPackageStart(unsigned long long& unit, unsigned long long& offset) const
{
    if (!started_)
        return false;
    unit = startUnit_;
    offset = startOffset_;
    return true;
}

bool StreamingDurationTracker::packageStart(long long unit, unsigned long long& offset) const
{
    // With startsFrom_ 100, three starts kept and counted_ 102, units 100 and 101 are answered;
    // 102 is refused because it is not complete yet.
    if (unit < startsFrom_ || unit >= counted_ || unit - startsFrom_ >= static_cast<long long>(starts_.size()))
        return false;
    offset = starts_[static_cast<size_t>(unit - startsFrom_)];
    return true;
}

// Moves the walk to the last content package whose start is known without
// walking: the last indexed edit unit, or the start of the last partition of
// the BodySID under a constant edit-unit byte count. Packages before it are
// complete, since the file is written in order.
void StreamingDurationTracker::jump(unsigned long long end)
{
    unsigned long long unit = 0;
    unsigned long long offset = 0;
    Partition* target = nullptr;
    const unsigned int byteCount = seeker_.editUnitByteCount();
    if (byteCount != 0) {
        Partition* lastOne = reader_.lastLoadedPartition();
        if (lastOne != nullptr && lastOne->partitionPack().bodySID() != bodySID_)
            lastOne = reader_.previousPartition(lastOne, bodySID_);
        // A partition that begins inside an edit unit gives no package start. With 1000 bytes per
        // unit, body offset 5000 is unit 5, while 5500 rules out the jump.
        if (lastOne == nullptr || lastOne->partitionPack().bodyOffset() % byteCount != 0)
            return;
        offset = lastOne->partitionPack().bodyOffset();
        unit = offset / byteCount;
        target = lastOne;
    } else {
        if (indexed_ < 2 || indexed_ - 1 <= counted_)
            return;
        // The last indexed unit is not itself taken as complete: the walk starts on it and counts
        // it once its last element is written.
        unit = static_cast<unsigned long long>(indexed_ - 1);
        if (!seeker_.editUnitToStreamOffset(static_cast<long long>(unit), offset))
            return;
        target = seeker_.partitionForStreamOffset(offset, static_cast<long long>(unit));
        if (target == nullptr || target->partitionPack().bodySID() != bodySID_ ||
            offset < target->partitionPack().bodyOffset())
            return;
    }
    if (static_cast<long long>(unit) <= counted_)
        return;
    const unsigned long long absolute =
        saturatingAdd(target->bodyAbsoluteOffset(), offset - target->partitionPack().bodyOffset());
    // The target must be within the data and ahead of the walk, or packets would be counted twice.
    if (absolute > end || (partition_ != nullptr && absolute <= at_))
        return;
    // State changes only from here on, so each earlier return leaves the walk as it was.
    partition_ = target;
    at_ = absolute;
    counted_ = static_cast<long long>(unit);
    // Edit units before it are found through the index.
    startsFrom_ = counted_;
    starts_.clear();
}

// at_ rests on the first byte of a packet between calls. A return for missing data leaves it
// there, and the next refresh tries the same packet again.
void StreamingDurationTracker::walk(unsigned long long end, OpenClip* clip)
{
    DataIO::RandomAccessDataSource& source = reader_.source();
    if (partition_ == nullptr) {
        partition_ = reader_.headerPartition();
        if (partition_ == nullptr)
            return;
        at_ = partition_->bodyAbsoluteOffset();
    }
    while (at_ < end) {
        const PacketHead head = headAt(source, at_, end);
        if (!head.complete) {
            // Not yet written, or no key where one must be: a damaged
            // body is not counted on.
            broken_ = !head.isKey;
            return;
        }
        const KLV::Key key(head.key);
        if (Packs::isPartitionPack(key)) {
            // Pack offsets count from the header's key, after any run-in.
            const unsigned long long runIn = reader_.headerPartition()->partitionAbsoluteOffset();
            // The pack must be wholly written before the reader is asked for its partition.
            if (head.klvLength > end - at_ || at_ < runIn)
                return;
            Partition* next = reader_.partitionAtOffset(at_ - runIn);
            if (next == nullptr || next->partitionAbsoluteOffset() != at_)
                return;
            if (next->partitionPack().partitionKind() == Packs::PartitionPack::FOOTER_PARTITION) {
                footer_ = true;
                footerPartition_ = next;
                return;
            }
            partition_ = next;
            at_ = next->bodyAbsoluteOffset();
            continue;
        }
        // The clip is passed by its written end, because its length field may still have held 0
        // when the head was read.
        if (clip != nullptr && at_ == clip->keyOffset()) {
            if (!clip->complete())
                return;
            at_ = clip->writtenEnd();
            continue;
        }
        if (head.klvLength > end - at_)
            return;
        if (elementsKnown_ && partition_->partitionPack().bodySID() == bodySID_ && !KLV::isFillItem(key)) {
            const unsigned int trackNumber = key2TrackNumber(key);
            if (seeker_.trackNumberExists(trackNumber)) {
                // Index 0 marks the first element, and index 0 with the flag true the last. An
                // element that is both starts and completes its package in one pass.
                if (seeker_.elementIndex(key, false) == 0) {
                    started_ = true;
                    startUnit_ = static_cast<unsigned long long>(counted_);
                    // Stream offsets go on across partitions: body offset 8000, a body at 20000
                    // and a packet at 20500 give 8500.
                    startOffset_ = partition_->partitionPack().bodyOffset() + (at_ - partition_->bodyAbsoluteOffset());
                    // Entry i must belong to unit startsFrom_ + i, so a start met again before the
                    // count moves on is not added.
                    if (counted_ - startsFrom_ == static_cast<long long>(starts_.size()))
                        starts_.push_back(startOffset_);
                }
                if (seeker_.elementIndex(key, true) == 0)
                    ++counted_;
            }
        }
        at_ = saturatingAdd(at_, head.klvLength);
    }
}

} // namespace MXFIO
} // namespace Velmora
