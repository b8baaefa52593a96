// The accessor kinds of the structural set classes as templates, and the
// macros that make one property's accessors in one line.
#pragma once

#include "Exceptions/Exceptions.h"
#include "Metadata/ArrayElement.h"
#include "Metadata/ArrayReferenceElement.h"
#include "Metadata/BatchElement.h"
#include "Metadata/BatchReferenceElement.h"
#include "Metadata/MetadataSet.h"
#include "Metadata/MetadataSetOwner.h"
#include "Metadata/ReferenceElement.h"
#include "Metadata/SimpleElement.h"
#include "Metadata/Structural/StructuralMetadataULs.h"
#include "Metadata/Structural/Visitors/MetadataSetVisitor.h"
#include "Metadata/Visitors/ElementVisitor.h"
#include "Types/StrongReference.h"
#include "Types/UUID.h"
#include "Types/Visitors/GetVisitor.h"
#include "Types/WeakReference.h"

namespace Velmora {
namespace Metadata {
namespace Structural {
namespace Accessors {

// The defined element of label, null when the definition has none.
const Element* elementOf(const MetadataSet& set, const Types::UniversalLabel& label);
// Exceptions::InvalidMetaAttribute naming the label: the definition holds
// the property in another element kind than the accessor's.
[[noreturn]] void throwWrongKind(const Types::UniversalLabel& label);

// Finds the concrete kind by double dispatch: accept calls visit for the element's own class, and
// the visitor has a result only when that class is E. An element of another kind gives null and no
// exception, so the getters treat it like a missing property. For example, view<SimpleElement> on
// a ReferenceElement returns null.
template <typename E> const E* view(const Element* element)
{
    // elementOf returns null for a property the definition lacks. Letting that through here spares
    // the getters a test of their own before they ask for the view.
    if (!element)
        return nullptr;
    Metadata::Visitors::GetElementVisitor<E> get;
    element->accept(get);
    return get.result();
}

// The element as an E for a change: NotFound or the wrong-kind exception.
template <typename E> E& viewForChange(MetadataSet& set, const Types::UniversalLabel& label)
{
    Metadata::Visitors::GetNonConstElementVisitor<E> get;
    // find raises NotFound before any visitor runs, so changing an undefined property fails with
    // an exception where the value getter just returns null. setValue, appendValue and remove all
    // begin with this lookup, which means that a failure here has altered nothing.
    set.find(label).accept(get);
    // throwWrongKind does not return, so the dereference below is reached only with a result.
    if (!get.result())
        throwWrongKind(label);
    return *get.result();
}

// Narrows a held value to its concrete type as view does for elements: a value of a different type
// gives null. The result points at the object inside the element, not at a copy. For a
// SimpleElement it is valid only until the value is replaced or the element destroyed, since
// SimpleElement_impl::replace deletes the old value. Callers that need it longer must copy it.
template <typename T> const T* valueAs(const Types::SimpleDataType* value)
{
    // An element can exist without holding a value, and its value() is null then.
    if (!value)
        return nullptr;
    Types::Visitors::GetVisitor<const T> get;
    value->accept(get);
    return get.result();
}

// The first set whose property label holds value, as a C; null without an
// owner, without a match or for a set of another class.
MetadataSet* firstSet(const MetadataSet& set, const Types::UniversalLabel& label,
                      const Types::SimpleDataType& value);

// Turns an identifying value into the set that carries it: firstSet searches by property value,
// then a visitor checks the class. Label and value must belong together; reference passes
// instanceUID with a UUID, and SourceClip::sourcePackage passes packageUID with a UMID32. Only the
// first match is examined, so if that one is not a C the result is null even when a later set
// would fit.
template <typename C>
C* resolve(const MetadataSet& set, const Types::UniversalLabel& label, const Types::SimpleDataType& value)
{
    MetadataSet* found = firstSet(set, label, value);
    if (!found)
        return nullptr;
    // The class is decided by the set's own accept, which for the structural classes comes from
    // VELMORA_STRUCTURAL_VISITED_AS. A class that is visited as another type presents itself as
    // that type, so C has to be chosen to match.
    Structural::Visitors::GetMetadataSetVisitor<C> get;
    found->accept(get);
    return get.result();
}

// Value getter.
template <typename T> const T* value(const MetadataSet& set, const Types::UniversalLabel& label)
{
    // Null has several causes that the caller cannot tell apart: the definition lacks the
    // property, it is held in another element kind, the element is empty, or its value is not a T.
    // A wrong T at a call site therefore looks like an unset property and raises no error.
    const SimpleElement* element = view<SimpleElement>(elementOf(set, label));
    return element ? valueAs<T>(element->value()) : nullptr;
}

// Value setter: null clears.
template <typename T> void setValue(MetadataSet& set, const Types::UniversalLabel& label, const T* value)
{
    SimpleElement& element = viewForChange<SimpleElement>(set, label);
    // The element gets its own copy and the caller keeps the object behind value, which may be a
    // local variable. The copy is made before the old value is deleted, so a getter's result can
    // be passed straight back, as in clip.duration(clip.duration()). The pointer that came from
    // the getter is dangling afterwards.
    element.set(Templates::auto_ptr<Types::SimpleDataType>(value ? new T(*value) : nullptr), false);
}

// Single reference getter; R is the reference kind the property holds.
template <typename C, typename R = Types::StrongReference>
C* reference(const MetadataSet& set, const Types::UniversalLabel& label)
{
    // Goes from the element to the held reference and from there to the set. The reference must be
    // an R: a weak reference read with the default R gives null, so the R of a property has to
    // agree with the kind that is stored in it.
    const ReferenceElement* element = view<ReferenceElement>(elementOf(set, label));
    const R* held = element ? valueAs<R>(element->value()) : nullptr;
    // The lookup needs only the UUID of the reference, so the search runs again on each call. A
    // reference can be held and still give null, namely when no set with that instanceUID is found
    // or the one found is not a C.
    return held ? resolve<C>(set, StructuralMetadataULs::instanceUID(), held->uuid()) : nullptr;
}

// Collection count.
template <typename E> unsigned int count(const MetadataSet& set, const Types::UniversalLabel& label)
{
    // E must be the element kind that the definition uses for this label. With another kind the
    // count is 0 and no error is raised, so a loop over the entries silently does nothing.
    const E* element = view<E>(elementOf(set, label));
    return element ? static_cast<unsigned int>(element->size()) : 0;
}

// Entry of a collection of references; an index at the count throws.
template <typename C, typename E>
C* referenceAt(const MetadataSet& set, const Types::UniversalLabel& label, unsigned int index)
{
    // A missing property and a bad index are treated differently. Without an element the result is
    // null whatever the index, but with one, at() checks the index: given three entries, 0 to 2
    // are read and 3 throws.
    const E* element = view<E>(elementOf(set, label));
    if (!element)
        return nullptr;
    // Only strong references are followed here, while reference takes the kind as a parameter.
    // Null for an index below the count means that the entry is of another kind or its set cannot
    // be resolved, so a loop up to the count must test each result.
    const Types::StrongReference* held = valueAs<Types::StrongReference>(&element->at(index));
    return held ? resolve<C>(set, StructuralMetadataULs::instanceUID(), held->uuid()) : nullptr;
}

// Entry of a collection of values: NotFound and IndexOutOfBounds pass.
template <typename T, typename E>
const T* valueAt(const MetadataSet& set, const Types::UniversalLabel& label, unsigned int index)
{
    // referenceAt uses elementOf at this point and returns null for an undefined property, whereas
    // find raises NotFound. The address taken here is not null, so a null view can only mean
    // another element kind than E. A loop bounded by count does not run into the exception,
    // because count is 0 for an undefined property.
    const E* element = view<E>(&set.find(label));
    return element ? valueAs<T>(&element->at(index)) : nullptr;
}

// Append to a batch of values.
template <typename T> void appendValue(MetadataSet& set, const Types::UniversalLabel& label, const T& value)
{
    // append is handed a heap copy in an auto_ptr, so value need not outlive the call. An
    // undefined property raises NotFound here, whereas insertValue ignores it.
    viewForChange<BatchElement>(set, label).append(Templates::auto_ptr<Types::SimpleDataType>(new T(value)));
}

// Append to a batch of references; null does nothing.
void appendReference(MetadataSet& set, const Types::UniversalLabel& label, MetadataSet* target);
// Insert into an array of references; null does nothing.
void insertReference(MetadataSet& set, const Types::UniversalLabel& label, unsigned int index,
                     MetadataSet* target);

// Remove an entry of the collection element E.
template <typename E> void remove(MetadataSet& set, const Types::UniversalLabel& label, unsigned int index)
{
    // The index is passed on as it is, so the range rule is that of E's own remove. The caller
    // must spell out E, as nothing in the arguments lets the compiler deduce it.
    viewForChange<E>(set, label).remove(index);
}

// Insert into an array of values; a property the definition lacks is
// passed over.
template <typename T>
void insertValue(MetadataSet& set, const Types::UniversalLabel& label, unsigned int index, const T& value)
{
    // Without this test viewForChange would raise NotFound. Only a missing property is excused:
    // one that is defined as something other than an ArrayElement still ends in throwWrongKind. A
    // caller that must know whether the value went in has to compare the count before and after.
    if (!elementOf(set, label))
        return;
    viewForChange<ArrayElement>(set, label)
        .insertAt(index, Templates::auto_ptr<Types::SimpleDataType>(new T(value)));
}

} // namespace Accessors
} // namespace Structural
} // namespace Metadata
} // namespace Velmora

// One property's getter and setter.
#define VELMORA_VALUE_PROPERTY(Class, name, T)                                                               \
    const T* Class::name() const                                                                             \
    {                                                                                                        \
        return Accessors::value<T>(*this, StructuralMetadataULs::name());                                    \
    }                                                                                                        \
    void Class::name(const T* value)                                                                         \
    {                                                                                                        \
        Accessors::setValue<T>(*this, StructuralMetadataULs::name(), value);                                 \
    }

// A single reference of a class C, held as the reference kind R; the setter
// takes Arg.
#define VELMORA_REFERENCE_PROPERTY(Class, name, C, Arg, R)                                                   \
    C* Class::name() const                                                                                   \
    {                                                                                                        \
        return Accessors::reference<C, R>(*this, StructuralMetadataULs::name());                             \
    }                                                                                                        \
    void Class::name(Arg target)                                                                             \
    {                                                                                                        \
        setReferencedMetadataSet(this, StructuralMetadataULs::name(), target);                               \
    }

// An array of strong references to C: count, entry, insert and remove.
#define VELMORA_REFERENCE_ARRAY(Class, label, C, countName, entryName, addName, removeName)                  \
    unsigned int Class::countName() const                                                                    \
    {                                                                                                        \
        return Accessors::count<ArrayReferenceElement>(*this, StructuralMetadataULs::label());               \
    }                                                                                                        \
    C* Class::entryName(unsigned int index) const                                                            \
    {                                                                                                        \
        return Accessors::referenceAt<C, ArrayReferenceElement>(*this, StructuralMetadataULs::label(),       \
                                                                index);                                      \
    }                                                                                                        \
    void Class::addName(unsigned int index, C* target)                                                       \
    {                                                                                                        \
        Accessors::insertReference(*this, StructuralMetadataULs::label(), index, target);                    \
    }                                                                                                        \
    void Class::removeName(unsigned int index)                                                               \
    {                                                                                                        \
        Accessors::remove<ArrayReferenceElement>(*this, StructuralMetadataULs::label(), index);              \
    }

// A batch of strong references to C: count, entry, append and remove.
#define VELMORA_REFERENCE_BATCH(Class, label, C, countName, entryName, appendName, removeName)               \
    unsigned int Class::countName() const                                                                    \
    {                                                                                                        \
        return Accessors::count<BatchReferenceElement>(*this, StructuralMetadataULs::label());               \
    }                                                                                                        \
    C* Class::entryName(unsigned int index) const                                                            \
    {                                                                                                        \
        return Accessors::referenceAt<C, BatchReferenceElement>(*this, StructuralMetadataULs::label(),       \
                                                                index);                                      \
    }                                                                                                        \
    void Class::appendName(C* target)                                                                        \
    {                                                                                                        \
        Accessors::appendReference(*this, StructuralMetadataULs::label(), target);                           \
    }                                                                                                        \
    void Class::removeName(unsigned int index)                                                               \
    {                                                                                                        \
        Accessors::remove<BatchReferenceElement>(*this, StructuralMetadataULs::label(), index);              \
    }

// A batch of values of T: count, entry, append and remove.
#define VELMORA_VALUE_BATCH(Class, label, T, countName, entryName, appendName, removeName)                   \
    unsigned int Class::countName() const                                                                    \
    {                                                                                                        \
        return Accessors::count<BatchElement>(*this, StructuralMetadataULs::label());                        \
    }                                                                                                        \
    const T* Class::entryName(unsigned int index) const                                                      \
    {                                                                                                        \
        return Accessors::valueAt<T, BatchElement>(*this, StructuralMetadataULs::label(), index);            \
    }                                                                                                        \
    void Class::appendName(const T& value)                                                                   \
    {                                                                                                        \
        Accessors::appendValue<T>(*this, StructuralMetadataULs::label(), value);                             \
    }                                                                                                        \
    void Class::removeName(unsigned int index)                                                               \
    {                                                                                                        \
        Accessors::remove<BatchElement>(*this, StructuralMetadataULs::label(), index);                       \
    }

// An array of values of T: count, entry, insert and remove.
#define VELMORA_VALUE_ARRAY(Class, label, T, countName, entryName, addName, removeName)                      \
    unsigned int Class::countName() const                                                                    \
    {                                                                                                        \
        return Accessors::count<ArrayElement>(*this, StructuralMetadataULs::label());                        \
    }                                                                                                        \
    const T* Class::entryName(unsigned int index) const                                                      \
    {                                                                                                        \
        return Accessors::valueAt<T, ArrayElement>(*this, StructuralMetadataULs::label(), index);            \
    }                                                                                                        \
    void Class::addName(unsigned int index, const T& value)                                                  \
    {                                                                                                        \
        Accessors::insertValue<T>(*this, StructuralMetadataULs::label(), index, value);                      \
    }                                                                                                        \
    void Class::removeName(unsigned int index)                                                               \
    {                                                                                                        \
        Accessors::remove<ArrayElement>(*this, StructuralMetadataULs::label(), index);                       \
    }

// The destructor and both accept overloads of a class that the structural
// visitors visit as VisitedAs.
#define VELMORA_STRUCTURAL_VISITED_AS(Class, VisitedAs)                                                      \
    Class::~Class() {}                                                                                       \
    void Class::accept(::Velmora::Metadata::Visitors::NonConstMetadataSetVisitor& visitor)                   \
    {                                                                                                        \
        if (Visitors::NonConstMetadataSetVisitor* typed =                                                    \
                dynamic_cast<Visitors::NonConstMetadataSetVisitor*>(&visitor))                               \
            typed->visit(static_cast<VisitedAs&>(*this));                                                    \
        else                                                                                                 \
            visitor.visit(*this);                                                                            \
    }                                                                                                        \
    void Class::accept(::Velmora::Metadata::Visitors::MetadataSetVisitor& visitor) const                     \
    {                                                                                                        \
        if (Visitors::MetadataSetVisitor* typed = dynamic_cast<Visitors::MetadataSetVisitor*>(&visitor))     \
            typed->visit(static_cast<const VisitedAs&>(*this));                                              \
        else                                                                                                 \
            visitor.visit(*this);                                                                            \
    }

// The usual case, in which a class is visited as itself; the static_cast then changes nothing and
// the visit overload for Class is chosen. Within the structural namespace a bare Visitors means
// Structural::Visitors, which is why the accept parameters name the general visitors in full. The
// expansion also defines the destructor, so a class using it must not define another.
// StructuralComponent does not use it and writes its destructor by hand.
#define VELMORA_STRUCTURAL_VISITED(Class) VELMORA_STRUCTURAL_VISITED_AS(Class, Class)

// Constructors: the public one passes the class's own key.
#define VELMORA_STRUCTURAL_CONSTRUCTOR(Class, Base, keyName)                                                 \
    Class::Class(const MetaMetadata::MetaMetadataSet* definition, MetadataSetOwner* owner)                   \
        : Base(StructuralMetadataKeys::keyName(), definition, owner)                                         \
    {                                                                                                        \
    }
// Needed by a class that is the Base of another, so that the derived key can travel up. For
// example, DMSourceClip passes StructuralMetadataKeys::dmSourceClip() to this constructor of
// SourceClip, which hands it to that of StructuralComponent, which hands it to
// TrackableMetadataSet. With the other constructor alone, SourceClip could pass up only its own
// key. A class may use both macros, as the leading key parameter tells the overloads apart.
#define VELMORA_STRUCTURAL_KEY_CONSTRUCTOR(Class, Base)                                                      \
    Class::Class(const KLV::Key& key, const MetaMetadata::MetaMetadataSet* definition,                       \
                 MetadataSetOwner* owner)                                                                    \
        : Base(key, definition, owner)                                                                       \
    {                                                                                                        \
    }
