// A property that the set's definition lacks but whose element type the
// dictionary knows.
#pragma once

#include "MetaMetadata/AbstractMetaAttribute.h"
#include "Platform/Memory.h"

namespace Velmora {
namespace MetaMetadata {

class MetaElement;

class MisplacedAttribute : public AbstractMetaAttribute {
public:
    VELMORA_CLASS_ALLOCATION

    // Refers to element without owning it.
    explicit MisplacedAttribute(const MetaElement& element);
    MisplacedAttribute(const MisplacedAttribute& other);
    MisplacedAttribute& operator=(const MisplacedAttribute& other);
    ~MisplacedAttribute() override;

    const MetaElement& metaElement() const;
    void accept(AbstractMetaAttributeVisitor& visitor) const override;

private:
    struct Impl;
    Impl* impl_;
};

// Same element object.
bool operator==(const MisplacedAttribute& a, const MisplacedAttribute& b);

} // namespace MetaMetadata
} // namespace Velmora
