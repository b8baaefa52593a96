/*
 * Defines the sound descriptors as a chain of three classes: generic sound, WAVE audio and AES3
 * audio, each derived from the one before, with FileDescriptor at the root. An AES3 descriptor
 * therefore offers the properties of all three levels, and a property belongs at the highest level
 * it applies to. The definitions hold no logic of their own; each property line ties an accessor
 * name to a value type. The delegating visitor follows the same chain upwards, so a change of base
 * class here must be matched there.
 */
#include "Metadata/Structural/SoundDescriptors.h"

#include "Accessors_impl.h"
#include "Metadata/Structural/StructuralMetadataKeys.h"

namespace Velmora {
namespace Metadata {
namespace Structural {

// The first two classes have a key constructor besides the normal one, as each is the base of
// another class here that has a key of its own; AES3AudioEssenceDescriptor is the end of the chain
// and has only the normal one. Most properties hold a single value. The four array properties of
// the AES3 class, two modes and two kinds of fixed data, are read by index and come with a count,
// an add and a remove function. Property and array lines are not interchangeable, since an
// accessor expects its own kind of element.
VELMORA_STRUCTURAL_CONSTRUCTOR(GenericSoundEssenceDescriptor, FileDescriptor, genericSoundEssenceDescriptor)
VELMORA_STRUCTURAL_KEY_CONSTRUCTOR(GenericSoundEssenceDescriptor, FileDescriptor)
VELMORA_STRUCTURAL_VISITED(GenericSoundEssenceDescriptor)
VELMORA_VALUE_PROPERTY(GenericSoundEssenceDescriptor, audioSamplingRate, Types::Rational)
VELMORA_VALUE_PROPERTY(GenericSoundEssenceDescriptor, lockedUnlocked, Types::Boolean)
VELMORA_VALUE_PROPERTY(GenericSoundEssenceDescriptor, audioRefLevel, Types::Int8)
VELMORA_VALUE_PROPERTY(GenericSoundEssenceDescriptor, electroSpatialFormulation, Types::UInt8)
VELMORA_VALUE_PROPERTY(GenericSoundEssenceDescriptor, channelCount, Types::UInt32)
VELMORA_VALUE_PROPERTY(GenericSoundEssenceDescriptor, quantizationBits, Types::UInt32)
VELMORA_VALUE_PROPERTY(GenericSoundEssenceDescriptor, dialNorm, Types::Int8)
VELMORA_VALUE_PROPERTY(GenericSoundEssenceDescriptor, soundEssenceCompression, Types::UniversalLabel)

VELMORA_STRUCTURAL_CONSTRUCTOR(WAVEAudioEssenceDescriptor, GenericSoundEssenceDescriptor,
                               waveAudioEssenceDescriptor)
VELMORA_STRUCTURAL_KEY_CONSTRUCTOR(WAVEAudioEssenceDescriptor, GenericSoundEssenceDescriptor)
VELMORA_STRUCTURAL_VISITED(WAVEAudioEssenceDescriptor)
VELMORA_VALUE_PROPERTY(WAVEAudioEssenceDescriptor, blockAlign, Types::UInt16)
VELMORA_VALUE_PROPERTY(WAVEAudioEssenceDescriptor, sequenceOffset, Types::UInt8)
VELMORA_VALUE_PROPERTY(WAVEAudioEssenceDescriptor, avgBps, Types::UInt32)
VELMORA_VALUE_PROPERTY(WAVEAudioEssenceDescriptor, channelAssignment, Types::UniversalLabel)
VELMORA_VALUE_PROPERTY(WAVEAudioEssenceDescriptor, peakEnvelopeVersion, Types::UInt32)
VELMORA_VALUE_PROPERTY(WAVEAudioEssenceDescriptor, peakEnvelopeFormat, Types::UInt32)
VELMORA_VALUE_PROPERTY(WAVEAudioEssenceDescriptor, pointsPerPeakValue, Types::UInt32)
VELMORA_VALUE_PROPERTY(WAVEAudioEssenceDescriptor, peakEnvelopeBlockSize, Types::UInt32)
VELMORA_VALUE_PROPERTY(WAVEAudioEssenceDescriptor, peakChannels, Types::UInt32)
VELMORA_VALUE_PROPERTY(WAVEAudioEssenceDescriptor, peakFrames, Types::UInt32)
VELMORA_VALUE_PROPERTY(WAVEAudioEssenceDescriptor, peakOfPeaksPosition, Types::Position)
VELMORA_VALUE_PROPERTY(WAVEAudioEssenceDescriptor, peakEnvelopeTimestamp, Types::Timestamp)
VELMORA_VALUE_PROPERTY(WAVEAudioEssenceDescriptor, peakEnvelopeData, Types::DataStream)

VELMORA_STRUCTURAL_CONSTRUCTOR(AES3AudioEssenceDescriptor, WAVEAudioEssenceDescriptor,
                               aes3AudioEssenceDescriptor)
VELMORA_STRUCTURAL_VISITED(AES3AudioEssenceDescriptor)
VELMORA_VALUE_PROPERTY(AES3AudioEssenceDescriptor, emphasis, Types::UInt8)
VELMORA_VALUE_PROPERTY(AES3AudioEssenceDescriptor, blockStartOffset, Types::UInt16)
VELMORA_VALUE_PROPERTY(AES3AudioEssenceDescriptor, auxBitsMode, Types::UInt8)
VELMORA_VALUE_ARRAY(AES3AudioEssenceDescriptor, channelStatusMode, Types::UInt8, channelStatusModeCount,
                    channelStatusMode, addChannelStatusMode, removeChannelStatusMode)
VELMORA_VALUE_ARRAY(AES3AudioEssenceDescriptor, fixedChannelStatusData, Types::DataStream,
                    fixedChannelStatusDataCount, fixedChannelStatusData, addFixedChannelStatusData,
                    removeFixedChannelStatusData)
VELMORA_VALUE_ARRAY(AES3AudioEssenceDescriptor, userDataMode, Types::UInt8, userDataModeCount, userDataMode,
                    addUserDataMode, removeUserDataMode)
VELMORA_VALUE_ARRAY(AES3AudioEssenceDescriptor, fixedUserData, Types::DataStream, fixedUserDataCount,
                    fixedUserData, addFixedUserData, removeFixedUserData)
VELMORA_VALUE_PROPERTY(AES3AudioEssenceDescriptor, linkedTimecodeTrackID, Types::UInt32)
VELMORA_VALUE_PROPERTY(AES3AudioEssenceDescriptor, smpte337mDataStreamNumber, Types::UInt8)

} // namespace Structural
} // namespace Metadata
} // namespace Velmora
