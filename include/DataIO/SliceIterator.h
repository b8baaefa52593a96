// Bidirectional iterator over a circular list of slices; dereferencing
// yields the slice pointer.
#pragma once

#include <cstddef>
#include <iterator>

namespace Velmora {
namespace DataIO {

class Slice;

// T is the slice type (Slice or const Slice), R what dereferencing yields and
// P the pointer held.
template <typename T, typename R = T*, typename P = T*>
class SliceIterator {
public:
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = P;
    using difference_type = std::ptrdiff_t;
    using pointer = P*;
    using reference = R;

    explicit SliceIterator(P current = nullptr) : current_(current) {}
    // A mutable iterator converts to a read-only one.
    template <typename T2, typename R2, typename P2>
    SliceIterator(const SliceIterator<T2, R2, P2>& other) : current_(other.get())
    {
    }

    R operator*() const { return current_; }
    P get() const { return current_; }

    SliceIterator& operator++()
    {
        current_ = current_->next();
        return *this;
    }
    SliceIterator operator++(int)
    {
        SliceIterator old(*this);
        current_ = current_->next();
        return old;
    }
    SliceIterator& operator--()
    {
        current_ = current_->previous();
        return *this;
    }
    SliceIterator operator--(int)
    {
        SliceIterator old(*this);
        current_ = current_->previous();
        return old;
    }

    template <typename T2, typename R2, typename P2>
    bool operator==(const SliceIterator<T2, R2, P2>& other) const
    {
        return current_ == other.get();
    }
    template <typename T2, typename R2, typename P2>
    bool operator!=(const SliceIterator<T2, R2, P2>& other) const
    {
        return current_ != other.get();
    }

private:
    P current_;
};

} // namespace DataIO
} // namespace Velmora
