// Listeners that do nothing on every event; derive and override the events
// needed.
#pragma once

#include "Metadata/Listeners/CommitableListener.h"
#include "Platform/Memory.h"

namespace Velmora {
namespace Metadata {
namespace Listeners {

// Each event has an empty body here, so a derived class overrides just the events it needs.
// Overriding one updatedElement overload hides the other for calls made through the derived type,
// while calls through the base listener still reach both.
class NullMetadataListener : public PartitionMetadataListener {
public:
    VELMORA_CLASS_ALLOCATION
    NullMetadataListener() {}
    NullMetadataListener(const NullMetadataListener& other) : PartitionMetadataListener(other) {}
    // Copies nothing and leaves the base part as it was. A derived class's implicit assignment
    // still copies that class's own members.
    NullMetadataListener& operator=(const NullMetadataListener&) { return *this; }
    ~NullMetadataListener() override;

    // The key arrives by non-const reference, so an override could change it; the empty body
    // leaves it as it came.
    void metadataSetKey(KLV::Key&) override {}
    void createdMetadataSet(MetadataSet*) override {}
    // Returning normally raises no objection to the removal; a listener refuses one by throwing.
    void removedMetadataSet(MetadataSet*) override {}
    void addedElement(MetadataSet&, const MetaMetadata::MetaElement*, Element&, const Types::BaseType&) override {}
    void updatedElement(MetadataSet&, const MetaMetadata::MetaElement*, Element&, const Types::Collection&,
                        const Types::Collection&) override
    {
    }
    // Chosen for simple values; the overload above takes the changes whose old and new values are
    // collections.
    void updatedElement(MetadataSet&, const MetaMetadata::MetaElement*, Element&, const Types::SimpleDataType&,
                        const Types::SimpleDataType&) override
    {
    }
    void updatedElementCollection(MetadataSet&, const MetaMetadata::MetaElement*, Element&, const Types::Collection&,
                                  unsigned int, const Types::BaseType*) override
    {
    }
    void removedElement(MetadataSet&, const MetaMetadata::MetaElement*, Element&, const Types::BaseType&) override {}
};

// commit stays to be written.
class NullCommitableListener : public CommitableListener {
public:
    VELMORA_CLASS_ALLOCATION
    NullCommitableListener() {}
    NullCommitableListener(const NullCommitableListener& other) : CommitableListener(other) {}
    // As in NullMetadataListener, assignment keeps the target's state.
    NullCommitableListener& operator=(const NullCommitableListener&) { return *this; }
    ~NullCommitableListener() override;

    // The empty events are repeated because this class derives from CommitableListener, not from
    // NullMetadataListener. LastModifiedDateUpdaterListener inherits this one and overrides the
    // others.
    void metadataSetKey(KLV::Key&) override {}
    void createdMetadataSet(MetadataSet*) override {}
    void removedMetadataSet(MetadataSet*) override {}
    void addedElement(MetadataSet&, const MetaMetadata::MetaElement*, Element&, const Types::BaseType&) override {}
    void updatedElement(MetadataSet&, const MetaMetadata::MetaElement*, Element&, const Types::Collection&,
                        const Types::Collection&) override
    {
    }
    void updatedElement(MetadataSet&, const MetaMetadata::MetaElement*, Element&, const Types::SimpleDataType&,
                        const Types::SimpleDataType&) override
    {
    }
    void updatedElementCollection(MetadataSet&, const MetaMetadata::MetaElement*, Element&, const Types::Collection&,
                                  unsigned int, const Types::BaseType*) override
    {
    }
    void removedElement(MetadataSet&, const MetaMetadata::MetaElement*, Element&, const Types::BaseType&) override {}
};

} // namespace Listeners
} // namespace Metadata
} // namespace Velmora
