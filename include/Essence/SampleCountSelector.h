// Audio samples per edit unit, edit unit after edit unit: where the sample
// rate over the edit rate is not whole, the count alternates between the two
// nearest whole numbers in a repeating cycle.
#pragma once

#include "Essence/Rates.h"
#include "Platform/Memory.h"
#include "Templates/Rational.h"

namespace Velmora {
namespace Essence {

class SampleCountSelector {
public:
    VELMORA_CLASS_ALLOCATION

    // Positioned on the first edit unit. Throws InvalidValue for a rate that
    // is not a positive finite number, and for more than 65535 whole samples
    // per edit unit.
    SampleCountSelector(const Templates::Rational<int>& sampleRate, const Templates::Rational<int>& editRate);
    SampleCountSelector(const SampleCountSelector&) = default;
    SampleCountSelector& operator=(const SampleCountSelector&) = default;

    // Advances to the next edit unit.
    void nextElement();
    // Samples of the edit unit now due.
    unsigned short currentSampleCount() const { return current_; }
    unsigned short maximumSampleCount() const
    {
        return static_cast<unsigned short>(vbe_ ? baseCount_ + 1 : baseCount_);
    }
    bool isVBE() const { return vbe_; }
    // Position of the edit unit now due in the cycle, from 1; 0 for a
    // constant count. The first edit unit is position 2.
    unsigned char sequenceCount() const { return sequence_; }

private:
    Templates::Rational<int> remainder() const;

    Templates::Rational<int> sampleRate_;
    Templates::Rational<int> editRate_;
    Templates::Rational<int> samplesPerEditUnit_;
    unsigned short baseCount_;
    Templates::Rational<int> accumulator_;
    unsigned short current_;
    bool vbe_;
    unsigned char sequence_;
};

} // namespace Essence
} // namespace Velmora
