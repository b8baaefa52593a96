// The library's container templates: the standard containers over an
// allocator that routes to Platform::malloc_alloc.
#pragma once

#include "Platform/Memory.h"

#include <functional>
#include <list>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Velmora {
namespace Templates {

template <typename T>
struct allocator {
    using value_type = T;
    allocator() noexcept = default;
    template <typename U>
    allocator(const allocator<U>&) noexcept
    {
    }
    T* allocate(std::size_t n)
    {
        return static_cast<T*>(Platform::malloc_alloc::allocate(static_cast<unsigned long long>(n) * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept
    {
        Platform::malloc_alloc::deallocate(p, static_cast<unsigned long long>(n) * sizeof(T));
    }
    template <typename U>
    bool operator==(const allocator<U>&) const noexcept
    {
        return true;
    }
    template <typename U>
    bool operator!=(const allocator<U>&) const noexcept
    {
        return false;
    }
};

template <typename T>
using vector = std::vector<T, allocator<T>>;
template <typename T>
using list = std::list<T, allocator<T>>;
template <typename K, typename V, typename Compare = std::less<K>>
using map = std::map<K, V, Compare, allocator<std::pair<const K, V>>>;
template <typename K, typename V, typename Compare = std::less<K>>
using multimap = std::multimap<K, V, Compare, allocator<std::pair<const K, V>>>;
template <typename K, typename Compare = std::less<K>>
using set = std::set<K, Compare, allocator<K>>;
template <typename A, typename B>
using pair = std::pair<A, B>;
template <typename C>
using basic_string = std::basic_string<C, std::char_traits<C>, allocator<C>>;

// Narrow text and the library's 16-bit wide text.
using string = basic_string<char>;
using wstring = basic_string<unsigned short>;

} // namespace Templates
} // namespace Velmora
