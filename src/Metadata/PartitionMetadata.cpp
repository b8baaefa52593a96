/*
 * Holds the metadata sets of a partition, tells registered listeners of each change, and writes
 * the sets out in a chosen order. Sets come in through load, createMetadataSet or
 * metadataSetCloned, are filed by key, and report changes to their elements back to this object,
 * which passes them on. One listener is the index that answers searches by value, so much of the
 * code keeps it in step when another listener throws. Changes mark the cached sizes and local tags
 * as stale; they are renewed before the primer is written, because the primer precedes the sets
 * that use its tags.
 */
#include "Metadata/PartitionMetadata.h"

#include "DarkParsedGroup.h"
#include "DataIO/DataSink.h"
#include "Element_impl.h"
#include "Exceptions/Exceptions.h"
#include "GetElementValueVisitor.h"
#include "KLV/Packet.h"
#include "Metadata/DarkMetadataSet.h"
#include "Metadata/Element.h"
#include "Metadata/Listeners/DefaultMetadataIndexListener.h"
#include "Metadata/MetadataKeys.h"
#include "Metadata/MetadataSet.h"
#include "Metadata/MetadataSetFactory.h"
#include "Metadata/MetadataULs.h"
#include "Metadata/PartitionDictionary.h"
#include "Metadata/PartitionMetadataListener.h"
#include "Metadata/PartitionMetadataUtilities.h"
#include "Metadata/SimpleElement.h"
#include "Metadata/Visitors/ElementVisitor.h"
#include "MetaMetadata/Dictionary.h"
#include "Packs/PrimerPack.h"
#include "Platform/Portability.h"
#include "Regrouping_impl.h"
#include "Types/Factories/UID.h"
#include "Types/StrongReference.h"
#include "Types/UUID.h"
#include "Types/Visitors/NullVisitor.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace Velmora {
namespace Metadata {

typedef Templates::SharedPtr<PartitionMetadataListener> ListenerPtr;
typedef Templates::SharedPtr<Listeners::MetadataIndexListener> IndexPtr;

namespace {

Templates::wstring keyText(const KLV::Key& key) { return key.toString(Types::DOTTED_HEX); }

Templates::wstring wide(const char* text) { return Platform::stringToWstring(text); }

// The label a set's element is written under; the null label for an
// unknown property.
const Types::UniversalLabel& labelOf(const Element& element)
{
    const Detail::AttributeFacts facts = Detail::attributeFacts(element.metaAttribute().get());
    return facts.definition ? facts.definition->universalLabel() : MetadataULs::null();
}

} // namespace

// Owns the sets, the dark sets and the partition dictionary through plain pointers, which the
// PartitionMetadata destructor deletes. The struct has no destructor of its own, so deleting it
// alone frees none of them.
struct PartitionMetadata::Impl {
    VELMORA_CLASS_ALLOCATION

    Impl(PartitionMetadata& s, PartitionDictionary* d)
        : self(s), dictionary(d), destroying(0), sizesStale(true), tagsPending(true), sizeWithDark(0),
          sizeWithoutDark(0)
    {
    }

    // The registry, ordered by the address of the listener objects.
    typedef Templates::vector<ListenerPtr> Registry;

    Registry::iterator position(PartitionMetadataListener* listener)
    {
        // Gives the first entry whose address is not below the listener's, which may be another
        // listener or the end. Callers have to compare before they take it for a match.
        return std::lower_bound(registry.begin(), registry.end(), listener,
                                [](const ListenerPtr& a, PartitionMetadataListener* b) { return a.get() < b; });
    }
    void add(const ListenerPtr& listener)
    {
        Registry::iterator at = position(listener.get());
        // Inserting at the position found keeps the order that the binary search relies on. A
        // listener that is registered already is not entered twice, so it hears each event once.
        if (at == registry.end() || at->get() != listener.get())
            registry.insert(at, listener);
    }
    void remove(PartitionMetadataListener* listener)
    {
        Registry::iterator at = position(listener);
        if (at != registry.end() && at->get() == listener)
            registry.erase(at);
    }

    void changed()
    {
        // Any change may alter the serialized length and may bring in a label without a tag, so
        // both marks are set together. A later refresh with generation clears both.
        sizesStale = true;
        tagsPending = true;
    }

    // Whether the index listener stands among the first count listeners.
    bool told(std::size_t count) const
    {
        // The count is the index of the listener that threw, so the ones before it have been told.
        // The second bound covers a registry that became shorter during the calls.
        for (std::size_t j = 0; j < count && j < registry.size(); ++j) {
            if (registry[j].get() == index.get())
                return true;
        }
        return false;
    }

    // Tells every listener in order. When listener i throws, the index
    // listener, if it was told already, is told undo, so that it keeps no
    // entry of a change that did not happen; then the exception passes on.
    template <typename Call, typename Undo>
    void notify(Call call, Undo undo)
    {
        // Marked before the first call, so the caches count as stale even when a listener throws
        // and the rest is skipped.
        changed();
        std::size_t i = 0;
        try {
            for (; i < registry.size(); ++i) {
                // The local copy shares ownership, so a listener that removes itself from the
                // registry during its own call stays alive until the call returns.
                const ListenerPtr listener = registry[i];
                call(*listener);
            }
        } catch (...) {
            // Take the registry A, index, B. If B throws, i is 2 and told(2) finds the index at
            // position 1, so undo runs. If the index itself throws, i is 1 and told(1) sees only
            // A, so it gets no undo.
            if (told(i)) {
                // An exception from the undo is dropped, so the caller receives the one that
                // stopped the change.
                try {
                    undo(*index);
                } catch (...) {
                }
            }
            throw;
        }
    }
    template <typename Call>
    void notifyAll(Call call)
    {
        // For events without a reverse call: a throwing listener still ends the round and its
        // exception passes on, but the undo does nothing.
        notify(call, [](PartitionMetadataListener&) {});
    }

    // Whether element is still one of set's elements (it is no longer while
    // it is destroyed by MetadataSet::removedInvalidElement).
    static bool holds(const MetadataSet& set, const Element& element)
    {
        // The search goes by address, so an equal element elsewhere does not count. Both lists are
        // searched because invalid elements are kept apart from the ordinary ones.
        for (MetadataSet::const_iterator i = set.begin(); i != set.end(); ++i) {
            if (i->second == &element)
                return true;
        }
        for (Element* const* i = set.invalidBegin(); i != set.invalidEnd(); ++i) {
            if (*i == &element)
                return true;
        }
        return false;
    }

    // Destroys a set of this header metadata: its elements' removedElement
    // events reach every listener, and exceptions there are dropped.
    void destroy(MetadataSet* set)
    {
        // While the count is above zero, removedElement drops the exceptions of listeners, since
        // the deletion cannot be called off. A count, unlike a flag, keeps the mark of an outer
        // destroy when one runs inside another.
        ++destroying;
        delete set;
        --destroying;
    }

    void insert(MetadataSet* set)
    {
        // Filed under the key the set has now, and several sets may share a key. The caches are
        // not marked here; the announce that follows each insert does that.
        sets.insert(Sets::value_type(set->key(), set));
    }
    void announce(MetadataSet* set)
    {
        notifyAll([set](PartitionMetadataListener& l) { l.createdMetadataSet(set); });
    }

    void replay(PartitionMetadataListener& listener);
    void replayElement(PartitionMetadataListener& listener, MetadataSet& set, Element& element);

    void refresh(bool generate);
    void generate();

    void checkIdentifiers() const;
    void serializeBackwardReferences(DataIO::DataSink& sink, bool withDarkData, bool experimentalFirst,
                                     bool withPrimer);
    void writePrimer(DataIO::DataSink& sink);
    void writeDark(DataIO::DataSink& sink) const;

    template <typename Query>
    void ask(Query query) const
    {
        // Visits the sets in key order, so results gathered in one vector are grouped by set.
        for (Sets::const_iterator i = sets.begin(); i != sets.end(); ++i)
            query(*i->second);
    }

    PartitionMetadata& self;
    PartitionDictionary* dictionary;
    Sets sets;
    IndexPtr index;
    Registry registry;
    // The number of destroy calls in progress; removedElement reads it.
    int destroying;
    bool sizesStale;  // the size cache needs recomputing
    bool tagsPending; // labels may lack a local tag
    unsigned long long sizeWithDark;
    unsigned long long sizeWithoutDark;
    DarkSets dark;
    // Shared with the holders of lifetime(), who can still read it after this object is gone.
    Templates::SharedPtr<bool> alive;
};

void PartitionMetadata::Impl::replayElement(PartitionMetadataListener& listener, MetadataSet& set, Element& element)
{
    GetElementValueVisitor value;
    element.accept(static_cast<Visitors::ElementVisitor&>(value));
    // Listeners hear of values, so an element that holds none produces no event.
    if (!value.value)
        return;
    const Detail::AttributeFacts facts = Detail::attributeFacts(element.metaAttribute().get());
    listener.addedElement(set, facts.definition, element, *value.value);
}

void PartitionMetadata::Impl::replay(PartitionMetadataListener& listener)
{
    for (Sets::iterator i = sets.begin(); i != sets.end(); ++i) {
        MetadataSet& set = *i->second;
        // The set is announced before its elements, in the order a listener would expect from live
        // events. A listener that joins late thus learns the present contents.
        listener.createdMetadataSet(&set);
        for (MetadataSet::iterator e = set.begin(); e != set.end(); ++e) {
            if (e->second)
                replayElement(listener, set, *e->second);
        }
        // Invalid elements stand in a separate list but have values as well, so they are replayed
        // after the ordinary ones.
        for (Element** e = set.invalidBegin(); e != set.invalidEnd(); ++e)
            replayElement(listener, set, **e);
    }
}

// Makes sure that the labels in use have a local tag in the primer. Labels known already are only
// looked up, so running it again adds nothing for them.
void PartitionMetadata::Impl::generate()
{
    for (Sets::iterator i = sets.begin(); i != sets.end(); ++i) {
        MetadataSet& set = *i->second;
        for (MetadataSet::iterator e = set.begin(); e != set.end(); ++e) {
            if (e->second)
                dictionary->findOrGenerate(labelOf(*e->second));
        }
        for (Element** e = set.invalidBegin(); e != set.invalidEnd(); ++e) {
            const Types::UniversalLabel& label = labelOf(**e);
            // An invalid element of an unknown property has the null label, which must not take up
            // a tag in the primer.
            if (!(label == MetadataULs::null()))
                dictionary->findOrGenerate(label);
        }
    }
}

void PartitionMetadata::Impl::refresh(bool withGeneration)
{
    // Tags come before sizes because each new primer entry makes the primer longer. The mark is
    // cleared only after generate has finished, so an exception leaves the work pending for the
    // next call.
    if (withGeneration && tagsPending) {
        generate();
        tagsPending = false;
    }
    const unsigned long long primer = dictionary->primer().serializedSize();
    // Both totals start with the primer. With a primer of 100 bytes, one set of 60 bytes or 80
    // with its dark data, and a dark set of 40, the totals are 160 without and 220 with dark data.
    unsigned long long with = primer, without = primer;
    for (Sets::const_iterator i = sets.begin(); i != sets.end(); ++i) {
        without += i->second->serializedSize(false);
        with += i->second->serializedSize(true);
    }
    for (DarkSets::const_iterator d = dark.begin(); d != dark.end(); ++d)
        with += (*d)->serializedSize();
    sizeWithDark = with;
    sizeWithoutDark = without;
    sizesStale = false;
}

namespace {

// Whether two of the identifiers are equal, in time linear in their count:
// an open-addressing table of the 16 bytes as two 64-bit halves.
bool anyRepeated(const Templates::vector<Templates::pair<std::uint64_t, std::uint64_t>>& ids)
{
    std::size_t capacity = 16;
    // The capacity stays a power of two, so capacity - 1 works as a mask, and it is at least twice
    // the count. For 20 identifiers it grows from 16 over 32 to 64. At most half the slots fill
    // up, so the probing below always meets a free one.
    while (capacity < ids.size() * 2)
        capacity *= 2;
    Templates::vector<Templates::pair<std::uint64_t, std::uint64_t>> table(capacity);
    Templates::vector<unsigned char> used(capacity, 0);
    for (const Templates::pair<std::uint64_t, std::uint64_t>& id : ids) {
        // The products wrap around, as unsigned arithmetic does. The result only picks the slot
        // where the search starts; equality is decided on the full identifier.
        std::uint64_t h = (id.first ^ (id.second * 0x9E3779B97F4A7C15ULL)) * 0xBF58476D1CE4E5B9ULL;
        std::size_t slot = static_cast<std::size_t>(h >> 20) & (capacity - 1);
        while (used[slot]) {
            if (table[slot] == id)
                return true;
            // A slot taken by a different identifier sends the search to the next one, and from
            // the last slot back to slot 0.
            slot = (slot + 1) & (capacity - 1);
        }
        used[slot] = 1;
        table[slot] = id;
    }
    return false;
}

} // namespace

void PartitionMetadata::Impl::checkIdentifiers() const
{
    // Only when some identifier repeats is the first repeat looked for in
    // set order.
    Templates::vector<Templates::pair<std::uint64_t, std::uint64_t>> ids;
    ids.reserve(sets.size());
    for (Sets::const_iterator i = sets.begin(); i != sets.end(); ++i) {
        // A set without an instance identifier cannot clash with another, so it is left out of the
        // comparison.
        if (const Types::UUID* id = i->second->instanceUID()) {
            Templates::pair<std::uint64_t, std::uint64_t> halves;
            // Copying the bytes avoids any demand on the alignment of the buffer. The numeric
            // value of the halves depends on the machine's byte order, but equal identifiers still
            // give equal halves.
            std::memcpy(&halves.first, id->rawBuffer(), 8);
            std::memcpy(&halves.second, id->rawBuffer() + 8, 8);
            ids.push_back(halves);
        }
    }
    if (!anyRepeated(ids))
        return;
    Templates::set<Types::UUID> seen;
    for (Sets::const_iterator i = sets.begin(); i != sets.end(); ++i) {
        const Types::UUID* id = i->second->instanceUID();
        if (!id)
            continue;
        // The insertion fails at the second set with the same identifier, so the message names the
        // key of that one and not of the first.
        if (!seen.insert(*id).second) {
            Templates::wstring message = wide("The ");
            message += keyText(i->second->key());
            message += wide(" metadataSet has an instance UID, ");
            message += id->toString(Types::DOTTED_HEX);
            message += wide(", already defined!");
            VELMORA_THROW(InvalidFormat, message.c_str());
        }
    }
}

void PartitionMetadata::Impl::writePrimer(DataIO::DataSink& sink)
{
    // The tags must be complete before the primer is written, because the sets after it are
    // written with them. When only the sizes are stale, refresh skips the generation and just adds
    // up again.
    if (sizesStale || tagsPending)
        refresh(true);
    dictionary->primer().serialize(sink);
}

void PartitionMetadata::Impl::writeDark(DataIO::DataSink& sink) const
{
    for (DarkSets::const_iterator d = dark.begin(); d != dark.end(); ++d)
        (*d)->serialize(sink);
}

// Every set after the sets it references: the Preface, the structural sets
// in reverse reference order, then the other sets in reverse order. With
// experimentalFirst the non-structural sets whose key byte 9 is 0F come
// first, in reference order. Every check runs before the first byte.
void PartitionMetadata::Impl::serializeBackwardReferences(DataIO::DataSink& sink, bool withDarkData,
                                                          bool experimentalFirst, bool withPrimer)
{
    // The vector has to start empty, since the code below takes its first entry for the Preface.
    Templates::vector<const MetadataSet*> order;
    order.reserve(sets.size());
    self.calculateSerializationOrder(order, withDarkData, true);
    Templates::vector<const MetadataSet*> structural, other, experimental;
    // Starts at 1 because entry 0 is the Preface, which is written on its own between the
    // experimental and the structural sets.
    for (std::size_t i = 1; i < order.size(); ++i) {
        const KLV::Key& key = order[i]->key();
        if (KLV::isStructuralMetadataSet(key))
            structural.push_back(order[i]);
        else if (experimentalFirst && key.rawBuffer()[8] == 0x0F)
            experimental.push_back(order[i]);
        else
            other.push_back(order[i]);
    }
    checkIdentifiers();
    if (withPrimer)
        writePrimer(sink);
    for (const MetadataSet* set : experimental)
        set->serialize(sink, *dictionary, withDarkData);
    order.front()->serialize(sink, *dictionary, withDarkData);
    // The test reads i and then lowers it, so three sets are written as 2, 1, 0 and an empty
    // vector is skipped. If structural set A refers to structural set B, the order Preface, A, B
    // is written as Preface, B, A.
    for (std::size_t i = structural.size(); i-- > 0;)
        structural[i]->serialize(sink, *dictionary, withDarkData);
    for (std::size_t i = other.size(); i-- > 0;)
        other[i]->serialize(sink, *dictionary, withDarkData);
    if (withDarkData)
        writeDark(sink);
}

PartitionMetadata::PartitionMetadata(Templates::auto_ptr<PartitionDictionary> dictionary) : impl_(nullptr)
{
    if (!dictionary.get())
        VELMORA_THROW(InvalidValue, "Header metadata needs a partition dictionary");
    Listeners::DefaultMetadataIndexListener* index = new Listeners::DefaultMetadataIndexListener();
    IndexPtr shared(index, true);
    // Until Impl exists the auto_ptr owns the dictionary, so an exception from the allocation
    // frees it. After the release Impl holds the only pointer.
    impl_ = new Impl(*this, dictionary.get());
    dictionary.release();
    impl_->index = shared;
    // The destructor does not run for an object whose constructor throws, so the handler frees the
    // dictionary and Impl by hand.
    try {
        impl_->alive = Templates::SharedPtr<bool>(new bool(true), true);
        impl_->add(ListenerPtr(impl_->index));
    } catch (...) {
        delete impl_->dictionary;
        delete impl_;
        throw;
    }
}

// The lifetime flag turns false first. The sets go next, while the registry and the dictionary
// still exist, because deleting a set sends removedElement events through this object to the
// listeners. Dark sets, listeners, dictionary and Impl follow in that order.
PartitionMetadata::~PartitionMetadata()
{
    *impl_->alive = false;
    for (Sets::iterator i = impl_->sets.begin(); i != impl_->sets.end(); ++i) {
        impl_->destroy(i->second);
        i->second = nullptr;
    }
    impl_->sets.clear();
    for (DarkSets::iterator d = impl_->dark.begin(); d != impl_->dark.end(); ++d)
        delete *d;
    impl_->dark.clear();
    impl_->registry.clear();
    impl_->index = IndexPtr();
    delete impl_->dictionary;
    delete impl_;
}

// Reads one packet and has three outcomes: a set from the factory when the key is defined, a
// parsed group when it is not but local tags have two bytes, and otherwise a dark set, for which
// null is returned. Null therefore means stored without parsing, not failure.
MetadataSet* PartitionMetadata::load(KLV::Packet& packet)
{
    KLV::Key key = packet.key();
    // The local key goes to each listener in turn before the lookup. What it holds afterwards is
    // put back into the packet and decides which definition applies.
    for (std::size_t i = 0; i < impl_->registry.size(); ++i) {
        const ListenerPtr listener = impl_->registry[i];
        listener->metadataSetKey(key);
    }
    packet.key(key);
    const MetaMetadata::MetaMetadataSet* definition = impl_->dictionary->dictionary()->find(key);
    MetadataSet* set = nullptr;
    if (definition) {
        set = MetadataSetFactory::instance().create(key, definition, this);
        if (!set)
            VELMORA_THROW(InvalidMetadataSet, "The set factory made no set");
    } else if (key.localTagFieldLength() != 2) {
        // The auto_ptr covers the case that push_back throws; once the pointer is in the vector,
        // the dark set belongs to Impl.
        Templates::auto_ptr<DarkMetadataSet> darkSet(new DarkMetadataSet(packet));
        impl_->dark.push_back(darkSet.get());
        darkSet.release();
        // Only the sizes are stale, as generate does not look at dark sets for labels.
        impl_->sizesStale = true;
        return nullptr;
    } else {
        set = new DarkParsedGroup(key, this);
    }
    try {
        // The set is filed only after it has loaded. If either step throws, the set is destroyed
        // and the exception passes on.
        set->load(packet, *impl_->dictionary, true);
        impl_->insert(set);
    } catch (...) {
        impl_->destroy(set);
        throw;
    }
    // Stands outside the try block: the set is filed by now and stays filed when a listener
    // throws.
    impl_->announce(set);
    return set;
}

// Makes a new set with a fresh instance identifier. Unlike load, it needs a definition for the key
// and throws NotFound without one.
MetadataSet* PartitionMetadata::createMetadataSet(const KLV::Key& requested)
{
    KLV::Key key = requested;
    for (std::size_t i = 0; i < impl_->registry.size(); ++i) {
        const ListenerPtr listener = impl_->registry[i];
        listener->metadataSetKey(key);
    }
    const MetaMetadata::MetaMetadataSet* definition = impl_->dictionary->dictionary()->find(key);
    if (!definition) {
        Templates::wstring message = wide("A MetaMetadataSet with Key ");
        message += keyText(key);
        message += wide(" was not found in the Dictionary.");
        VELMORA_THROW(NotFound, message.c_str());
    }
    MetadataSet* set = MetadataSetFactory::instance().create(key, definition, this);
    if (!set)
        VELMORA_THROW(InvalidMetadataSet, "The set factory made no set");
    try {
        SimpleElement* element = nullptr;
        // A missing identifier element throws NotFound, which is swallowed here, and one that is
        // not a simple element leaves the result null. Both cases then meet in the message below.
        try {
            Visitors::GetNonConstElementVisitor<SimpleElement> simple;
            set->find(MetadataULs::instanceUID()).accept(simple);
            element = simple.result();
        } catch (const Exceptions::NotFound&) {
        }
        if (!element) {
            Templates::wstring message = wide("InstanceUID not found in Metadata Set with key ");
            message += keyText(key);
            message += wide(" Check Metadata Set builder.");
            VELMORA_THROW(NotFound, message.c_str());
        }
        Templates::auto_ptr<Types::SimpleDataType> id(
            new Types::UUID(Types::Factories::UID::generateUUID(Types::Factories::UID::TIME_SNAP_VERSION_1)));
        // The identifier is in place before the set is filed and announced, so listeners can read
        // it in createdMetadataSet.
        element->set(id, false);
        impl_->insert(set);
    } catch (...) {
        impl_->destroy(set);
        throw;
    }
    impl_->announce(set);
    return set;
}

// Takes ownership: the pointer is released only after push_back has succeeded, so a failure there
// still frees the set. Listeners are not told of dark sets.
void PartitionMetadata::addDarkMetadataSet(Templates::auto_ptr<DarkMetadataSet> set)
{
    if (!set.get())
        VELMORA_THROW(InvalidValue, "No dark metadata set given");
    impl_->dark.push_back(set.get());
    set.release();
    impl_->sizesStale = true;
}

// Offers the removal to the listeners before anything is deleted, so that one of them can refuse.
// Returns true once a set is gone, and false when no set matches or each match was refused.
bool PartitionMetadata::removeMetadataSet(const Types::UUID& instanceUID)
{
    for (Sets::iterator i = impl_->sets.begin(); i != impl_->sets.end(); ++i) {
        MetadataSet* set = i->second;
        const Types::UUID* id = nullptr;
        // A set that cannot give an identifier, by exception or by null, cannot match and is
        // passed over.
        try {
            id = set->instanceUID();
        } catch (const Exceptions::NotFound&) {
            continue;
        }
        if (!id || !(*id == instanceUID))
            continue;
        impl_->changed();
        // Counts the listeners that have accepted the removal. If the third one throws, told is 2,
        // and just the first two get the set announced again.
        std::size_t told = 0;
        bool refused = false;
        try {
            for (; told < impl_->registry.size(); ++told) {
                const ListenerPtr listener = impl_->registry[told];
                listener->removedMetadataSet(set);
            }
        } catch (const Exceptions::NotFound&) {
            // NotFound from a listener means refusal: the set stays, and the search goes on with
            // the next set of the same identifier. Other exceptions end the call.
            refused = true;
        } catch (...) {
            // The listeners told before hear the set again, then the exception
            // passes on.
            for (std::size_t j = 0; j < told && j < impl_->registry.size(); ++j) {
                const ListenerPtr listener = impl_->registry[j];
                listener->createdMetadataSet(set);
            }
            throw;
        }
        if (refused) {
            for (std::size_t j = 0; j < told && j < impl_->registry.size(); ++j) {
                const ListenerPtr listener = impl_->registry[j];
                listener->createdMetadataSet(set);
            }
            continue;
        }
        // The entry goes before the set, so listeners that hear of its elements during the
        // destruction no longer find it among the sets. The erase also invalidates i, which is why
        // the loop ends here.
        impl_->sets.erase(i);
        impl_->destroy(set);
        return true;
    }
    return false;
}

// Returns a new vector of pointers, empty when no set has the key. The sets remain owned by this
// object.
Templates::vector<MetadataSet*> PartitionMetadata::find(const KLV::Key& key) const
{
    Templates::vector<MetadataSet*> found;
    std::pair<Sets::const_iterator, Sets::const_iterator> range = impl_->sets.equal_range(key);
    for (Sets::const_iterator i = range.first; i != range.second; ++i)
        found.push_back(i->second);
    return found;
}

Templates::vector<MetadataSet*> PartitionMetadata::find(const Types::UniversalLabel& label,
                                                        const Types::SimpleDataType& value)
{
    // Answered by the index listener alone, so the result rests on the events it has been told,
    // not on a walk through the sets.
    return impl_->index->find(label, value);
}

// Counts the filed sets only; dark sets are reached through darkBegin and darkEnd.
unsigned long long PartitionMetadata::size() const { return impl_->sets.size(); }
PartitionMetadata::iterator PartitionMetadata::begin() { return impl_->sets.begin(); }
PartitionMetadata::iterator PartitionMetadata::end() { return impl_->sets.end(); }
PartitionMetadata::const_iterator PartitionMetadata::begin() const { return impl_->sets.begin(); }
PartitionMetadata::const_iterator PartitionMetadata::end() const { return impl_->sets.end(); }
PartitionMetadata::dark_iterator PartitionMetadata::darkBegin() const { return impl_->dark.begin(); }
PartitionMetadata::dark_iterator PartitionMetadata::darkEnd() const { return impl_->dark.end(); }

Templates::SharedPtr<const bool> PartitionMetadata::lifetime() const
{
    // The returned pointer shares the flag, so it can be read after this object is destroyed. It
    // turns false as the destructor begins.
    return Templates::SharedPtr<const bool>(impl_->alive);
}

const PartitionDictionary& PartitionMetadata::partitionDictionary() const { return *impl_->dictionary; }
PartitionDictionary& PartitionMetadata::partitionDictionary() { return *impl_->dictionary; }

void PartitionMetadata::openElements(Templates::vector<Element*>& elements) const
{
    // Each of these six queries passes the vector on to every set in turn. Results are appended,
    // so earlier contents of the vector stay.
    impl_->ask([&elements](const MetadataSet& s) { s.openElements(elements); });
}
void PartitionMetadata::incompleteElements(Templates::vector<Element*>& elements) const
{
    impl_->ask([&elements](const MetadataSet& s) { s.incompleteElements(elements); });
}
void PartitionMetadata::possiblyOpenElements(Templates::vector<Element*>& elements) const
{
    impl_->ask([&elements](const MetadataSet& s) { s.possiblyOpenElements(elements); });
}
void PartitionMetadata::possiblyIncompleteElements(Templates::vector<Element*>& elements) const
{
    impl_->ask([&elements](const MetadataSet& s) { s.possiblyIncompleteElements(elements); });
}
void PartitionMetadata::possiblyForbiddenElements(Templates::vector<Element*>& elements) const
{
    impl_->ask([&elements](const MetadataSet& s) { s.possiblyForbiddenElements(elements); });
}
void PartitionMetadata::getSemanticsValidationElements(Templates::vector<Element*>& elements) const
{
    impl_->ask([&elements](const MetadataSet& s) { s.getSemanticsValidationElements(elements); });
}

namespace {

// Counts the strong references of the visited elements to one identifier.
template <typename SetPointer>
class StrongRefParentVisitor : public Visitors::NullElementVisitor, public Types::Visitors::NullVisitor {
public:
    // The identifier is held by reference and must outlive the visitor; the count keeps adding up
    // over the elements visited.
    explicit StrongRefParentVisitor(const Types::UUID& target) : target_(target), count(0) {}
    using Types::Visitors::NullVisitor::visit;
    using Visitors::NullElementVisitor::visit;
    void visit(const BatchReferenceElement& element) override
    {
        for (int i = 0; i < element.size(); ++i)
            element.at(static_cast<unsigned int>(i)).accept(static_cast<Types::Visitors::Visitor&>(*this));
    }
    void visit(const ArrayReferenceElement& element) override
    {
        for (int i = 0; i < element.size(); ++i)
            element.at(static_cast<unsigned int>(i)).accept(static_cast<Types::Visitors::Visitor&>(*this));
    }
    void visit(const ReferenceElement& element) override
    {
        // A reference element may hold no value yet, and then it counts for nothing.
        if (element.value())
            element.value()->accept(static_cast<Types::Visitors::Visitor&>(*this));
    }
    // Other values have no override here and fall to the null visitor, so only strong references
    // make a set a parent.
    void visit(const Types::StrongReference& reference) override
    {
        if (reference.uuid() == target_)
            ++count;
    }

private:
    const Types::UUID& target_;

public:
    unsigned int count;
};

template <typename SetPointer>
unsigned int collectParents(const PartitionMetadata::Sets& sets, const MetadataSet* target,
                            Templates::vector<SetPointer>& parents)
{
    // Without a target or an identifier nothing can refer to it, so the vector is left as it is
    // and the result is 0.
    if (!target || !target->instanceUID())
        return 0;
    const Types::UUID id = *target->instanceUID();
    unsigned int appended = 0;
    for (PartitionMetadata::Sets::const_iterator i = sets.begin(); i != sets.end(); ++i) {
        // A new visitor for each set starts the count at zero, so the references are credited to
        // the right parent.
        StrongRefParentVisitor<SetPointer> visitor(id);
        for (MetadataSet::const_iterator e = i->second->begin(); e != i->second->end(); ++e) {
            if (e->second)
                e->second->accept(static_cast<Visitors::ElementVisitor&>(visitor));
        }
        // A parent is appended once per reference: a set that refers to the target twice appears
        // twice and adds 2 to the result.
        for (unsigned int n = 0; n < visitor.count; ++n)
            parents.push_back(i->second);
        appended += visitor.count;
    }
    return appended;
}

} // namespace

unsigned int PartitionMetadata::parentSets(const MetadataSet* target,
                                           Templates::vector<const MetadataSet*>& parents) const
{
    // Both overloads share one template; they differ only in whether the parents are handed out as
    // const.
    return collectParents(impl_->sets, target, parents);
}

unsigned int PartitionMetadata::parentSets(MetadataSet* target, Templates::vector<MetadataSet*>& parents) const
{
    return collectParents(impl_->sets, target, parents);
}

void PartitionMetadata::addMetadataListener(Templates::SharedPtr<PartitionMetadataListener> listener, bool replay)
{
    if (!listener.get())
        VELMORA_THROW(InvalidValue, "Cannot register an empty listener");
    // Registered before the replay. A listener that was registered already is not added again, but
    // with replay it still hears the whole contents once more.
    impl_->add(listener);
    if (replay)
        impl_->replay(*listener);
}

void PartitionMetadata::removeMetadataListener(Templates::SharedPtr<PartitionMetadataListener> listener)
{
    // An empty pointer is ignored, and so is a listener that is not registered.
    if (listener.get())
        impl_->remove(listener.get());
}

void PartitionMetadata::setMetadataIndexListener(Templates::SharedPtr<Listeners::MetadataIndexListener> listener)
{
    IndexPtr next = listener;
    // The current index again: replaying would index every value twice.
    if (next.get() && next.get() == impl_->index.get())
        return;
    // An empty argument stands for a new default index, so there is an index for find to ask at
    // any time.
    if (!next.get())
        next = IndexPtr(new Listeners::DefaultMetadataIndexListener(), true);
    const IndexPtr previous = impl_->index;
    impl_->remove(previous.get());
    // The new index must hear of the present contents before it takes over. If registering or
    // replaying throws, the former one is registered again and impl_->index still points to it.
    try {
        impl_->add(ListenerPtr(next));
        impl_->replay(*next);
    } catch (...) {
        impl_->remove(next.get());
        impl_->add(ListenerPtr(previous));
        throw;
    }
    // Switched last, so searches made during the replay are still answered by the former index.
    impl_->index = next;
}

void PartitionMetadata::addedElement(MetadataSet& set, const MetaMetadata::MetaElement* definition, Element& element,
                                     Types::BaseType& value)
{
    // The reverse of an addition is a removal with the same arguments, which takes the value out
    // of the index again.
    impl_->notify([&](PartitionMetadataListener& l) { l.addedElement(set, definition, element, value); },
                  [&](PartitionMetadataListener& l) { l.removedElement(set, definition, element, value); });
}

void PartitionMetadata::updatedElement(MetadataSet& set, const MetaMetadata::MetaElement* definition,
                                       Element& element, const Types::Collection& oldValue,
                                       Types::Collection& newValue)
{
    // The reverse is the same event with the old and new values exchanged: a change from X to Y is
    // undone as a change from Y to X.
    impl_->notify(
        [&](PartitionMetadataListener& l) { l.updatedElement(set, definition, element, oldValue, newValue); },
        [&](PartitionMetadataListener& l) { l.updatedElement(set, definition, element, newValue, oldValue); });
}

void PartitionMetadata::updatedElement(MetadataSet& set, const MetaMetadata::MetaElement* definition,
                                       Element& element, const Types::SimpleDataType& oldValue,
                                       Types::SimpleDataType& newValue)
{
    impl_->notify(
        [&](PartitionMetadataListener& l) { l.updatedElement(set, definition, element, oldValue, newValue); },
        [&](PartitionMetadataListener& l) { l.updatedElement(set, definition, element, newValue, oldValue); });
}

void PartitionMetadata::updatedElementCollection(MetadataSet& set, const MetaMetadata::MetaElement* definition,
                                                 Element& element, const Types::Collection& collection,
                                                 unsigned int position, Types::BaseType* item)
{
    // Sent without a reverse event, so a listener's exception passes on with no further call to
    // the index.
    impl_->notifyAll([&](PartitionMetadataListener& l) {
        l.updatedElementCollection(set, definition, element, collection, position, item);
    });
}

void PartitionMetadata::removedElement(MetadataSet& set, const MetaMetadata::MetaElement* definition,
                                       Element& element, const Types::BaseType& value)
{
    impl_->changed();
    std::size_t i = 0;
    // Outside a destroy, the listeners may still refuse the removal by throwing. During one, this
    // part is skipped and the loop at the end does all the telling.
    if (!impl_->destroying) {
        try {
            for (; i < impl_->registry.size(); ++i) {
                const ListenerPtr listener = impl_->registry[i];
                listener->removedElement(set, definition, element, value);
            }
            return;
        } catch (...) {
            // Still holding the element means that only its value was to be cleared, which can be
            // refused. Otherwise the element itself is going, and the exception is not passed on.
            if (impl_->holds(set, element)) {
                // A refused clearing: the value stays, so an index told
                // already takes it back; the exception passes on.
                if (impl_->told(i)) {
                    try {
                        impl_->index->addedElement(set, definition, element, value);
                    } catch (...) {
                    }
                }
                throw;
            }
        }
        // The listener at i has heard the event and thrown, so the loop below goes on with the
        // next one and does not tell it twice.
        ++i;
    }
    // The element is being destroyed whatever a listener says: every
    // listener hears of it, and their exceptions are dropped.
    for (; i < impl_->registry.size(); ++i) {
        // One try block per listener, so that an exception from one does not keep the event from
        // the rest.
        try {
            const ListenerPtr listener = impl_->registry[i];
            listener->removedElement(set, definition, element, value);
        } catch (...) {
        }
    }
}

void PartitionMetadata::metadataSetCloned(const MetadataSet&, MetadataSet& clone, bool)
{
    // The clone is owned from here on like a loaded set. It is filed before it is announced, so
    // listeners can already find it by key.
    impl_->insert(&clone);
    impl_->announce(&clone);
}

void PartitionMetadata::generateLocalTags()
{
    // Does nothing when the tags are up to date; otherwise the refresh also renews the sizes, as a
    // longer primer changes them.
    if (impl_->tagsPending)
        impl_->refresh(true);
}

unsigned long long PartitionMetadata::serializedSize(bool withDarkData, bool withPrimer)
{
    // A request without the primer does not generate tags, so it leaves the primer unchanged and
    // the tags pending. A later request with the primer then refreshes again, even though the
    // sizes no longer count as stale.
    if (impl_->sizesStale || (withPrimer && impl_->tagsPending))
        impl_->refresh(withPrimer);
    const unsigned long long total = withDarkData ? impl_->sizeWithDark : impl_->sizeWithoutDark;
    // The cached totals include the primer, so its size is taken off when it is not wanted: 160
    // with a primer of 100 gives 60.
    return withPrimer ? total : total - impl_->dictionary->primer().serializedSize();
}

void PartitionMetadata::serialize(DataIO::DataSink& sink, bool withDarkData, SerializationOrder order,
                                  bool withPrimer)
{
    switch (order) {
    // Handled by the code after the switch; the other known orders return from within it.
    case PREFACE_FIRST_BY_KEY:
        break;
    case FORWARD_REFERENCES_DEPTH_FIRST:
        serializeForwardReferences(sink, withDarkData, true, withPrimer);
        return;
    case FORWARD_REFERENCES_GROUPED:
        serializeForwardReferences(sink, withDarkData, false, withPrimer);
        return;
    case REGROUPED_FORWARD_REFERENCES:
        // Regrouping comes before the order is worked out, so the order follows the references as
        // regrouping leaves them.
        Detail::regroupPackagesAndTracks(*this);
        serializeForwardReferences(sink, withDarkData, true, withPrimer);
        return;
    case REGROUPED_BACKWARD_REFERENCES:
    case REGROUPED_BACKWARD_REFERENCES_EXPERIMENTAL_FIRST:
        Detail::regroupPackagesAndTracks(*this);
        impl_->serializeBackwardReferences(sink, withDarkData, order == REGROUPED_BACKWARD_REFERENCES_EXPERIMENTAL_FIRST,
                                           withPrimer);
        return;
    default:
        VELMORA_THROW(InvalidValue, "Unknown serialization order");
    }
    impl_->checkIdentifiers();
    if (withPrimer)
        impl_->writePrimer(sink);
    std::pair<Sets::const_iterator, Sets::const_iterator> prefaces = impl_->sets.equal_range(MetadataKeys::preface());
    if (prefaces.first == prefaces.second)
        VELMORA_THROW(InvalidStructure, "Preface not found in PartitionMetadata");
    // The range is known not to be empty here, so stepping past its first entry is valid, and
    // landing on its end proves that there is exactly one Preface.
    if (std::next(prefaces.first) != prefaces.second)
        VELMORA_THROW(InvalidStructure, "More than one Preface found in PartitionMetadata");
    const MetadataSet* preface = prefaces.first->second;
    preface->serialize(sink, *impl_->dictionary, withDarkData);
    for (Sets::const_iterator i = impl_->sets.begin(); i != impl_->sets.end(); ++i) {
        // Compared by address, so the Preface written above is not written again; the others
        // follow in key order.
        if (i->second != preface)
            i->second->serialize(sink, *impl_->dictionary, withDarkData);
    }
    if (withDarkData)
        impl_->writeDark(sink);
}

void PartitionMetadata::serializeForwardReferences(DataIO::DataSink& sink, bool withDarkData, bool depthFirst,
                                                   bool withPrimer)
{
    impl_->checkIdentifiers();
    if (withPrimer)
        impl_->writePrimer(sink);
    Templates::vector<const MetadataSet*> order;
    order.reserve(impl_->sets.size());
    calculateSerializationOrder(order, withDarkData, depthFirst);
    // The sets reached from the Preface come first and the unreached ones after them, so each
    // filed set is written even when nothing refers to it. The dark sets close the output.
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i]->serialize(sink, *impl_->dictionary, withDarkData);
    if (withDarkData)
        impl_->writeDark(sink);
}

// Appends the Preface, the sets reached from it by strong references, and then the rest in key
// order. The result is the number of unreached sets: with five sets, of which the Preface reaches
// two, the order holds 3 before the rest, and 2 is returned.
unsigned int PartitionMetadata::calculateSerializationOrder(Templates::vector<const MetadataSet*>& order,
                                                            bool withInvalid, bool depthFirst) const
{
    Sets::const_iterator first = impl_->sets.find(MetadataKeys::preface());
    if (first == impl_->sets.end())
        VELMORA_THROW(NotFound, "Didn't find MetadataSet with specified key.");
    const MetadataSet* preface = first->second;
    Templates::set<Types::UUID> visited;
    // A reference back to the Preface counts as circular: it is written once.
    if (preface->instanceUID())
        visited.insert(*preface->instanceUID());
    order.push_back(preface);
    getChildStrongReferencesRecursive(*this, *preface, order, visited, withInvalid, depthFirst);
    // A sorted copy serves the membership tests, so that order itself keeps its sequence and each
    // test is a binary search and not a walk through the vector.
    Templates::vector<const MetadataSet*> present(order.begin(), order.end());
    std::sort(present.begin(), present.end());
    const std::size_t reached = order.size();
    for (Sets::const_iterator i = impl_->sets.begin(); i != impl_->sets.end(); ++i) {
        if (!std::binary_search(present.begin(), present.end(), i->second))
            order.push_back(i->second);
    }
    return static_cast<unsigned int>(order.size() - reached);
}

} // namespace Metadata
} // namespace Velmora
