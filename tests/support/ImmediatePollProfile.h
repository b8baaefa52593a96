// A profile for streaming readers that asks for no poll delay, so that
// streaming tests need no clock; its other answers are set by the test.
#pragma once

#include "MXFIO/ContentStorageProfile.h"

namespace VelmoraTest {

class ImmediatePollProfile : public Velmora::MXFIO::ContentStorageProfile {
public:
    unsigned int editUnitsPerPartition(unsigned long long& out) override;
    unsigned int streamingWindow(unsigned long long& out) override;
    unsigned int streamingPollInterval(unsigned int& out) override;

    // Answers of editUnitsPerPartition, first and later questions.
    unsigned int firstAnswer = ANSWER_NONE;
    unsigned int laterAnswer = ANSWER_NONE;
    unsigned long long editUnits = 0;
    unsigned int editUnitsQuestions = 0;
    unsigned int windowAnswer = ANSWER_NONE;
    unsigned long long window = 0;
    unsigned int pollAnswer = ANSWER_VALUE;
    unsigned int pollInterval = 0;
};

} // namespace VelmoraTest
