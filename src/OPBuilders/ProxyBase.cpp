/*
 * Gives the proxies their common ground: creating metadata sets that carry the current
 * identification, and checking and rounding rational times. createStamped() hands a set of the
 * wrong class to refuse(), which removes it from the metadata and throws.
 */
#include "OPBuilders/ProxyBase.h"

#include "Exceptions/Exceptions.h"
#include "Metadata/PartitionMetadata.h"
#include "Metadata/Structural/TrackableMetadataSet.h"
#include "Templates/Rational.h"
#include "Types/UUID.h"

namespace Velmora {
namespace OPBuilders {

Metadata::Structural::TrackableMetadataSet* ProxyBase::createStamped(const KLV::Key& key) const
{
    Metadata::MetadataSet* made = metadata_->createMetadataSet(key);
    Metadata::Structural::TrackableMetadataSet* set = dynamic_cast<Metadata::Structural::TrackableMetadataSet*>(made);
    // refuse() does not return, so set is not null below.
    if (!set)
        refuse(made);
    set->generation(identification_);
    return set;
}

void ProxyBase::refuse(Metadata::MetadataSet* made) const
{
    if (made && made->instanceUID()) {
        // The UID is copied because the original belongs to the set that is about to be removed.
        const Types::UUID uid(*made->instanceUID());
        metadata_->removeMetadataSet(uid);
    }
    VELMORA_THROW(InvalidMetadataSet, "The set factory makes another class than the structural one for this key");
}

// A negative numerator fails as well as 0, so the -1/1 marker for an unknown rate is refused too.
void checkEditRate(const Templates::Rational<int>& rate)
{
    VELMORA_ASSERT(InvalidFormat, rate.numerator() > 0 && rate.denominator() != 0, "Track edit rate is 0");
}

// Rounds up to a whole number: 7/2 gives 4 and 6/2 gives 3. A zero denominator gives -1, the value
// used for an unknown duration. For n <= 0 the division already truncates toward zero, so -7/2
// gives -3.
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
