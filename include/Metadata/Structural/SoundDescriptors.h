// Sound descriptors.
#pragma once

#include "Metadata/Structural/GenericDescriptor.h"
#include "Types/Boolean.h"
#include "Types/DataStream.h"
#include "Types/Integers.h"
#include "Types/Rational.h"
#include "Types/Timestamp.h"
#include "Types/UniversalLabel.h"

namespace Velmora {
namespace Metadata {
namespace Structural {

// Gives typed access to the properties of sound descriptor sets in three layers: general sound
// properties, then block layout and peak envelope for wave audio, then channel status and user
// data for AES3. A derived class offers the accessors of the layers below it, and each accessor
// works on one property of the set, so related values such as block size and byte rate have to be
// kept in step by the caller. Single values are cleared with null, list entries are removed by
// index.
class GenericSoundEssenceDescriptor : public FileDescriptor {
public:
    VELMORA_CLASS_ALLOCATION

    GenericSoundEssenceDescriptor(const MetaMetadata::MetaMetadataSet* definition, MetadataSetOwner* owner);
    ~GenericSoundEssenceDescriptor() override;
    VELMORA_STRUCTURAL_ACCEPT

    const Types::Rational* audioSamplingRate() const;
    void audioSamplingRate(const Types::Rational* value);
    // Null means that nothing is stored, which is not the same as a stored false.
    const Types::Boolean* lockedUnlocked() const;
    void lockedUnlocked(const Types::Boolean* value);
    const Types::Int8* audioRefLevel() const;
    void audioRefLevel(const Types::Int8* value);
    const Types::UInt8* electroSpatialFormulation() const;
    void electroSpatialFormulation(const Types::UInt8* value);
    const Types::UInt32* channelCount() const;
    void channelCount(const Types::UInt32* value);
    const Types::UInt32* quantizationBits() const;
    void quantizationBits(const Types::UInt32* value);
    // Signed; reading the byte as unsigned would turn -27 into 229.
    const Types::Int8* dialNorm() const;
    void dialNorm(const Types::Int8* value);
    const Types::UniversalLabel* soundEssenceCompression() const;
    void soundEssenceCompression(const Types::UniversalLabel* value);

protected:
    // Passes a derived class's own key through to the base; the public constructor has no key
    // parameter.
    GenericSoundEssenceDescriptor(const KLV::Key& key, const MetaMetadata::MetaMetadataSet* definition,
                                  MetadataSetOwner* owner);
};

class WAVEAudioEssenceDescriptor : public GenericSoundEssenceDescriptor {
public:
    VELMORA_CLASS_ALLOCATION

    WAVEAudioEssenceDescriptor(const MetaMetadata::MetaMetadataSet* definition, MetadataSetOwner* owner);
    ~WAVEAudioEssenceDescriptor() override;
    VELMORA_STRUCTURAL_ACCEPT

    const Types::UInt16* blockAlign() const;
    void blockAlign(const Types::UInt16* value);
    const Types::UInt8* sequenceOffset() const;
    void sequenceOffset(const Types::UInt8* value);
    // Bytes, not bits, per second: 48000 samples of 6 bytes give 288000.
    const Types::UInt32* avgBps() const;
    void avgBps(const Types::UInt32* value);
    const Types::UniversalLabel* channelAssignment() const;
    void channelAssignment(const Types::UniversalLabel* value);
    const Types::UInt32* peakEnvelopeVersion() const;
    void peakEnvelopeVersion(const Types::UInt32* value);
    const Types::UInt32* peakEnvelopeFormat() const;
    void peakEnvelopeFormat(const Types::UInt32* value);
    const Types::UInt32* pointsPerPeakValue() const;
    void pointsPerPeakValue(const Types::UInt32* value);
    // Audio samples summarised by one peak frame. With 256, one second at 48 kHz takes 188 frames,
    // as 48000 / 256 is 187.5 and the last block is partly filled.
    const Types::UInt32* peakEnvelopeBlockSize() const;
    void peakEnvelopeBlockSize(const Types::UInt32* value);
    const Types::UInt32* peakChannels() const;
    void peakChannels(const Types::UInt32* value);
    const Types::UInt32* peakFrames() const;
    void peakFrames(const Types::UInt32* value);
    const Types::Position* peakOfPeaksPosition() const;
    void peakOfPeaksPosition(const Types::Position* value);
    const Types::Timestamp* peakEnvelopeTimestamp() const;
    void peakEnvelopeTimestamp(const Types::Timestamp* value);
    // Raw bytes that can be read only with the format, points per value, block size, channels and
    // frames stored above, so replace them together.
    const Types::DataStream* peakEnvelopeData() const;
    void peakEnvelopeData(const Types::DataStream* value);

protected:
    WAVEAudioEssenceDescriptor(const KLV::Key& key, const MetaMetadata::MetaMetadataSet* definition,
                               MetadataSetOwner* owner);
};

class AES3AudioEssenceDescriptor : public WAVEAudioEssenceDescriptor {
public:
    VELMORA_CLASS_ALLOCATION

    AES3AudioEssenceDescriptor(const MetaMetadata::MetaMetadataSet* definition, MetadataSetOwner* owner);
    ~AES3AudioEssenceDescriptor() override;
    VELMORA_STRUCTURAL_ACCEPT

    const Types::UInt8* emphasis() const;
    void emphasis(const Types::UInt8* value);
    const Types::UInt16* blockStartOffset() const;
    void blockStartOffset(const Types::UInt16* value);
    const Types::UInt8* auxBitsMode() const;
    void auxBitsMode(const Types::UInt8* value);
    // This list and fixedChannelStatusData are separate properties indexed by channel. Adding to
    // or removing from one leaves the other alone, so change both when a channel comes or goes.
    unsigned int channelStatusModeCount() const;
    const Types::UInt8* channelStatusMode(unsigned int index) const;
    void addChannelStatusMode(unsigned int index, const Types::UInt8& value);
    void removeChannelStatusMode(unsigned int index);
    unsigned int fixedChannelStatusDataCount() const;
    // A channel status block has 192 bits, so a full entry is 24 bytes.
    const Types::DataStream* fixedChannelStatusData(unsigned int index) const;
    void addFixedChannelStatusData(unsigned int index, const Types::DataStream& value);
    void removeFixedChannelStatusData(unsigned int index);
    // Paired by channel with fixedUserData, in the same way as the two channel status lists.
    unsigned int userDataModeCount() const;
    const Types::UInt8* userDataMode(unsigned int index) const;
    void addUserDataMode(unsigned int index, const Types::UInt8& value);
    void removeUserDataMode(unsigned int index);
    unsigned int fixedUserDataCount() const;
    const Types::DataStream* fixedUserData(unsigned int index) const;
    void addFixedUserData(unsigned int index, const Types::DataStream& value);
    void removeFixedUserData(unsigned int index);
    // Holds a track's ID number, not a reference to a set, so it does not resolve through the
    // owner's value index.
    const Types::UInt32* linkedTimecodeTrackID() const;
    void linkedTimecodeTrackID(const Types::UInt32* value);
    const Types::UInt8* smpte337mDataStreamNumber() const;
    void smpte337mDataStreamNumber(const Types::UInt8* value);
};

} // namespace Structural
} // namespace Metadata
} // namespace Velmora
