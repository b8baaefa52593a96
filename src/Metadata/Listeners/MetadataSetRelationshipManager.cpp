/*
 * Tracks which elements refer to which set, by InstanceUID, and uses this to find parents, refuse
 * the removal of referenced sets and delete whole trees. Element events keep two maps in step:
 * uuids goes from a UUID to its strong and weak referrers, pairs from an element back to the
 * UUIDs. Removal comes in through removedMetadataSet: normally it is only checked, but within
 * cascadeDelete the strong children are removed through the header metadata, which leads back
 * here, and then the references to the set are cleared. Those edits are expected to return as
 * element events that shrink the maps.
 */
#include "Metadata/Listeners/MetadataSetRelationshipManager.h"

#include "Exceptions/Exceptions.h"
#include "Metadata/Element.h"
#include "Metadata/MetadataSet.h"
#include "Metadata/PartitionMetadata.h"
#include "Metadata/ReferenceElement.h"
#include "Platform/Portability.h"
#include "Types/Collection.h"
#include "Types/Reference.h"
#include "Types/StrongReference.h"

namespace Velmora {
namespace Metadata {
namespace Listeners {

namespace {

const Types::Reference* asReference(const Types::BaseType* value)
{
    return dynamic_cast<const Types::Reference*>(value);
}

// The reference's own type decides; anything that is no StrongReference counts as weak.
bool isStrong(const Types::Reference& reference)
{
    return dynamic_cast<const Types::StrongReference*>(&reference) != nullptr;
}

// The first item of the collection that names id; -1 when none does.
int firstItemNaming(const CollectionReferenceElement& element, const Types::UUID& id)
{
    for (int i = 0; i < element.size(); ++i) {
        if (element.at(static_cast<unsigned int>(i)).uuid() == id)
            return i;
    }
    return -1;
}

} // namespace

// An entry in uuids exists only while at least one referrer is left, so finding one already means
// the set is referenced; removed and canDeleteMetadataSet rely on this. pairs has at most one
// entry for an element and a UUID, and the referrer sets likewise hold an element once.
struct MetadataSetRelationshipManager::Impl {
    VELMORA_CLASS_ALLOCATION

    explicit Impl(PartitionMetadata* m) : metadata(m), enforce(true), cascading(false)
    {
        if (m)
            alive = m->lifetime();
    }

    // The shared flag is tested before the pointer is used, since the manager can outlive the
    // header metadata.
    bool metadataAlive() const { return metadata && alive.get() && *alive; }

    // Every reference registered for the element, also one it never came
    // to hold (a change a later listener refused): an element that loses
    // its value refers to nothing, and no entry may outlive its element.
    void unregisterElement(Element& element)
    {
        std::pair<ReferencePairs::iterator, ReferencePairs::iterator> range = pairs.equal_range(&element);
        for (ReferencePairs::iterator i = range.first; i != range.second; ++i) {
            // The pair does not say whether the reference was strong or weak, so the element is
            // taken out of both sets. Only uuids changes in this loop; pairs is erased afterwards,
            // which keeps the range valid.
            UUIDMap::iterator entry = uuids.find(i->second);
            if (entry == uuids.end())
                continue;
            entry->second->strongReferrers.erase(&element);
            entry->second->weakReferrers.erase(&element);
            if (entry->second->strongReferrers.empty() && entry->second->weakReferrers.empty())
                uuids.erase(entry);
        }
        pairs.erase(range.first, range.second);
    }

    void registerReference(Element& element, const Types::Reference& reference)
    {
        const Types::UUID& id = reference.uuid();
        UUIDMap::iterator entry = uuids.find(id);
        if (entry == uuids.end())
            entry = uuids.insert(UUIDMap::value_type(id, ReferenceEntryPtr(new ReferenceEntry, true))).first;
        if (isStrong(reference))
            entry->second->strongReferrers.insert(&element);
        else
            entry->second->weakReferrers.insert(&element);
        if (!hasPair(element, id))
            pairs.insert(ReferencePairs::value_type(&element, id));
    }

    void unregisterReference(Element& element, const Types::Reference& reference)
    {
        unregister(element, reference.uuid(), isStrong(reference));
    }

    void unregister(Element& element, const Types::UUID& id, bool strong)
    {
        std::pair<ReferencePairs::iterator, ReferencePairs::iterator> range = pairs.equal_range(&element);
        for (ReferencePairs::iterator i = range.first; i != range.second; ++i) {
            // Erasing ends the loop, as i is no longer valid; one pair at most can match. id is
            // read again below, so it must not refer to the UUID inside the pair just erased.
            if (i->second == id) {
                pairs.erase(i);
                break;
            }
        }
        UUIDMap::iterator entry = uuids.find(id);
        if (entry == uuids.end())
            return;
        if (strong)
            entry->second->strongReferrers.erase(&element);
        else
            entry->second->weakReferrers.erase(&element);
        if (entry->second->strongReferrers.empty() && entry->second->weakReferrers.empty())
            uuids.erase(entry);
    }

    bool hasPair(Element& element, const Types::UUID& id) const
    {
        std::pair<ReferencePairs::const_iterator, ReferencePairs::const_iterator> range = pairs.equal_range(&element);
        for (ReferencePairs::const_iterator i = range.first; i != range.second; ++i) {
            if (i->second == id)
                return true;
        }
        return false;
    }

    void registerAll(Element& element, const Types::Collection& collection)
    {
        for (unsigned int i = 0; i < collection.size(); ++i) {
            if (const Types::Reference* reference = asReference(&collection.at(i)))
                registerReference(element, *reference);
        }
    }
    void unregisterAll(Element& element, const Types::Collection& collection)
    {
        for (unsigned int i = 0; i < collection.size(); ++i) {
            if (const Types::Reference* reference = asReference(&collection.at(i)))
                unregisterReference(element, *reference);
        }
    }

    // Null stands for three cases: no set, a set without an InstanceUID, and one that no
    // registered element refers to.
    const ReferenceEntry* entryOf(const MetadataSet* set) const
    {
        const Types::UUID* id = set ? set->instanceUID() : nullptr;
        if (!id)
            return nullptr;
        UUIDMap::const_iterator entry = uuids.find(*id);
        return entry == uuids.end() ? nullptr : entry->second.get();
    }

    void removed(MetadataSet& set);
    void deleteChildren(Element& element);
    void clearReferrers(const Types::UUID& id, bool strong);

    UUIDMap uuids;
    ReferencePairs pairs;
    PartitionMetadata* metadata;
    Templates::SharedPtr<const bool> alive;
    // Whether the removal of a referenced set is refused; cascadeDelete turns it off for its own
    // run.
    bool enforce;
    bool cascading;
    // The UUIDs of the sets taken up in the current cascade; cleared when the next one starts.
    Templates::set<Types::UUID> visited;
};

void MetadataSetRelationshipManager::Impl::removed(MetadataSet& set)
{
    const Types::UUID* found = set.instanceUID();
    if (!found)
        return;
    const Types::UUID id = *found;
    // A weak reference is enough to refuse. The throw comes before any change to the maps.
    if (enforce && uuids.count(id))
        VELMORA_THROW(OperationNotAllowed, "Cannot removed this MetadataSet because is referenced by other Metadata Set");
    if (!cascading)
        return;
    // A second visit means a cycle: A holds B and B holds A, so the walk comes back to A. A child
    // shared by B and C is no cycle, because its first removal clears the references of both and C
    // no longer names it.
    if (!visited.insert(id).second) {
        Templates::wstring message = Platform::stringToWstring("Circular reference in MXF file! InstanceUID: ");
        message += id.toString(Types::DOTTED_HEX);
        VELMORA_THROW(InvalidFormat, message.c_str());
    }
    for (MetadataSet::iterator e = set.begin(); e != set.end(); ++e) {
        if (e->second)
            deleteChildren(*e->second);
    }
    // Removing a child may clear a reference of this set, never its
    // elements themselves, so the invalid elements are counted anew.
    for (unsigned long long i = 0; i < set.invalidSize(); ++i)
        deleteChildren(*set.invalidBegin()[i]);
    clearReferrers(id, false);
    clearReferrers(id, true);
}

// Removes the sets the element strongly refers to; a reference to a set the
// header metadata does not hold is taken out instead.
void MetadataSetRelationshipManager::Impl::deleteChildren(Element& element)
{
    if (CollectionReferenceElement* many = dynamic_cast<CollectionReferenceElement*>(&element)) {
        if (!many->value())
            return;
        // Removing a child clears its entry here, so the children are
        // listed first.
        Templates::vector<Types::UUID> children;
        for (int i = 0; i < many->size(); ++i) {
            const Types::Reference& reference = many->at(static_cast<unsigned int>(i));
            if (isStrong(reference))
                children.push_back(reference.uuid());
        }
        // The child may be gone already: if A lists B and D and B holds D, removing B has also
        // removed D and taken it out of many. removeMetadataSet then gives false, firstItemNaming
        // gives -1 and nothing is left to do.
        for (const Types::UUID& child : children) {
            if (!metadata->removeMetadataSet(child)) {
                const int at = firstItemNaming(*many, child);
                if (at >= 0)
                    many->remove(static_cast<unsigned int>(at));
            }
        }
        return;
    }
    if (ReferenceElement* single = dynamic_cast<ReferenceElement*>(&element)) {
        const Types::Reference* reference = single->value();
        if (!reference || !isStrong(*reference))
            return;
        const Types::UUID child = reference->uuid();
        // The element is read anew after the call, and is cleared only if it still names the
        // child.
        if (!metadata->removeMetadataSet(child) && single->value() && single->value()->uuid() == child)
            single->set(static_cast<const MetadataSet*>(nullptr));
    }
}

// Clears the weak (strong) references to id one referrer at a time. An edit
// that leaves its element registered (a listener undid it, or the element
// no longer holds the reference) is followed by unregistering the element
// directly, so every turn shrinks the referrers.
void MetadataSetRelationshipManager::Impl::clearReferrers(const Types::UUID& id, bool strong)
{
    // With two referrers the first turn clears one, the second clears the other, and the third
    // finds no entry, or an empty set if referrers of the other kind remain.
    for (;;) {
        UUIDMap::iterator entry = uuids.find(id);
        if (entry == uuids.end())
            return;
        Templates::set<Element*>& referrers = strong ? entry->second->strongReferrers : entry->second->weakReferrers;
        if (referrers.empty())
            return;
        Element* element = *referrers.begin();
        // The entry may be destroyed by the edit.
        const ReferenceEntryPtr keep = entry->second;
        if (ReferenceElement* single = dynamic_cast<ReferenceElement*>(element)) {
            if (single->value() && single->value()->uuid() == id)
                single->set(static_cast<const MetadataSet*>(nullptr));
        } else if (CollectionReferenceElement* many = dynamic_cast<CollectionReferenceElement*>(element)) {
            const int at = firstItemNaming(*many, id);
            if (at >= 0)
                many->remove(static_cast<unsigned int>(at));
        }
        const Templates::set<Element*>& after = strong ? keep->strongReferrers : keep->weakReferrers;
        if (after.count(element))
            unregister(*element, id, strong);
    }
}

MetadataSetRelationshipManager::MetadataSetRelationshipManager(PartitionMetadata* metadata)
    : impl_(new Impl(metadata))
{
}

MetadataSetRelationshipManager::~MetadataSetRelationshipManager() { delete impl_; }

void MetadataSetRelationshipManager::enforceReferentialIntegrity(bool enforce) { impl_->enforce = enforce; }

// Also true for null and for a set without an InstanceUID; weak references count too. The enforce
// flag plays no part in the answer.
bool MetadataSetRelationshipManager::canDeleteMetadataSet(const MetadataSet* set) const
{
    return impl_->entryOf(set) == nullptr;
}

// With several strong referrers, the first in the order of the set is taken, not the first
// registered. No strong referrer means null, even when weak ones exist.
MetadataSet* MetadataSetRelationshipManager::parentSet(MetadataSet* set)
{
    const ReferenceEntry* entry = impl_->entryOf(set);
    if (!entry || entry->strongReferrers.empty())
        return nullptr;
    return &(*entry->strongReferrers.begin())->metadataSet();
}

const MetadataSet* MetadataSetRelationshipManager::parentSet(const MetadataSet* set) const
{
    const ReferenceEntry* entry = impl_->entryOf(set);
    if (!entry || entry->strongReferrers.empty())
        return nullptr;
    return &(*entry->strongReferrers.begin())->metadataSet();
}

// Adds to what the caller passed and returns the size of the whole: two elements already there and
// three new ones give 5. For a count of this set's referrers alone, pass an empty set.
unsigned int MetadataSetRelationshipManager::metadataSetStrongRefs(const MetadataSet* set,
                                                                   Templates::set<Element*>& elements) const
{
    if (const ReferenceEntry* entry = impl_->entryOf(set))
        elements.insert(entry->strongReferrers.begin(), entry->strongReferrers.end());
    return static_cast<unsigned int>(elements.size());
}

unsigned int MetadataSetRelationshipManager::metadataSetWeakRefs(const MetadataSet* set,
                                                                 Templates::set<Element*>& elements) const
{
    if (const ReferenceEntry* entry = impl_->entryOf(set))
        elements.insert(entry->weakReferrers.begin(), entry->weakReferrers.end());
    return static_cast<unsigned int>(elements.size());
}

bool MetadataSetRelationshipManager::cascadeDelete(MetadataSet* set)
{
    if (!set || !impl_->metadataAlive())
        return false;
    const Types::UUID* found = set->instanceUID();
    if (!found)
        return false;
    // The removal may destroy the set and the UUID inside it, so the key is a copy.
    const Types::UUID id = *found;
    // Enforcing must be off during the walk: a child is still referenced by its parent when it is
    // removed and would be refused. The old setting comes back on both ways out.
    const bool enforce = impl_->enforce;
    impl_->enforce = false;
    impl_->cascading = true;
    impl_->visited.clear();
    bool removed = false;
    try {
        removed = impl_->metadata->removeMetadataSet(id);
    } catch (...) {
        impl_->enforce = enforce;
        impl_->cascading = false;
        throw;
    }
    impl_->enforce = enforce;
    impl_->cascading = false;
    return removed;
}

// Hands out the live map; a change made to it without its match in uuids breaks the link between
// the two.
MetadataSetRelationshipManager::ReferencePairs& MetadataSetRelationshipManager::references2UUIDMap()
{
    return impl_->pairs;
}

MetadataSetRelationshipManager::UUIDMap& MetadataSetRelationshipManager::uuid2ReferencesMap() { return impl_->uuids; }

void MetadataSetRelationshipManager::metadataSetKey(KLV::Key&) {}

void MetadataSetRelationshipManager::createdMetadataSet(MetadataSet*) {}

void MetadataSetRelationshipManager::removedMetadataSet(MetadataSet* set)
{
    if (set)
        impl_->removed(*set);
}

void MetadataSetRelationshipManager::addedElement(MetadataSet&, const MetaMetadata::MetaElement*, Element& element,
                                                  const Types::BaseType& value)
{
    if (dynamic_cast<CollectionReferenceElement*>(&element)) {
        if (const Types::Collection* collection = dynamic_cast<const Types::Collection*>(&value))
            impl_->registerAll(element, *collection);
    } else if (dynamic_cast<ReferenceElement*>(&element)) {
        if (const Types::Reference* reference = asReference(&value))
            impl_->registerReference(element, *reference);
    }
}

void MetadataSetRelationshipManager::updatedElement(MetadataSet&, const MetaMetadata::MetaElement*, Element& element,
                                                    const Types::Collection& oldValue,
                                                    const Types::Collection& newValue)
{
    if (!dynamic_cast<CollectionReferenceElement*>(&element))
        return;
    // Old before new: when A, B becomes B, C, the entry for B is taken out and put back. The other
    // order would register B and then drop it.
    impl_->unregisterAll(element, oldValue);
    impl_->registerAll(element, newValue);
}

void MetadataSetRelationshipManager::updatedElement(MetadataSet&, const MetaMetadata::MetaElement*, Element& element,
                                                    const Types::SimpleDataType& oldValue,
                                                    const Types::SimpleDataType& newValue)
{
    if (!dynamic_cast<ReferenceElement*>(&element))
        return;
    if (const Types::Reference* old = asReference(&oldValue))
        impl_->unregisterReference(element, *old);
    if (const Types::Reference* next = asReference(&newValue))
        impl_->registerReference(element, *next);
}

void MetadataSetRelationshipManager::updatedElementCollection(MetadataSet&, const MetaMetadata::MetaElement*,
                                                              Element& element, const Types::Collection& collection,
                                                              unsigned int position, const Types::BaseType* item)
{
    if (!dynamic_cast<CollectionReferenceElement*>(&element))
        return;
    // A non-null item is a reference to register; null means that the one at position goes, and it
    // is read from collection, which must still hold it. A position past the end is ignored.
    if (item) {
        if (const Types::Reference* reference = asReference(item))
            impl_->registerReference(element, *reference);
    } else if (position < collection.size()) {
        if (const Types::Reference* reference = asReference(&collection.at(position)))
            impl_->unregisterReference(element, *reference);
    }
}

void MetadataSetRelationshipManager::removedElement(MetadataSet&, const MetaMetadata::MetaElement*, Element& element,
                                                    const Types::BaseType&)
{
    // The value is not looked at: pairs knows each UUID registered for the element, even one the
    // value lacks.
    if (dynamic_cast<CollectionReferenceElement*>(&element) || dynamic_cast<ReferenceElement*>(&element))
        impl_->unregisterElement(element);
}

} // namespace Listeners
} // namespace Metadata
} // namespace Velmora
