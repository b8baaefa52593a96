/*
 * Keeps one property's single value, either a plain data type or a reference to another set, and
 * reports each change of it. Both element classes forward to a SimpleElement_impl, which owns the
 * value through a raw pointer. New values come in through a constructor, load or a setter, and all
 * of them end in replace, which reports first and then swaps the pointer. The setters run their
 * checks before that, so a refused value leaves the old one in place. The destructors must call
 * release before deleting the impl, because the impl does not free its value by itself.
 */
#include "Metadata/SimpleElement.h"

#include "KLV/Value.h"
#include "Metadata/ReferenceElement.h"
#include "Metadata/Visitors/ElementVisitor.h"
#include "MetaMetadata/MetaReferenceHolder.h"
#include "SimpleElement_impl.h"
#include "Types/Factories/BaseTypeFactory.h"
#include "Types/Reference.h"

namespace Velmora {
namespace Metadata {

void SimpleElement_impl::replace(Templates::auto_ptr<Types::SimpleDataType> v)
{
    // The test comes before any notification, so a refused value changes nothing and v frees it
    // during the throw. Null passes, since clearing is allowed for both element kinds.
    if (referencesOnly && v.get() && !dynamic_cast<Types::Reference*>(v.get())) {
        Templates::wstring message = Detail::wide("A ReferenceElement holds only references, not a ");
        message += Detail::typeName(Detail::identifierOf(*v));
        VELMORA_THROW(InvalidChange, message.c_str());
    }
    const Detail::Notifier n = notifier();
    // The report goes out while the old value still exists, because updated and removed are handed
    // a reference to it. If a notification throws, value is unchanged and v still owns the new
    // one. Null over an empty element reports nothing.
    if (v.get() && value)
        n.updated(*value, *v);
    else if (v.get())
        n.added(*v);
    else if (value)
        n.removed(*value);
    delete value;
    value = v.release();
}

void SimpleElement_impl::load(KLV::Value& item)
{
    const Detail::AttributeFacts f = facts();
    if (!f.isMetaAttribute)
        VELMORA_THROW(InvalidMetaAttribute, "ReferenceElement can not be changed because there is no metaAttribute.");
    Templates::auto_ptr<Types::SimpleDataType> v =
        Types::Factories::BaseTypeFactory::instance().create(item, f.definition->dataType());
    // If this throws, the held value stays and v frees the newly built one.
    Detail::requireConsumed(item);
    replace(v);
}

void SimpleElement_impl::release()
{
    if (value) {
        notifier().removedQuietly(*value);
        delete value;
        // With the pointer cleared, a second call does nothing.
        value = nullptr;
    }
}

// SimpleElement

SimpleElement::SimpleElement(Templates::auto_ptr<Types::SimpleDataType> value, Attribute attribute,
                             MetadataSet& set)
    : Element(attribute, set), ValueHolder(attribute), impl_(new SimpleElement_impl(attribute.get(), set, *this, false))
{
    // A throwing constructor never reaches the destructor, so the impl has to be deleted here. Its
    // value is still null then, as replace stores the pointer only after its checks and
    // notifications.
    try {
        if (value.get())
            impl_->replace(value);
    } catch (...) {
        delete impl_;
        throw;
    }
}

SimpleElement::~SimpleElement()
{
    impl_->release();
    delete impl_;
}

void SimpleElement::serializeValue(DataIO::DataSink& sink) const
{
    if (impl_->value)
        impl_->value->serialize(sink);
}

void SimpleElement::load(KLV::Value& value) { impl_->load(value); }

bool SimpleElement::empty() const { return impl_->value == nullptr; }

unsigned long long SimpleElement::totalLength() const
{
    return impl_->value ? Detail::trueSize(*impl_->value) : 0;
}

void SimpleElement::accept(Visitors::NonConstElementVisitor& visitor) { visitor.visit(*this); }

void SimpleElement::accept(Visitors::ElementVisitor& visitor) const { visitor.visit(*this); }

Templates::auto_ptr<Element> SimpleElement::clone(MetadataSet& set) const
{
    Templates::auto_ptr<Types::SimpleDataType> copy;
    if (impl_->value)
        copy = impl_->value->clone();
    return Templates::auto_ptr<Element>(new SimpleElement(copy, metaAttribute(), set));
}

void SimpleElement::set(Templates::auto_ptr<Types::SimpleDataType> value, bool allowEmpty)
{
    // The enumeration check needs an object to look at, so null skips it and goes to checkValue
    // together with allowEmpty.
    if (value.get())
        checkIfValueIsInEnumeration(*value);
    Detail::checkValue(value.get(), allowEmpty, impl_->facts());
    impl_->replace(value);
}

const Types::SimpleDataType* SimpleElement::value() const { return impl_->value; }

// ReferenceElement

ReferenceElement::ReferenceElement(Templates::auto_ptr<Types::Reference> value, Attribute attribute,
                                   MetadataSet& set)
    : Element(attribute, set),
      ReferenceHolder(attribute),
      impl_(new SimpleElement_impl(attribute.get(), set, *this, true))
{
    try {
        if (value.get())
            impl_->replace(Templates::auto_ptr<Types::SimpleDataType>(value.release()));
    } catch (...) {
        delete impl_;
        throw;
    }
}

ReferenceElement::~ReferenceElement()
{
    impl_->release();
    delete impl_;
}

void ReferenceElement::serializeValue(DataIO::DataSink& sink) const
{
    if (impl_->value)
        impl_->value->serialize(sink);
}

void ReferenceElement::load(KLV::Value& value) { impl_->load(value); }

bool ReferenceElement::empty() const { return impl_->value == nullptr; }

unsigned long long ReferenceElement::totalLength() const
{
    return impl_->value ? Detail::trueSize(*impl_->value) : 0;
}

void ReferenceElement::accept(Visitors::NonConstElementVisitor& visitor) { visitor.visit(*this); }

void ReferenceElement::accept(Visitors::ElementVisitor& visitor) const { visitor.visit(*this); }

Templates::auto_ptr<Element> ReferenceElement::clone(MetadataSet& set) const
{
    Templates::auto_ptr<Types::Reference> copy;
    // The downcast relies on replace having let in nothing but References, and on clone keeping
    // the type.
    if (impl_->value)
        copy.reset(static_cast<Types::Reference*>(impl_->value->clone().release()));
    return Templates::auto_ptr<Element>(new ReferenceElement(copy, metaAttribute(), set));
}

void ReferenceElement::set(const MetadataSet* target)
{
    const Detail::AttributeFacts f = impl_->facts();
    // Tested even for a null target, so clearing needs a meta-attribute too.
    if (!f.isMetaAttribute)
        VELMORA_THROW(InvalidMetaAttribute, "ReferenceElement can not be changed because there is no metaAttribute.");
    Templates::auto_ptr<Types::Reference> reference;
    if (target) {
        checkIfSetCanBeReferenced(target);
        reference = Detail::makeReference(f.definition->dataType(), target);
    }
    impl_->replace(Templates::auto_ptr<Types::SimpleDataType>(reference.release()));
}

void ReferenceElement::setUnverifiedReference(Templates::auto_ptr<Types::Reference> value)
{
    // Unlike set with a target, this does not call checkIfSetCanBeReferenced.
    Detail::checkValue(value.get(), false, impl_->facts());
    impl_->replace(Templates::auto_ptr<Types::SimpleDataType>(value.release()));
}

void ReferenceElement::set(Templates::auto_ptr<Types::SimpleDataType> value)
{
    // The signature admits any data type; one that is no Reference is stopped in replace at the
    // latest.
    Detail::checkValue(value.get(), false, impl_->facts());
    impl_->replace(value);
}

const Types::Reference* ReferenceElement::value() const
{
    return static_cast<const Types::Reference*>(impl_->value);
}

} // namespace Metadata
} // namespace Velmora
