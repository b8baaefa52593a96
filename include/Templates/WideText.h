// 16-bit wide text literals: VELMORA_W("text") yields a static
// zero-terminated const unsigned short* holding the UTF-16 units of the text.
#pragma once

#include <cstddef>

namespace Velmora {
namespace Templates {

template <std::size_t N>
struct WideArray {
    unsigned short data[N];
};

template <std::size_t N>
constexpr WideArray<N> makeWide(const char16_t (&s)[N])
{
    WideArray<N> a{};
    for (std::size_t i = 0; i < N; ++i)
        a.data[i] = static_cast<unsigned short>(s[i]);
    return a;
}

} // namespace Templates
} // namespace Velmora

#define VELMORA_W(lit)                                                                             \
    ([]() -> const unsigned short* {                                                               \
        static constexpr auto velmoraWide_ = ::Velmora::Templates::makeWide(u"" lit);              \
        return velmoraWide_.data;                                                                  \
    }())
