/*
 * Supplies the current date as a Modified Julian Date and the local time zone as a one-byte code,
 * both worked out from what the Platform layer reports.
 */
#include "Utils/Calendar.h"

#include "Platform/Portability.h"

namespace Velmora {
namespace Utils {
namespace Calendar {

unsigned int getModifiedJulianDate()
{
    const Platform::Time now = Platform::utctime();
    // 1 January 1901 is day 15385; four years hold 1461 days up to 2099.
    const unsigned int u = static_cast<unsigned int>(now.year - 1);
    // The formula needs the year counted from 1900 and the day of the year counted from 0. For 1
    // January 2001, u is 100 and the result is 15385 + 1461 * 25 = 51910. The leap year comes last
    // in its block of four, so 365 per started year is enough.
    return 15385 + 1461 * (u / 4) + 365 * (u % 4) + static_cast<unsigned int>(now.dayOfYear);
}

namespace {

struct ZoneCode {
    int minutesWest;
    unsigned char code;
};

const ZoneCode zoneCodes[] = {
    {720, 0x12},  {690, 0x1F},  {660, 0x11},  {630, 0x1E},  {600, 0x10},  {570, 0x1D},
    {540, 0x09},  {510, 0x1C},  {480, 0x08},  {450, 0x1B},  {420, 0x07},  {390, 0x1A},
    {360, 0x06},  {330, 0x0F},  {300, 0x05},  {270, 0x0E},  {240, 0x04},  {210, 0x0D},
    {180, 0x03},  {150, 0x0C},  {120, 0x02},  {90, 0x0B},   {60, 0x01},   {30, 0x0A},
    {0, 0x00},    {-30, 0x3F},  {-60, 0x25},  {-90, 0x3E},  {-120, 0x24}, {-150, 0x3D},
    {-180, 0x23}, {-210, 0x3C}, {-240, 0x22}, {-270, 0x3B}, {-300, 0x21}, {-330, 0x3A},
    {-360, 0x20}, {-390, 0x2F}, {-420, 0x19}, {-450, 0x2E}, {-480, 0x18}, {-510, 0x2D},
    {-540, 0x17}, {-570, 0x2C}, {-600, 0x16}, {-630, 0x2B}, {-660, 0x15}, {-690, 0x2A},
    {-720, 0x14}, {-765, 0x32}, {-780, 0x13},
};

const unsigned char noZoneCode = 0x39;

} // namespace

unsigned char getTimeZone()
{
    const int minutesWest = Platform::getTimezone();
    // The offset must match an entry exactly: 300 gives 0x05, while -345 is not in the table and
    // gives noZoneCode.
    for (const ZoneCode& z : zoneCodes)
        if (z.minutesWest == minutesWest)
            return z.code;
    return noZoneCode;
}

} // namespace Calendar
} // namespace Utils
} // namespace Velmora
