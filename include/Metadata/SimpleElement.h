// The element of a single-valued property.
#pragma once

#include "Metadata/Element.h"
#include "Metadata/ValueHolder.h"

namespace Velmora {
namespace Metadata {

struct SimpleElement_impl;

class SimpleElement : public Element, public ValueHolder {
public:
    VELMORA_CLASS_ALLOCATION

    // Takes value unchecked; a value is reported as addedElement.
    SimpleElement(Templates::auto_ptr<Types::SimpleDataType> value, Attribute attribute, MetadataSet& set);
    ~SimpleElement() override;

    void load(KLV::Value& value) override;
    bool empty() const override;
    unsigned long long totalLength() const override;
    void accept(Visitors::NonConstElementVisitor& visitor) override;
    void accept(Visitors::ElementVisitor& visitor) const override;
    Templates::auto_ptr<Element> clone(MetadataSet& set) const override;

    // Replaces the value; null clears it. Exceptions::InvalidChange for a
    // value of another type than the definition's, or for clearing a
    // required value unless allowEmpty.
    void set(Templates::auto_ptr<Types::SimpleDataType> value, bool allowEmpty);
    const Types::SimpleDataType* value() const;

private:
    void serializeValue(DataIO::DataSink& sink) const override;
    SimpleElement_impl* impl_;
};

} // namespace Metadata
} // namespace Velmora
