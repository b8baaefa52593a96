// An intrusive, circular, doubly linked list of slices. The list links the
// slices it is given but never owns, frees or copies them (Chain does).
#pragma once

#include "DataIO/Slice.h"
#include "DataIO/SliceIterator.h"
#include "Platform/Memory.h"

namespace Velmora {
namespace DataIO {

class SliceList {
public:
    VELMORA_CLASS_ALLOCATION

    using iterator = SliceIterator<Slice, Slice*, Slice*>;
    using const_iterator = SliceIterator<const Slice, const Slice*, const Slice*>;

    SliceList();
    ~SliceList();
    SliceList(const SliceList&) = delete;
    SliceList& operator=(const SliceList&) = delete;

    iterator begin() { return iterator(sentinel_.next()); }
    iterator end() { return iterator(&sentinel_); }
    const_iterator begin() const { return const_iterator(sentinel_.next()); }
    const_iterator end() const { return const_iterator(&sentinel_); }

    bool empty() const { return sentinel_.next() == &sentinel_; }
    // Walks the list.
    unsigned long long size() const;

    // s must not be linked elsewhere.
    void push_front(Slice* s);
    void push_back(Slice* s);
    // Links s before pos; returns an iterator on s.
    iterator insert(iterator pos, Slice* s);
    // Unlinks the slice at pos, which the caller takes over; returns an
    // iterator on the slice that followed it.
    iterator erase(iterator pos);
    // Links every slice of other, in order, before pos; other is left empty.
    void move(iterator pos, SliceList& other);
    // Empties the list without touching the slices.
    void clear();

private:
    Slice sentinel_;
};

} // namespace DataIO
} // namespace Velmora
