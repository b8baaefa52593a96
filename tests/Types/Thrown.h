// The message of the exception an operation throws, for table-driven checks
// of failures.
#pragma once

#include "Exceptions/Exceptions.h"
#include "TestSupport.h"

#include <string>

namespace VelmoraTest {

// The message of the E that operation throws; "no exception" when it
// returns, "other exception" when it throws something else.
template <typename E, typename Operation> std::string thrownMessage(Operation operation)
{
    try {
        operation();
    } catch (const E& e) {
        return N(e.message());
    } catch (...) {
        return "other exception";
    }
    return "no exception";
}

} // namespace VelmoraTest
