// Element types: what kind of value a property holds.
#pragma once

#include "MetaMetadata/PropertyMap.h"
#include "Platform/Memory.h"
#include "Types/TypeIdentifiers.h"
#include "Types/UniversalLabel.h"

namespace Velmora {
namespace MetaMetadata {

namespace Visitors {
class MetaElementVisitor;
class NonConstMetaElementVisitor;
} // namespace Visitors

class MetaElement : public PropertyMap {
public:
    VELMORA_CLASS_ALLOCATION

    ~MetaElement() override;
    virtual MetaElement& operator=(const MetaElement& other);
    virtual void accept(Visitors::NonConstMetaElementVisitor& visitor) = 0;
    virtual void accept(Visitors::MetaElementVisitor& visitor) const = 0;

    const Types::UniversalLabel& universalLabel() const;
    Types::Identifiers::Identifier dataType() const;

protected:
    MetaElement(const Types::UniversalLabel& label, Types::Identifiers::Identifier dataType);
    MetaElement(const MetaElement& other);

private:
    struct Impl;
    Impl* impl_;
};

// Base of the element types whose values are arrays or batches.
class MetaCollectionElement : public MetaElement {
public:
    VELMORA_CLASS_ALLOCATION

    // Allowed item counts, both ends included.
    struct CollectionSizeLimits {
        CollectionSizeLimits() : min(0), max(0xFFFFFFFFu) {}
        CollectionSizeLimits(unsigned int minimum, unsigned int maximum) : min(minimum), max(maximum) {}
        unsigned int min;
        unsigned int max;
    };

    ~MetaCollectionElement() override;
    virtual MetaCollectionElement& operator=(const MetaCollectionElement& other);

    Types::Identifiers::Identifier dataSubType() const;
    CollectionSizeLimits collectionSizeLimits() const;

protected:
    // Throws InvalidMetaElement unless dataType is Array or Batch and min <= max.
    MetaCollectionElement(const Types::UniversalLabel& label, const CollectionSizeLimits& limits,
                          Types::Identifiers::Identifier dataType,
                          Types::Identifiers::Identifier dataSubType);
    MetaCollectionElement(const MetaCollectionElement& other);

private:
    struct Impl;
    Impl* impl_;
};

bool operator==(const MetaElement& a, const MetaElement& b);
bool operator==(const MetaCollectionElement& a, const MetaCollectionElement& b);

} // namespace MetaMetadata
} // namespace Velmora
