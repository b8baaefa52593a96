// The header metadata of one partition: owner of its sets, dark sets and
// partition dictionary, the one implementation of MetadataSetOwner. It
// loads, creates, finds and removes sets, tells its listeners of every
// change, caches the serialized size and writes the sets in one of the
// serialization orders.
#pragma once

#include "KLV/Key.h"
#include "Metadata/DarkMetadataSet.h"
#include "Metadata/Listeners/MetadataIndexListener.h"
#include "Metadata/MetadataSetOwner.h"
#include "Metadata/PartitionDictionary.h"
#include "Metadata/PartitionMetadataListener.h"
#include "Platform/Memory.h"
#include "Templates/Containers.h"
#include "Templates/SharedPtr.h"
#include "Templates/auto_ptr.h"

namespace Velmora {
namespace DataIO {
class DataSink;
}
namespace KLV {
class Packet;
}
namespace Types {
class UUID;
}
namespace Metadata {

class PartitionMetadata : public MetadataSetOwner {
public:
    VELMORA_CLASS_ALLOCATION

    enum SerializationOrder {
        // The Preface, then every other set in key order.
        PREFACE_FIRST_BY_KEY = 0,
        // The strong-reference tree from the Preface, depth first, then the
        // sets it does not reach.
        FORWARD_REFERENCES_DEPTH_FIRST = 1,
        // The same with the children of each set written together.
        FORWARD_REFERENCES_GROUPED = 2,
        // Material packages and timecode tracks moved first in the header
        // metadata itself, then as order 1.
        REGROUPED_FORWARD_REFERENCES = 3,
        // Regrouped, then every set after the sets it references.
        REGROUPED_BACKWARD_REFERENCES = 4,
        // The same, with the experimental (0F) sets right after the primer.
        REGROUPED_BACKWARD_REFERENCES_EXPERIMENTAL_FIRST = 5
    };

    // Sets by key, equal keys in insertion order.
    typedef Templates::multimap<KLV::Key, MetadataSet*> Sets;
    typedef Sets::iterator iterator;
    typedef Sets::const_iterator const_iterator;
    typedef Templates::vector<DarkMetadataSet*> DarkSets;
    typedef DarkSets::const_iterator dark_iterator;

    // Takes the partition dictionary (an empty one throws
    // Exceptions::InvalidValue) and installs a DefaultMetadataIndexListener.
    explicit PartitionMetadata(Templates::auto_ptr<PartitionDictionary> dictionary);
    // Destroys the sets, the dark sets, the listeners, the dictionary.
    ~PartitionMetadata() override;
    PartitionMetadata(const PartitionMetadata&) = delete;
    PartitionMetadata& operator=(const PartitionMetadata&) = delete;

    // One header-metadata packet as a set, read strictly; null when it became
    // a dark set. A set that fails to parse is destroyed and the exception
    // passes on.
    MetadataSet* load(KLV::Packet& packet);
    // An empty set of key with a fresh InstanceUID. Exceptions::NotFound for a
    // key without definition or a definition without a simple InstanceUID.
    MetadataSet* createMetadataSet(const KLV::Key& key);
    // Takes the dark set (an empty pointer throws Exceptions::InvalidValue).
    void addDarkMetadataSet(Templates::auto_ptr<DarkMetadataSet> set);
    // Removes and destroys the first set with that InstanceUID; false when
    // none has it. A listener refusing with Exceptions::NotFound keeps the
    // set (the listeners told before hear createdMetadataSet again) and the
    // scan goes on.
    bool removeMetadataSet(const Types::UUID& instanceUID);

    // Every set with exactly that key, in order.
    Templates::vector<MetadataSet*> find(const KLV::Key& key) const;
    // The index listener's answer.
    Templates::vector<MetadataSet*> find(const Types::UniversalLabel& label,
                                         const Types::SimpleDataType& value) override;

    unsigned long long size() const;
    iterator begin();
    iterator end();
    const_iterator begin() const;
    const_iterator end() const;
    dark_iterator darkBegin() const;
    dark_iterator darkEnd() const;

    // Shared with observers that may outlive this header metadata (a
    // listener a host keeps): true until its destruction begins. Reading it
    // takes no lock; the header metadata is used by one thread at a time.
    Templates::SharedPtr<const bool> lifetime() const;

    const PartitionDictionary& partitionDictionary() const override;
    PartitionDictionary& partitionDictionary() override;

    // The set queries asked of every set in order; each appends.
    void openElements(Templates::vector<Element*>& elements) const;
    void incompleteElements(Templates::vector<Element*>& elements) const;
    void possiblyOpenElements(Templates::vector<Element*>& elements) const;
    void possiblyIncompleteElements(Templates::vector<Element*>& elements) const;
    void possiblyForbiddenElements(Templates::vector<Element*>& elements) const;
    void getSemanticsValidationElements(Templates::vector<Element*>& elements) const;

    // Appends every set holding a strong reference to target (once per
    // reference) and returns how many it appended.
    unsigned int parentSets(const MetadataSet* target, Templates::vector<const MetadataSet*>& parents) const;
    unsigned int parentSets(MetadataSet* target, Templates::vector<MetadataSet*>& parents) const;

    // Registers listener once (an empty pointer throws
    // Exceptions::InvalidValue); with replay it then hears of every set and
    // element value that exists.
    void addMetadataListener(Templates::SharedPtr<PartitionMetadataListener> listener, bool replay);
    void removeMetadataListener(Templates::SharedPtr<PartitionMetadataListener> listener);
    // Replaces the index listener (empty: a new DefaultMetadataIndexListener),
    // which is replayed everything.
    void setMetadataIndexListener(Templates::SharedPtr<Listeners::MetadataIndexListener> listener);

    void addedElement(MetadataSet& set, const MetaMetadata::MetaElement* definition, Element& element,
                      Types::BaseType& value) override;
    void updatedElement(MetadataSet& set, const MetaMetadata::MetaElement* definition, Element& element,
                        const Types::Collection& oldValue, Types::Collection& newValue) override;
    void updatedElement(MetadataSet& set, const MetaMetadata::MetaElement* definition, Element& element,
                        const Types::SimpleDataType& oldValue, Types::SimpleDataType& newValue) override;
    void updatedElementCollection(MetadataSet& set, const MetaMetadata::MetaElement* definition, Element& element,
                                  const Types::Collection& collection, unsigned int position,
                                  Types::BaseType* item) override;
    void removedElement(MetadataSet& set, const MetaMetadata::MetaElement* definition, Element& element,
                        const Types::BaseType& value) override;
    // Takes over the clone as a created set.
    void metadataSetCloned(const MetadataSet& original, MetadataSet& clone, bool deep) override;

    // Gives every label the sets use a local tag in the primer pack, when a
    // change may have brought new labels. Exceptions::InvalidLocalTag "All
    // LocalTags are used" when the dynamic tags run out.
    void generateLocalTags();
    // The bytes serialize writes with the same flags; with the primer it
    // generates the missing local tags first.
    unsigned long long serializedSize(bool withDarkData, bool withPrimer);

    // Writes the primer pack (withPrimer), the sets in order and the dark
    // sets (withDarkData, which also writes the sets' invalid elements).
    // An order outside 0 to 5 throws Exceptions::InvalidValue before
    // anything is written. Orders 3 to 5 first reorder packages and tracks
    // (the header metadata keeps that order, also when a later check fails).
    void serialize(DataIO::DataSink& sink, bool withDarkData, SerializationOrder order, bool withPrimer);
    // Orders 1 (depthFirst) and 2.
    void serializeForwardReferences(DataIO::DataSink& sink, bool withDarkData, bool depthFirst, bool withPrimer);
    // Appends the Preface, its strong-reference tree and then the sets the
    // tree does not reach; returns how many of the latter it appended.
    // Exceptions::NotFound without a Preface, InvalidFormat for an identifier
    // that two strong references name (a reference back to the Preface
    // included).
    unsigned int calculateSerializationOrder(Templates::vector<const MetadataSet*>& order, bool withInvalid,
                                             bool depthFirst) const;

    struct Impl;

private:
    Impl* impl_;
};

} // namespace Metadata
} // namespace Velmora
