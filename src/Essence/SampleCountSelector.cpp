/*
 * Spreads samples over edit units when the two rates do not divide evenly, by carrying the
 * fractional remainder from unit to unit. The constructor checks the rates and sets up the first
 * unit. Each nextElement call then moves one unit on, so the state is right only if it is called
 * once per unit.
 */
#include "Essence/SampleCountSelector.h"

#include "Exceptions/Exceptions.h"

#include <string>

namespace Velmora {
namespace Essence {

namespace {

bool positiveFinite(const Templates::Rational<int>& rate)
{
    return rate.denominator() != 0 && rate.numerator() > 0;
}

std::string text(const Templates::Rational<int>& rate)
{
    return std::to_string(rate.numerator()) + "/" + std::to_string(rate.denominator());
}

} // namespace

SampleCountSelector::SampleCountSelector(const Templates::Rational<int>& sampleRate,
                                         const Templates::Rational<int>& editRate)
    : sampleRate_(sampleRate), editRate_(editRate), baseCount_(0), current_(0), vbe_(false), sequence_(0)
{
    if (!positiveFinite(sampleRate))
        VELMORA_THROW(InvalidValue, ("Sample rate " + text(sampleRate) + " is not a positive rate").c_str());
    if (!positiveFinite(editRate))
        VELMORA_THROW(InvalidValue, ("Edit rate " + text(editRate) + " is not a positive rate").c_str());
    samplesPerEditUnit_ = sampleRate / editRate;
    const int whole = samplesPerEditUnit_.numerator() / samplesPerEditUnit_.denominator();
    if (whole > 65535)
        VELMORA_THROW(InvalidValue, ("Sample rate " + text(sampleRate) + " at edit rate " + text(editRate) +
                                     " gives " + std::to_string(whole) +
                                     " samples per edit unit, more than 65535")
                                        .c_str());
    baseCount_ = static_cast<unsigned short>(whole);
    // For 48000 at 30000/1001 the ratio is 8008/5: the base count is 1601, and 3/5 of a sample is
    // still owed after the first unit.
    accumulator_ = remainder();
    current_ = baseCount_;
    if (accumulator_.numerator() != 0) {
        vbe_ = true;
        sequence_ = 2;
    }
}

Templates::Rational<int> SampleCountSelector::remainder() const
{
    return samplesPerEditUnit_ - Templates::Rational<int>(baseCount_);
}

void SampleCountSelector::nextElement()
{
    if (!vbe_)
        return;
    // In that example the counts run 1601, 1602, 1601, 1602, 1602, which add up to 8008 over five
    // units.
    accumulator_ += remainder();
    if (accumulator_ >= 1) {
        accumulator_ -= 1;
        current_ = static_cast<unsigned short>(baseCount_ + 1);
    } else {
        current_ = baseCount_;
    }
    // Zero means no fraction is owed, so this unit closes the cycle with 1; the next gets 2, as
    // the first did.
    if (accumulator_.numerator() == 0)
        sequence_ = 1;
    else
        ++sequence_;
}

} // namespace Essence
} // namespace Velmora
