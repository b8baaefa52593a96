// Helpers shared by the fuzz targets: a property check that stops the run,
// an operation whose typed failures are expected, and a reader of the
// input's leading parameter bytes.
#pragma once
#include "DataIO/Memory/MemoryDataSink.h"
#include "Exceptions/Exceptions.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace FuzzSupport {

// A broken property: abort, so libFuzzer keeps the input.
#define FUZZ_CHECK(...)                                                                            \
    do {                                                                                           \
        if (!(__VA_ARGS__)) {                                                                      \
            std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #__VA_ARGS__); \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

// Runs operation; a typed failure of the library is an answer, not a fault.
template <typename F>
void attempt(F operation)
{
    try {
        operation();
    } catch (const Velmora::Exceptions::BaseException&) {
    }
}

// Takes parameters from the front of the input; past its end it yields 0.
class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    uint32_t u32()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = v << 8 | byte();
        return v;
    }
    uint64_t u64() { return static_cast<uint64_t>(u32()) << 32 | u32(); }
    // The bytes not taken yet.
    const uint8_t* rest() const { return data_ + (at_ < size_ ? at_ : size_); }
    size_t restSize() const { return at_ < size_ ? size_ - at_ : 0; }
    bool empty() const { return at_ >= size_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// A small generator for operation sequences, so that one parameter byte
// gives a long, varied but repeatable run.
class Steps {
public:
    Steps(uint32_t seed, uint32_t salt) : state_(seed * 2654435761u + salt) {}
    uint32_t next()
    {
        state_ = state_ * 1103515245u + 12345u;
        return state_ >> 8;
    }

private:
    uint32_t state_;
};

// A count for an operation: small, around a buffer of the given size, within
// the data, or far beyond it.
inline unsigned long long amount(Steps& steps, size_t size, uint32_t around)
{
    switch (steps.next() % 4) {
    case 0:
        return steps.next() % 8;
    case 1:
        return steps.next() % around;
    case 2:
        return steps.next() % (size + 2);
    default:
        return size + steps.next() % 3 + (steps.next() % 2 ? 1ull << 40 : 0);
    }
}

inline std::vector<uint8_t> bytesOf(const Velmora::DataIO::Memory::MemoryDataSink& sink)
{
    const uint8_t* p = sink.rawBuffer();
    return p ? std::vector<uint8_t>(p, p + sink.serializedSize()) : std::vector<uint8_t>();
}

} // namespace FuzzSupport
