// Small helpers of the KLV and byte-stream tests.
#pragma once

#include "Exceptions/Exceptions.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace KlvTesting {

using Bytes = std::vector<unsigned char>;

// Runs f and returns the message of the E it must throw ("" when it does not).
template <typename E, typename F>
std::string messageOf(F f)
{
    try {
        f();
    } catch (const E& e) {
        return VelmoraTest::N(e.message());
    } catch (const Velmora::Exceptions::BaseException& e) {
        ADD_FAILURE() << "other exception: " << VelmoraTest::N(e.what());
        return "";
    }
    ADD_FAILURE() << "nothing thrown";
    return "";
}

inline void writeFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

using VelmoraTest::readFile;

inline Bytes counting(size_t n)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<unsigned char>(i * 7 + 1);
    return b;
}

} // namespace KlvTesting
