/*
 * Answers each question from public fields that the test sets, filling `out` whatever answer code
 * is returned.
 */
#include "ImmediatePollProfile.h"

namespace VelmoraTest {

unsigned int ImmediatePollProfile::editUnitsPerPartition(unsigned long long& out)
{
    out = editUnits;
    // The counter rises after the comparison, so the first call alone gets firstAnswer.
    return editUnitsQuestions++ == 0 ? firstAnswer : laterAnswer;
}

unsigned int ImmediatePollProfile::streamingWindow(unsigned long long& out)
{
    out = window;
    return windowAnswer;
}

unsigned int ImmediatePollProfile::streamingPollInterval(unsigned int& out)
{
    out = pollInterval;
    return pollAnswer;
}

} // namespace VelmoraTest
