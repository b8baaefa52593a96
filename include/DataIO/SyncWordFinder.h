// Finds the next position of a slice reader at which four bytes, read
// little-endian and masked, equal a sync word.
#pragma once

#include "DataIO/SliceReader.h"
#include "DataIO/SyncResult.h"
#include "Platform/Memory.h"
#include "Templates/auto_ptr.h"

namespace Velmora {
namespace DataIO {

class SyncWordFinder {
public:
    VELMORA_CLASS_ALLOCATION

    static const unsigned long long SYNC_WORD_SIZE = 4;
    static const unsigned long long WINDOW_SIZE = 8;

    // reader is not owned and must outlive the finder.
    SyncWordFinder(SliceReader& reader, unsigned int syncWord, unsigned int mask);
    SyncWordFinder(const SyncWordFinder&) = default;
    SyncWordFinder& operator=(const SyncWordFinder&) = delete;

    // Examines positions 0 to limit from the reader's position. On a match the
    // bytes before it go to result.data and the reader is left at the sync
    // word. Otherwise limit bytes (or all up to the end of the stream, at most
    // limit) are consumed into result.data.
    bool find(unsigned long long limit, SyncResult& result);
    // The same, dropping the consumed bytes.
    bool find(unsigned long long limit);

    // The first match among the first (at most five) candidates of the range,
    // else end; also end for a range shorter than four bytes.
    const unsigned char* findWindow(const unsigned char* begin, const unsigned char* end) const;

private:
    bool check(const unsigned char* bytes, unsigned long long offset) const;
    // Moves exactly count bytes, starting with piece, into result.data.
    void split(Templates::auto_ptr<Slice> piece, unsigned long long count, SyncResult& result);

    SliceReader& reader_;
    unsigned char window_[WINDOW_SIZE];
    unsigned int mask_;
    unsigned int syncWord_;
};

} // namespace DataIO
} // namespace Velmora
