// A random-access source over a buffer of which only a prefix is visible,
// as a file that is still being written; the test raises the visible length.
// And a profile for streaming readers that asks for no poll delay.
#pragma once

#include "DataIO/RandomAccessDataSource.h"
#include "MXFIO/ContentStorageProfile.h"

#include <vector>

namespace VelmoraTest {

class GrowingDataSource : public Velmora::DataIO::RandomAccessDataSource {
public:
    GrowingDataSource(std::vector<unsigned char> bytes, unsigned long long visible);

    // Clamped to the buffer; never shrinks below the current position.
    void setVisible(unsigned long long visible);
    unsigned long long visible() const { return visible_; }

    unsigned long long absoluteOffset() const override { return position_; }
    bool endOfStream() const override { return position_ >= visible_; }
    unsigned long long read(unsigned char* buffer, unsigned long long howMuch) override;
    unsigned long long skip(unsigned long long howMuch) override;
    unsigned long long remaining() const override { return visible_ - position_; }
    void discard() override { position_ = visible_; }
    unsigned long long seek(unsigned long long position) override;

private:
    std::vector<unsigned char> bytes_;
    unsigned long long visible_;
    unsigned long long position_ = 0;
};

// Poll interval 0, so that streaming tests need no clock; the other
// answers are configurable.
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
