// The top of the descriptor tree: the generic descriptor with its locators
// and linked sub-descriptors, the file and multiple descriptors, and the
// abstract roots of sub-descriptors and locators.
#pragma once

#include "Metadata/Structural/TrackableMetadataSet.h"
#include "Types/Integers.h"
#include "Types/Rational.h"
#include "Types/UniversalLabel.h"

namespace Velmora {
namespace Metadata {
namespace Structural {

class Locator;
class SubDescriptor;
class Track;

class GenericDescriptor : public TrackableMetadataSet {
public:
    VELMORA_CLASS_ALLOCATION

    ~GenericDescriptor() override;
    VELMORA_STRUCTURAL_ACCEPT

    unsigned int locatorsCount() const;
    Locator* locator(unsigned int index) const;
    void addLocator(unsigned int index, Locator* locator);
    void removeLocator(unsigned int index);

    unsigned int linkedSubDescriptorsCount() const;
    SubDescriptor* linkedSubDescriptor(unsigned int index) const;
    void addLinkedSubDescriptor(unsigned int index, SubDescriptor* subDescriptor);
    void removeLinkedSubDescriptor(unsigned int index);

protected:
    GenericDescriptor(const KLV::Key& key, const MetaMetadata::MetaMetadataSet* definition,
                      MetadataSetOwner* owner);
};

class FileDescriptor : public GenericDescriptor {
public:
    VELMORA_CLASS_ALLOCATION

    FileDescriptor(const MetaMetadata::MetaMetadataSet* definition, MetadataSetOwner* owner);
    ~FileDescriptor() override;
    VELMORA_STRUCTURAL_ACCEPT

    // The stored LinkedTrackID.
    const Types::UInt32* linkedTrack() const;
    // The track's TrackID at the time of the call; a null track, or one
    // without a TrackID, clears the property.
    void linkedTrack(const Track* track);
    const Types::Rational* sampleRate() const;
    void sampleRate(const Types::Rational* value);
    const Types::Length* containerDuration() const;
    void containerDuration(const Types::Length* value);
    const Types::UniversalLabel* essenceContainer() const;
    void essenceContainer(const Types::UniversalLabel* value);
    const Types::UniversalLabel* codec() const;
    void codec(const Types::UniversalLabel* value);

    unsigned int locatorsCount() const;
    Locator* locator(unsigned int index) const;
    void addLocator(unsigned int index, Locator* locator);
    void removeLocator(unsigned int index);

protected:
    FileDescriptor(const KLV::Key& key, const MetaMetadata::MetaMetadataSet* definition,
                   MetadataSetOwner* owner);
};

// One file descriptor per interleaved essence stream.
class MultipleDescriptor : public FileDescriptor {
public:
    VELMORA_CLASS_ALLOCATION

    MultipleDescriptor(const MetaMetadata::MetaMetadataSet* definition, MetadataSetOwner* owner);
    ~MultipleDescriptor() override;
    VELMORA_STRUCTURAL_ACCEPT

    unsigned int subDescriptorsCount() const;
    FileDescriptor* subDescriptor(unsigned int index) const;
    void addSubDescriptor(unsigned int index, FileDescriptor* descriptor);
    void removeSubDescriptor(unsigned int index);
};

class SubDescriptor : public TrackableMetadataSet {
public:
    VELMORA_CLASS_ALLOCATION

    ~SubDescriptor() override;
    VELMORA_STRUCTURAL_ACCEPT

protected:
    SubDescriptor(const KLV::Key& key, const MetaMetadata::MetaMetadataSet* definition,
                  MetadataSetOwner* owner);
};

class Locator : public TrackableMetadataSet {
public:
    VELMORA_CLASS_ALLOCATION

    ~Locator() override;

protected:
    Locator(const KLV::Key& key, const MetaMetadata::MetaMetadataSet* definition, MetadataSetOwner* owner);
};

} // namespace Structural
} // namespace Metadata
} // namespace Velmora
