/*
 * Defines the two concrete locators, the physical descriptors and the set for unknown chunks, all
 * through the accessor macros. The WAVE physical descriptor refers to its UnknownChunkSet items
 * through a reference array, and each item carries an ID, a length and its data as separate
 * properties.
 */
#include "Metadata/Structural/Locators.h"

#include "Accessors_impl.h"
#include "Metadata/Structural/StructuralMetadataKeys.h"

namespace Velmora {
namespace Metadata {
namespace Structural {

// PhysicalDescriptor extends GenericDescriptor, not FileDescriptor. A cast to FileDescriptor
// therefore fails for it and for WAVEAudioPhysicalDescriptor, and the package helpers that search
// for file descriptors or their locators pass over both. PhysicalDescriptor has only the key
// constructor and serves as a base. Nothing in these property definitions ties chunkLength to the
// size of chunckData, so code that sets one has to set the other as well.
VELMORA_STRUCTURAL_CONSTRUCTOR(NetworkLocator, Locator, networkLocator)
VELMORA_STRUCTURAL_VISITED(NetworkLocator)
VELMORA_VALUE_PROPERTY(NetworkLocator, urlString, Types::UTF16String)

VELMORA_STRUCTURAL_CONSTRUCTOR(TextLocator, Locator, textLocator)
VELMORA_STRUCTURAL_VISITED(TextLocator)
VELMORA_VALUE_PROPERTY(TextLocator, locatorName, Types::UTF16String)

VELMORA_STRUCTURAL_KEY_CONSTRUCTOR(PhysicalDescriptor, GenericDescriptor)
VELMORA_STRUCTURAL_VISITED(PhysicalDescriptor)

VELMORA_STRUCTURAL_CONSTRUCTOR(WAVEAudioPhysicalDescriptor, PhysicalDescriptor, waveAudioPhysicalDescriptor)
VELMORA_STRUCTURAL_VISITED(WAVEAudioPhysicalDescriptor)
VELMORA_VALUE_PROPERTY(WAVEAudioPhysicalDescriptor, codingHistory, Types::UTF16String)
VELMORA_VALUE_PROPERTY(WAVEAudioPhysicalDescriptor, fileSecurityReport, Types::UInt32)
VELMORA_VALUE_PROPERTY(WAVEAudioPhysicalDescriptor, fileSecurityWave, Types::UInt32)
VELMORA_VALUE_PROPERTY(WAVEAudioPhysicalDescriptor, basicData, Types::UTF16String)
VELMORA_VALUE_PROPERTY(WAVEAudioPhysicalDescriptor, startModulation, Types::UTF16String)
VELMORA_VALUE_PROPERTY(WAVEAudioPhysicalDescriptor, qualityEvent, Types::UTF16String)
VELMORA_VALUE_PROPERTY(WAVEAudioPhysicalDescriptor, endModulation, Types::UTF16String)
VELMORA_VALUE_PROPERTY(WAVEAudioPhysicalDescriptor, qualityParameter, Types::UTF16String)
VELMORA_VALUE_PROPERTY(WAVEAudioPhysicalDescriptor, operatorComment, Types::UTF16String)
VELMORA_VALUE_PROPERTY(WAVEAudioPhysicalDescriptor, cueSheet, Types::UTF16String)
VELMORA_REFERENCE_ARRAY(WAVEAudioPhysicalDescriptor, unknownBWFChunks, UnknownChunkSet, unknownBWFChunksCount,
                        unknownBWFChunk, addUnknownBWFChunk, removeUnknownBWFChunk)

VELMORA_STRUCTURAL_CONSTRUCTOR(UnknownChunkSet, TrackableMetadataSet, unknownChunkSet)
VELMORA_STRUCTURAL_VISITED(UnknownChunkSet)
VELMORA_VALUE_PROPERTY(UnknownChunkSet, chunkID, Types::UInt32)
VELMORA_VALUE_PROPERTY(UnknownChunkSet, chunkLength, Types::UInt32)
VELMORA_VALUE_PROPERTY(UnknownChunkSet, chunckData, Types::DataStream)

} // namespace Structural
} // namespace Metadata
} // namespace Velmora
