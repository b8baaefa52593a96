#include "Types/Boolean.h"

#include "Types/Detail/NumericValue_impl.h"

namespace Velmora {
namespace Types {
namespace Detail {
template class FixedSizeValue<Boolean, 1>;
template class NumericValue<Boolean, bool>;
} // namespace Detail
} // namespace Types
} // namespace Velmora
