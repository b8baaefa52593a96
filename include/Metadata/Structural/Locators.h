// Network and text locators, physical descriptors and the unknown chunk set.
#pragma once

#include "Metadata/Structural/GenericDescriptor.h"
#include "Types/DataStream.h"
#include "Types/Integers.h"
#include "Types/UTF16String.h"

namespace Velmora {
namespace Metadata {
namespace Structural {

// Declared ahead because WAVEAudioPhysicalDescriptor uses pointers to it before its definition
// below.
class UnknownChunkSet;

class NetworkLocator : public Locator {
public:
    VELMORA_CLASS_ALLOCATION

    NetworkLocator(const MetaMetadata::MetaMetadataSet* definition, MetadataSetOwner* owner);
    ~NetworkLocator() override;
    VELMORA_STRUCTURAL_ACCEPT

    const Types::UTF16String* urlString() const;
    void urlString(const Types::UTF16String* value);
};

// Counts as a locator like any other: isExternalEssence asks whether the descriptor has locators,
// not of which class they are.
class TextLocator : public Locator {
public:
    VELMORA_CLASS_ALLOCATION

    TextLocator(const MetaMetadata::MetaMetadataSet* definition, MetadataSetOwner* owner);
    ~TextLocator() override;
    VELMORA_STRUCTURAL_ACCEPT

    const Types::UTF16String* locatorName() const;
    void locatorName(const Types::UTF16String* value);
};

// A GenericDescriptor but no FileDescriptor: a source package can hold it, yet it has no linked
// track or essence container label, and MultipleDescriptor::addSubDescriptor does not accept it.
// Its public constructor leaves the choice of key to the caller.
class PhysicalDescriptor : public GenericDescriptor {
public:
    VELMORA_CLASS_ALLOCATION

    PhysicalDescriptor(const KLV::Key& key, const MetaMetadata::MetaMetadataSet* definition,
                       MetadataSetOwner* owner);
    ~PhysicalDescriptor() override;
    VELMORA_STRUCTURAL_ACCEPT
};

class WAVEAudioPhysicalDescriptor : public PhysicalDescriptor {
public:
    VELMORA_CLASS_ALLOCATION

    WAVEAudioPhysicalDescriptor(const MetaMetadata::MetaMetadataSet* definition, MetadataSetOwner* owner);
    ~WAVEAudioPhysicalDescriptor() override;
    VELMORA_STRUCTURAL_ACCEPT

    const Types::UTF16String* codingHistory() const;
    void codingHistory(const Types::UTF16String* value);
    // The two security properties are numbers, while the properties around them are text.
    const Types::UInt32* fileSecurityReport() const;
    void fileSecurityReport(const Types::UInt32* value);
    const Types::UInt32* fileSecurityWave() const;
    void fileSecurityWave(const Types::UInt32* value);
    const Types::UTF16String* basicData() const;
    void basicData(const Types::UTF16String* value);
    const Types::UTF16String* startModulation() const;
    void startModulation(const Types::UTF16String* value);
    const Types::UTF16String* qualityEvent() const;
    void qualityEvent(const Types::UTF16String* value);
    const Types::UTF16String* endModulation() const;
    void endModulation(const Types::UTF16String* value);
    const Types::UTF16String* qualityParameter() const;
    void qualityParameter(const Types::UTF16String* value);
    const Types::UTF16String* operatorComment() const;
    void operatorComment(const Types::UTF16String* value);
    const Types::UTF16String* cueSheet() const;
    void cueSheet(const Types::UTF16String* value);
    // Valid indexes for unknownBWFChunk run from 0 to one below this count: with 3 chunks, 0, 1
    // and 2.
    unsigned int unknownBWFChunksCount() const;
    // The chunk is not const although the method is, so it can be changed through a const
    // descriptor.
    UnknownChunkSet* unknownBWFChunk(unsigned int index) const;
    // Null changes nothing.
    void addUnknownBWFChunk(unsigned int index, UnknownChunkSet* chunk);
    // Takes a position and not a chunkID; to remove a chunk by its ID, search with unknownBWFChunk
    // first.
    void removeUnknownBWFChunk(unsigned int index);
};

// A metadata set of its own, not a descriptor or locator. It is tied to a WAVE descriptor through
// addUnknownBWFChunk.
class UnknownChunkSet : public TrackableMetadataSet {
public:
    VELMORA_CLASS_ALLOCATION

    UnknownChunkSet(const MetaMetadata::MetaMetadataSet* definition, MetadataSetOwner* owner);
    ~UnknownChunkSet() override;
    VELMORA_STRUCTURAL_ACCEPT

    const Types::UInt32* chunkID() const;
    void chunkID(const Types::UInt32* value);
    // Kept apart from the data, with its own setter. In RIFF the length counts the data alone,
    // without the 8 header bytes and the pad byte: 5 bytes of data give length 5 but fill 14 bytes
    // of the file.
    const Types::UInt32* chunkLength() const;
    void chunkLength(const Types::UInt32* value);
    const Types::DataStream* chunckData() const;
    void chunckData(const Types::DataStream* value);
};

} // namespace Structural
} // namespace Metadata
} // namespace Velmora
