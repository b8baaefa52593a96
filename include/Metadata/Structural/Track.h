// Tracks: a track ID unique within the package, a track number that ties
// the track to an essence element, a name and a sequence; timeline and
// event tracks add an edit rate and an origin.
#pragma once

#include "Metadata/Structural/TrackableMetadataSet.h"
#include "Types/Integers.h"
#include "Types/Rational.h"
#include "Types/UTF16String.h"

namespace Velmora {
namespace Metadata {
namespace Structural {

class Sequence;

class Track : public TrackableMetadataSet {
public:
    VELMORA_CLASS_ALLOCATION

    ~Track() override;
    VELMORA_STRUCTURAL_ACCEPT

    virtual void trackID(const Types::UInt32* value);
    virtual const Types::UInt32* trackID() const;
    virtual void trackNumber(const Types::UInt32* value);
    virtual const Types::UInt32* trackNumber() const;
    virtual void trackName(const Types::UTF16String* value);
    virtual const Types::UTF16String* trackName() const;
    virtual Sequence* sequence() const;
    void sequence(Sequence* sequence);

protected:
    Track(const KLV::Key& key, const MetaMetadata::MetaMetadataSet* definition, MetadataSetOwner* owner);
};

class TimelineTrack : public Track {
public:
    VELMORA_CLASS_ALLOCATION

    TimelineTrack(const MetaMetadata::MetaMetadataSet* definition, MetadataSetOwner* owner);
    ~TimelineTrack() override;
    VELMORA_STRUCTURAL_ACCEPT

    virtual void editRate(const Types::Rational* value);
    virtual const Types::Rational* editRate() const;
    virtual void origin(const Types::Position* value);
    virtual const Types::Position* origin() const;
};

class EventTrack : public Track {
public:
    VELMORA_CLASS_ALLOCATION

    EventTrack(const MetaMetadata::MetaMetadataSet* definition, MetadataSetOwner* owner);
    ~EventTrack() override;
    VELMORA_STRUCTURAL_ACCEPT

    virtual void eventEditRate(const Types::Rational* value);
    virtual const Types::Rational* eventEditRate() const;
    virtual void eventOrigin(const Types::Position* value);
    virtual const Types::Position* eventOrigin() const;
};

class StaticTrack : public Track {
public:
    VELMORA_CLASS_ALLOCATION

    StaticTrack(const MetaMetadata::MetaMetadataSet* definition, MetadataSetOwner* owner);
    ~StaticTrack() override;
    VELMORA_STRUCTURAL_ACCEPT
};

} // namespace Structural
} // namespace Metadata
} // namespace Velmora
