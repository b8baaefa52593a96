// Base of material and source packages: a package UID, a name, dates and
// an ordered array of tracks.
#pragma once

#include "Metadata/Structural/TrackableMetadataSet.h"
#include "Types/Integers.h"
#include "Types/Timestamp.h"
#include "Types/UMID32.h"
#include "Types/UTF16String.h"

namespace Velmora {
namespace Metadata {
namespace Structural {

class Track;

class GenericPackage : public TrackableMetadataSet {
public:
    VELMORA_CLASS_ALLOCATION

    ~GenericPackage() override;
    VELMORA_STRUCTURAL_ACCEPT

    virtual void packageUID(const Types::UMID32* value);
    virtual const Types::UMID32* packageUID() const;
    virtual void packageName(const Types::UTF16String* value);
    virtual const Types::UTF16String* packageName() const;
    virtual void packageCreationDate(const Types::Timestamp* value);
    virtual const Types::Timestamp* packageCreationDate() const;
    virtual void packageModifiedDate(const Types::Timestamp* value);
    virtual const Types::Timestamp* packageModifiedDate() const;
    virtual unsigned int tracksCount() const;
    // The first track whose TrackID equals trackID; entries that resolve to
    // no track and tracks without a TrackID are passed over.
    virtual Track* track(const Types::UInt32& trackID) const;
    virtual Track* track(unsigned int index) const;
    void addTrack(unsigned int index, Track* track);
    void removeTrack(unsigned int index);

protected:
    GenericPackage(const KLV::Key& key, const MetaMetadata::MetaMetadataSet* definition,
                   MetadataSetOwner* owner);
};

class MaterialPackage : public GenericPackage {
public:
    VELMORA_CLASS_ALLOCATION

    MaterialPackage(const MetaMetadata::MetaMetadataSet* definition, MetadataSetOwner* owner);
    ~MaterialPackage() override;
    VELMORA_STRUCTURAL_ACCEPT
};

class GenericDescriptor;

class SourcePackage : public GenericPackage {
public:
    VELMORA_CLASS_ALLOCATION

    SourcePackage(const MetaMetadata::MetaMetadataSet* definition, MetadataSetOwner* owner);
    ~SourcePackage() override;
    VELMORA_STRUCTURAL_ACCEPT

    // Any descriptor class, a multiple descriptor included.
    GenericDescriptor* descriptor() const;
    void descriptor(GenericDescriptor* descriptor);
};

} // namespace Structural
} // namespace Metadata
} // namespace Velmora
