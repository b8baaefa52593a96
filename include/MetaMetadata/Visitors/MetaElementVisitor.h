// Double dispatch over the kinds of element types.
#pragma once

#include "Platform/Memory.h"

namespace Velmora {
namespace MetaMetadata {

class MetaCollectionElement;
class MetaReferenceHolder;
class MetaValueHolder;
class MetaReferenceCollection;
class MetaReferenceElement;
class MetaCollection;
class MetaSimpleElement;

namespace Visitors {

class MetaElementVisitor {
public:
    VELMORA_CLASS_ALLOCATION
    virtual ~MetaElementVisitor();
    virtual void visit(const MetaCollectionElement& element) = 0;
    virtual void visit(const MetaReferenceHolder& holder) = 0;
    virtual void visit(const MetaValueHolder& holder) = 0;
    virtual void visit(const MetaReferenceCollection& element) = 0;
    virtual void visit(const MetaReferenceElement& element) = 0;
    virtual void visit(const MetaCollection& element) = 0;
    virtual void visit(const MetaSimpleElement& element) = 0;
};

class NonConstMetaElementVisitor {
public:
    VELMORA_CLASS_ALLOCATION
    virtual ~NonConstMetaElementVisitor();
    virtual void visit(MetaCollectionElement& element) = 0;
    virtual void visit(MetaReferenceHolder& holder) = 0;
    virtual void visit(MetaValueHolder& holder) = 0;
    virtual void visit(MetaReferenceCollection& element) = 0;
    virtual void visit(MetaReferenceElement& element) = 0;
    virtual void visit(MetaCollection& element) = 0;
    virtual void visit(MetaSimpleElement& element) = 0;
};

// Does nothing, except that a composite kind is passed on to the visits of its
// parts: a reference collection to its holder and collection parts, a
// reference element to its holder part, a collection to its value-holder and
// collection parts. A simple element is not passed on.
class NullMetaElementVisitor : public MetaElementVisitor {
public:
    VELMORA_CLASS_ALLOCATION
    ~NullMetaElementVisitor() override;
    void visit(const MetaCollectionElement& element) override;
    void visit(const MetaReferenceHolder& holder) override;
    void visit(const MetaValueHolder& holder) override;
    void visit(const MetaReferenceCollection& element) override;
    void visit(const MetaReferenceElement& element) override;
    void visit(const MetaCollection& element) override;
    void visit(const MetaSimpleElement& element) override;
};

} // namespace Visitors
} // namespace MetaMetadata
} // namespace Velmora
