/*
 * Keeps a byte sequence as a linked list of slices that the chain owns. Slices enter through the
 * push methods and leave through erase, which hands ownership back; the chop methods combine the
 * two to move bytes from either end into another chain. Reading a range with makeSlice leaves the
 * chain unchanged and copies bytes into a new block when the range does not end in the slice where
 * it starts.
 */
#include "DataIO/Chain.h"

#include <cstring>

namespace Velmora {
namespace DataIO {

Chain::~Chain()
{
    clear();
}

void Chain::clear()
{
    // The list holds plain pointers, so the slice has to be freed here: the temporary owner
    // returned by erase does it.
    while (!empty())
        erase(begin());
}

unsigned long long Chain::slice_count() const
{
    return SliceList::size();
}

unsigned long long Chain::data_size() const
{
    unsigned long long total = 0;
    for (const_iterator it = begin(); it != end(); ++it)
        total += (*it)->size();
    return total;
}

void Chain::push_front(Templates::auto_ptr<Slice> slice)
{
    SliceList::push_front(slice.release());
}

void Chain::push_back(Templates::auto_ptr<Slice> slice)
{
    // Empty slices are dropped, and one that merges into the last slice is freed on return. A
    // caller must therefore not keep a pointer to a slice it has pushed.
    if (slice->size() == 0)
        return;
    if (!empty() && (*--end())->merge(*slice))
        return;
    SliceList::push_back(slice.release());
}

void Chain::push_front(Chain& other)
{
    move(begin(), other);
}

void Chain::push_back(Chain& other)
{
    move(end(), other);
}

Templates::auto_ptr<Slice> Chain::erase(iterator pos)
{
    Slice* slice = *pos;
    SliceList::erase(pos);
    // The links are cleared so that the released slice no longer points at its former neighbours.
    slice->next(nullptr);
    slice->previous(nullptr);
    return Templates::auto_ptr<Slice>(slice);
}

Chain::Position Chain::findBase(unsigned long long position) const
{
    unsigned long long before = 0;
    for (const_iterator it = begin(); it != end(); ++it) {
        unsigned long long size = (*it)->size();
        // A position on a boundary belongs to the end of the earlier slice: with sizes 4 and 6,
        // position 4 gives the first slice at 4, and position 5 the second at 1.
        if (position - before <= size)
            return Position(it, position - before);
        before += size;
    }
    return Position(end(), 0);
}

Templates::auto_ptr<Slice> Chain::makeSlice(unsigned long long offset, unsigned long long size) const
{
    Position start = findBase(offset);
    if (start.first == end())
        return Templates::auto_ptr<Slice>(new Slice());

    // Locate the finish from the start, with the same tie rule; a range that
    // runs past the end keeps only the bytes that exist.
    const_iterator it = start.first;
    // For sizes 4 and 6, offset 2 and size 5, the first slice supplies 2 bytes and the second 3,
    // so the finish is the second slice at 3 and available is 5.
    unsigned long long inSlice = start.second;
    unsigned long long wanted = size;
    unsigned long long available = 0;
    for (;;) {
        unsigned long long left = (*it)->size() - inSlice;
        if (wanted <= left) {
            available += wanted;
            inSlice += wanted;
            break;
        }
        wanted -= left;
        available += left;
        ++it;
        inSlice = 0;
        if (it == end())
            break;
    }
    Position finish(it, inSlice);
    if (finish.first == start.first)
        return makeSliceFromSingleSlice(**start.first, start.second, finish.second);
    return makeSliceFromSeveralSlices(start, finish, available);
}

Templates::auto_ptr<Slice> Chain::makeSliceFromSingleSlice(const Slice& slice, unsigned long long from,
                                                           unsigned long long to)
{
    Templates::auto_ptr<Slice> result(new Slice(slice));
    result->cropEnd(slice.size() - to);
    result->cropBegin(from);
    return result;
}

Templates::auto_ptr<Slice> Chain::makeSliceFromSeveralSlices(const Position& start, const Position& finish,
                                                             unsigned long long size) const
{
    // The size is already limited to bytes that exist, so the new block has no unfilled tail even
    // when the range ran past the end.
    BlockHolder holder((*start.first)->block()->create(size));
    unsigned char* target = holder.block()->data();
    unsigned long long copied = 0;
    unsigned long long from = start.second;
    for (const_iterator it = start.first; copied < size && it != end(); ++it) {
        unsigned long long to = it == finish.first ? finish.second : (*it)->size();
        unsigned long long n = to - from;
        if (n > size - copied)
            n = size - copied;
        if (n)
            std::memcpy(target + copied, (*it)->begin() + from, n);
        copied += n;
        // Only the first slice is entered part way; later ones are copied from their beginning.
        from = 0;
    }
    return Templates::auto_ptr<Slice>(new Slice(holder.block(), 0, copied));
}

void Chain::chopBegin(unsigned long long n, Chain& out)
{
    if (n == 0)
        return;
    while (!empty()) {
        Slice* first = *begin();
        if (first->size() > n) {
            Templates::auto_ptr<Slice> head(new Slice(*first));
            // The head is cropped before the original, because its length is worked out from the
            // original's uncropped size.
            head->cropEnd(first->size() - n);
            first->cropBegin(n);
            out.push_back(head);
            return;
        }
        // Subtract before moving: push_back may merge the slice into out and free it.
        n -= first->size();
        out.push_back(erase(begin()));
        if (n == 0)
            return;
    }
}

void Chain::chopEnd(unsigned long long n, Chain& out)
{
    if (n == 0)
        return;
    while (!empty()) {
        Slice* last = *--end();
        if (last->size() > n) {
            Templates::auto_ptr<Slice> tail(new Slice(*last));
            tail->cropBegin(last->size() - n);
            last->cropEnd(n);
            out.push_front(tail);
            return;
        }
        n -= last->size();
        // Slices come off from back to front, so adding each at the front of out keeps the byte
        // order.
        out.push_front(erase(--end()));
        if (n == 0)
            return;
    }
}

} // namespace DataIO
} // namespace Velmora
