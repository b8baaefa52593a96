/*
 * Holds the empty destructors of the set owner and visitor interfaces, defined once here and not
 * in their headers.
 */
#include "Metadata/MetadataSetOwner.h"
#include "Metadata/Visitors/ElementVisitor.h"
#include "Metadata/Visitors/MetadataSetVisitor.h"

namespace Velmora {
namespace Metadata {

// The owner interface has no resources of its own to release.
MetadataSetOwner::~MetadataSetOwner() {}

namespace Visitors {

NonConstMetadataSetVisitor::~NonConstMetadataSetVisitor() {}
MetadataSetVisitor::~MetadataSetVisitor() {}
ElementVisitor::~ElementVisitor() {}
NonConstElementVisitor::~NonConstElementVisitor() {}
NullElementVisitor::~NullElementVisitor() {}
NullNonConstElementVisitor::~NullNonConstElementVisitor() {}

} // namespace Visitors
} // namespace Metadata
} // namespace Velmora
