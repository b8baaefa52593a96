// A track's sequence and the structural components it holds: source clips,
// timecode components, descriptive metadata segments and source clips.
#pragma once

#include "Metadata/Structural/TrackableMetadataSet.h"
#include "Types/Boolean.h"
#include "Types/Integers.h"
#include "Types/UMID32.h"
#include "Types/UTF16String.h"
#include "Types/UniversalLabel.h"

namespace Velmora {
namespace Metadata {
namespace Structural {

// Gives typed access to the sets that say what a track plays and for how long. A Sequence refers
// to its StructuralComponent sets by index; code walks them through the base type, which offers
// the data definition and the duration, and downcasts for the rest. A clip names its source by
// package UMID and track ID, values to be looked up and not owned pointers, so the target can be
// absent.
class GenericPackage;
class StructuralComponent;
class Track;

class Sequence : public TrackableMetadataSet {
public:
    VELMORA_CLASS_ALLOCATION

    Sequence(const MetaMetadata::MetaMetadataSet* definition, MetadataSetOwner* owner);
    ~Sequence() override;
    VELMORA_STRUCTURAL_ACCEPT

    const Types::UniversalLabel* dataDefinition() const;
    void dataDefinition(const Types::UniversalLabel* value);
    // Counted in edit units, so 250 on a 25 Hz track is 10 seconds. It is a stored property and
    // not a sum: adding a component does not change it.
    const Types::Length* duration() const;
    void duration(const Types::Length* value);
    unsigned int structuralComponentsCount() const;
    // Check the result even for an index below the count, since an entry whose reference does not
    // resolve gives null.
    StructuralComponent* structuralComponent(unsigned int index) const;
    void addStructuralComponent(unsigned int index, StructuralComponent* component);
    void removeStructuralComponent(unsigned int index);
};

// Abstract: the pure virtual accessors mean that it exists only as the base part of a concrete
// component.
class StructuralComponent : public TrackableMetadataSet {
public:
    VELMORA_CLASS_ALLOCATION

    ~StructuralComponent() override;

    virtual void dataDefinition(const Types::UniversalLabel* value) = 0;
    virtual const Types::UniversalLabel* dataDefinition() const = 0;
    virtual void duration(const Types::Length* value) = 0;
    virtual const Types::Length* duration() const = 0;

protected:
    StructuralComponent(const KLV::Key& key, const MetaMetadata::MetaMetadataSet* definition,
                        MetadataSetOwner* owner);
};

// Declares the four overrides together, because a class that overrode just one overload would hide
// the other of the same name and stay abstract. Classes directly below StructuralComponent use it;
// DMSourceClip inherits the overrides of SourceClip.
#define VELMORA_STRUCTURAL_COMPONENT_ACCESSORS                                                               \
    void dataDefinition(const Types::UniversalLabel* value) override;                                        \
    const Types::UniversalLabel* dataDefinition() const override;                                            \
    void duration(const Types::Length* value) override;                                                      \
    const Types::Length* duration() const override;

class SourceClip : public StructuralComponent {
public:
    VELMORA_CLASS_ALLOCATION

    SourceClip(const MetaMetadata::MetaMetadataSet* definition, MetadataSetOwner* owner);
    ~SourceClip() override;
    VELMORA_STRUCTURAL_ACCEPT
    VELMORA_STRUCTURAL_COMPONENT_ACCESSORS

    const Types::Position* startPosition() const;
    void startPosition(const Types::Position* value);
    const Types::UMID32* sourcePackageUID() const;
    // Null clears the property here, whereas sourcePackage(nullptr) stores the null UMID.
    void sourcePackageUID(const Types::UMID32* value);
    // Null for the null UMID and for a UID no package of the header
    // metadata has.
    GenericPackage* sourcePackage() const;
    // The package's PackageUID; null stores the null UMID.
    void sourcePackage(const GenericPackage* package);
    // The stored SourceTrackID.
    const Types::UInt32* sourceTrack() const;
    // The track's TrackID; null stores 0.
    void sourceTrack(const Track* track);
    // Null clears the property here, whereas sourceTrack(nullptr) stores 0. Under the name
    // sourceTrack, a call with nullptr would be ambiguous between the two pointer types.
    void sourceTrackID(const Types::UInt32* value);

protected:
    SourceClip(const KLV::Key& key, const MetaMetadata::MetaMetadataSet* definition, MetadataSetOwner* owner);
};

class TimecodeComponent : public StructuralComponent {
public:
    VELMORA_CLASS_ALLOCATION

    TimecodeComponent(const MetaMetadata::MetaMetadataSet* definition, MetadataSetOwner* owner);
    ~TimecodeComponent() override;
    VELMORA_STRUCTURAL_ACCEPT
    VELMORA_STRUCTURAL_COMPONENT_ACCESSORS

    const Types::UInt16* roundedTimecodeBase() const;
    void roundedTimecodeBase(const Types::UInt16* value);
    // A frame count.
    const Types::Position* startTimecode() const;
    // With a base of 25, 01:00:00:00 is 90000. With a base of 30 and drop frame it is 107892, as
    // 108 of the 108000 labels in an hour are skipped.
    void startTimecode(const Types::Position* value);
    const Types::Boolean* dropFrame() const;
    void dropFrame(const Types::Boolean* value);
};

class DMSegment : public StructuralComponent {
public:
    VELMORA_CLASS_ALLOCATION

    DMSegment(const MetaMetadata::MetaMetadataSet* definition, MetadataSetOwner* owner);
    ~DMSegment() override;
    VELMORA_STRUCTURAL_ACCEPT
    VELMORA_STRUCTURAL_COMPONENT_ACCESSORS

    const Types::Position* eventStartPosition() const;
    void eventStartPosition(const Types::Position* value);
    const Types::UTF16String* eventComment() const;
    void eventComment(const Types::UTF16String* value);
    unsigned int tracksCount() const;
    // Gives a TrackID number, not a Track; find the track by it within the package, where the
    // number is unique.
    const Types::UInt32* tracks(unsigned int index) const;
    // Appends the track's TrackID; a track without one changes nothing.
    void appendTrack(const Track& track);
    void removeTrack(unsigned int index);
    // A descriptive metadata framework of any class.
    MetadataSet* dmFramework() const;
    void dmFramework(MetadataSet* framework);

protected:
    DMSegment(const KLV::Key& key, const MetaMetadata::MetaMetadataSet* definition, MetadataSetOwner* owner);
};

// A source clip that also lists track IDs, so start position, source package and source track come
// from SourceClip.
class DMSourceClip : public SourceClip {
public:
    VELMORA_CLASS_ALLOCATION

    DMSourceClip(const MetaMetadata::MetaMetadataSet* definition, MetadataSetOwner* owner);
    ~DMSourceClip() override;
    VELMORA_STRUCTURAL_ACCEPT

    unsigned int tracksCount() const;
    const Types::UInt32* tracks(unsigned int index) const;
    void appendTracks(const Track& track);
    void removeTracks(unsigned int index);
};

} // namespace Structural
} // namespace Metadata
} // namespace Velmora
