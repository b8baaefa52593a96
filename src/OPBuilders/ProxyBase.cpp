#include "OPBuilders/ProxyBase.h"

#include "Exceptions/Exceptions.h"
#include "Metadata/PartitionMetadata.h"
#include "Metadata/Structural/TrackableMetadataSet.h"
#include "Templates/Rational.h"

namespace Velmora {
namespace OPBuilders {

Metadata::Structural::TrackableMetadataSet* ProxyBase::createStamped(const KLV::Key& key) const
{
    Metadata::Structural::TrackableMetadataSet* set =
        dynamic_cast<Metadata::Structural::TrackableMetadataSet*>(metadata_->createMetadataSet(key));
    VELMORA_ASSERT(InvalidMetadataSet, set != nullptr, "The dictionary does not define a structural set of this key");
    set->generation(identification_);
    return set;
}

void checkEditRate(const Templates::Rational<int>& rate)
{
    VELMORA_ASSERT(InvalidFormat, rate.numerator() > 0 && rate.denominator() != 0, "Track edit rate is 0");
}

long long roundUp(const Templates::Rational<long long>& x)
{
    const long long n = x.numerator();
    const long long d = x.denominator();
    if (d == 0)
        return -1;
    if (n <= 0)
        return n / d;
    return n / d + (n % d != 0 ? 1 : 0);
}

bool isIndefinite(const Templates::Rational<long long>& time)
{
    return time.numerator() == -1 && time.denominator() == 1;
}

} // namespace OPBuilders
} // namespace Velmora
