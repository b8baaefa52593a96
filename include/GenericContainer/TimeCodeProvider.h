// One timecode per content package, for the user timecode of a system item.
#pragma once

#include "Platform/Memory.h"
#include "Utils/SMPTETimeCode.h"

namespace Velmora {
namespace GenericContainer {

class TimeCodeProvider {
public:
    VELMORA_CLASS_ALLOCATION

    TimeCodeProvider() {}
    TimeCodeProvider(const TimeCodeProvider&) {}
    TimeCodeProvider& operator=(const TimeCodeProvider&) { return *this; }
    virtual ~TimeCodeProvider();

    virtual Utils::TimeCode nextTimeCode() = 0;
    virtual void roundedFrameRate(unsigned char rate) = 0;
};

// Counts up one frame per call from a start timecode; the first call
// returns the start itself.
class SequentialTimeCode : public TimeCodeProvider {
public:
    VELMORA_CLASS_ALLOCATION

    explicit SequentialTimeCode(const Utils::TimeCode& start);
    SequentialTimeCode(const SequentialTimeCode& other);
    SequentialTimeCode& operator=(const SequentialTimeCode& other);
    ~SequentialTimeCode() override;

    Utils::TimeCode nextTimeCode() override;
    // The rate is the start timecode's; nothing to do.
    void roundedFrameRate(unsigned char rate) override;

private:
    Utils::TimeCode current_;
    bool first_;
};

} // namespace GenericContainer
} // namespace Velmora
