// An owning run of slices read as one byte sequence: the bytes of the chain
// are the bytes of its slices in list order. Bytes move between chains by
// moving slices; only makeSlice across several slices copies.
#pragma once

#include "DataIO/SliceList.h"
#include "Platform/Memory.h"
#include "Templates/Containers.h"
#include "Templates/auto_ptr.h"

namespace Velmora {
namespace DataIO {

class Chain : public SliceList {
public:
    VELMORA_CLASS_ALLOCATION

    Chain() {}
    ~Chain();
    Chain(const Chain&) = delete;
    Chain& operator=(const Chain&) = delete;

    // Frees every slice.
    void clear();
    // A chain holding only empty slices is not empty.
    bool empty() const { return SliceList::empty(); }

    iterator begin() { return SliceList::begin(); }
    iterator end() { return SliceList::end(); }
    const_iterator begin() const { return SliceList::begin(); }
    const_iterator end() const { return SliceList::end(); }

    unsigned long long slice_count() const;
    unsigned long long data_size() const;

    // Links the slice first, as it is.
    void push_front(Templates::auto_ptr<Slice> slice);
    // Appends: an empty slice is freed, a slice that directly continues the
    // last one in the same block merges into it, any other is linked last.
    void push_back(Templates::auto_ptr<Slice> slice);
    // Move all of other's slices in front of / after this chain's slices;
    // other is left empty. Nothing merges.
    void push_front(Chain& other);
    void push_back(Chain& other);

    // Unlinks the slice at pos and hands it to the caller.
    Templates::auto_ptr<Slice> erase(iterator pos);

    // A new slice of the bytes [offset, offset + size); the chain is unchanged.
    // The slice shares the block when one slice holds the range and is a copy
    // otherwise. A range running past the end yields only the bytes that exist.
    Templates::auto_ptr<Slice> makeSlice(unsigned long long offset, unsigned long long size) const;

    // Move the first / last n bytes (or all there are) to the end / the front
    // of out, keeping their order.
    void chopBegin(unsigned long long n, Chain& out);
    void chopEnd(unsigned long long n, Chain& out);

private:
    using Position = Templates::pair<const_iterator, unsigned long long>;

    // The slice holding position and the offset in it; a position on the
    // boundary of two slices belongs to the end of the earlier one.
    Position findBase(unsigned long long position) const;
    static Templates::auto_ptr<Slice> makeSliceFromSingleSlice(const Slice& slice, unsigned long long from,
                                                               unsigned long long to);
    Templates::auto_ptr<Slice> makeSliceFromSeveralSlices(const Position& start, const Position& finish,
                                                          unsigned long long size) const;
};

} // namespace DataIO
} // namespace Velmora
