// Date and time-zone codes of UMID time snaps.
#pragma once

namespace Velmora {
namespace Utils {
namespace Calendar {

// Modified Julian Date of the current UTC day (exact for 1901 to 2099).
unsigned int getModifiedJulianDate();

// One-byte code of the local standard-time offset (daylight saving is not
// included); 0x39 for an offset without a code.
unsigned char getTimeZone();

} // namespace Calendar
} // namespace Utils
} // namespace Velmora
