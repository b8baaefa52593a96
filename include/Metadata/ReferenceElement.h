// The element of a property that holds one strong or weak reference.
#pragma once

#include "Metadata/Element.h"
#include "Metadata/ReferenceHolder.h"

namespace Velmora {
namespace Metadata {

struct SimpleElement_impl;

class ReferenceElement : public Element, public ReferenceHolder {
public:
    VELMORA_CLASS_ALLOCATION

    // Takes value unchecked; a value is reported as addedElement.
    ReferenceElement(Templates::auto_ptr<Types::Reference> value, Attribute attribute, MetadataSet& set);
    ~ReferenceElement() override;

    void load(KLV::Value& value) override;
    bool empty() const override;
    unsigned long long totalLength() const override;
    void accept(Visitors::NonConstElementVisitor& visitor) override;
    void accept(Visitors::ElementVisitor& visitor) const override;
    Templates::auto_ptr<Element> clone(MetadataSet& set) const override;

    // Refers to target (checked against the allowed keys), or clears the
    // reference when target is null.
    void set(const MetadataSet* target);
    // Stores a ready-made reference after the type and required checks.
    void setUnverifiedReference(Templates::auto_ptr<Types::Reference> value);
    // The same for any value; a value that is no reference throws
    // Exceptions::InvalidChange.
    void set(Templates::auto_ptr<Types::SimpleDataType> value);
    const Types::Reference* value() const;

private:
    void serializeValue(DataIO::DataSink& sink) const override;
    SimpleElement_impl* impl_;
};

} // namespace Metadata
} // namespace Velmora
