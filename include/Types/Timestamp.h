// Date and time of day to a quarter of a millisecond: year (16-bit,
// big-endian), month, day, hour, minute, second, milliseconds / 4.
#pragma once

#include "Platform/Memory.h"
#include "Types/Detail/FixedSizeValue.h"

namespace Velmora {
namespace Types {

class Timestamp : public Detail::FixedSizeValue<Timestamp, 8> {
public:
    VELMORA_CLASS_ALLOCATION
    // Bytes are taken as read, without checks.
    explicit Timestamp(KLV::Value& value);
    // Fields out of range (month > 12, day > 31, hour > 23, minute or second
    // > 59, milliSecond > 999, mSec4 > 249) throw Exceptions::InvalidValue.
    // No calendar check: month 0, day 0 and 31 February are accepted.
    Timestamp(const unsigned short& year, const unsigned char& month, const unsigned char& day,
              const unsigned char& hour, const unsigned char& minute, const unsigned char& second,
              const unsigned short& milliSecond);
    Timestamp(const unsigned short& year, const unsigned char& month, const unsigned char& day,
              const unsigned char& hour, const unsigned char& minute, const unsigned char& second,
              const unsigned char& mSec4);
    Timestamp(const Timestamp& other);
    Timestamp& operator=(const Timestamp& other);
    ~Timestamp() override;

    unsigned short year() const;
    unsigned char month() const;
    unsigned char day() const;
    unsigned char hour() const;
    unsigned char minute() const;
    unsigned char second() const;
    // mSec4() * 4.
    unsigned short milliSecond() const;
    unsigned char mSec4() const;
};

bool operator==(const Timestamp& a, const Timestamp& b);
// Byte-wise: chronological for values within the field ranges.
bool operator<(const Timestamp& a, const Timestamp& b);

} // namespace Types
} // namespace Velmora
