/*
 * Joins a collection definition (label, size limits, types) with a holder of enumerated values to
 * form one kind of element. The collection base checks the collection type and the limits first;
 * the constructor body then checks that the item type is neither a collection nor a reference.
 * Copying, assignment and equality are passed to the two bases in turn, and accept() hands the
 * object to a visitor under its concrete type.
 */
#include "MetaMetadata/MetaCollection.h"

#include "MetaMetadata/ElementChecks_impl.h"
#include "MetaMetadata/Visitors/MetaElementVisitor.h"

namespace Velmora {
namespace MetaMetadata {

namespace {

// Reference item types are refused here because MetaReferenceCollection is the class that accepts
// exactly those.
void checkItemType(Types::Identifiers::Identifier dataSubType)
{
    VELMORA_CHECK_ELEMENT_TYPE(!Detail::isCollectionType(dataSubType) &&
                                   !Detail::isReferenceType(dataSubType),
                               "Tried to create a MetaCollection with dataSubType: ", dataSubType);
}

} // namespace

MetaCollection::MetaCollection(const Types::UniversalLabel& label, const CollectionSizeLimits& limits,
                               Types::Identifiers::Identifier dataType,
                               Types::Identifiers::Identifier dataSubType)
    : MetaCollectionElement(label, limits, dataType, dataSubType), MetaValueHolder()
{
    checkItemType(dataSubType);
}

// The collection part checks the type and the limits before the holder
// exists; the values are handed to the holder only once that part stands,
// and the handler destroys them when it fails.
MetaCollection::MetaCollection(const Types::UniversalLabel& label, const CollectionSizeLimits& limits,
                               Enumeration enumeration, Types::Identifiers::Identifier dataType,
                               Types::Identifiers::Identifier dataSubType)
try : MetaCollectionElement(label, limits, dataType, dataSubType), MetaValueHolder(takeValues(enumeration)) {
    // If this throws, the holder base already owns the values and frees them; takeValues() left
    // enumeration empty, so the handler deletes nothing twice.
    checkItemType(dataSubType);
} catch (...) {
    // Leaving the handler of a constructor's function-try-block rethrows, so the caller still gets
    // the original exception.
    destroyValues(enumeration);
}

MetaCollection::MetaCollection(const MetaCollection& other)
    : MetaCollectionElement(other), MetaValueHolder(other)
{
}

MetaCollection::~MetaCollection() {}

MetaCollection& MetaCollection::operator=(const MetaCollection& other)
{
    if (this != &other) {
        MetaCollectionElement::operator=(other);
        MetaValueHolder::operator=(other);
    }
    return *this;
}

void MetaCollection::accept(Visitors::NonConstMetaElementVisitor& visitor)
{
    visitor.visit(*this);
}

void MetaCollection::accept(Visitors::MetaElementVisitor& visitor) const
{
    visitor.visit(*this);
}

bool operator==(const MetaCollection& a, const MetaCollection& b)
{
    return static_cast<const MetaCollectionElement&>(a) == static_cast<const MetaCollectionElement&>(b) &&
           static_cast<const MetaValueHolder&>(a) == static_cast<const MetaValueHolder&>(b);
}

} // namespace MetaMetadata
} // namespace Velmora
