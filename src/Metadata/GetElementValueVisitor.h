// The value of any element: a simple or reference value, or the whole
// collection; null when the element holds none.
#pragma once

#include "Metadata/ArrayElement.h"
#include "Metadata/ArrayReferenceElement.h"
#include "Metadata/BatchElement.h"
#include "Metadata/BatchReferenceElement.h"
#include "Metadata/ReferenceElement.h"
#include "Metadata/SimpleElement.h"
#include "Metadata/Visitors/ElementVisitor.h"
#include "Types/Collection.h"
#include "Types/Reference.h"

namespace Velmora {
namespace Metadata {

class GetElementValueVisitor : public Visitors::ElementVisitor {
public:
    GetElementValueVisitor() : value(nullptr) {}
    void visit(const BatchReferenceElement& element) override { value = element.value(); }
    void visit(const ArrayReferenceElement& element) override { value = element.value(); }
    void visit(const ReferenceElement& element) override { value = element.value(); }
    void visit(const BatchElement& element) override { value = element.value(); }
    void visit(const ArrayElement& element) override { value = element.value(); }
    void visit(const SimpleElement& element) override { value = element.value(); }

    const Types::BaseType* value;
};

} // namespace Metadata
} // namespace Velmora
