/*
 * Owns the enumerated values of an element definition and lets copied holders share one list. The
 * values arrive as raw pointers, and ownership moves by swapping containers, so that the source is
 * empty once they have been handed over. The last holder that lets go of the shared list destroys
 * the values.
 */
#include "MetaMetadata/MetaValueHolder.h"

#include "Templates/SharedPtr.h"

namespace Velmora {
namespace MetaMetadata {

namespace {

// The values of one enumeration, shared by every holder copied from the first.
struct SharedValues {
    VELMORA_CLASS_ALLOCATION
    explicit SharedValues(MetaValueHolder::Enumeration& given) { values.swap(given); }
    ~SharedValues()
    {
        for (Types::BaseType* value : values)
            delete value;
    }
    // A copied list would delete the same pointers a second time; sharing goes through SharedPtr
    // instead.
    SharedValues(const SharedValues&) = delete;
    SharedValues& operator=(const SharedValues&) = delete;
    MetaValueHolder::Enumeration values;
};

} // namespace

struct MetaValueHolder::Impl {
    VELMORA_CLASS_ALLOCATION
    Templates::SharedPtr<SharedValues> values;
};

// Empties the caller's container before deleting, so a repeated call finds no dangling pointers.
void MetaValueHolder::destroyValues(Enumeration& values)
{
    Enumeration doomed;
    doomed.swap(values);
    for (Types::BaseType* value : doomed)
        delete value;
}

// Meant for use inside a constructor initializer: an empty enumeration afterwards tells the
// handler that the values have moved on.
MetaValueHolder::Enumeration MetaValueHolder::takeValues(Enumeration& values)
{
    Enumeration taken;
    taken.swap(values);
    return taken;
}

MetaValueHolder::MetaValueHolder() : impl_(new Impl) {}

MetaValueHolder::MetaValueHolder(const Enumeration& enumeration) : impl_(nullptr)
{
    // The values are ours from the call on: any failure destroys them.
    bool adopted = false;
    try {
        Enumeration copy(enumeration);
        SharedValues* shared = new SharedValues(copy);
        adopted = true; // from here the shared list owns them, even if SharedPtr fails
        Templates::SharedPtr<SharedValues> owner(shared, true);
        impl_ = new Impl;
        impl_->values = owner;
    } catch (...) {
        // If copying the list or creating SharedValues failed, nobody else owns the pointers yet,
        // and they are deleted here. After adoption a second delete must not happen.
        if (!adopted) {
            for (Types::BaseType* value : enumeration)
                delete value;
        }
        throw;
    }
}

MetaValueHolder::MetaValueHolder(const MetaValueHolder& other) : impl_(new Impl(*other.impl_)) {}

MetaValueHolder::~MetaValueHolder()
{
    delete impl_;
}

MetaValueHolder& MetaValueHolder::operator=(const MetaValueHolder& other)
{
    if (this != &other)
        impl_->values = other.impl_->values;
    return *this;
}

MetaValueHolder::Enumeration MetaValueHolder::enumeration() const
{
    // A holder built without values has no shared list, and an empty enumeration is returned.
    if (!impl_->values.get())
        return Enumeration();
    return impl_->values->values;
}

bool operator==(const MetaValueHolder&, const MetaValueHolder&)
{
    return true;
}

} // namespace MetaMetadata
} // namespace Velmora
