// Bytes in, packets out, and bytes back: the round trips of the pack tests.
#pragma once

#include "DataIO/Memory/MemoryDataSink.h"
#include "DataIO/Memory/MemoryDataSource.h"
#include "Exceptions/Exceptions.h"
#include "KLV/Packet.h"
#include "KLV/Reader.h"
#include "KLV/Value.h"
#include "Templates/auto_ptr.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace PackTesting {

using Bytes = std::vector<unsigned char>;

inline Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One packet read with the KLV reader from the start of the bytes.
class PacketOf {
public:
    explicit PacketOf(const Bytes& bytes) : source_(bytes.data(), bytes.size()), reader_(source_)
    {
        unsigned long long skipped = 0;
        packet_ = reader_.nextKLV(skipped, 0);
    }
    Velmora::KLV::Packet& operator*() { return *packet_; }

private:
    Velmora::DataIO::Memory::MemoryDataSource source_;
    Velmora::KLV::Reader reader_;
    Velmora::Templates::auto_ptr<Velmora::KLV::Packet> packet_;
};

// A value window of `window` bytes (all of them by default) over bytes.
class ValueOver {
public:
    explicit ValueOver(const Bytes& bytes, unsigned long long window = ~0ull)
        : source_(bytes.data(), bytes.size()), value_(source_, window == ~0ull ? bytes.size() : window)
    {
    }
    Velmora::KLV::Value& operator*() { return value_; }

private:
    Velmora::DataIO::Memory::MemoryDataSource source_;
    Velmora::KLV::Value value_;
};

template <typename T>
Bytes serialized(const T& object)
{
    Velmora::DataIO::Memory::MemoryDataSink sink;
    object.serialize(sink);
    const unsigned char* p = sink.rawBuffer();
    return p ? Bytes(p, p + sink.serializedSize()) : Bytes();
}

// A KLV triplet with a BER length of berSize bytes (1 for the short form).
inline Bytes klv(const Bytes& key, const Bytes& value, unsigned berSize = 4)
{
    Bytes out = key;
    if (berSize == 1) {
        out.push_back(static_cast<unsigned char>(value.size()));
    } else {
        out.push_back(static_cast<unsigned char>(0x80 | (berSize - 1)));
        for (unsigned i = berSize - 1; i-- > 0;)
            out.push_back(static_cast<unsigned char>(static_cast<unsigned long long>(value.size()) >> (8 * i)));
    }
    return out + value;
}

inline Bytes be(unsigned long long value, unsigned size)
{
    Bytes out;
    for (unsigned i = size; i-- > 0;)
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
    return out;
}

inline std::string messageOf(const Velmora::Exceptions::BaseException& e) { return VelmoraTest::N(e.message()); }

inline Bytes payloadOf(const Velmora::Exceptions::InvalidLength& e)
{
    return e.readDataLength() ? Bytes(e.readData(), e.readData() + e.readDataLength()) : Bytes();
}

inline Bytes fileBytes(const std::string& name) { return VelmoraTest::fixtureBytes(name); }

} // namespace PackTesting

