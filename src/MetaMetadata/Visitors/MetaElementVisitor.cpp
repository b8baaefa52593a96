/*
 * Supplies a visitor that does nothing, along with the splitting of combined element kinds into
 * their parts. The composite overloads pass the element on first as a holder and then, for
 * collections, as a collection element; the remaining overloads are empty.
 */
#include "MetaMetadata/Visitors/MetaElementVisitor.h"

#include "MetaMetadata/MetaCollection.h"
#include "MetaMetadata/MetaReferenceCollection.h"
#include "MetaMetadata/MetaReferenceElement.h"
#include "MetaMetadata/MetaSimpleElement.h"

namespace Velmora {
namespace MetaMetadata {
namespace Visitors {

MetaElementVisitor::~MetaElementVisitor() {}
NonConstMetaElementVisitor::~NonConstMetaElementVisitor() {}
NullMetaElementVisitor::~NullMetaElementVisitor() {}

void NullMetaElementVisitor::visit(const MetaCollectionElement&) {}
void NullMetaElementVisitor::visit(const MetaReferenceHolder&) {}
void NullMetaElementVisitor::visit(const MetaValueHolder&) {}
void NullMetaElementVisitor::visit(const MetaSimpleElement&) {}

void NullMetaElementVisitor::visit(const MetaReferenceCollection& element)
{
    // The cast selects the overload for the part. Without it the exact match would be this same
    // function, and the call would recurse without end.
    visit(static_cast<const MetaReferenceHolder&>(element));
    visit(static_cast<const MetaCollectionElement&>(element));
}

void NullMetaElementVisitor::visit(const MetaReferenceElement& element)
{
    // Only the holder part is forwarded for a single reference, since it has no collection part.
    visit(static_cast<const MetaReferenceHolder&>(element));
}

void NullMetaElementVisitor::visit(const MetaCollection& element)
{
    visit(static_cast<const MetaValueHolder&>(element));
    visit(static_cast<const MetaCollectionElement&>(element));
}

} // namespace Visitors
} // namespace MetaMetadata
} // namespace Velmora
