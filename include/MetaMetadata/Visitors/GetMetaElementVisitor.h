// Type-safe downcast of an element type: after accept, result() is the
// element seen as a T, or null when it neither is nor contains a T.
#pragma once

#include "MetaMetadata/MetaCollection.h"
#include "MetaMetadata/MetaReferenceCollection.h"
#include "MetaMetadata/MetaReferenceElement.h"
#include "MetaMetadata/MetaSimpleElement.h"
#include "MetaMetadata/Visitors/MetaElementVisitor.h"

namespace Velmora {
namespace MetaMetadata {
namespace Visitors {

template <typename T> class GetMetaElementVisitor : public NullMetaElementVisitor {
public:
    VELMORA_CLASS_ALLOCATION

    GetMetaElementVisitor() : result_(nullptr) {}

    using NullMetaElementVisitor::visit;
    void visit(const T& element) override { result_ = &element; }

    virtual const T* result() const { return result_; }

private:
    const T* result_;
};

} // namespace Visitors
} // namespace MetaMetadata
} // namespace Velmora
