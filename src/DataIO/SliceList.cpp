/*
 * A circular doubly linked list whose links sit in the slices themselves, closed by a sentinel. An
 * empty list is the sentinel linked to itself, so insert and erase need no special case at the
 * ends. Removing slices only unlinks them; nothing here deletes one.
 */
#include "DataIO/SliceList.h"

namespace Velmora {
namespace DataIO {

SliceList::SliceList()
{
    sentinel_.next(&sentinel_);
    sentinel_.previous(&sentinel_);
}

SliceList::~SliceList()
{
    clear();
}

// Counts by walking, so the cost grows with the length.
unsigned long long SliceList::size() const
{
    unsigned long long count = 0;
    for (const_iterator it = begin(); it != end(); ++it)
        ++count;
    return count;
}

void SliceList::push_front(Slice* s)
{
    insert(begin(), s);
}

void SliceList::push_back(Slice* s)
{
    insert(end(), s);
}

SliceList::iterator SliceList::insert(iterator pos, Slice* s)
{
    Slice* after = *pos;
    Slice* before = after->previous();
    s->previous(before);
    s->next(after);
    before->next(s);
    after->previous(s);
    return iterator(s);
}

SliceList::iterator SliceList::erase(iterator pos)
{
    Slice* s = *pos;
    Slice* after = s->next();
    s->previous()->next(after);
    after->previous(s->previous());
    return iterator(after);
}

void SliceList::move(iterator pos, SliceList& other)
{
    // The sentinel of an empty list would otherwise be linked in as if it were a slice.
    if (other.empty() || &other == this)
        return;
    Slice* first = other.sentinel_.next();
    Slice* last = other.sentinel_.previous();
    // Resets only the sentinel of other. The run from first to last stays linked and goes in
    // before pos as one piece, whatever its length.
    other.clear();
    Slice* after = *pos;
    Slice* before = after->previous();
    before->next(first);
    first->previous(before);
    last->next(after);
    after->previous(last);
}

void SliceList::clear()
{
    sentinel_.next(&sentinel_);
    sentinel_.previous(&sentinel_);
}

} // namespace DataIO
} // namespace Velmora
