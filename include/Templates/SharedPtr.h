// Shared ownership with an atomic heap counter and an owning flag.
#pragma once

#include "Platform/Memory.h"
#include "Platform/Synchronization.h"

#include <new>

namespace Velmora {
namespace Templates {

// The reference count: one 32-bit integer on the heap, changed atomically.
class LockedCounter {
public:
    explicit LockedCounter(int initial) : count_(initial) {}
    int increment() { return Platform::Synchronization::interlockedIncrement(count_); }
    int decrement() { return Platform::Synchronization::interlockedDecrement(count_); }
    int count() const { return count_; }

    static LockedCounter* create()
    {
        void* p = Platform::malloc_alloc::allocate(sizeof(LockedCounter));
        return new (p) LockedCounter(1);
    }

private:
    int count_;
};

static_assert(sizeof(LockedCounter) == 4, "the counter is one 32-bit integer");

template <typename T, typename Counter = LockedCounter>
class SharedPtr {
public:
    VELMORA_CLASS_ALLOCATION
    using Deallocator = void (*)(void*, unsigned long long);
    using element_type = T;

    SharedPtr() : px_(nullptr), owned_(false), pn_(Counter::create()), dealloc_(&Platform::malloc_alloc::deallocate) {}

    SharedPtr(T* p, bool owned) : px_(p), owned_(owned), pn_(nullptr), dealloc_(&Platform::malloc_alloc::deallocate)
    {
        try {
            pn_ = Counter::create();
        } catch (...) {
            if (owned)
                delete p;
            throw;
        }
    }

    SharedPtr(const SharedPtr& other)
        : px_(other.px_), owned_(other.owned_), pn_(other.pn_), dealloc_(other.dealloc_)
    {
        pn_->increment();
    }

    template <typename U, typename C>
    SharedPtr(const SharedPtr<U, C>& other)
        : px_(other.px_), owned_(other.owned_), pn_(other.pn_), dealloc_(other.dealloc_)
    {
        pn_->increment();
    }

    SharedPtr& operator=(const SharedPtr& other)
    {
        assignFrom(other);
        return *this;
    }

    template <typename U, typename C>
    SharedPtr& operator=(const SharedPtr<U, C>& other)
    {
        assignFrom(other);
        return *this;
    }

    ~SharedPtr() { cleanup(); }

    void reset(T* p)
    {
        SharedPtr tmp(p, true);
        swap(tmp);
    }

    void reset()
    {
        SharedPtr tmp;
        swap(tmp);
    }

    void swap(SharedPtr& other)
    {
        T* px = px_;
        px_ = other.px_;
        other.px_ = px;
        bool o = owned_;
        owned_ = other.owned_;
        other.owned_ = o;
        Counter* pn = pn_;
        pn_ = other.pn_;
        other.pn_ = pn;
        Deallocator d = dealloc_;
        dealloc_ = other.dealloc_;
        other.dealloc_ = d;
    }

    T* get() const { return px_; }
    T* operator->() const { return px_; }
    T& operator*() const { return *px_; }
    bool owned() const { return owned_; }
    Counter* pn() const { return pn_; }
    Deallocator deallocator() const { return dealloc_; }
    int use_count() const { return pn_ ? pn_->count() : 0; }
    bool unique() const { return use_count() == 1; }

private:
    template <typename U, typename C>
    friend class SharedPtr;

    template <typename U, typename C>
    void assignFrom(const SharedPtr<U, C>& other)
    {
        // Increment first: assigning a pointer that shares our counter never reaches 0.
        other.pn_->increment();
        T* oldPx = px_;
        bool oldOwned = owned_;
        Counter* oldPn = pn_;
        Deallocator oldDealloc = dealloc_;
        px_ = other.px_;
        owned_ = other.owned_;
        pn_ = other.pn_;
        dealloc_ = other.dealloc_;
        release(oldPx, oldOwned, oldPn, oldDealloc);
    }

    static void release(T* px, bool owned, Counter* pn, Deallocator dealloc)
    {
        if (!pn)
            return;
        if (pn->decrement() == 0) {
            if (owned && px)
                delete px;
            if (dealloc)
                dealloc(pn, sizeof(Counter));
        }
    }

    void cleanup()
    {
        release(px_, owned_, pn_, dealloc_);
        clear();
    }

    void clear()
    {
        px_ = nullptr;
        owned_ = false;
        pn_ = nullptr;
        dealloc_ = nullptr;
    }

    T* px_;
    bool owned_;
    Counter* pn_;
    Deallocator dealloc_;
};

} // namespace Templates
} // namespace Velmora
