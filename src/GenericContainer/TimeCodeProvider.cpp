/*
 * Hands out a running timecode: the first call returns the start value itself, and each later call
 * advances by one before returning. A rounded frame rate passed in is ignored.
 */
#include "GenericContainer/TimeCodeProvider.h"

namespace Velmora {
namespace GenericContainer {

TimeCodeProvider::~TimeCodeProvider() {}

SequentialTimeCode::SequentialTimeCode(const Utils::TimeCode& start) : current_(start), first_(true) {}

SequentialTimeCode::SequentialTimeCode(const SequentialTimeCode& other)
    : TimeCodeProvider(other), current_(other.current_), first_(other.first_)
{
}

SequentialTimeCode& SequentialTimeCode::operator=(const SequentialTimeCode& other)
{
    current_ = other.current_;
    first_ = other.first_;
    return *this;
}

SequentialTimeCode::~SequentialTimeCode() {}

Utils::TimeCode SequentialTimeCode::nextTimeCode()
{
    // Copies take this flag along, so a copy continues from the same point.
    if (first_)
        first_ = false;
    else
        ++current_;
    return current_;
}

void SequentialTimeCode::roundedFrameRate(unsigned char) {}

} // namespace GenericContainer
} // namespace Velmora
