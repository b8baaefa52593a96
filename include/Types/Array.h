// The ordered collection: label lists, reference arrays, picture components.
#pragma once

#include "Platform/Memory.h"
#include "Types/Collection.h"

namespace Velmora {
namespace Types {

class Array : public Collection {
public:
    VELMORA_CLASS_ALLOCATION

    explicit Array(int elementSize);
    Array(KLV::Value& value, Identifiers::Identifier elementType);
    // Starts with other's element size and appends a clone of each element.
    Array(const Array& other);
    // Replaces the elements by clones of other's; returns a copy of this.
    const Array operator=(const Array& other);
    ~Array() override;

    void accept(Visitors::NonConstVisitor& visitor) override;
    void accept(Visitors::Visitor& visitor) const override;
    Templates::auto_ptr<Collection> clone() const override;

    using Collection::insertAt;
};

} // namespace Types
} // namespace Velmora
