/*
 * Finds the element behind an attribute through a visitor: accept picks the visit overload for the
 * concrete type, which notes the element's address. The result is null for a null attribute.
 */
#include "MetaMetadata/Helpers/AbstractMetaAttributeToMetaElement.h"

#include "MetaMetadata/MetaAttribute.h"
#include "MetaMetadata/MisplacedAttribute.h"
#include "MetaMetadata/UnknownAttribute.h"

namespace Velmora {
namespace MetaMetadata {
namespace Helpers {

namespace {

class ElementOf : public AbstractMetaAttributeVisitor {
public:
    // An unknown attribute has no element to give, so the pointer keeps its initial null.
    void visit(const UnknownAttribute&) override {}
    void visit(const MisplacedAttribute& attribute) override { element = &attribute.metaElement(); }
    void visit(const MetaAttribute& attribute) override { element = &attribute.metaElement(); }
    const MetaElement* element = nullptr;
};

} // namespace

const MetaElement*
abstractMetaAttributeToMetaElement(Templates::SharedPtr<const AbstractMetaAttribute> attribute)
{
    if (!attribute.get())
        return nullptr;
    ElementOf visitor;
    attribute->accept(visitor);
    return visitor.element;
}

} // namespace Helpers
} // namespace MetaMetadata
} // namespace Velmora
