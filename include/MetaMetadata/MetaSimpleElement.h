// Element type of a property that holds one value.
#pragma once

#include "MetaMetadata/MetaElement.h"
#include "MetaMetadata/MetaValueHolder.h"

namespace Velmora {
namespace MetaMetadata {

class MetaSimpleElement : public MetaElement, public MetaValueHolder {
public:
    VELMORA_CLASS_ALLOCATION

    // dataType must not be Array, Batch, StrongReference or WeakReference
    // (InvalidMetaElement); a given enumeration is owned from the call on.
    MetaSimpleElement(const Types::UniversalLabel& label, Types::Identifiers::Identifier dataType);
    MetaSimpleElement(const Types::UniversalLabel& label, Enumeration enumeration,
                      Types::Identifiers::Identifier dataType);
    MetaSimpleElement(const MetaSimpleElement& other);
    ~MetaSimpleElement() override;

    virtual MetaSimpleElement& operator=(const MetaSimpleElement& other);
    void accept(Visitors::NonConstMetaElementVisitor& visitor) override;
    void accept(Visitors::MetaElementVisitor& visitor) const override;
};

bool operator==(const MetaSimpleElement& a, const MetaSimpleElement& b);

} // namespace MetaMetadata
} // namespace Velmora
