// Helpers of the meta-dictionary tests.
#pragma once

#include "Exceptions/Exceptions.h"
#include "TestSupport.h"
#include "Types/Integers.h"

#include <gtest/gtest.h>

#include <string>

namespace MetaTest {

// A value that counts how many of its kind are alive, to see who destroys it.
class CountedValue : public Velmora::Types::UInt8 {
public:
    explicit CountedValue(unsigned char v) : UInt8(v) { ++alive; }
    ~CountedValue() override { --alive; }
    static inline int alive = 0;
};

// The UTF-8 message of the E that f throws; a test failure when it throws nothing.
template <typename E, typename F> std::string thrownMessage(F&& f)
{
    try {
        f();
    } catch (const E& e) {
        return VelmoraTest::N(e.message());
    }
    ADD_FAILURE() << "nothing was thrown";
    return std::string();
}

} // namespace MetaTest
