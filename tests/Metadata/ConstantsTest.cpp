// Every key and label constant against its dotted text, and the identity of
// constants that share a value.
#include "KLV/Key.h"
#include "Metadata/DMS1/DMS1MetadataULs.h"
#include "Metadata/MetadataKeys.h"
#include "Metadata/MetadataULs.h"
#include "Metadata/Structural/DataDefinitionULs.h"
#include "Metadata/Structural/DistiguishedValue.h"
#include "Metadata/Structural/IndexTablesULs.h"
#include "Metadata/Structural/NullValues.h"
#include "Metadata/Structural/StructuralMetadataKeys.h"
#include "Metadata/Structural/StructuralMetadataULs.h"
#include "Metadata/Structural/Wrappings.h"
#include "TestSupport.h"
#include "Types/UMID32.h"
#include "Types/UMID64.h"
#include "Types/UniversalLabel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

using Velmora::KLV::Key;
using Velmora::Types::DOTTED_HEX;
using Velmora::Types::UMID32;
using Velmora::Types::UMID64;
using Velmora::Types::UniversalLabel;
using VelmoraTest::hex;
using VelmoraTest::N;
using VelmoraTest::W;

namespace SK = Velmora::Metadata::Structural::StructuralMetadataKeys;
namespace SU = Velmora::Metadata::Structural::StructuralMetadataULs;
namespace DD = Velmora::Metadata::Structural::DataDefinitionULs;
namespace IT = Velmora::Metadata::Structural::IndexTablesULs;
namespace MK = Velmora::Metadata::MetadataKeys;
namespace MU = Velmora::Metadata::MetadataULs;
namespace D1 = Velmora::Metadata::DMS1::DMS1MetadataULs;

// One row of a key table: the accessor to call and the text its key must have. The rows hold only
// addresses of functions and string literals, which are constant expressions, so the tables need
// no code at start-up and no accessor runs until a test calls get.
struct KeyCase {
    // Shown in failure traces, and also compared by content: the byte 14 test uses it to leave out
    // the two cryptographic keys, so a renamed row has to be renamed there as well.
    const char* name;
    // A pointer to a function returning a reference, not a copy of the key. The tests take the
    // address of the result to check object identity, which a copied Key in the row would make
    // impossible.
    const Key& (*get)();
    // Sixteen two-digit hex bytes joined by dots. The text is compared character by character with
    // the output of toString, so the lower-case digits matter: 2F in place of 2f would fail
    // although the byte is the same.
    const char* dotted;
};

// The same row layout for UniversalLabel constants. It is a type of its own because get has a
// different return type, and that keeps a key accessor from being listed among the labels: such a
// row would not compile.
struct LabelCase {
    // For structural rows this is also the lookup key of structuralLabel, which returns the first
    // match, so a name may occur only once in that table.
    const char* name;
    const UniversalLabel& (*get)();
    const char* dotted;
};

// The text of a label with all sixteen bytes zero, shared by the null rows of the structural and
// the core metadata tables so that both are held to the same value.
const char* const zeros = "00.00.00.00.00.00.00.00.00.00.00.00.00.00.00.00";

// Keys of the structural namespace. The first 32 rows agree in bytes 0 to 13 and end in 00, so
// byte 14 alone tells them apart: 2f for preface, 30 for identification. The last two rows leave
// that pattern at byte 10, which is 04 instead of 01, and have 00 in byte 14. The order of rows
// has no effect on the tests.
const KeyCase structuralKeys[] = {
    {"preface", &SK::preface, "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.2f.00"},
    {"identification", &SK::identification, "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.30.00"},
    {"contentStorage", &SK::contentStorage, "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.18.00"},
    {"essenceContainerData", &SK::essenceContainerData, "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.23.00"},
    {"materialPackage", &SK::materialPackage, "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.36.00"},
    {"sourcePackage", &SK::sourcePackage, "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.37.00"},
    {"timelineTrack", &SK::timelineTrack, "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.3b.00"},
    {"eventTrack", &SK::eventTrack, "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.39.00"},
    {"staticTrack", &SK::staticTrack, "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.3a.00"},
    {"sequence", &SK::sequence, "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.0f.00"},
    {"sourceClip", &SK::sourceClip, "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.11.00"},
    {"timecodeComponent", &SK::timecodeComponent, "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.14.00"},
    {"dmSegment", &SK::dmSegment, "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.41.00"},
    {"dmSourceClip", &SK::dmSourceClip, "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.45.00"},
    {"fileDescriptor", &SK::fileDescriptor, "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.25.00"},
    {"multipleDescriptor", &SK::multipleDescriptor, "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.44.00"},
    {"genericPictureEssenceDescriptor", &SK::genericPictureEssenceDescriptor, "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.27.00"},
    {"cdciEssenceDescriptor", &SK::cdciEssenceDescriptor, "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.28.00"},
    {"rgbaEssenceDescriptor", &SK::rgbaEssenceDescriptor, "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.29.00"},
    {"mpeg2VideoDescriptor", &SK::mpeg2VideoDescriptor, "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.51.00"},
    {"jpeg2000PictureSubDescriptor", &SK::jpeg2000PictureSubDescriptor, "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.5a.00"},
    {"genericDataEssenceDescriptor", &SK::genericDataEssenceDescriptor, "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.43.00"},
    {"ancPacketsDescriptor", &SK::ancPacketsDescriptor, "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.5c.00"},
    {"vbiDataDescriptor", &SK::vbiDataDescriptor, "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.5b.00"},
    {"smpte331MTimeDateItemDescriptor", &SK::smpte331MTimeDateItemDescriptor, "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.46.00"},
    {"networkLocator", &SK::networkLocator, "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.32.00"},
    {"textLocator", &SK::textLocator, "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.33.00"},
    {"waveAudioPhysicalDescriptor", &SK::waveAudioPhysicalDescriptor, "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.50.00"},
    {"unknownChunkSet", &SK::unknownChunkSet, "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.4f.00"},
    {"genericSoundEssenceDescriptor", &SK::genericSoundEssenceDescriptor, "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.42.00"},
    {"waveAudioEssenceDescriptor", &SK::waveAudioEssenceDescriptor, "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.48.00"},
    {"aes3AudioEssenceDescriptor", &SK::aes3AudioEssenceDescriptor, "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.47.00"},
    {"cryptographicFramework", &SK::cryptographicFramework, "06.0e.2b.34.02.53.01.01.0d.01.04.01.02.01.00.00"},
    {"cryptographicContext", &SK::cryptographicContext, "06.0e.2b.34.02.53.01.01.0d.01.04.01.02.02.00.00"},
};
// Labels of the structural namespace. Byte 7 is not the same throughout, for example 02 for
// version, 0a for rsiz and 11 for linkedTimecodeTrackID, so a new row cannot simply take its first
// eight bytes from its neighbour. The null row stays first because structuralLabel falls back to
// element 0 when a name is not found.
const LabelCase structuralLabels[] = {
    {"null", &SU::null, zeros},
    {"instanceUID", &SU::instanceUID, "06.0e.2b.34.01.01.01.01.01.01.15.02.00.00.00.00"},
    {"generationUID", &SU::generationUID, "06.0e.2b.34.01.01.01.02.05.20.07.01.08.00.00.00"},
    {"lastModifiedDate", &SU::lastModifiedDate, "06.0e.2b.34.01.01.01.02.07.02.01.10.02.04.00.00"},
    {"contentStorage", &SU::contentStorage, "06.0e.2b.34.01.01.01.02.06.01.01.04.02.01.00.00"},
    {"version", &SU::version, "06.0e.2b.34.01.01.01.02.03.01.02.01.05.00.00.00"},
    {"identificationList", &SU::identificationList, "06.0e.2b.34.01.01.01.02.06.01.01.04.06.04.00.00"},
    {"objectModelVersion", &SU::objectModelVersion, "06.0e.2b.34.01.01.01.02.03.01.02.01.04.00.00.00"},
    {"primaryPackage", &SU::primaryPackage, "06.0e.2b.34.01.01.01.04.06.01.01.04.01.08.00.00"},
    {"operationalPattern", &SU::operationalPattern, "06.0e.2b.34.01.01.01.05.01.02.02.03.00.00.00.00"},
    {"essenceContainers", &SU::essenceContainers, "06.0e.2b.34.01.01.01.05.01.02.02.10.02.01.00.00"},
    {"dmSchemes", &SU::dmSchemes, "06.0e.2b.34.01.01.01.05.01.02.02.10.02.02.00.00"},
    {"thisGenerationUID", &SU::thisGenerationUID, "06.0e.2b.34.01.01.01.02.05.20.07.01.01.00.00.00"},
    {"companyName", &SU::companyName, "06.0e.2b.34.01.01.01.02.05.20.07.01.02.01.00.00"},
    {"productName", &SU::productName, "06.0e.2b.34.01.01.01.02.05.20.07.01.03.01.00.00"},
    {"productVersion", &SU::productVersion, "06.0e.2b.34.01.01.01.02.05.20.07.01.04.00.00.00"},
    {"versionString", &SU::versionString, "06.0e.2b.34.01.01.01.02.05.20.07.01.05.01.00.00"},
    {"productUID", &SU::productUID, "06.0e.2b.34.01.01.01.02.05.20.07.01.07.00.00.00"},
    {"modifiedDate", &SU::modifiedDate, "06.0e.2b.34.01.01.01.02.07.02.01.10.02.03.00.00"},
    {"toolkitVersion", &SU::toolkitVersion, "06.0e.2b.34.01.01.01.02.05.20.07.01.0a.00.00.00"},
    {"platform", &SU::platform, "06.0e.2b.34.01.01.01.02.05.20.07.01.06.01.00.00"},
    {"packages", &SU::packages, "06.0e.2b.34.01.01.01.02.06.01.01.04.05.01.00.00"},
    {"essenceContainerData", &SU::essenceContainerData, "06.0e.2b.34.01.01.01.02.06.01.01.04.05.02.00.00"},
    {"linkedPackageUID", &SU::linkedPackageUID, "06.0e.2b.34.01.01.01.02.06.01.01.06.01.00.00.00"},
    {"indexSID", &SU::indexSID, "06.0e.2b.34.01.01.01.04.01.03.04.05.00.00.00.00"},
    {"bodySID", &SU::bodySID, "06.0e.2b.34.01.01.01.04.01.03.04.04.00.00.00.00"},
    {"packageUID", &SU::packageUID, "06.0e.2b.34.01.01.01.01.01.01.15.10.00.00.00.00"},
    {"packageName", &SU::packageName, "06.0e.2b.34.01.01.01.01.01.03.03.02.01.00.00.00"},
    {"packageModifiedDate", &SU::packageModifiedDate, "06.0e.2b.34.01.01.01.02.07.02.01.10.02.05.00.00"},
    {"packageCreationDate", &SU::packageCreationDate, "06.0e.2b.34.01.01.01.02.07.02.01.10.01.03.00.00"},
    {"tracks", &SU::tracks, "06.0e.2b.34.01.01.01.02.06.01.01.04.06.05.00.00"},
    {"descriptor", &SU::descriptor, "06.0e.2b.34.01.01.01.02.06.01.01.04.02.03.00.00"},
    {"trackID", &SU::trackID, "06.0e.2b.34.01.01.01.02.01.07.01.01.00.00.00.00"},
    {"trackName", &SU::trackName, "06.0e.2b.34.01.01.01.02.01.07.01.02.01.00.00.00"},
    {"trackNumber", &SU::trackNumber, "06.0e.2b.34.01.01.01.02.01.04.01.03.00.00.00.00"},
    {"sequence", &SU::sequence, "06.0e.2b.34.01.01.01.02.06.01.01.04.02.04.00.00"},
    {"editRate", &SU::editRate, "06.0e.2b.34.01.01.01.02.05.30.04.05.00.00.00.00"},
    {"origin", &SU::origin, "06.0e.2b.34.01.01.01.02.07.02.01.03.01.03.00.00"},
    {"eventEditRate", &SU::eventEditRate, "06.0e.2b.34.01.01.01.02.05.30.04.02.00.00.00.00"},
    {"eventOrigin", &SU::eventOrigin, "06.0e.2b.34.01.01.01.05.07.02.01.03.01.0b.00.00"},
    {"dataDefinition", &SU::dataDefinition, "06.0e.2b.34.01.01.01.02.04.07.01.00.00.00.00.00"},
    {"duration", &SU::duration, "06.0e.2b.34.01.01.01.02.07.02.02.01.01.03.00.00"},
    {"structuralComponents", &SU::structuralComponents, "06.0e.2b.34.01.01.01.02.06.01.01.04.06.09.00.00"},
    {"startPosition", &SU::startPosition, "06.0e.2b.34.01.01.01.02.07.02.01.03.01.04.00.00"},
    {"sourcePackageID", &SU::sourcePackageID, "06.0e.2b.34.01.01.01.02.06.01.01.03.01.00.00.00"},
    {"sourceTrackID", &SU::sourceTrackID, "06.0e.2b.34.01.01.01.02.06.01.01.03.02.00.00.00"},
    {"roundedTimecodeBase", &SU::roundedTimecodeBase, "06.0e.2b.34.01.01.01.02.04.04.01.01.02.06.00.00"},
    {"startTimecode", &SU::startTimecode, "06.0e.2b.34.01.01.01.02.07.02.01.03.01.05.00.00"},
    {"dropFrame", &SU::dropFrame, "06.0e.2b.34.01.01.01.01.04.04.01.01.05.00.00.00"},
    {"eventStartPosition", &SU::eventStartPosition, "06.0e.2b.34.01.01.01.02.07.02.01.03.03.03.00.00"},
    {"eventComment", &SU::eventComment, "06.0e.2b.34.01.01.01.02.05.30.04.04.01.00.00.00"},
    {"dmSegmentTrackIDs", &SU::dmSegmentTrackIDs, "06.0e.2b.34.01.01.01.04.01.07.01.05.00.00.00.00"},
    {"dmFramework", &SU::dmFramework, "06.0e.2b.34.01.01.01.05.06.01.01.04.02.0c.00.00"},
    {"dmSourceClipTrackIDs", &SU::dmSourceClipTrackIDs, "06.0e.2b.34.01.01.01.05.01.07.01.06.00.00.00.00"},
    {"locators", &SU::locators, "06.0e.2b.34.01.01.01.02.06.01.01.04.06.03.00.00"},
    {"subDescriptors", &SU::subDescriptors, "06.0e.2b.34.01.01.01.09.06.01.01.04.06.10.00.00"},
    {"linkedTrackID", &SU::linkedTrackID, "06.0e.2b.34.01.01.01.05.06.01.01.03.05.00.00.00"},
    {"sampleRate", &SU::sampleRate, "06.0e.2b.34.01.01.01.01.04.06.01.01.00.00.00.00"},
    {"containerDuration", &SU::containerDuration, "06.0e.2b.34.01.01.01.01.04.06.01.02.00.00.00.00"},
    {"essenceContainer", &SU::essenceContainer, "06.0e.2b.34.01.01.01.02.06.01.01.04.01.02.00.00"},
    {"codec", &SU::codec, "06.0e.2b.34.01.01.01.02.06.01.01.04.01.03.00.00"},
    {"subDescriptorUIDs", &SU::subDescriptorUIDs, "06.0e.2b.34.01.01.01.04.06.01.01.04.06.0b.00.00"},
    {"signalStandard", &SU::signalStandard, "06.0e.2b.34.01.01.01.05.04.05.01.13.00.00.00.00"},
    {"frameLayout", &SU::frameLayout, "06.0e.2b.34.01.01.01.01.04.01.03.01.04.00.00.00"},
    {"storedWidth", &SU::storedWidth, "06.0e.2b.34.01.01.01.01.04.01.05.02.02.00.00.00"},
    {"storedHeight", &SU::storedHeight, "06.0e.2b.34.01.01.01.01.04.01.05.02.01.00.00.00"},
    {"storedF2Offset", &SU::storedF2Offset, "06.0e.2b.34.01.01.01.05.04.01.03.02.08.00.00.00"},
    {"sampledWidth", &SU::sampledWidth, "06.0e.2b.34.01.01.01.01.04.01.05.01.08.00.00.00"},
    {"sampledHeight", &SU::sampledHeight, "06.0e.2b.34.01.01.01.01.04.01.05.01.07.00.00.00"},
    {"sampledXOffset", &SU::sampledXOffset, "06.0e.2b.34.01.01.01.01.04.01.05.01.09.00.00.00"},
    {"sampledYOffset", &SU::sampledYOffset, "06.0e.2b.34.01.01.01.01.04.01.05.01.0a.00.00.00"},
    {"displayHeight", &SU::displayHeight, "06.0e.2b.34.01.01.01.01.04.01.05.01.0b.00.00.00"},
    {"displayWidth", &SU::displayWidth, "06.0e.2b.34.01.01.01.01.04.01.05.01.0c.00.00.00"},
    {"displayXOffset", &SU::displayXOffset, "06.0e.2b.34.01.01.01.01.04.01.05.01.0d.00.00.00"},
    {"displayYOffset", &SU::displayYOffset, "06.0e.2b.34.01.01.01.01.04.01.05.01.0e.00.00.00"},
    {"displayF2Offset", &SU::displayF2Offset, "06.0e.2b.34.01.01.01.05.04.01.03.02.07.00.00.00"},
    {"aspectRatio", &SU::aspectRatio, "06.0e.2b.34.01.01.01.01.04.01.01.01.01.00.00.00"},
    {"activeFormatDescriptor", &SU::activeFormatDescriptor, "06.0e.2b.34.01.01.01.05.04.01.03.02.09.00.00.00"},
    {"videoLineMap", &SU::videoLineMap, "06.0e.2b.34.01.01.01.02.04.01.03.02.05.00.00.00"},
    {"alphaTransparency", &SU::alphaTransparency, "06.0e.2b.34.01.01.01.02.05.20.01.02.00.00.00.00"},
    {"captureGamma", &SU::captureGamma, "06.0e.2b.34.01.01.01.02.04.01.02.01.01.01.02.00"},
    {"imageAlignmentOffset", &SU::imageAlignmentOffset, "06.0e.2b.34.01.01.01.02.04.18.01.01.00.00.00.00"},
    {"imageStartOffset", &SU::imageStartOffset, "06.0e.2b.34.01.01.01.02.04.18.01.02.00.00.00.00"},
    {"imageEndOffset", &SU::imageEndOffset, "06.0e.2b.34.01.01.01.02.04.18.01.03.00.00.00.00"},
    {"fieldDominance", &SU::fieldDominance, "06.0e.2b.34.01.01.01.02.04.01.03.01.06.00.00.00"},
    {"pictureEssenceCoding", &SU::pictureEssenceCoding, "06.0e.2b.34.01.01.01.02.04.01.06.01.00.00.00.00"},
    {"componentDepth", &SU::componentDepth, "06.0e.2b.34.01.01.01.02.04.01.05.03.0a.00.00.00"},
    {"horizontalSubsampling", &SU::horizontalSubsampling, "06.0e.2b.34.01.01.01.01.04.01.05.01.05.00.00.00"},
    {"verticalSubsampling", &SU::verticalSubsampling, "06.0e.2b.34.01.01.01.02.04.01.05.01.10.00.00.00"},
    {"colorSiting", &SU::colorSiting, "06.0e.2b.34.01.01.01.01.04.01.05.01.06.00.00.00"},
    {"reversedByteOrder", &SU::reversedByteOrder, "06.0e.2b.34.01.01.01.05.03.01.02.01.0a.00.00.00"},
    {"paddingBits", &SU::paddingBits, "06.0e.2b.34.01.01.01.02.04.18.01.04.00.00.00.00"},
    {"alphaSampleDepth", &SU::alphaSampleDepth, "06.0e.2b.34.01.01.01.02.04.01.05.03.07.00.00.00"},
    {"blackRefLevel", &SU::blackRefLevel, "06.0e.2b.34.01.01.01.01.04.01.05.03.03.00.00.00"},
    {"whiteRefLevel", &SU::whiteRefLevel, "06.0e.2b.34.01.01.01.01.04.01.05.03.04.00.00.00"},
    {"colorRange", &SU::colorRange, "06.0e.2b.34.01.01.01.02.04.01.05.03.05.00.00.00"},
    {"componentMaxRef", &SU::componentMaxRef, "06.0e.2b.34.01.01.01.05.04.01.05.03.0b.00.00.00"},
    {"componentMinRef", &SU::componentMinRef, "06.0e.2b.34.01.01.01.05.04.01.05.03.0c.00.00.00"},
    {"alphaMaxRef", &SU::alphaMaxRef, "06.0e.2b.34.01.01.01.05.04.01.05.03.0d.00.00.00"},
    {"alphaMinRef", &SU::alphaMinRef, "06.0e.2b.34.01.01.01.05.04.01.05.03.0e.00.00.00"},
    {"scanningDirection", &SU::scanningDirection, "06.0e.2b.34.01.01.01.05.04.01.04.04.01.00.00.00"},
    {"pixelLayout", &SU::pixelLayout, "06.0e.2b.34.01.01.01.02.04.01.05.03.06.00.00.00"},
    {"palette", &SU::palette, "06.0e.2b.34.01.01.01.02.04.01.05.03.08.00.00.00"},
    {"paletteLayout", &SU::paletteLayout, "06.0e.2b.34.01.01.01.02.04.01.05.03.09.00.00.00"},
    {"singleSequence", &SU::singleSequence, "06.0e.2b.34.01.01.01.05.04.01.06.02.01.02.00.00"},
    {"constantBFrames", &SU::constantBFrames, "06.0e.2b.34.01.01.01.05.04.01.06.02.01.03.00.00"},
    {"codedContentType", &SU::codedContentType, "06.0e.2b.34.01.01.01.05.04.01.06.02.01.04.00.00"},
    {"lowDelay", &SU::lowDelay, "06.0e.2b.34.01.01.01.05.04.01.06.02.01.05.00.00"},
    {"closedGOP", &SU::closedGOP, "06.0e.2b.34.01.01.01.05.04.01.06.02.01.06.00.00"},
    {"identicalGOP", &SU::identicalGOP, "06.0e.2b.34.01.01.01.05.04.01.06.02.01.07.00.00"},
    {"maxGOP", &SU::maxGOP, "06.0e.2b.34.01.01.01.05.04.01.06.02.01.08.00.00"},
    {"bPictureCount", &SU::bPictureCount, "06.0e.2b.34.01.01.01.05.04.01.06.02.01.09.00.00"},
    {"bitRate", &SU::bitRate, "06.0e.2b.34.01.01.01.05.04.01.06.02.01.0b.00.00"},
    {"profileAndLevel", &SU::profileAndLevel, "06.0e.2b.34.01.01.01.05.04.01.06.02.01.0a.00.00"},
    {"rsiz", &SU::rsiz, "06.0e.2b.34.01.01.01.0a.04.01.06.03.01.00.00.00"},
    {"xsiz", &SU::xsiz, "06.0e.2b.34.01.01.01.0a.04.01.06.03.02.00.00.00"},
    {"ysiz", &SU::ysiz, "06.0e.2b.34.01.01.01.0a.04.01.06.03.03.00.00.00"},
    {"xOsiz", &SU::xOsiz, "06.0e.2b.34.01.01.01.0a.04.01.06.03.04.00.00.00"},
    {"yOsiz", &SU::yOsiz, "06.0e.2b.34.01.01.01.0a.04.01.06.03.05.00.00.00"},
    {"xTsiz", &SU::xTsiz, "06.0e.2b.34.01.01.01.0a.04.01.06.03.06.00.00.00"},
    {"yTsiz", &SU::yTsiz, "06.0e.2b.34.01.01.01.0a.04.01.06.03.07.00.00.00"},
    {"xTOsiz", &SU::xTOsiz, "06.0e.2b.34.01.01.01.0a.04.01.06.03.08.00.00.00"},
    {"yTOsiz", &SU::yTOsiz, "06.0e.2b.34.01.01.01.0a.04.01.06.03.09.00.00.00"},
    {"csiz", &SU::csiz, "06.0e.2b.34.01.01.01.0a.04.01.06.03.0a.00.00.00"},
    {"pictureComponentSizing", &SU::pictureComponentSizing, "06.0e.2b.34.01.01.01.0a.04.01.06.03.0b.00.00.00"},
    {"codingStyleDefault", &SU::codingStyleDefault, "06.0e.2b.34.01.01.01.0a.04.01.06.03.0c.00.00.00"},
    {"quantisationDefault", &SU::quantisationDefault, "06.0e.2b.34.01.01.01.0a.04.01.06.03.0d.00.00.00"},
    {"dataEssenceCoding", &SU::dataEssenceCoding, "06.0e.2b.34.01.01.01.03.04.03.03.02.00.00.00.00"},
    {"dateTimeRate", &SU::dateTimeRate, "06.0e.2b.34.01.01.01.05.04.04.01.02.01.00.00.00"},
    {"dateTimeDropFrame", &SU::dateTimeDropFrame, "06.0e.2b.34.01.01.01.05.04.04.01.02.02.00.00.00"},
    {"dateTimeEmbeded", &SU::dateTimeEmbeded, "06.0e.2b.34.01.01.01.05.04.04.01.02.03.00.00.00"},
    {"dateTimeKind", &SU::dateTimeKind, "06.0e.2b.34.01.01.01.05.04.04.01.02.04.00.00.00"},
    {"urlString", &SU::urlString, "06.0e.2b.34.01.01.01.01.01.02.01.01.01.00.00.00"},
    {"locatorName", &SU::locatorName, "06.0e.2b.34.01.01.01.02.01.04.01.02.01.00.00.00"},
    {"codingHistory", &SU::codingHistory, "06.0e.2b.34.01.01.01.05.04.02.05.02.01.01.00.00"},
    {"fileSecurityReport", &SU::fileSecurityReport, "06.0e.2b.34.01.01.01.05.04.02.03.02.05.00.00.00"},
    {"fileSecurityWave", &SU::fileSecurityWave, "06.0e.2b.34.01.01.01.05.04.02.03.02.06.00.00.00"},
    {"basicData", &SU::basicData, "06.0e.2b.34.01.01.01.05.04.02.05.02.02.01.00.00"},
    {"startModulation", &SU::startModulation, "06.0e.2b.34.01.01.01.05.04.02.05.02.03.01.00.00"},
    {"qualityEvent", &SU::qualityEvent, "06.0e.2b.34.01.01.01.05.04.02.05.02.04.01.00.00"},
    {"endModulation", &SU::endModulation, "06.0e.2b.34.01.01.01.05.04.02.05.02.05.01.00.00"},
    {"qualityParameter", &SU::qualityParameter, "06.0e.2b.34.01.01.01.05.04.02.05.02.06.01.00.00"},
    {"operatorComment", &SU::operatorComment, "06.0e.2b.34.01.01.01.05.04.02.05.02.07.01.00.00"},
    {"cueSheet", &SU::cueSheet, "06.0e.2b.34.01.01.01.05.04.02.05.02.08.01.00.00"},
    {"unknownBWFChunks", &SU::unknownBWFChunks, "06.0e.2b.34.01.01.01.08.06.01.01.04.06.0f.00.00"},
    {"chunkID", &SU::chunkID, "06.0e.2b.34.01.01.01.08.04.06.08.02.00.00.00.00"},
    {"chunkLength", &SU::chunkLength, "06.0e.2b.34.01.01.01.08.04.06.09.03.00.00.00.00"},
    {"chunckData", &SU::chunckData, "06.0e.2b.34.01.01.01.08.04.07.04.00.00.00.00.00"},
    {"audioSamplingRate", &SU::audioSamplingRate, "06.0e.2b.34.01.01.01.05.04.02.03.01.01.01.00.00"},
    {"lockedUnlocked", &SU::lockedUnlocked, "06.0e.2b.34.01.01.01.04.04.02.03.01.04.00.00.00"},
    {"audioRefLevel", &SU::audioRefLevel, "06.0e.2b.34.01.01.01.01.04.02.01.01.03.00.00.00"},
    {"electroSpatialFormulation", &SU::electroSpatialFormulation, "06.0e.2b.34.01.01.01.01.04.02.01.01.01.00.00.00"},
    {"channelCount", &SU::channelCount, "06.0e.2b.34.01.01.01.05.04.02.01.01.04.00.00.00"},
    {"quantizationBits", &SU::quantizationBits, "06.0e.2b.34.01.01.01.04.04.02.03.03.04.00.00.00"},
    {"dialNorm", &SU::dialNorm, "06.0e.2b.34.01.01.01.05.04.02.07.01.00.00.00.00"},
    {"soundEssenceCompression", &SU::soundEssenceCompression, "06.0e.2b.34.01.01.01.02.04.02.04.02.00.00.00.00"},
    {"blockAlign", &SU::blockAlign, "06.0e.2b.34.01.01.01.05.04.02.03.02.01.00.00.00"},
    {"sequenceOffset", &SU::sequenceOffset, "06.0e.2b.34.01.01.01.05.04.02.03.02.02.00.00.00"},
    {"avgBps", &SU::avgBps, "06.0e.2b.34.01.01.01.05.04.02.03.03.05.00.00.00"},
    {"channelAssignment", &SU::channelAssignment, "06.0e.2b.34.01.01.01.07.04.02.01.01.05.00.00.00"},
    {"peakEnvelopeVersion", &SU::peakEnvelopeVersion, "06.0e.2b.34.01.01.01.08.04.02.03.01.06.00.00.00"},
    {"peakEnvelopeFormat", &SU::peakEnvelopeFormat, "06.0e.2b.34.01.01.01.08.04.02.03.01.07.00.00.00"},
    {"pointsPerPeakValue", &SU::pointsPerPeakValue, "06.0e.2b.34.01.01.01.08.04.02.03.01.08.00.00.00"},
    {"peakEnvelopeBlockSize", &SU::peakEnvelopeBlockSize, "06.0e.2b.34.01.01.01.08.04.02.03.01.09.00.00.00"},
    {"peakChannels", &SU::peakChannels, "06.0e.2b.34.01.01.01.08.04.02.03.01.0a.00.00.00"},
    {"peakFrames", &SU::peakFrames, "06.0e.2b.34.01.01.01.08.04.02.03.01.0b.00.00.00"},
    {"peakOfPeaksPosition", &SU::peakOfPeaksPosition, "06.0e.2b.34.01.01.01.08.04.02.03.01.0c.00.00.00"},
    {"peakEnvelopeTimestamp", &SU::peakEnvelopeTimestamp, "06.0e.2b.34.01.01.01.08.04.02.03.01.0d.00.00.00"},
    {"peakEnvelopeData", &SU::peakEnvelopeData, "06.0e.2b.34.01.01.01.08.04.02.03.01.0e.00.00.00"},
    {"emphasis", &SU::emphasis, "06.0e.2b.34.01.01.01.05.04.02.05.01.06.00.00.00"},
    {"blockStartOffset", &SU::blockStartOffset, "06.0e.2b.34.01.01.01.05.04.02.03.02.03.00.00.00"},
    {"auxBitsMode", &SU::auxBitsMode, "06.0e.2b.34.01.01.01.05.04.02.05.01.01.00.00.00"},
    {"channelStatusMode", &SU::channelStatusMode, "06.0e.2b.34.01.01.01.05.04.02.05.01.02.00.00.00"},
    {"fixedChannelStatusData", &SU::fixedChannelStatusData, "06.0e.2b.34.01.01.01.05.04.02.05.01.03.00.00.00"},
    {"userDataMode", &SU::userDataMode, "06.0e.2b.34.01.01.01.05.04.02.05.01.04.00.00.00"},
    {"fixedUserData", &SU::fixedUserData, "06.0e.2b.34.01.01.01.05.04.02.05.01.05.00.00.00"},
    {"linkedTimecodeTrackID", &SU::linkedTimecodeTrackID, "06.0e.2b.34.01.01.01.11.04.02.05.01.07.00.00.00"},
    {"smpte337mDataStreamNumber", &SU::smpte337mDataStreamNumber, "06.0e.2b.34.01.01.01.11.04.02.05.01.08.00.00.00"},
    {"tcSampleRate", &SU::tcSampleRate, "06.0e.2b.34.01.01.01.02.04.04.01.01.02.01.00.00"},
    {"sourceTimecodeType", &SU::sourceTimecodeType, "06.0e.2b.34.01.01.01.01.04.04.02.01.00.00.00.00"},
    {"tcDataStream", &SU::tcDataStream, "06.0e.2b.34.01.01.01.02.04.07.03.00.00.00.00.00"},
    {"includeSync", &SU::includeSync, "06.0e.2b.34.01.01.01.01.04.04.01.01.04.00.00.00"},
    {"contextHolder", &SU::contextHolder, "06.0e.2b.34.01.01.01.09.06.01.01.04.02.0d.00.00"},
    {"cryptographicContextID", &SU::cryptographicContextID, "06.0e.2b.34.01.01.01.09.01.01.15.11.00.00.00.00"},
    {"sourceContainerFormat", &SU::sourceContainerFormat, "06.0e.2b.34.01.01.01.09.06.01.01.02.02.00.00.00"},
    {"cipherAlgorithm", &SU::cipherAlgorithm, "06.0e.2b.34.01.01.01.09.02.09.03.01.01.00.00.00"},
    {"mICAlgorithm", &SU::mICAlgorithm, "06.0e.2b.34.01.01.01.09.02.09.03.02.01.00.00.00"},
    {"cryptographicKeyID", &SU::cryptographicKeyID, "06.0e.2b.34.01.01.01.09.02.09.03.01.02.00.00.00"},
};
const LabelCase dataDefinitionLabels[] = {
    {"picture", &DD::picture, "06.0e.2b.34.04.01.01.01.01.03.02.02.01.00.00.00"},
    {"audio", &DD::audio, "06.0e.2b.34.04.01.01.01.01.03.02.02.02.00.00.00"},
    {"data", &DD::data, "06.0e.2b.34.04.01.01.01.01.03.02.02.03.00.00.00"},
    {"descriptiveMetadata", &DD::descriptiveMetadata, "06.0e.2b.34.04.01.01.01.01.03.02.01.10.00.00.00"},
    {"timecode12MInactive", &DD::timecode12MInactive, "06.0e.2b.34.04.01.01.01.01.03.02.01.01.00.00.00"},
    {"timecode12MActive", &DD::timecode12MActive, "06.0e.2b.34.04.01.01.01.01.03.02.01.02.00.00.00"},
    {"auxiliaryData", &DD::auxiliaryData, "06.0e.2b.34.04.01.01.05.01.03.02.03.01.00.00.00"},
    {"parsedText", &DD::parsedText, "06.0e.2b.34.04.01.01.07.01.03.02.03.02.00.00.00"},
};
// Not in the published tables above: the RP 224 label of the SMPTE 309M timecode track.
const LabelCase timecode309M = {"timecode309M", &DD::timecode309M, "06.0e.2b.34.04.01.01.01.01.03.02.01.03.00.00.00"};

// Some of these lie close to structural labels of similar name and must not be mixed up with them.
// indexDuration has 05 in byte 7 and 02 in byte 13, where duration has 02 and 03;
// indexStartPosition has 0a in byte 13, where startPosition has 04.
const LabelCase indexTableLabels[] = {
    {"indexEditRate", &IT::indexEditRate, "06.0e.2b.34.01.01.01.05.05.30.04.06.00.00.00.00"},
    {"indexStartPosition", &IT::indexStartPosition, "06.0e.2b.34.01.01.01.05.07.02.01.03.01.0a.00.00"},
    {"indexDuration", &IT::indexDuration, "06.0e.2b.34.01.01.01.05.07.02.02.01.01.02.00.00"},
    {"editUnitByteCount", &IT::editUnitByteCount, "06.0e.2b.34.01.01.01.04.04.06.02.01.00.00.00.00"},
    {"sliceCount", &IT::sliceCount, "06.0e.2b.34.01.01.01.04.04.04.04.01.01.00.00.00"},
    {"positionTableCount", &IT::positionTableCount, "06.0e.2b.34.01.01.01.05.04.04.04.01.07.00.00.00"},
    {"deltaEntryArray", &IT::deltaEntryArray, "06.0e.2b.34.01.01.01.05.04.04.04.01.06.00.00.00"},
    {"indexEntryArray", &IT::indexEntryArray, "06.0e.2b.34.01.01.01.05.04.04.04.02.05.00.00.00"},
};

// The core family repeats the preface key with the same sixteen bytes as the structural one. Both
// rows are needed: the value is checked for each accessor, and the identity tests require two
// separate objects behind the equal values.
const KeyCase metadataKeys[] = {
    {"preface", &MK::preface, "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.2f.00"},
};

// Each name here must also be in the structural table, because the test of equal values finds its
// partner by name and expects the same bytes. A core label without a structural counterpart would
// be reported there as a failure, so it would need a table of its own.
const LabelCase metadataLabels[] = {
    {"null", &MU::null, zeros},
    {"instanceUID", &MU::instanceUID, "06.0e.2b.34.01.01.01.01.01.01.15.02.00.00.00.00"},
    {"thisGenerationUID", &MU::thisGenerationUID, "06.0e.2b.34.01.01.01.02.05.20.07.01.01.00.00.00"},
    {"linkedPackageUID", &MU::linkedPackageUID, "06.0e.2b.34.01.01.01.02.06.01.01.06.01.00.00.00"},
    {"trackID", &MU::trackID, "06.0e.2b.34.01.01.01.02.01.07.01.01.00.00.00.00"},
    {"packageUID", &MU::packageUID, "06.0e.2b.34.01.01.01.01.01.01.15.10.00.00.00.00"},
    {"packages", &MU::packages, "06.0e.2b.34.01.01.01.02.06.01.01.04.05.01.00.00"},
};

// An array even with one row, so that allLabels can append it as a range like the other tables and
// a further row needs no change there.
const LabelCase dms1Labels[] = {
    {"extendedClipID", &D1::extendedClipID, "06.0e.2b.34.01.01.01.07.01.01.15.09.00.00.00.00"},
};

// A lone label that belongs to none of the families above; allLabels adds it with push_back. Like
// the data definitions it has 04 in byte 4, but it goes its own way from byte 7 on, with 03 there
// and 0d in byte 8.
const LabelCase multipleWrapping = {"multipleWrapping", &Velmora::Metadata::Structural::Wrappings::multipleWrapping,
                                    "06.0e.2b.34.04.01.01.03.0d.01.03.01.02.7f.01.00"};

// The number of rows is the size of the array divided by the size of one element, so a row lost or
// added by mistake stops the build instead of quietly changing what is tested. When a structural
// set key is added on purpose, the 32 expected by the byte 14 test has to grow along with this 34.
static_assert(sizeof(structuralKeys) / sizeof(structuralKeys[0]) == 34, "34 structural keys");
// The loops take their bounds from the array, so without this count a deleted row would leave the
// tests passing with one label fewer checked.
static_assert(sizeof(structuralLabels) / sizeof(structuralLabels[0]) == 188, "188 structural labels");
// Eight without timecode309M, which is a separate constant. Moving that row into the array would
// make this nine and would also require removing the push_back in allLabels, or the label would be
// visited twice.
static_assert(sizeof(dataDefinitionLabels) / sizeof(dataDefinitionLabels[0]) == 8, "8 listed data definitions");

// Joins the key tables into one list of 34 + 1 = 35 rows for the tests that treat the families
// alike. The rows are copied, but they hold only pointers to literals and functions, so a copy
// calls the same accessor and reaches the same key object as the original row.
std::vector<KeyCase> allKeys()
{
    std::vector<KeyCase> all(std::begin(structuralKeys), std::end(structuralKeys));
    all.insert(all.end(), std::begin(metadataKeys), std::end(metadataKeys));
    return all;
}

// Joins the label tables and the two single rows: 188 + 8 + 1 + 8 + 7 + 1 + 1 = 214. A new table
// has to be appended here, otherwise its labels escape both the comparison with their text and the
// check for separate objects. A row must not be appended twice, because the object count would
// then fall short.
std::vector<LabelCase> allLabels()
{
    std::vector<LabelCase> all(std::begin(structuralLabels), std::end(structuralLabels));
    all.insert(all.end(), std::begin(dataDefinitionLabels), std::end(dataDefinitionLabels));
    all.push_back(timecode309M);
    all.insert(all.end(), std::begin(indexTableLabels), std::end(indexTableLabels));
    all.insert(all.end(), std::begin(metadataLabels), std::end(metadataLabels));
    all.insert(all.end(), std::begin(dms1Labels), std::end(dms1Labels));
    all.push_back(multipleWrapping);
    return all;
}

// Finds a structural row by name through a linear search, which is enough for the seven lookups
// made by its one caller. The returned reference points into the static table, not into a
// temporary list, so it stays valid after the call.
const LabelCase& structuralLabel(const char* name)
{
    // The loop variable has to be a reference. With a copy, returning c would hand out a reference
    // to a local that is gone when the function returns.
    for (const LabelCase& c : structuralLabels)
        if (std::strcmp(c.name, name) == 0)
            return c;
    // ADD_FAILURE records the failure and carries on. The fatal FAIL cannot be used here because
    // it expands to a plain return, which is allowed only in functions returning void.
    ADD_FAILURE() << "no structural label " << name;
    // A reference must be returned even for an unknown name. The null row is a valid object, so
    // the caller can go on without a crash; the test has already been marked as failed by then.
    return structuralLabels[0];
}

} // namespace

// Checks the conversion in both directions: the constant is written out as text, and the text is
// read back into a Key that must equal the constant. Comparing with a literal pins the actual
// bytes, which a round trip alone would not do, since an error made the same way in both
// directions would cancel out.
TEST(Constants, KeysMatchTheirDottedText)
{
    // The list is a temporary, but binding it to the range of the for statement keeps it alive
    // until the loop ends, so the references to its rows are good throughout.
    for (const KeyCase& c : allKeys()) {
        // Adds the name of the constant to failures raised in this pass and is removed at the end
        // of it. The EXPECT checks do not stop the test, so one run can report several wrong
        // constants, each with its name.
        SCOPED_TRACE(c.name);
        const Key& key = c.get();
        EXPECT_EQ(c.dotted, N(key.toString(DOTTED_HEX)));
        EXPECT_TRUE(key == Key(W(c.dotted).c_str(), DOTTED_HEX));
        // A second call must give the address of the first. This catches an accessor that builds a
        // new object on each call, which the two value checks above would accept.
        EXPECT_EQ(&key, &c.get());
    }
}

// Follows the key test, but the expected label is built from the bytes that hex yields for the
// text instead of being parsed with DOTTED_HEX. The equality check therefore rests on the raw
// buffer constructor, and only the first check goes through the text form.
TEST(Constants, LabelsMatchTheirDottedText)
{
    for (const LabelCase& c : allLabels()) {
        SCOPED_TRACE(c.name);
        const UniversalLabel& label = c.get();
        EXPECT_EQ(c.dotted, N(label.toString(DOTTED_HEX)));
        // The buffer returned by hex is a temporary that lives until the end of this full
        // expression. Building the label and comparing it inside the same expression keeps the
        // pointer from data valid while it is used; storing that pointer first would leave it
        // dangling.
        EXPECT_TRUE(label == UniversalLabel(hex(c.dotted).data()));
        EXPECT_EQ(&label, &c.get());
    }
}

// Collects the address behind each accessor in a set, where equal addresses fall together, and
// compares the size of the set with the number of accessors. Two accessors handing out one shared
// object would leave the set one short, even if the value were right for both, as with the null
// labels of the two families.
TEST(Constants, EveryAccessorReturnsAnObjectOfItsOwn)
{
    // The addresses belong to Key, UniversalLabel, UMID32 and UMID64 objects. Holding them as
    // const void* lets one set compare them across types, so a clash between different families is
    // noticed too.
    std::set<const void*> objects;
    // Counted during the loops and not written as a number, so a new table row raises both sides
    // of the final comparison and needs no change here.
    std::size_t accessors = 0;
    for (const KeyCase& c : allKeys()) {
        objects.insert(&c.get());
        ++accessors;
    }
    for (const LabelCase& c : allLabels()) {
        objects.insert(&c.get());
        ++accessors;
    }
    // The two null UMIDs have types that fit neither row struct, so they are added by hand and not
    // counted by the loops.
    objects.insert(&Velmora::Metadata::Structural::DistiguishedValue::nullUMID32());
    objects.insert(&Velmora::Metadata::Structural::NullValues::nullUMID64());
    // The 2 stands for the UMIDs inserted just above. With the present tables this is 35 + 214 + 2
    // = 251 separate objects. Another constant inserted by hand has to raise the 2 as well.
    EXPECT_EQ(accessors + 2, objects.size());
}

// Pins down two facts about names found in both the core and the structural namespace: the values
// are equal, and the objects are not the same. Code may therefore compare such constants by value
// across the families, but a comparison of addresses would tell them apart.
TEST(Constants, EqualValuesOfTwoFamiliesAreSeparateObjects)
{
    EXPECT_TRUE(MK::preface() == SK::preface());
    EXPECT_NE(&MK::preface(), &SK::preface());
    // Takes the core table as the list of shared names, so the structural partner is looked up by
    // name and its many other labels are left alone.
    for (const LabelCase& core : metadataLabels) {
        SCOPED_TRACE(core.name);
        // If the name is unknown, the lookup reports it and yields the structural null label. The
        // value check below then fails as well for a core label that is not zero, which is a
        // consequence and not a second problem.
        const LabelCase& structural = structuralLabel(core.name);
        EXPECT_TRUE(core.get() == structural.get());
        EXPECT_NE(&core.get(), &structural.get());
    }
}

// Verifies the pattern shared by 32 of the structural keys and that isStructuralMetadataSet
// accepts them, then checks that it refuses the two keys outside the pattern. The preface key
// serves as the reference for the common bytes, so its own pass compares it with itself.
TEST(Constants, StructuralSetKeysDifferOnlyInByte14)
{
    // Holds the distinct values of byte 14. Since a set drops duplicates, its size shows at the
    // end whether two keys shared a value.
    std::set<unsigned char> byte14;
    for (const KeyCase& c : structuralKeys) {
        // Made a std::string so that == compares the characters. With the bare const char* it
        // would compare addresses, and whether equal literals share an address is not guaranteed.
        const std::string name(c.name);
        // These two differ from preface at byte 10 already, 04 against 01, so the prefix check
        // would fail for them. Both also have 00 in byte 14 and would add only one value to the
        // set between them.
        if (name == "cryptographicFramework" || name == "cryptographicContext")
            continue;
        SCOPED_TRACE(c.name);
        const unsigned char* k = c.get().rawBuffer();
        // A length of 14 covers bytes 0 to 13 and stops just before the byte that is meant to
        // differ. For preface those bytes run from 06.0e.2b.34 to 0d.01.01.01.01.01.
        EXPECT_EQ(0, std::memcmp(k, SK::preface().rawBuffer(), 14));
        // Together with the prefix check this leaves byte 14 as the only one that can vary, so the
        // size of the set below really counts distinct keys.
        EXPECT_EQ(0x00, k[15]);
        EXPECT_TRUE(Velmora::KLV::isStructuralMetadataSet(c.get()));
        byte14.insert(k[14]);
    }
    // 34 rows less the two skipped ones. A smaller number means that two sets have the same byte
    // 14 and so, with the other bytes fixed, the same key.
    EXPECT_EQ(32u, byte14.size());
    // Being declared among the structural keys does not make a key a structural set for this
    // function. A table row with another prefix needs an expectation like these two, and its name
    // among those skipped in the loop.
    EXPECT_FALSE(Velmora::KLV::isStructuralMetadataSet(SK::cryptographicFramework()));
    EXPECT_FALSE(Velmora::KLV::isStructuralMetadataSet(SK::cryptographicContext()));
}

// The three timecode kinds differ only in byte 12 (counting from 0): 01, 02, 03.
TEST(Constants, TimecodeDataDefinitionsDifferOnlyInByte12)
{
    // The position in this array sets the expected value: index 0 must have 01 in byte 12, index 1
    // must have 02 and index 2 must have 03. Reordering the entries would break the check even
    // with correct labels.
    const UniversalLabel* timecodes[] = {&DD::timecode12MInactive(), &DD::timecode12MActive(), &DD::timecode309M()};
    for (unsigned char i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const unsigned char* b = timecodes[i]->rawBuffer();
        // Compares bytes 0 to 11 with the first label, so together with the check of the last
        // three bytes it covers everything except byte 12.
        EXPECT_EQ(0, std::memcmp(b, DD::timecode12MInactive().rawBuffer(), 12));
        EXPECT_EQ(i + 1, b[12]);
        // Bytes 13 to 15 must be zero. memcmp is given the length because a string comparison
        // would stop at the first zero byte and so check nothing.
        EXPECT_EQ(0, std::memcmp(b + 13, "\0\0\0", 3));
    }
}

// Covers the two constants that are in neither table: their value against zero bytes, and that a
// repeated call returns the same object, as the table tests do for keys and labels.
TEST(Constants, NullUMIDsAreAllZero)
{
    // One buffer serves both constructors, which receive only a pointer and no length. It has to
    // be as long as the larger UMID, 64 bytes; the 32-byte one needs just the first half.
    const std::vector<unsigned char> zero(64, 0);
    EXPECT_TRUE(Velmora::Metadata::Structural::DistiguishedValue::nullUMID32() == UMID32(zero.data()));
    EXPECT_TRUE(Velmora::Metadata::Structural::NullValues::nullUMID64() == UMID64(zero.data()));
    // Comparing two calls shows that the accessor hands out one lasting object, so its address can
    // be kept and compared.
    EXPECT_EQ(&Velmora::Metadata::Structural::DistiguishedValue::nullUMID32(),
              &Velmora::Metadata::Structural::DistiguishedValue::nullUMID32());
    EXPECT_EQ(&Velmora::Metadata::Structural::NullValues::nullUMID64(),
              &Velmora::Metadata::Structural::NullValues::nullUMID64());
}
