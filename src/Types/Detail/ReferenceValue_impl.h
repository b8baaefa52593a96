// Definitions of ReferenceValue; included by the source that explicitly
// instantiates it for its class.
#pragma once

#include "Platform/Memory.h"
#include "Types/Detail/ReferenceValue.h"
#include "Types/Visitors/NonConstVisitor.h"
#include "Types/Visitors/Visitor.h"

namespace Velmora {
namespace Types {
namespace Detail {

// The target's identifier as a reference keeps it; its text is the
// DOTTED_HEX form only.
struct ReferenceTarget : public UUID {
    VELMORA_CLASS_ALLOCATION
    explicit ReferenceTarget(const unsigned char* bytes) : UUID(bytes) {}
    explicit ReferenceTarget(KLV::Value& value) : UUID(value) {}
    explicit ReferenceTarget(const UUID& target) : UUID(target) {}
    // Parses with the same DOTTED_HEX form that toString writes, so text from one can be given to
    // the other.
    explicit ReferenceTarget(const unsigned short* text) : UUID(text, DOTTED_HEX) {}
    ~ReferenceTarget() override {}
};

// Takes ownership of target, which must come from new and must not be null: the members below
// dereference it without a test.
template <typename Derived> ReferenceValue<Derived>::ReferenceValue(UUID* target) : target_(target) {}

// Copies the identifier into the target already held. The pointer does not change, so a reference
// obtained from uuid() stays valid and shows the new identifier.
template <typename Derived>
ReferenceValue<Derived>& ReferenceValue<Derived>::operator=(const ReferenceValue& other)
{
    *target_ = *other.target_;
    return *this;
}

// Deletes through the UUID base pointer, which is sound because the base destructor is virtual. No
// two references may therefore share one target.
template <typename Derived> ReferenceValue<Derived>::~ReferenceValue()
{
    delete target_;
}

// Passes the object as Derived so that overload resolution finds the visit for the concrete
// reference class.
template <typename Derived> void ReferenceValue<Derived>::accept(Visitors::NonConstVisitor& visitor)
{
    visitor.visit(static_cast<Derived&>(*this));
}

template <typename Derived> void ReferenceValue<Derived>::accept(Visitors::Visitor& visitor) const
{
    visitor.visit(static_cast<const Derived&>(*this));
}

template <typename Derived> const unsigned char* ReferenceValue<Derived>::rawBuffer() const
{
    return target_->rawBuffer();
}

template <typename Derived> unsigned short ReferenceValue<Derived>::serializedSize() const
{
    return target_->serializedSize();
}

// The caller owns the copy. Derived's copy constructor has to supply a separate target, since both
// objects delete theirs.
template <typename Derived> Templates::auto_ptr<SimpleDataType> ReferenceValue<Derived>::clone() const
{
    return Templates::auto_ptr<SimpleDataType>(new Derived(static_cast<const Derived&>(*this)));
}

// The result refers to the owned target and must not outlive this object.
template <typename Derived> const UUID& ReferenceValue<Derived>::uuid() const
{
    return *target_;
}

template <typename Derived> int ReferenceValue<Derived>::size() const
{
    return target_->size();
}

template <typename Derived> Templates::wstring ReferenceValue<Derived>::toString() const
{
    return target_->toString(DOTTED_HEX);
}

// The index goes to UUID's own operator unchanged; no range is checked at this level.
template <typename Derived> unsigned char ReferenceValue<Derived>::operator[](int index) const
{
    return (*target_)[index];
}

} // namespace Detail
} // namespace Types
} // namespace Velmora
