/*
 * Supplies the current UTC time as a Timestamp, or a fixed date when the environment asks for
 * repeatable output, with the singleton mutex held throughout.
 */
#include "Types/Factories/TimeStamp.h"

#include "Initializer/Initializer.h"
#include "Platform/Portability.h"
#include "Platform/Synchronization.h"
#include "Templates/WideText.h"

namespace Velmora {
namespace Types {
namespace Factories {
namespace TimeStamp {

namespace {

// Reads the environment on each call, so a change takes effect at once. Only the exact text "true"
// counts; an unset variable gives false.
bool deterministic()
{
    Templates::wstring value;
    return Platform::getenv(VELMORA_W("deterministic_uids"), value) &&
           value == VELMORA_W("true");
}

} // namespace

Timestamp getCurrentDate()
{
    Platform::Synchronization::ScopedLock lock(Initializer::instance().singletonMutex());
    if (deterministic())
        return Timestamp(2003, 1, 1, 1, 0, 0, static_cast<unsigned short>(0));
    Platform::Time now = Platform::utctime();
    // Years count from 1900 and months from 0 in Platform::Time: year 124, month 0 becomes January
    // 2024.
    return Timestamp(static_cast<unsigned short>(now.year + 1900),
                     static_cast<unsigned char>(now.month + 1),
                     static_cast<unsigned char>(now.dayOfMonth),
                     static_cast<unsigned char>(now.hours), static_cast<unsigned char>(now.minutes),
                     static_cast<unsigned char>(now.seconds),
                     static_cast<unsigned short>(now.milliseconds));
}

} // namespace TimeStamp
} // namespace Factories
} // namespace Types
} // namespace Velmora
