#include "DataIO/SyncWordFinder.h"

#include <cstring>

namespace Velmora {
namespace DataIO {

namespace {

const unsigned long long PIECE_SIZE = 65536;

unsigned int littleEndian(const unsigned char* p)
{
    return static_cast<unsigned int>(p[0]) | static_cast<unsigned int>(p[1]) << 8 |
           static_cast<unsigned int>(p[2]) << 16 | static_cast<unsigned int>(p[3]) << 24;
}

} // namespace

const unsigned long long SyncWordFinder::SYNC_WORD_SIZE;
const unsigned long long SyncWordFinder::WINDOW_SIZE;

SyncWordFinder::SyncWordFinder(SliceReader& reader, unsigned int syncWord, unsigned int mask)
    : reader_(reader), window_(), mask_(mask), syncWord_(syncWord)
{
}

bool SyncWordFinder::check(const unsigned char* bytes, unsigned long long offset) const
{
    return (littleEndian(bytes + offset) & mask_) == syncWord_;
}

const unsigned char* SyncWordFinder::findWindow(const unsigned char* begin, const unsigned char* end) const
{
    if (end - begin < static_cast<long long>(SYNC_WORD_SIZE))
        return end;
    unsigned long long last = static_cast<unsigned long long>(end - begin) - SYNC_WORD_SIZE;
    if (last > 4)
        last = 4;
    for (unsigned long long c = 0; c <= last; ++c)
        if (check(begin, c))
            return begin + c;
    return end;
}

void SyncWordFinder::split(Templates::auto_ptr<Slice> piece, unsigned long long count, SyncResult& result)
{
    if (count <= piece->size()) {
        reader_.unget(piece->splice(piece->begin() + count));
        result.data.push_back(piece);
        return;
    }
    unsigned long long rest = count - piece->size();
    result.data.push_back(piece);
    reader_.read(rest, result.data);
}

bool SyncWordFinder::find(unsigned long long limit)
{
    SyncResult result;
    return find(limit, result);
}

// Positions are counted from the reader's position at the call; no position
// beyond limit is examined, so no budget arithmetic can overflow.
bool SyncWordFinder::find(unsigned long long limit, SyncResult& result)
{
    result.found = false;
    if (reader_.endOfStream())
        return false;
    unsigned long long consumed = 0;
    for (;;) {
        Templates::auto_ptr<Slice> piece = reader_.nextSlice(PIECE_SIZE);
        if (!piece.get() || piece->size() == 0)
            return false; // an open source with nothing to give now
        const unsigned long long size = piece->size();
        const unsigned char* bytes = piece->begin();
        // Candidates c of this piece with consumed + c <= limit.
        const unsigned long long lastAllowed = limit - consumed;

        // Candidates whose four bytes all lie in the piece.
        if (size >= SYNC_WORD_SIZE) {
            unsigned long long last = size - SYNC_WORD_SIZE;
            if (last > lastAllowed)
                last = lastAllowed;
            unsigned int value = littleEndian(bytes);
            for (unsigned long long c = 0;; ++c) {
                if ((value & mask_) == syncWord_) {
                    result.found = true;
                    result.word = value;
                    split(piece, c, result);
                    return true;
                }
                if (c == last)
                    break;
                value = value >> 8 | static_cast<unsigned int>(bytes[c + SYNC_WORD_SIZE]) << 24;
            }
            if (lastAllowed <= size - SYNC_WORD_SIZE) {
                split(piece, lastAllowed, result);
                return false;
            }
        }

        // Candidates that straddle into the following pieces: look at them
        // through the scratch window, then give the following pieces back.
        const unsigned long long first = size >= SYNC_WORD_SIZE ? size - SYNC_WORD_SIZE + 1 : 0;
        const unsigned long long left = size - first;
        std::memcpy(window_, bytes + first, left);
        unsigned long long windowBytes = left;
        const unsigned long long wanted = left + SYNC_WORD_SIZE - 1;
        Chain following;
        while (windowBytes < wanted && !reader_.endOfStream()) {
            Templates::auto_ptr<Slice> next = reader_.nextSlice(PIECE_SIZE);
            if (!next.get() || next->size() == 0)
                break;
            unsigned long long n = next->size();
            if (n > wanted - windowBytes)
                n = wanted - windowBytes;
            std::memcpy(window_ + windowBytes, next->begin(), n);
            windowBytes += n;
            following.push_back(next);
        }
        const bool streamEnds = windowBytes < wanted && reader_.endOfStream();
        reader_.unget(following);

        for (unsigned long long q = 0; q < left && q + SYNC_WORD_SIZE <= windowBytes; ++q) {
            if (first + q > lastAllowed)
                break;
            if (check(window_, q)) {
                result.found = true;
                result.word = littleEndian(window_ + q);
                split(piece, first + q, result);
                return true;
            }
        }

        // Positions [0, examined) of the piece have been looked at.
        unsigned long long examined = first;
        if (windowBytes >= SYNC_WORD_SIZE)
            examined += windowBytes - SYNC_WORD_SIZE + 1 < left ? windowBytes - SYNC_WORD_SIZE + 1 : left;
        if (lastAllowed < examined) {
            // The last candidate allowed was examined.
            split(piece, lastAllowed, result);
            return false;
        }
        if (windowBytes < wanted) {
            if (streamEnds) {
                // Everything up to the end, at most limit bytes.
                unsigned long long all = first + windowBytes;
                split(piece, all < lastAllowed ? all : lastAllowed, result);
            } else {
                // Nothing more to see now: the unexamined candidates stay unread.
                split(piece, examined, result);
            }
            return false;
        }
        consumed += size;
        result.data.push_back(piece);
    }
}

} // namespace DataIO
} // namespace Velmora
