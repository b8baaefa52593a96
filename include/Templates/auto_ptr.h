// Single-owner transfer: copying or assigning moves the object and leaves
// the giver empty.
#pragma once

#include "Platform/Memory.h"

namespace Velmora {
namespace Templates {

template <typename T>
class auto_ptr {
public:
    VELMORA_CLASS_ALLOCATION
    using element_type = T;

    explicit auto_ptr(T* p = nullptr) : p_(p) {}
    auto_ptr(auto_ptr& other) : p_(other.release()) {}
    auto_ptr(auto_ptr&& other) : p_(other.release()) {}
    template <typename U>
    auto_ptr(auto_ptr<U>& other) : p_(other.release())
    {
    }
    template <typename U>
    auto_ptr(auto_ptr<U>&& other) : p_(other.release())
    {
    }

    auto_ptr& operator=(auto_ptr& other)
    {
        reset(other.release());
        return *this;
    }
    auto_ptr& operator=(auto_ptr&& other)
    {
        reset(other.release());
        return *this;
    }
    template <typename U>
    auto_ptr& operator=(auto_ptr<U>& other)
    {
        reset(other.release());
        return *this;
    }
    template <typename U>
    auto_ptr& operator=(auto_ptr<U>&& other)
    {
        reset(other.release());
        return *this;
    }

    ~auto_ptr() { delete p_; }

    T* release()
    {
        T* p = p_;
        p_ = nullptr;
        return p;
    }

    void reset(T* p = nullptr)
    {
        if (p != p_) {
            T* old = p_;
            p_ = p;
            delete old;
        }
    }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }

private:
    T* p_;
};

} // namespace Templates
} // namespace Velmora
