/*
 * Stores a date and time in eight bytes: a two-byte year, high byte first, then month, day, hour,
 * minute, second and a count of 4 ms steps. The field constructors check their values and then
 * write through store; the KLV constructor does not call these checks. Because the fields run from
 * the largest to the smallest unit, comparing the raw bytes gives the order in time.
 */
#include "Types/Timestamp.h"

#include "Exceptions/Exceptions.h"
#include "Types/Detail/FixedSizeValue_impl.h"

namespace Velmora {
namespace Types {

namespace Detail {
template class FixedSizeValue<Timestamp, 8>;
}

namespace {

// The checks shared by both field constructors, after their own check of the
// sub-second field.
void checkFields(unsigned char month, unsigned char day, unsigned char hour, unsigned char minute,
                 unsigned char second)
{
    // Only upper limits are tested, so month 0 and day 0 pass, and so does day 31 in any month.
    // The first failed check decides the message, with the second tested before the rest.
    VELMORA_ASSERT(InvalidValue, second < 60, "Invalid Time: Second must be smaller than 60");
    VELMORA_ASSERT(InvalidValue, minute < 60, "Invalid Time: Minute must be smaller than 60");
    VELMORA_ASSERT(InvalidValue, hour < 24, "Invalid Time: Hour must be smaller than 24");
    VELMORA_ASSERT(InvalidValue, day < 32, "Invalid Date: Day must be smaller than 32");
    VELMORA_ASSERT(InvalidValue, month < 13, "Invalid Date: Month must be smaller than 13");
}

void store(unsigned char* bytes, unsigned short year, unsigned char month, unsigned char day,
           unsigned char hour, unsigned char minute, unsigned char second, unsigned char mSec4)
{
    // operator< depends on this byte order; the year 2024 is stored as 07 E8.
    bytes[0] = static_cast<unsigned char>(year >> 8);
    bytes[1] = static_cast<unsigned char>(year);
    bytes[2] = month;
    bytes[3] = day;
    bytes[4] = hour;
    bytes[5] = minute;
    bytes[6] = second;
    bytes[7] = mSec4;
}

} // namespace

Timestamp::Timestamp(KLV::Value& value) : FixedSizeValue(value) {}

// The type of the last argument picks the constructor: unsigned short means milliseconds, unsigned
// char means 4 ms steps.
Timestamp::Timestamp(const unsigned short& year, const unsigned char& month,
                     const unsigned char& day, const unsigned char& hour,
                     const unsigned char& minute, const unsigned char& second,
                     const unsigned short& milliSecond)
{
    VELMORA_ASSERT(InvalidValue, milliSecond < 1000,
                   "Invalid Time: Millisecond must be smaller than 1000");
    checkFields(month, day, hour, minute, second);
    // The division drops the remainder: 999 becomes 249, and milliSecond() later returns 996.
    // Since the check keeps milliSecond below 1000, the result stays below 250 and fits a byte.
    store(bytes(), year, month, day, hour, minute, second,
          static_cast<unsigned char>(milliSecond / 4));
}

Timestamp::Timestamp(const unsigned short& year, const unsigned char& month,
                     const unsigned char& day, const unsigned char& hour,
                     const unsigned char& minute, const unsigned char& second,
                     const unsigned char& mSec4)
{
    // 250 steps of 4 ms make a full second, so 249 is the largest count accepted.
    VELMORA_ASSERT(InvalidValue, mSec4 < 250, "Invalid Time: Millisecond must be smaller than 250");
    checkFields(month, day, hour, minute, second);
    store(bytes(), year, month, day, hour, minute, second, mSec4);
}

Timestamp::Timestamp(const Timestamp& other) : FixedSizeValue(other) {}

Timestamp& Timestamp::operator=(const Timestamp& other)
{
    FixedSizeValue::operator=(other);
    return *this;
}

Timestamp::~Timestamp() {}

unsigned short Timestamp::year() const
{
    return static_cast<unsigned short>((bytes()[0] << 8) | bytes()[1]);
}

unsigned char Timestamp::month() const
{
    return bytes()[2];
}

unsigned char Timestamp::day() const
{
    return bytes()[3];
}

unsigned char Timestamp::hour() const
{
    return bytes()[4];
}

unsigned char Timestamp::minute() const
{
    return bytes()[5];
}

unsigned char Timestamp::second() const
{
    return bytes()[6];
}

unsigned short Timestamp::milliSecond() const
{
    return static_cast<unsigned short>(bytes()[7] * 4);
}

unsigned char Timestamp::mSec4() const
{
    return bytes()[7];
}

bool operator==(const Timestamp& a, const Timestamp& b)
{
    return std::memcmp(a.rawBuffer(), b.rawBuffer(), 8) == 0;
}

bool operator<(const Timestamp& a, const Timestamp& b)
{
    return std::memcmp(a.rawBuffer(), b.rawBuffer(), 8) < 0;
}

} // namespace Types
} // namespace Velmora
