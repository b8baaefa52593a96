/*
 * Implements the four element classes that hold an array or a batch of items or references. The
 * public classes are thin: they pass calls to one shared core that owns the collection and makes
 * the checks. Changes follow a fixed order: validate, notify, then alter or replace the
 * collection, so a failed check leaves the old value in place. Values enter through adopt() in the
 * concrete constructors and leave through release() in the concrete destructors. A missing
 * collection is not the same as one with zero items; empty() reports the former.
 */
#include "CollectionElement_impl.h"
#include "KLV/Value.h"
#include "Metadata/ArrayElement.h"
#include "Metadata/ArrayReferenceElement.h"
#include "Metadata/BatchElement.h"
#include "Metadata/BatchReferenceElement.h"
#include "Metadata/Visitors/ElementVisitor.h"
#include "MetaMetadata/MetaReferenceHolder.h"
#include "MetaMetadata/Visitors/GetMetaElementVisitor.h"
#include "Types/Array.h"
#include "Types/Batch.h"
#include "Types/Factories/BaseTypeFactory.h"
#include "Types/Reference.h"

#include <string>

namespace Velmora {
namespace Metadata {

namespace {

// Gives the checks a common form: for a property named X the result reads "Value 'X': " followed
// by the text.
Templates::wstring valueMessage(const Templates::wstring& name, const std::string& text)
{
    Templates::wstring message = Detail::wide("Value '");
    message += name;
    message += Detail::wide(("': " + text).c_str());
    return message;
}

} // namespace

// Finds the collection part of the definition by sending a visitor through it. A null result means
// there is no schema to check against: set(), add() and remove() then skip their schema checks,
// while load() throws because it needs the item type.
const MetaMetadata::MetaCollectionElement* CollectionElement_impl::definition() const
{
    const MetaMetadata::MetaElement* element = facts().definition;
    if (!element)
        return nullptr;
    MetaMetadata::Visitors::GetMetaElementVisitor<MetaMetadata::MetaCollectionElement> visitor;
    element->accept(visitor);
    return visitor.result();
}

const char* CollectionElement_impl::className() const
{
    if (isReference)
        return isArray ? "ArrayReferenceElement" : "BatchReferenceElement";
    return isArray ? "ArrayElement" : "BatchElement";
}

void CollectionElement_impl::adopt(Templates::auto_ptr<Types::Collection> value)
{
    if (!value.get())
        return;
    // Announced before ownership moves: if the notifier throws, the auto pointer still frees the
    // value and the core stays empty. A null value returned earlier, so it is not announced.
    notifier().added(*value);
    collection = value.release();
}

// Called from the concrete destructors and not left to the core's own destructor, because by then
// the concrete part of the element would be gone. Nulling the pointer keeps the core from deleting
// the collection again.
void CollectionElement_impl::release()
{
    if (collection) {
        notifier().removedQuietly(*collection);
        delete collection;
        collection = nullptr;
    }
}

void CollectionElement_impl::load(KLV::Value& item)
{
    const Detail::AttributeFacts f = facts();
    const MetaMetadata::MetaCollectionElement* d = definition();
    if (!f.isMetaAttribute)
        VELMORA_THROW(InvalidMetaAttribute, "Null Meta Attribute");
    if (!d)
        VELMORA_THROW(InvalidMetaAttribute, "The property of a collection element has no collection definition");
    // The new value is built beside the old one, so a decoding failure leaves the element
    // unchanged. The container kind comes from the class and the item type from the definition.
    // The size limits are not compared here, unlike in set().
    Templates::auto_ptr<Types::Collection> value =
        Types::Factories::BaseTypeFactory::instance().create(item, collectionType(), d->dataSubType());
    Detail::requireConsumed(item);
    const Detail::Notifier n = notifier();
    // Both collections are still alive at this point, so the notifier can see old and new
    // together. The old one is deleted after the notification has succeeded.
    if (collection)
        n.updated(*collection, *value);
    else
        n.added(*value);
    delete collection;
    collection = value.release();
}

// Replaces the whole collection. The container kind is checked even without a definition, because
// insertAt() and clone() cast the stored pointer to the concrete class. A null value skips the
// checks and clears the element, even where the schema sets a minimum above zero.
void CollectionElement_impl::set(Templates::auto_ptr<Types::Collection> value)
{
    const Templates::wstring name = Detail::attributeName(facts().definition);
    if (value.get() && Detail::identifierOf(*value) != collectionType())
        VELMORA_THROW(InvalidChange, valueMessage(name, "Collection can not be changed to another type!").c_str());
    const MetaMetadata::MetaCollectionElement* d = definition();
    if (value.get() && d) {
        const MetaMetadata::MetaCollectionElement::CollectionSizeLimits limits = d->collectionSizeLimits();
        const unsigned int count = value->size();
        // Both bounds are inclusive: with limits 2 to 4, sizes 2, 3 and 4 pass, while 1 and 5 are
        // refused. A collection object without items counts as 0 and is also refused, although a
        // null pointer would be accepted.
        if (count < limits.min)
            VELMORA_THROW(InvalidChange, valueMessage(name, "Schema does not allow less than " +
                                                                std::to_string(limits.min) +
                                                                " elements in the collection.")
                                             .c_str());
        if (count > limits.max)
            VELMORA_THROW(InvalidChange, valueMessage(name, "Schema only allows to add " + std::to_string(limits.max) +
                                                                " elements to this collection.")
                                             .c_str());
        // The first item stands for the whole collection; an empty one has no item to look at,
        // hence the count test before at(0).
        if (count > 0 && Detail::identifierOf(value->at(0)) != d->dataSubType())
            VELMORA_THROW(InvalidChange, valueMessage(name, "Setting collection with an invalid Sub Type.").c_str());
    }
    const Detail::Notifier n = notifier();
    // Four cases: replace, first value, removal, and null on an already empty element, which is
    // reported to nobody.
    if (value.get() && collection)
        n.updated(*collection, *value);
    else if (value.get())
        n.added(*value);
    else if (collection)
        n.removed(*collection);
    delete collection;
    collection = value.release();
}

// Shared by append and insert. All refusals come before a collection is created or the notifier is
// called, and the item is destroyed with its auto pointer if the call fails before handing it
// over.
void CollectionElement_impl::add(unsigned int position, bool insert, Templates::auto_ptr<Types::SimpleDataType> item)
{
    if (!item.get())
        VELMORA_THROW(InvalidValue, "Cannot add an empty item to a collection");
    const MetaMetadata::MetaCollectionElement* d = definition();
    // A missing collection counts as zero items, so the limit and position checks below need no
    // special case for it.
    const unsigned int count = collection ? collection->size() : 0;
    if (d) {
        const Templates::wstring name = Detail::attributeName(facts().definition);
        if (Detail::identifierOf(*item) != d->dataSubType())
            VELMORA_THROW(InvalidChange,
                          valueMessage(name, "Setting value with an invalid Sub Type in a collection.").c_str());
        const unsigned int maximum = d->collectionSizeLimits().max;
        // The test is made before the item goes in: with a maximum of 3, a collection of 2 may
        // grow to 3, but one of 3 is full.
        if (count >= maximum)
            VELMORA_THROW(InvalidChange, valueMessage(name, "Schema only allows to add " + std::to_string(maximum) +
                                                                " elements to this collection.")
                                             .c_str());
    }
    // The collection's own checks come before anyone hears of the change.
    const unsigned int itemSize = item->serializedSize();
    if (collection) {
        // An empty collection with element size 0 has not settled on a size, so the first appended
        // item may have any size. Inserting gets no such exception and must match elementSize()
        // exactly.
        const bool sizeOpen = !insert && collection->size() == 0 && collection->elementSize() == 0;
        if (!sizeOpen && itemSize != collection->elementSize()) {
            if (insert)
                VELMORA_THROW(InvalidElement, "Trying to insert an invalid element");
            VELMORA_THROW(InvalidElement, "Appending an invalid element");
        }
    }
    // A position equal to the count is valid and puts the item at the end: with 3 items, 0 to 3
    // are accepted and 4 throws. Without a collection 0 is the one valid position.
    if (insert && position > count)
        VELMORA_THROW(IndexOutOfBounds, "Trying to insert an element past the end of the data");

    // Remembered because the handler below must tell a collection made for this item from one that
    // was there before.
    const bool created = collection == nullptr;
    if (created) {
        // A new collection takes its element size from its first item, so that item fits by
        // construction.
        const int elementSize = static_cast<int>(itemSize);
        collection = isArray ? static_cast<Types::Collection*>(new Types::Array(elementSize))
                             : static_cast<Types::Collection*>(new Types::Batch(elementSize));
    }
    try {
        // The notifier sees the collection before the item is in it, along with the index the item
        // will get. An append to 3 items is reported with index 3.
        notifier().updatedCollection(*collection, insert ? position : count, item.get());
        if (insert)
            static_cast<Types::Array*>(collection)->insertAt(position, item);
        else
            collection->append(item);
    } catch (...) {
        // Undo the creation, or a failed first add would leave a collection without items and
        // empty() would turn false. A collection that existed before is kept.
        if (created) {
            delete collection;
            collection = nullptr;
        }
        throw;
    }
}

void CollectionElement_impl::remove(unsigned int index)
{
    // This test comes first and also covers the empty element, so collection can be dereferenced
    // from here on.
    if (!collection || index >= collection->size())
        VELMORA_THROW(IndexOutOfBounds, "Index out of bounds");
    if (const MetaMetadata::MetaCollectionElement* d = definition()) {
        const unsigned int minimum = d->collectionSizeLimits().min;
        // The size before removal must be above the minimum: with a minimum of 2, one of 3 items
        // may go, but neither of 2.
        if (collection->size() <= minimum)
            VELMORA_THROW(InvalidChange, valueMessage(Detail::attributeName(facts().definition),
                                                      "Schema does not allow less than " + std::to_string(minimum) +
                                                          " elements in the collection.")
                                             .c_str());
    }
    // Reported while the item is still in place, with null instead of a new item. Removing the
    // last item leaves a collection of size 0, so empty() remains false.
    notifier().updatedCollection(*collection, index, nullptr);
    collection->remove(index);
}

// The result refers to an item inside the collection and must not be used after that item or the
// collection has been replaced or removed.
const Types::SimpleDataType& CollectionElement_impl::at(unsigned int index) const
{
    if (!collection || index >= collection->size())
        VELMORA_THROW(IndexOutOfBounds, "Trying to access a element beyond the end of data");
    return collection->at(index);
}

// Bounds are checked by at(). The cast is tested because the collection stores its items under a
// general type, and its static type does not prove that they are references.
const Types::Reference& CollectionElement_impl::referenceAt(unsigned int index) const
{
    const Types::Reference* reference = dynamic_cast<const Types::Reference*>(&at(index));
    if (!reference)
        VELMORA_THROW(InvalidElement, "The item of a reference collection is no reference");
    return *reference;
}

// Turns a target set into a reference of the item type the definition asks for. The target is
// checked against the definition before the reference is made, so a refused target leaves nothing
// to clean up. The caller owns the result and still has to add it.
Templates::auto_ptr<Types::Reference> CollectionElement_impl::referenceTo(const MetadataSet* target) const
{
    Detail::checkReferenceTarget(Detail::referenceHolderOf(facts().definition), facts(), target);
    if (!facts().isMetaAttribute)
        VELMORA_THROW(InvalidMetaAttribute, "ReferenceElement can not be changed because there is no metaAttribute.");
    const MetaMetadata::MetaCollectionElement* d = definition();
    // Without a collection definition the type passed on is Unknown.
    return Detail::makeReference(d ? d->dataSubType() : Types::Identifiers::Unknown, target);
}

// The lighter counterpart of referenceTo() for references made elsewhere: it tests for null and
// compares the type, but does not ask whether the target set is allowed.
void CollectionElement_impl::checkUnverified(const Types::Reference* reference) const
{
    if (!reference)
        VELMORA_THROW(InvalidValue, "Cannot add an empty reference to a collection");
    const MetaMetadata::MetaCollectionElement* d = definition();
    // No definition means no expected type, so the reference passes.
    if (!d)
        return;
    const Types::Identifiers::Identifier type = Detail::identifierOf(*reference);
    if (type != d->dataSubType()) {
        Templates::wstring message = Detail::wide("Trying to set a ");
        message += Detail::typeName(type);
        message += Detail::wide((std::string(" on a ") + className() + " expecting a ").c_str());
        message += Detail::typeName(d->dataSubType());
        VELMORA_THROW(InvalidChange, message.c_str());
    }
}

// CollectionElement

CollectionElement::CollectionElement(Attribute attribute, MetadataSet& set, bool isArray)
    : Element(attribute, set), core_(new CollectionElement_impl(attribute.get(), set, *this, isArray, false))
{
}

// The concrete destructor has already run release(), so the core usually has no collection left to
// delete at this point.
CollectionElement::~CollectionElement() { delete core_; }

// An empty element writes nothing, which agrees with the length of 0 from totalLength().
void CollectionElement::serializeValue(DataIO::DataSink& sink) const
{
    if (core_->collection)
        core_->collection->serialize(sink);
}

// Tests for a missing collection, not for a size of zero: after the last item has been removed
// this is still false while size() returns 0.
bool CollectionElement::empty() const { return core_->collection == nullptr; }

unsigned long long CollectionElement::totalLength() const
{
    return core_->collection ? Detail::trueSize(*core_->collection) : 0;
}

void CollectionElement::load(KLV::Value& value) { core_->load(value); }

const Types::SimpleDataType& CollectionElement::at(unsigned int index) const { return core_->at(index); }

int CollectionElement::size() const { return core_->size(); }

// The element keeps ownership; the pointer is null when empty and goes stale after a set(), a
// load() or the element's destruction.
const Types::Collection* CollectionElement::value() const { return core_->collection; }

void CollectionElement::set(Templates::auto_ptr<Types::Collection> collection) { core_->set(collection); }

// The position 0 is ignored because insert is false; add() uses the current count as the index.
void CollectionElement::append(Templates::auto_ptr<Types::SimpleDataType> item) { core_->add(0, false, item); }

void CollectionElement::remove(unsigned int index) { core_->remove(index); }

// CollectionReferenceElement

CollectionReferenceElement::CollectionReferenceElement(Attribute attribute, MetadataSet& set, bool isArray)
    : Element(attribute, set), core_(new CollectionElement_impl(attribute.get(), set, *this, isArray, true))
{
}

CollectionReferenceElement::~CollectionReferenceElement() { delete core_; }

void CollectionReferenceElement::serializeValue(DataIO::DataSink& sink) const
{
    if (core_->collection)
        core_->collection->serialize(sink);
}

bool CollectionReferenceElement::empty() const { return core_->collection == nullptr; }

unsigned long long CollectionReferenceElement::totalLength() const
{
    return core_->collection ? Detail::trueSize(*core_->collection) : 0;
}

void CollectionReferenceElement::load(KLV::Value& value) { core_->load(value); }

const Types::Reference& CollectionReferenceElement::at(unsigned int index) const { return core_->referenceAt(index); }

int CollectionReferenceElement::size() const { return core_->size(); }

const Types::Collection* CollectionReferenceElement::value() const { return core_->collection; }

void CollectionReferenceElement::set(Templates::auto_ptr<Types::Collection> collection) { core_->set(collection); }

// Takes the target set itself: the reference is built and checked first, then goes through the
// same path as ordinary items.
void CollectionReferenceElement::append(MetadataSet* target)
{
    Templates::auto_ptr<Types::Reference> reference = core_->referenceTo(target);
    // The release hands the pointer to an auto pointer of the base type that add() expects, so it
    // has an owner throughout the call.
    core_->add(0, false, Templates::auto_ptr<Types::SimpleDataType>(reference.release()));
}

void CollectionReferenceElement::appendUnverifiedReference(Templates::auto_ptr<Types::Reference> reference)
{
    // Checked while the reference is still held here, before ownership is given up in the next
    // statement.
    core_->checkUnverified(reference.get());
    core_->add(0, false, Templates::auto_ptr<Types::SimpleDataType>(reference.release()));
}

void CollectionReferenceElement::remove(unsigned int index) { core_->remove(index); }

// The four concrete classes.

#define VELMORA_COLLECTION_ELEMENT(Class, Base, Holder, Value, IsArray)                                      \
    Class::Class(Templates::auto_ptr<Types::Value> value, Attribute attribute, MetadataSet& set)             \
        : Base(attribute, set, IsArray), Holder(attribute)                                                    \
    {                                                                                                         \
        core().adopt(Templates::auto_ptr<Types::Collection>(value.release()));                                \
    }                                                                                                         \
    Class::~Class() { core().release(); }                                                                     \
    void Class::accept(Visitors::NonConstElementVisitor& visitor) { visitor.visit(*this); }                   \
    void Class::accept(Visitors::ElementVisitor& visitor) const { visitor.visit(*this); }                     \
    Templates::auto_ptr<Element> Class::clone(MetadataSet& set) const                                         \
    {                                                                                                         \
        Templates::auto_ptr<Types::Value> copy;                                                               \
        if (core().collection)                                                                                \
            copy.reset(static_cast<Types::Value*>(core().collection->clone().release()));                     \
        return Templates::auto_ptr<Element>(new Class(copy, metaAttribute(), set));                           \
    }

// The constructors fill the bases first and then adopt the value, which reports it as added. The
// destructors release it while the concrete object still exists. A clone deep-copies the
// collection but uses the same meta attribute, and since it goes through the constructor its value
// is announced to the new set's side as well. The cast in clone() relies on the last argument
// matching the value type: true goes with Array, false with Batch.
VELMORA_COLLECTION_ELEMENT(ArrayElement, CollectionElement, ValueHolder, Array, true)
VELMORA_COLLECTION_ELEMENT(BatchElement, CollectionElement, ValueHolder, Batch, false)
VELMORA_COLLECTION_ELEMENT(ArrayReferenceElement, CollectionReferenceElement, ReferenceHolder, Array, true)
VELMORA_COLLECTION_ELEMENT(BatchReferenceElement, CollectionReferenceElement, ReferenceHolder, Batch, false)

#undef VELMORA_COLLECTION_ELEMENT

void ArrayElement::insertAt(unsigned int index, Templates::auto_ptr<Types::SimpleDataType> item)
{
    // Insertion exists for the two array classes only, which is what the cast to Array in add()
    // depends on.
    core().add(index, true, item);
}

void ArrayReferenceElement::insertAt(unsigned int index, MetadataSet* target)
{
    // If the target is refused here, the array has not been touched and no notification was sent.
    Templates::auto_ptr<Types::Reference> reference = core().referenceTo(target);
    core().add(index, true, Templates::auto_ptr<Types::SimpleDataType>(reference.release()));
}

void ArrayReferenceElement::insertUnverifiedReferenceAt(unsigned int index,
                                                        Templates::auto_ptr<Types::Reference> reference)
{
    // The index is not looked at yet; add() refuses a position past the end after this type check.
    core().checkUnverified(reference.get());
    core().add(index, true, Templates::auto_ptr<Types::SimpleDataType>(reference.release()));
}

} // namespace Metadata
} // namespace Velmora
