/*
 * Defines a collection whose items are references, by joining the collection base (label, limits,
 * types) with a holder of the allowed target sets. The collection base rejects a bad collection
 * type or reversed limits before the holder is built, and the constructor body then insists on a
 * reference item type. Copying, assignment and equality cover both bases.
 */
#include "MetaMetadata/MetaReferenceCollection.h"

#include "MetaMetadata/ElementChecks_impl.h"
#include "MetaMetadata/Visitors/MetaElementVisitor.h"

namespace Velmora {
namespace MetaMetadata {

MetaReferenceCollection::MetaReferenceCollection(const Types::UniversalLabel& label,
                                                 const CollectionSizeLimits& limits,
                                                 const AllowedSets& allowedSets,
                                                 Types::Identifiers::Identifier dataType,
                                                 Types::Identifiers::Identifier dataSubType)
    : MetaCollectionElement(label, limits, dataType, dataSubType), MetaReferenceHolder(allowedSets, label)
{
    // Throwing from the body is enough for cleanup: both bases are complete by now, and their
    // destructors free what they hold.
    VELMORA_CHECK_ELEMENT_TYPE(Detail::isReferenceType(dataSubType),
                               "Tried to create a MetaReferenceCollection with dataType: ", dataSubType);
}

MetaReferenceCollection::MetaReferenceCollection(const MetaReferenceCollection& other)
    : MetaCollectionElement(other), MetaReferenceHolder(other)
{
}

MetaReferenceCollection::~MetaReferenceCollection() {}

MetaReferenceCollection& MetaReferenceCollection::operator=(const MetaReferenceCollection& other)
{
    if (this != &other) {
        // Each base guards and copies its own state; leaving one out would give a mix of the new
        // definition and the old list of allowed sets.
        MetaCollectionElement::operator=(other);
        MetaReferenceHolder::operator=(other);
    }
    return *this;
}

void MetaReferenceCollection::accept(Visitors::NonConstMetaElementVisitor& visitor)
{
    visitor.visit(*this);
}

void MetaReferenceCollection::accept(Visitors::MetaElementVisitor& visitor) const
{
    visitor.visit(*this);
}

bool operator==(const MetaReferenceCollection& a, const MetaReferenceCollection& b)
{
    // The allowed sets are compared last, once limits, types, label and properties agree.
    return static_cast<const MetaCollectionElement&>(a) == static_cast<const MetaCollectionElement&>(b) &&
           static_cast<const MetaReferenceHolder&>(a) == static_cast<const MetaReferenceHolder&>(b);
}

} // namespace MetaMetadata
} // namespace Velmora
