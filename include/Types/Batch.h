// The unordered collection. Elements stay in the order read or appended;
// nothing sorts them or rejects duplicates.
#pragma once

#include "Platform/Memory.h"
#include "Types/Collection.h"

namespace Velmora {
namespace Types {

class Batch : public Collection {
public:
    VELMORA_CLASS_ALLOCATION

    explicit Batch(int elementSize);
    Batch(KLV::Value& value, Identifiers::Identifier elementType);
    // Starts with other's element size and appends a clone of each element.
    Batch(const Batch& other);
    // Replaces the elements by clones of other's; returns a copy of this.
    const Batch operator=(const Batch& other);
    ~Batch() override;

    void accept(Visitors::NonConstVisitor& visitor) override;
    void accept(Visitors::Visitor& visitor) const override;
    Templates::auto_ptr<Collection> clone() const override;
};

} // namespace Types
} // namespace Velmora
