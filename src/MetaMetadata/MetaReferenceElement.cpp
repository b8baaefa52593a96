/*
 * Defines an element whose value is a single reference, by joining the label and type of the
 * element base with a holder of the allowed target sets. The data type itself must be a reference
 * type here, whereas MetaReferenceCollection puts that demand on its item type. Both bases take
 * part in copying, assignment and equality.
 */
#include "MetaMetadata/MetaReferenceElement.h"

#include "MetaMetadata/ElementChecks_impl.h"
#include "MetaMetadata/Visitors/MetaElementVisitor.h"

namespace Velmora {
namespace MetaMetadata {

MetaReferenceElement::MetaReferenceElement(const Types::UniversalLabel& label, const AllowedSets& allowedSets,
                                           Types::Identifiers::Identifier dataType)
    : MetaElement(label, dataType), MetaReferenceHolder(allowedSets, label)
{
    VELMORA_CHECK_ELEMENT_TYPE(Detail::isReferenceType(dataType),
                               "Tried to create a MetaReferenceElement with dataType: ", dataType);
}

MetaReferenceElement::MetaReferenceElement(const MetaReferenceElement& other)
    : MetaElement(other), MetaReferenceHolder(other)
{
}

MetaReferenceElement::~MetaReferenceElement() {}

MetaReferenceElement& MetaReferenceElement::operator=(const MetaReferenceElement& other)
{
    if (this != &other) {
        // The holder goes first: if copying its list fails, the element part has not been touched
        // yet.
        MetaReferenceHolder::operator=(other);
        MetaElement::operator=(other);
    }
    return *this;
}

void MetaReferenceElement::accept(Visitors::NonConstMetaElementVisitor& visitor)
{
    visitor.visit(*this);
}

void MetaReferenceElement::accept(Visitors::MetaElementVisitor& visitor) const
{
    visitor.visit(*this);
}

bool operator==(const MetaReferenceElement& a, const MetaReferenceElement& b)
{
    // Two definitions that differ just in their allowed target sets are unequal.
    return static_cast<const MetaElement&>(a) == static_cast<const MetaElement&>(b) &&
           static_cast<const MetaReferenceHolder&>(a) == static_cast<const MetaReferenceHolder&>(b);
}

} // namespace MetaMetadata
} // namespace Velmora
