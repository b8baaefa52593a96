// The three kinds of property definitions a loaded set binds its properties to.
#pragma once

namespace Velmora {
namespace MetaMetadata {

class MetaAttribute;
class MisplacedAttribute;
class UnknownAttribute;

class AbstractMetaAttributeVisitor {
public:
    virtual ~AbstractMetaAttributeVisitor() {}
    virtual void visit(const UnknownAttribute& attribute) = 0;
    virtual void visit(const MisplacedAttribute& attribute) = 0;
    virtual void visit(const MetaAttribute& attribute) = 0;
};

class AbstractMetaAttribute {
public:
    AbstractMetaAttribute() {}
    AbstractMetaAttribute(const AbstractMetaAttribute&) {}
    AbstractMetaAttribute& operator=(const AbstractMetaAttribute&) { return *this; }
    virtual ~AbstractMetaAttribute() {}
    virtual void accept(AbstractMetaAttributeVisitor& visitor) const = 0;
};

} // namespace MetaMetadata
} // namespace Velmora
