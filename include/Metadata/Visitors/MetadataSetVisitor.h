// Double dispatch over metadata sets: the generic interfaces that
// MetadataSet::accept takes.
#pragma once

#include "Platform/Memory.h"

namespace Velmora {
namespace Metadata {

// Passes a metadata set to a visitor through one visit that takes a plain MetadataSet reference.
// Unlike the element visitors, the overload therefore says nothing about a more specific class,
// and an implementation that needs one must find it out itself.
class MetadataSet;

namespace Visitors {

class NonConstMetadataSetVisitor {
public:
    VELMORA_CLASS_ALLOCATION
    NonConstMetadataSetVisitor() {}
    NonConstMetadataSetVisitor(const NonConstMetadataSetVisitor&) {}
    NonConstMetadataSetVisitor& operator=(const NonConstMetadataSetVisitor&) { return *this; }
    virtual ~NonConstMetadataSetVisitor();
    virtual void visit(MetadataSet& set) = 0;
};

// Unrelated by inheritance to the non-const interface; its visit may only read the set.
class MetadataSetVisitor {
public:
    VELMORA_CLASS_ALLOCATION
    MetadataSetVisitor() {}
    MetadataSetVisitor(const MetadataSetVisitor&) {}
    MetadataSetVisitor& operator=(const MetadataSetVisitor&) { return *this; }
    virtual ~MetadataSetVisitor();
    virtual void visit(const MetadataSet& set) = 0;
};

} // namespace Visitors
} // namespace Metadata
} // namespace Velmora
