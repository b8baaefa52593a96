// The timestamp of the present moment.
#pragma once

#include "Types/Timestamp.h"

namespace Velmora {
namespace Types {
namespace Factories {
namespace TimeStamp {

// Current UTC date and time. When the environment variable
// deterministic_uids is "true", always 2003-01-01 01:00:00.000.
Timestamp getCurrentDate();

} // namespace TimeStamp
} // namespace Factories
} // namespace Types
} // namespace Velmora
