// A random-access source over a buffer of which only a prefix is visible,
// as a file that is still being written; the test raises the visible length.
#pragma once

#include "DataIO/RandomAccessDataSource.h"
// Growing-file tests use the two together.
#include "ImmediatePollProfile.h"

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

} // namespace VelmoraTest
