/*
 * Defines an element with a single plain value, by joining the label and type of the element base
 * with a holder of enumerated values. Collection and reference types are refused in the
 * constructor body, as they have element classes of their own. One constructor starts without
 * values; the other takes ownership of the given ones and destroys them if construction fails at
 * some point.
 */
#include "MetaMetadata/MetaSimpleElement.h"

#include "MetaMetadata/ElementChecks_impl.h"
#include "MetaMetadata/Visitors/MetaElementVisitor.h"

namespace Velmora {
namespace MetaMetadata {

namespace {

void checkSimpleType(Types::Identifiers::Identifier dataType)
{
    VELMORA_CHECK_ELEMENT_TYPE(!Detail::isCollectionType(dataType) && !Detail::isReferenceType(dataType),
                               "Tried to create a MetaSimpleElement with dataType: ", dataType);
}

} // namespace

MetaSimpleElement::MetaSimpleElement(const Types::UniversalLabel& label,
                                     Types::Identifiers::Identifier dataType)
    : MetaElement(label, dataType), MetaValueHolder()
{
    checkSimpleType(dataType);
}

// The values are handed to the holder only once the element part stands;
// if building that part fails, the handler destroys them instead.
MetaSimpleElement::MetaSimpleElement(const Types::UniversalLabel& label, Enumeration enumeration,
                                     Types::Identifiers::Identifier dataType)
try : MetaElement(label, dataType), MetaValueHolder(takeValues(enumeration)) {
    // On a throw here the holder base frees the values it took over; enumeration was emptied by
    // takeValues(), so destroyValues() below finds nothing left to delete.
    checkSimpleType(dataType);
} catch (...) {
    destroyValues(enumeration);
}

MetaSimpleElement::MetaSimpleElement(const MetaSimpleElement& other)
    : MetaElement(other), MetaValueHolder(other)
{
}

MetaSimpleElement::~MetaSimpleElement() {}

MetaSimpleElement& MetaSimpleElement::operator=(const MetaSimpleElement& other)
{
    if (this != &other) {
        // The holder assignment that follows shares the other element's value list and does not
        // clone the values.
        MetaElement::operator=(other);
        MetaValueHolder::operator=(other);
    }
    return *this;
}

void MetaSimpleElement::accept(Visitors::NonConstMetaElementVisitor& visitor)
{
    visitor.visit(*this);
}

void MetaSimpleElement::accept(Visitors::MetaElementVisitor& visitor) const
{
    visitor.visit(*this);
}

bool operator==(const MetaSimpleElement& a, const MetaSimpleElement& b)
{
    return static_cast<const MetaElement&>(a) == static_cast<const MetaElement&>(b) &&
           static_cast<const MetaValueHolder&>(a) == static_cast<const MetaValueHolder&>(b);
}

} // namespace MetaMetadata
} // namespace Velmora
