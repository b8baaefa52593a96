// Double dispatch over the six element classes.
#pragma once

#include "Platform/Memory.h"

namespace Velmora {
namespace Metadata {

// Lets a caller act on an element by its class without casts: the parameter type of the visit
// overload that runs tells which class it is. Const and non-const elements have separate,
// unrelated interfaces, so a visitor of one kind cannot stand in for the other. The null visitors
// turn these interfaces into do-nothing bases, on which the two templates build to capture a
// pointer to one chosen class.
class BatchReferenceElement;
class ArrayReferenceElement;
class ReferenceElement;
class BatchElement;
class ArrayElement;
class SimpleElement;

namespace Visitors {

// A direct subclass must implement all six overloads before it can be instantiated, so an overload
// added here stops such visitors at compile time instead of being skipped silently.
class ElementVisitor {
public:
    VELMORA_CLASS_ALLOCATION
    ElementVisitor() {}
    ElementVisitor(const ElementVisitor&) {}
    ElementVisitor& operator=(const ElementVisitor&) { return *this; }
    virtual ~ElementVisitor();
    virtual void visit(const BatchReferenceElement& element) = 0;
    virtual void visit(const ArrayReferenceElement& element) = 0;
    virtual void visit(const ReferenceElement& element) = 0;
    virtual void visit(const BatchElement& element) = 0;
    virtual void visit(const ArrayElement& element) = 0;
    virtual void visit(const SimpleElement& element) = 0;
};

class NonConstElementVisitor {
public:
    VELMORA_CLASS_ALLOCATION
    NonConstElementVisitor() {}
    NonConstElementVisitor(const NonConstElementVisitor&) {}
    NonConstElementVisitor& operator=(const NonConstElementVisitor&) { return *this; }
    virtual ~NonConstElementVisitor();
    virtual void visit(BatchReferenceElement& element) = 0;
    virtual void visit(ArrayReferenceElement& element) = 0;
    virtual void visit(ReferenceElement& element) = 0;
    virtual void visit(BatchElement& element) = 0;
    virtual void visit(ArrayElement& element) = 0;
    virtual void visit(SimpleElement& element) = 0;
};

// Every visit does nothing; derive and override the visits needed.
class NullElementVisitor : public ElementVisitor {
public:
    VELMORA_CLASS_ALLOCATION
    NullElementVisitor() {}
    NullElementVisitor(const NullElementVisitor& other) : ElementVisitor(other) {}
    NullElementVisitor& operator=(const NullElementVisitor&) { return *this; }
    ~NullElementVisitor() override;
    void visit(const BatchReferenceElement&) override {}
    void visit(const ArrayReferenceElement&) override {}
    void visit(const ReferenceElement&) override {}
    void visit(const BatchElement&) override {}
    void visit(const ArrayElement&) override {}
    void visit(const SimpleElement&) override {}
};

class NullNonConstElementVisitor : public NonConstElementVisitor {
public:
    VELMORA_CLASS_ALLOCATION
    NullNonConstElementVisitor() {}
    NullNonConstElementVisitor(const NullNonConstElementVisitor& other) : NonConstElementVisitor(other) {}
    NullNonConstElementVisitor& operator=(const NullNonConstElementVisitor&) { return *this; }
    ~NullNonConstElementVisitor() override;
    void visit(BatchReferenceElement&) override {}
    void visit(ArrayReferenceElement&) override {}
    void visit(ReferenceElement&) override {}
    void visit(BatchElement&) override {}
    void visit(ArrayElement&) override {}
    void visit(SimpleElement&) override {}
};

// Checked downcast: after accept, result() is the element as an E, or null
// when it is of another class.
template <typename E>
class GetElementVisitor : public NullElementVisitor {
public:
    GetElementVisitor() : result_(nullptr) {}
    GetElementVisitor(const GetElementVisitor& other) : NullElementVisitor(other), result_(other.result_) {}
    GetElementVisitor& operator=(const GetElementVisitor& other)
    {
        // Copying this pointer is enough because the base classes hold no data; a base that gains
        // a member needs its own assignment called here.
        result_ = other.result_;
        return *this;
    }
    ~GetElementVisitor() override {}

    using NullElementVisitor::visit;
    // Replaces the inherited no-op for E alone; override makes an E outside the six classes a
    // compile error. Other visits leave the pointer as it is, so a reused visitor keeps its last
    // match: after SimpleElement a and then ArrayElement b, GetElementVisitor<SimpleElement> still
    // returns &a. Take a new visitor for each element tested.
    void visit(const E& element) override { result_ = &element; }
    virtual const E* result() const { return result_; }

private:
    // Not owned: valid only while the visited element lives.
    const E* result_;
};

template <typename E>
class GetNonConstElementVisitor : public NullNonConstElementVisitor {
public:
    GetNonConstElementVisitor() : result_(nullptr) {}
    GetNonConstElementVisitor(const GetNonConstElementVisitor& other)
        : NullNonConstElementVisitor(other), result_(other.result_)
    {
    }
    GetNonConstElementVisitor& operator=(const GetNonConstElementVisitor& other)
    {
        result_ = other.result_;
        return *this;
    }
    ~GetNonConstElementVisitor() override {}

    using NullNonConstElementVisitor::visit;
    void visit(E& element) override { result_ = &element; }
    // The visitor's constness does not extend to the element, so the caller can modify it through
    // the returned pointer.
    virtual E* result() const { return result_; }

private:
    E* result_;
};

} // namespace Visitors
} // namespace Metadata
} // namespace Velmora
