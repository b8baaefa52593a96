// Helpers for damaged values: a source that, like a pipe, does not know
// how much it still holds (reads show the end only by returning 0), and a
// measure of the memory a parser took.
#pragma once

#include "DataIO/DataSource.h"
#include "KLV/Value.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace VelmoraTest {

class PipeSource : public Velmora::DataIO::DataSource {
public:
    explicit PipeSource(const std::vector<unsigned char>& bytes) : bytes_(bytes), position_(0) {}

    unsigned long long absoluteOffset() const override { return position_; }
    bool endOfStream() const override { return position_ == bytes_.size(); }
    unsigned long long read(unsigned char* buffer, unsigned long long howMuch) override
    {
        unsigned long long n = std::min<unsigned long long>(howMuch, bytes_.size() - position_);
        if (n != 0)
            std::memcpy(buffer, bytes_.data() + position_, n);
        position_ += n;
        return n;
    }
    unsigned long long skip(unsigned long long howMuch) override
    {
        unsigned long long n = std::min<unsigned long long>(howMuch, bytes_.size() - position_);
        position_ += n;
        return n;
    }

private:
    std::vector<unsigned char> bytes_;
    unsigned long long position_;
};

// A KLV value over a pipe; length may claim more than there is.
class ValueOverPipe {
public:
    ValueOverPipe(const std::vector<unsigned char>& bytes, unsigned long long length)
        : source_(bytes), value_(source_, length)
    {
    }
    Velmora::KLV::Value& value() { return value_; }

private:
    PipeSource source_;
    Velmora::KLV::Value value_;
};

// Growth of the process's peak resident memory while it lives, in bytes:
// shows a parser that allocates what a damaged length claims.
class PeakMemoryGrowth {
public:
    PeakMemoryGrowth() : start_(peak()) {}
    unsigned long long bytes() const { return (peak() - start_) * 1024ull; }

private:
    static unsigned long long peak()
    {
        rusage usage;
        getrusage(RUSAGE_SELF, &usage);
        return static_cast<unsigned long long>(usage.ru_maxrss);
    }
    unsigned long long start_;
};

} // namespace VelmoraTest
