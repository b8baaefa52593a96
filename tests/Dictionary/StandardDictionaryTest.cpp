// The standard dictionary against the library's class tables: every property
// of every structural class, with its label, value type, element kind and the
// sets a reference may point to, in the definition of every concrete class
// that has it; beside them every other class of the registers.
#include "StandardDictionary.h"
#include "TestSupport.h"

#include "KLV/Key.h"
#include "MetaMetadata/MetaAttribute.h"
#include "MetaMetadata/MetaCollection.h"
#include "MetaMetadata/MetaMetadataSet.h"
#include "MetaMetadata/MetaReferenceCollection.h"
#include "MetaMetadata/MetaReferenceElement.h"
#include "MetaMetadata/MetaSimpleElement.h"
#include "Templates/WideText.h"
#include "Types/LocalTag.h"
#include "Types/StringRepresentationEncodingType.h"
#include "Types/TypeIdentifiers.h"
#include "Types/UniversalLabel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace Velmora;
using VelmoraTest::N;
namespace Id = Types::Identifiers;

namespace {

// The structural class tree; a null key marks an abstract base.
struct ClassRow {
    // The identity of the row: bases, property owners and reference targets point to a class by
    // this text, so it must be unique in CLASSES.
    const char* name;
    // Null ends the chain. Any other value must be the name of a row in CLASSES, or classRow()
    // throws when derivesFrom() climbs to it.
    const char* base;
    // Written as sixteen lower-case hex bytes with dots, the form text() gives, so keys from the
    // dictionary and keys from this table can be compared as strings.
    const char* key;
};

// The order of the rows is free, since classRow() searches by name and concreteKeys() sorts its
// result. The links must form no cycle, because derivesFrom() climbs until it meets a null base.
// Adding a concrete class below TrackableMetadataSet raises the count of 32 that a test below
// expects.
const ClassRow CLASSES[] = {
    {"TrackableMetadataSet", nullptr, nullptr},
    {"Identification", nullptr, "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.30.00"},
    {"Preface", "TrackableMetadataSet", "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.2f.00"},
    {"ContentStorage", "TrackableMetadataSet", "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.18.00"},
    {"EssenceContainerData", "TrackableMetadataSet", "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.23.00"},
    {"Sequence", "TrackableMetadataSet", "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.0f.00"},
    {"GenericPackage", "TrackableMetadataSet", nullptr},
    {"MaterialPackage", "GenericPackage", "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.36.00"},
    {"SourcePackage", "GenericPackage", "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.37.00"},
    {"Track", "TrackableMetadataSet", nullptr},
    {"TimelineTrack", "Track", "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.3b.00"},
    {"EventTrack", "Track", "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.39.00"},
    {"StaticTrack", "Track", "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.3a.00"},
    {"StructuralComponent", "TrackableMetadataSet", nullptr},
    {"SourceClip", "StructuralComponent", "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.11.00"},
    {"TimecodeComponent", "StructuralComponent", "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.14.00"},
    {"DMSegment", "StructuralComponent", "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.41.00"},
    {"DMSourceClip", "SourceClip", "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.45.00"},
    {"GenericDescriptor", "TrackableMetadataSet", nullptr},
    {"SubDescriptor", "TrackableMetadataSet", nullptr},
    {"Locator", "TrackableMetadataSet", nullptr},
    {"FileDescriptor", "GenericDescriptor", "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.25.00"},
    {"MultipleDescriptor", "FileDescriptor", "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.44.00"},
    {"GenericPictureEssenceDescriptor", "FileDescriptor", "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.27.00"},
    {"CDCIEssenceDescriptor", "GenericPictureEssenceDescriptor", "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.28.00"},
    {"RGBAEssenceDescriptor", "GenericPictureEssenceDescriptor", "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.29.00"},
    {"MPEG2VideoDescriptor", "CDCIEssenceDescriptor", "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.51.00"},
    {"JPEG2000PictureSubDescriptor", "SubDescriptor", "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.5a.00"},
    {"GenericDataEssenceDescriptor", "FileDescriptor", "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.43.00"},
    {"ANCPacketsDescriptor", "GenericDataEssenceDescriptor", "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.5c.00"},
    {"VBIDataDescriptor", "GenericDataEssenceDescriptor", "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.5b.00"},
    {"SMPTE331MTimeDateItemDescriptor", "FileDescriptor", "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.46.00"},
    {"NetworkLocator", "Locator", "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.32.00"},
    {"TextLocator", "Locator", "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.33.00"},
    {"PhysicalDescriptor", "GenericDescriptor", nullptr},
    {"WAVEAudioPhysicalDescriptor", "PhysicalDescriptor", "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.50.00"},
    {"UnknownChunkSet", "TrackableMetadataSet", "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.4f.00"},
    {"GenericSoundEssenceDescriptor", "FileDescriptor", "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.42.00"},
    {"WAVEAudioEssenceDescriptor", "GenericSoundEssenceDescriptor", "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.48.00"},
    {"AES3AudioEssenceDescriptor", "WAVEAudioEssenceDescriptor", "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.47.00"},
    // Descriptive metadata scheme 1: the three frameworks a DM segment refers to.
    {"DMS1Framework", nullptr, nullptr},
    {"ProductionFramework", "DMS1Framework", "06.0e.2b.34.02.53.01.01.0d.01.04.01.01.01.01.00"},
    {"ClipFramework", "DMS1Framework", "06.0e.2b.34.02.53.01.01.0d.01.04.01.01.01.02.00"},
    {"SceneFramework", "DMS1Framework", "06.0e.2b.34.02.53.01.01.0d.01.04.01.01.01.03.00"},
    // The cryptographic framework and context.
    {"CryptographicFramework", nullptr, "06.0e.2b.34.02.53.01.01.0d.01.04.01.02.01.00.00"},
    {"CryptographicContext", nullptr, "06.0e.2b.34.02.53.01.01.0d.01.04.01.02.02.00.00"},
};

// The element kinds of the class tables.
enum class Kind { Value, Strong, Weak, StrongArray, StrongBatch, ValueArray, ValueBatch, Any };

// One expected property. A row is used in two ways: its label must lead to an element of the right
// kind and type in the dictionary, and the same label must be a property of every concrete class
// that is, or derives from, the owner.
struct PropertyRow {
    const char* owner; // the class whose table lists the property
    // Serves the failure traces only. It is not compared with the dictionary, whose names differ:
    // "packages" here is "Packages" there.
    const char* name;
    // The link to the dictionary: elements and attributes are looked up by this label, not by the
    // name.
    const char* label;
    // Picks the branch of expectElement(), and with it which of the other columns are read.
    Kind kind;
    Id::Identifier type;  // value or item type; ignored for references and Any
    const char* target;   // class every reference target derives from
};

// Fills the type column of rows whose type expectElement() does not read. In a Value row it would
// be compared as a real type.
const Id::Identifier NONE = Id::Unknown;

// A property is listed once, under the class that introduces it, and derived classes get it
// through derivesFrom(). Where a base has no row, the classes below carry their own:
// dataDefinition and duration stand under SourceClip, TimecodeComponent and DMSegment, as
// StructuralComponent lists neither. The same label may therefore occur in several rows, which
// must agree on its kind and type because the dictionary has one element for a label.
const PropertyRow PROPERTIES[] = {
    {"TrackableMetadataSet", "generationUID", "06.0e.2b.34.01.01.01.02.05.20.07.01.08.00.00.00", Kind::Value, Id::UUID, nullptr},

    {"Preface", "lastModifiedDate", "06.0e.2b.34.01.01.01.02.07.02.01.10.02.04.00.00", Kind::Value, Id::TimestampType, nullptr},
    {"Preface", "contentStorage", "06.0e.2b.34.01.01.01.02.06.01.01.04.02.01.00.00", Kind::Strong, NONE, "ContentStorage"},
    {"Preface", "version", "06.0e.2b.34.01.01.01.02.03.01.02.01.05.00.00.00", Kind::Value, Id::VersionType, nullptr},
    {"Preface", "identificationList", "06.0e.2b.34.01.01.01.02.06.01.01.04.06.04.00.00", Kind::StrongArray, NONE, "Identification"},
    {"Preface", "objectModelVersion", "06.0e.2b.34.01.01.01.02.03.01.02.01.04.00.00.00", Kind::Value, Id::UInt32, nullptr},
    {"Preface", "primaryPackage", "06.0e.2b.34.01.01.01.04.06.01.01.04.01.08.00.00", Kind::Weak, NONE, "GenericPackage"},
    {"Preface", "operationalPattern", "06.0e.2b.34.01.01.01.05.01.02.02.03.00.00.00.00", Kind::Value, Id::UL, nullptr},
    {"Preface", "essenceContainers", "06.0e.2b.34.01.01.01.05.01.02.02.10.02.01.00.00", Kind::ValueBatch, Id::UL, nullptr},
    {"Preface", "dmSchemes", "06.0e.2b.34.01.01.01.05.01.02.02.10.02.02.00.00", Kind::ValueBatch, Id::UL, nullptr},

    {"Identification", "thisGenerationUID", "06.0e.2b.34.01.01.01.02.05.20.07.01.01.00.00.00", Kind::Value, Id::UUID, nullptr},
    {"Identification", "companyName", "06.0e.2b.34.01.01.01.02.05.20.07.01.02.01.00.00", Kind::Value, Id::UTF16CharString, nullptr},
    {"Identification", "productName", "06.0e.2b.34.01.01.01.02.05.20.07.01.03.01.00.00", Kind::Value, Id::UTF16CharString, nullptr},
    {"Identification", "productVersion", "06.0e.2b.34.01.01.01.02.05.20.07.01.04.00.00.00", Kind::Value, Id::ProductVersionType, nullptr},
    {"Identification", "versionString", "06.0e.2b.34.01.01.01.02.05.20.07.01.05.01.00.00", Kind::Value, Id::UTF16CharString, nullptr},
    {"Identification", "productUID", "06.0e.2b.34.01.01.01.02.05.20.07.01.07.00.00.00", Kind::Value, Id::UUID, nullptr},
    {"Identification", "modifiedDate", "06.0e.2b.34.01.01.01.02.07.02.01.10.02.03.00.00", Kind::Value, Id::TimestampType, nullptr},
    {"Identification", "toolkitVersion", "06.0e.2b.34.01.01.01.02.05.20.07.01.0a.00.00.00", Kind::Value, Id::ProductVersionType, nullptr},
    {"Identification", "platform", "06.0e.2b.34.01.01.01.02.05.20.07.01.06.01.00.00", Kind::Value, Id::UTF16CharString, nullptr},

    {"ContentStorage", "packages", "06.0e.2b.34.01.01.01.02.06.01.01.04.05.01.00.00", Kind::StrongBatch, NONE, "GenericPackage"},
    {"ContentStorage", "essenceContainerData", "06.0e.2b.34.01.01.01.02.06.01.01.04.05.02.00.00", Kind::StrongBatch, NONE, "EssenceContainerData"},

    {"EssenceContainerData", "linkedPackageUID", "06.0e.2b.34.01.01.01.02.06.01.01.06.01.00.00.00", Kind::Value, Id::UMID32, nullptr},
    {"EssenceContainerData", "indexSID", "06.0e.2b.34.01.01.01.04.01.03.04.05.00.00.00.00", Kind::Value, Id::UInt32, nullptr},
    {"EssenceContainerData", "bodySID", "06.0e.2b.34.01.01.01.04.01.03.04.04.00.00.00.00", Kind::Value, Id::UInt32, nullptr},

    {"GenericPackage", "packageUID", "06.0e.2b.34.01.01.01.01.01.01.15.10.00.00.00.00", Kind::Value, Id::UMID32, nullptr},
    {"GenericPackage", "packageName", "06.0e.2b.34.01.01.01.01.01.03.03.02.01.00.00.00", Kind::Value, Id::UTF16CharString, nullptr},
    {"GenericPackage", "packageModifiedDate", "06.0e.2b.34.01.01.01.02.07.02.01.10.02.05.00.00", Kind::Value, Id::TimestampType, nullptr},
    {"GenericPackage", "packageCreationDate", "06.0e.2b.34.01.01.01.02.07.02.01.10.01.03.00.00", Kind::Value, Id::TimestampType, nullptr},
    {"GenericPackage", "tracks", "06.0e.2b.34.01.01.01.02.06.01.01.04.06.05.00.00", Kind::StrongArray, NONE, "Track"},
    {"SourcePackage", "descriptor", "06.0e.2b.34.01.01.01.02.06.01.01.04.02.03.00.00", Kind::Strong, NONE, "GenericDescriptor"},

    {"Track", "trackID", "06.0e.2b.34.01.01.01.02.01.07.01.01.00.00.00.00", Kind::Value, Id::UInt32, nullptr},
    {"Track", "trackName", "06.0e.2b.34.01.01.01.02.01.07.01.02.01.00.00.00", Kind::Value, Id::UTF16CharString, nullptr},
    {"Track", "trackNumber", "06.0e.2b.34.01.01.01.02.01.04.01.03.00.00.00.00", Kind::Value, Id::UInt32, nullptr},
    {"Track", "sequence", "06.0e.2b.34.01.01.01.02.06.01.01.04.02.04.00.00", Kind::Strong, NONE, "Sequence"},
    {"TimelineTrack", "editRate", "06.0e.2b.34.01.01.01.02.05.30.04.05.00.00.00.00", Kind::Value, Id::Rational, nullptr},
    {"TimelineTrack", "origin", "06.0e.2b.34.01.01.01.02.07.02.01.03.01.03.00.00", Kind::Value, Id::Position, nullptr},
    {"EventTrack", "eventEditRate", "06.0e.2b.34.01.01.01.02.05.30.04.02.00.00.00.00", Kind::Value, Id::Rational, nullptr},
    {"EventTrack", "eventOrigin", "06.0e.2b.34.01.01.01.05.07.02.01.03.01.0b.00.00", Kind::Value, Id::Position, nullptr},

    {"Sequence", "dataDefinition", "06.0e.2b.34.01.01.01.02.04.07.01.00.00.00.00.00", Kind::Value, Id::UL, nullptr},
    {"Sequence", "duration", "06.0e.2b.34.01.01.01.02.07.02.02.01.01.03.00.00", Kind::Value, Id::Length, nullptr},
    {"Sequence", "structuralComponents", "06.0e.2b.34.01.01.01.02.06.01.01.04.06.09.00.00", Kind::StrongArray, NONE, "StructuralComponent"},
    {"SourceClip", "dataDefinition", "06.0e.2b.34.01.01.01.02.04.07.01.00.00.00.00.00", Kind::Value, Id::UL, nullptr},
    {"SourceClip", "duration", "06.0e.2b.34.01.01.01.02.07.02.02.01.01.03.00.00", Kind::Value, Id::Length, nullptr},
    {"SourceClip", "startPosition", "06.0e.2b.34.01.01.01.02.07.02.01.03.01.04.00.00", Kind::Value, Id::Position, nullptr},
    {"SourceClip", "sourcePackageID", "06.0e.2b.34.01.01.01.02.06.01.01.03.01.00.00.00", Kind::Value, Id::UMID32, nullptr},
    {"SourceClip", "sourceTrackID", "06.0e.2b.34.01.01.01.02.06.01.01.03.02.00.00.00", Kind::Value, Id::UInt32, nullptr},
    {"TimecodeComponent", "dataDefinition", "06.0e.2b.34.01.01.01.02.04.07.01.00.00.00.00.00", Kind::Value, Id::UL, nullptr},
    {"TimecodeComponent", "duration", "06.0e.2b.34.01.01.01.02.07.02.02.01.01.03.00.00", Kind::Value, Id::Length, nullptr},
    {"TimecodeComponent", "roundedTimecodeBase", "06.0e.2b.34.01.01.01.02.04.04.01.01.02.06.00.00", Kind::Value, Id::UInt16, nullptr},
    {"TimecodeComponent", "startTimecode", "06.0e.2b.34.01.01.01.02.07.02.01.03.01.05.00.00", Kind::Value, Id::Position, nullptr},
    {"TimecodeComponent", "dropFrame", "06.0e.2b.34.01.01.01.01.04.04.01.01.05.00.00.00", Kind::Value, Id::Boolean, nullptr},
    {"DMSegment", "dataDefinition", "06.0e.2b.34.01.01.01.02.04.07.01.00.00.00.00.00", Kind::Value, Id::UL, nullptr},
    {"DMSegment", "duration", "06.0e.2b.34.01.01.01.02.07.02.02.01.01.03.00.00", Kind::Value, Id::Length, nullptr},
    {"DMSegment", "eventStartPosition", "06.0e.2b.34.01.01.01.02.07.02.01.03.03.03.00.00", Kind::Value, Id::Position, nullptr},
    {"DMSegment", "eventComment", "06.0e.2b.34.01.01.01.02.05.30.04.04.01.00.00.00", Kind::Value, Id::UTF16CharString, nullptr},
    {"DMSegment", "dmSegmentTrackIDs", "06.0e.2b.34.01.01.01.04.01.07.01.05.00.00.00.00", Kind::ValueBatch, Id::UInt32, nullptr},
    {"DMSegment", "dmFramework", "06.0e.2b.34.01.01.01.05.06.01.01.04.02.0c.00.00", Kind::Strong, NONE, "DMS1Framework"},
    {"DMSourceClip", "dmSourceClipTrackIDs", "06.0e.2b.34.01.01.01.05.01.07.01.06.00.00.00.00", Kind::ValueBatch, Id::UInt32, nullptr},

    {"GenericDescriptor", "locators", "06.0e.2b.34.01.01.01.02.06.01.01.04.06.03.00.00", Kind::StrongArray, NONE, "Locator"},
    {"GenericDescriptor", "subDescriptors", "06.0e.2b.34.01.01.01.09.06.01.01.04.06.10.00.00", Kind::StrongArray, NONE, "SubDescriptor"},
    {"FileDescriptor", "linkedTrackID", "06.0e.2b.34.01.01.01.05.06.01.01.03.05.00.00.00", Kind::Value, Id::UInt32, nullptr},
    {"FileDescriptor", "sampleRate", "06.0e.2b.34.01.01.01.01.04.06.01.01.00.00.00.00", Kind::Value, Id::Rational, nullptr},
    {"FileDescriptor", "containerDuration", "06.0e.2b.34.01.01.01.01.04.06.01.02.00.00.00.00", Kind::Value, Id::Length, nullptr},
    {"FileDescriptor", "essenceContainer", "06.0e.2b.34.01.01.01.02.06.01.01.04.01.02.00.00", Kind::Value, Id::UL, nullptr},
    {"FileDescriptor", "codec", "06.0e.2b.34.01.01.01.02.06.01.01.04.01.03.00.00", Kind::Value, Id::UL, nullptr},
    {"MultipleDescriptor", "subDescriptorUIDs", "06.0e.2b.34.01.01.01.04.06.01.01.04.06.0b.00.00", Kind::StrongArray, NONE, "FileDescriptor"},

    {"GenericPictureEssenceDescriptor", "signalStandard", "06.0e.2b.34.01.01.01.05.04.05.01.13.00.00.00.00", Kind::Value, Id::SignalStandard, nullptr},
    {"GenericPictureEssenceDescriptor", "frameLayout", "06.0e.2b.34.01.01.01.01.04.01.03.01.04.00.00.00", Kind::Value, Id::UInt8, nullptr},
    {"GenericPictureEssenceDescriptor", "storedWidth", "06.0e.2b.34.01.01.01.01.04.01.05.02.02.00.00.00", Kind::Value, Id::UInt32, nullptr},
    {"GenericPictureEssenceDescriptor", "storedHeight", "06.0e.2b.34.01.01.01.01.04.01.05.02.01.00.00.00", Kind::Value, Id::UInt32, nullptr},
    {"GenericPictureEssenceDescriptor", "storedF2Offset", "06.0e.2b.34.01.01.01.05.04.01.03.02.08.00.00.00", Kind::Value, Id::Int32, nullptr},
    {"GenericPictureEssenceDescriptor", "sampledWidth", "06.0e.2b.34.01.01.01.01.04.01.05.01.08.00.00.00", Kind::Value, Id::UInt32, nullptr},
    {"GenericPictureEssenceDescriptor", "sampledHeight", "06.0e.2b.34.01.01.01.01.04.01.05.01.07.00.00.00", Kind::Value, Id::UInt32, nullptr},
    {"GenericPictureEssenceDescriptor", "sampledXOffset", "06.0e.2b.34.01.01.01.01.04.01.05.01.09.00.00.00", Kind::Value, Id::Int32, nullptr},
    {"GenericPictureEssenceDescriptor", "sampledYOffset", "06.0e.2b.34.01.01.01.01.04.01.05.01.0a.00.00.00", Kind::Value, Id::Int32, nullptr},
    {"GenericPictureEssenceDescriptor", "displayHeight", "06.0e.2b.34.01.01.01.01.04.01.05.01.0b.00.00.00", Kind::Value, Id::UInt32, nullptr},
    {"GenericPictureEssenceDescriptor", "displayWidth", "06.0e.2b.34.01.01.01.01.04.01.05.01.0c.00.00.00", Kind::Value, Id::UInt32, nullptr},
    {"GenericPictureEssenceDescriptor", "displayXOffset", "06.0e.2b.34.01.01.01.01.04.01.05.01.0d.00.00.00", Kind::Value, Id::Int32, nullptr},
    {"GenericPictureEssenceDescriptor", "displayYOffset", "06.0e.2b.34.01.01.01.01.04.01.05.01.0e.00.00.00", Kind::Value, Id::Int32, nullptr},
    {"GenericPictureEssenceDescriptor", "displayF2Offset", "06.0e.2b.34.01.01.01.05.04.01.03.02.07.00.00.00", Kind::Value, Id::Int32, nullptr},
    {"GenericPictureEssenceDescriptor", "aspectRatio", "06.0e.2b.34.01.01.01.01.04.01.01.01.01.00.00.00", Kind::Value, Id::Rational, nullptr},
    {"GenericPictureEssenceDescriptor", "activeFormatDescriptor", "06.0e.2b.34.01.01.01.05.04.01.03.02.09.00.00.00", Kind::Value, Id::UInt8, nullptr},
    {"GenericPictureEssenceDescriptor", "videoLineMap", "06.0e.2b.34.01.01.01.02.04.01.03.02.05.00.00.00", Kind::ValueArray, Id::Int32, nullptr},
    {"GenericPictureEssenceDescriptor", "alphaTransparency", "06.0e.2b.34.01.01.01.02.05.20.01.02.00.00.00.00", Kind::Value, Id::UInt8, nullptr},
    {"GenericPictureEssenceDescriptor", "captureGamma", "06.0e.2b.34.01.01.01.02.04.01.02.01.01.01.02.00", Kind::Value, Id::UL, nullptr},
    {"GenericPictureEssenceDescriptor", "imageAlignmentOffset", "06.0e.2b.34.01.01.01.02.04.18.01.01.00.00.00.00", Kind::Value, Id::UInt32, nullptr},
    {"GenericPictureEssenceDescriptor", "imageStartOffset", "06.0e.2b.34.01.01.01.02.04.18.01.02.00.00.00.00", Kind::Value, Id::UInt32, nullptr},
    {"GenericPictureEssenceDescriptor", "imageEndOffset", "06.0e.2b.34.01.01.01.02.04.18.01.03.00.00.00.00", Kind::Value, Id::UInt32, nullptr},
    {"GenericPictureEssenceDescriptor", "fieldDominance", "06.0e.2b.34.01.01.01.02.04.01.03.01.06.00.00.00", Kind::Value, Id::UInt8, nullptr},
    {"GenericPictureEssenceDescriptor", "pictureEssenceCoding", "06.0e.2b.34.01.01.01.02.04.01.06.01.00.00.00.00", Kind::Value, Id::UL, nullptr},
    {"CDCIEssenceDescriptor", "componentDepth", "06.0e.2b.34.01.01.01.02.04.01.05.03.0a.00.00.00", Kind::Value, Id::UInt32, nullptr},
    {"CDCIEssenceDescriptor", "horizontalSubsampling", "06.0e.2b.34.01.01.01.01.04.01.05.01.05.00.00.00", Kind::Value, Id::UInt32, nullptr},
    {"CDCIEssenceDescriptor", "verticalSubsampling", "06.0e.2b.34.01.01.01.02.04.01.05.01.10.00.00.00", Kind::Value, Id::UInt32, nullptr},
    {"CDCIEssenceDescriptor", "colorSiting", "06.0e.2b.34.01.01.01.01.04.01.05.01.06.00.00.00", Kind::Value, Id::UInt8, nullptr},
    {"CDCIEssenceDescriptor", "reversedByteOrder", "06.0e.2b.34.01.01.01.05.03.01.02.01.0a.00.00.00", Kind::Value, Id::Boolean, nullptr},
    {"CDCIEssenceDescriptor", "paddingBits", "06.0e.2b.34.01.01.01.02.04.18.01.04.00.00.00.00", Kind::Value, Id::Int16, nullptr},
    {"CDCIEssenceDescriptor", "alphaSampleDepth", "06.0e.2b.34.01.01.01.02.04.01.05.03.07.00.00.00", Kind::Value, Id::UInt32, nullptr},
    {"CDCIEssenceDescriptor", "blackRefLevel", "06.0e.2b.34.01.01.01.01.04.01.05.03.03.00.00.00", Kind::Value, Id::UInt32, nullptr},
    {"CDCIEssenceDescriptor", "whiteRefLevel", "06.0e.2b.34.01.01.01.01.04.01.05.03.04.00.00.00", Kind::Value, Id::UInt32, nullptr},
    {"CDCIEssenceDescriptor", "colorRange", "06.0e.2b.34.01.01.01.02.04.01.05.03.05.00.00.00", Kind::Value, Id::UInt32, nullptr},
    {"RGBAEssenceDescriptor", "componentMaxRef", "06.0e.2b.34.01.01.01.05.04.01.05.03.0b.00.00.00", Kind::Value, Id::UInt32, nullptr},
    {"RGBAEssenceDescriptor", "componentMinRef", "06.0e.2b.34.01.01.01.05.04.01.05.03.0c.00.00.00", Kind::Value, Id::UInt32, nullptr},
    {"RGBAEssenceDescriptor", "alphaMaxRef", "06.0e.2b.34.01.01.01.05.04.01.05.03.0d.00.00.00", Kind::Value, Id::UInt32, nullptr},
    {"RGBAEssenceDescriptor", "alphaMinRef", "06.0e.2b.34.01.01.01.05.04.01.05.03.0e.00.00.00", Kind::Value, Id::UInt32, nullptr},
    {"RGBAEssenceDescriptor", "scanningDirection", "06.0e.2b.34.01.01.01.05.04.01.04.04.01.00.00.00", Kind::Value, Id::Orientation, nullptr},
    {"RGBAEssenceDescriptor", "pixelLayout", "06.0e.2b.34.01.01.01.02.04.01.05.03.06.00.00.00", Kind::Value, Id::RGBALayout, nullptr},
    {"RGBAEssenceDescriptor", "palette", "06.0e.2b.34.01.01.01.02.04.01.05.03.08.00.00.00", Kind::Value, Id::DataValue, nullptr},
    {"RGBAEssenceDescriptor", "paletteLayout", "06.0e.2b.34.01.01.01.02.04.01.05.03.09.00.00.00", Kind::Value, Id::RGBALayout, nullptr},
    {"MPEG2VideoDescriptor", "singleSequence", "06.0e.2b.34.01.01.01.05.04.01.06.02.01.02.00.00", Kind::Value, Id::Boolean, nullptr},
    {"MPEG2VideoDescriptor", "constantBFrames", "06.0e.2b.34.01.01.01.05.04.01.06.02.01.03.00.00", Kind::Value, Id::Boolean, nullptr},
    {"MPEG2VideoDescriptor", "codedContentType", "06.0e.2b.34.01.01.01.05.04.01.06.02.01.04.00.00", Kind::Value, Id::UInt8, nullptr},
    {"MPEG2VideoDescriptor", "lowDelay", "06.0e.2b.34.01.01.01.05.04.01.06.02.01.05.00.00", Kind::Value, Id::Boolean, nullptr},
    {"MPEG2VideoDescriptor", "closedGOP", "06.0e.2b.34.01.01.01.05.04.01.06.02.01.06.00.00", Kind::Value, Id::Boolean, nullptr},
    {"MPEG2VideoDescriptor", "identicalGOP", "06.0e.2b.34.01.01.01.05.04.01.06.02.01.07.00.00", Kind::Value, Id::Boolean, nullptr},
    {"MPEG2VideoDescriptor", "maxGOP", "06.0e.2b.34.01.01.01.05.04.01.06.02.01.08.00.00", Kind::Value, Id::UInt16, nullptr},
    {"MPEG2VideoDescriptor", "bPictureCount", "06.0e.2b.34.01.01.01.05.04.01.06.02.01.09.00.00", Kind::Value, Id::UInt16, nullptr},
    {"MPEG2VideoDescriptor", "bitRate", "06.0e.2b.34.01.01.01.05.04.01.06.02.01.0b.00.00", Kind::Value, Id::UInt32, nullptr},
    {"MPEG2VideoDescriptor", "profileAndLevel", "06.0e.2b.34.01.01.01.05.04.01.06.02.01.0a.00.00", Kind::Value, Id::UInt8, nullptr},
    {"JPEG2000PictureSubDescriptor", "rsiz", "06.0e.2b.34.01.01.01.0a.04.01.06.03.01.00.00.00", Kind::Value, Id::UInt16, nullptr},
    {"JPEG2000PictureSubDescriptor", "xsiz", "06.0e.2b.34.01.01.01.0a.04.01.06.03.02.00.00.00", Kind::Value, Id::UInt32, nullptr},
    {"JPEG2000PictureSubDescriptor", "ysiz", "06.0e.2b.34.01.01.01.0a.04.01.06.03.03.00.00.00", Kind::Value, Id::UInt32, nullptr},
    {"JPEG2000PictureSubDescriptor", "xOsiz", "06.0e.2b.34.01.01.01.0a.04.01.06.03.04.00.00.00", Kind::Value, Id::UInt32, nullptr},
    {"JPEG2000PictureSubDescriptor", "yOsiz", "06.0e.2b.34.01.01.01.0a.04.01.06.03.05.00.00.00", Kind::Value, Id::UInt32, nullptr},
    {"JPEG2000PictureSubDescriptor", "xTsiz", "06.0e.2b.34.01.01.01.0a.04.01.06.03.06.00.00.00", Kind::Value, Id::UInt32, nullptr},
    {"JPEG2000PictureSubDescriptor", "yTsiz", "06.0e.2b.34.01.01.01.0a.04.01.06.03.07.00.00.00", Kind::Value, Id::UInt32, nullptr},
    {"JPEG2000PictureSubDescriptor", "xTOsiz", "06.0e.2b.34.01.01.01.0a.04.01.06.03.08.00.00.00", Kind::Value, Id::UInt32, nullptr},
    {"JPEG2000PictureSubDescriptor", "yTOsiz", "06.0e.2b.34.01.01.01.0a.04.01.06.03.09.00.00.00", Kind::Value, Id::UInt32, nullptr},
    {"JPEG2000PictureSubDescriptor", "csiz", "06.0e.2b.34.01.01.01.0a.04.01.06.03.0a.00.00.00", Kind::Value, Id::UInt16, nullptr},
    {"JPEG2000PictureSubDescriptor", "pictureComponentSizing", "06.0e.2b.34.01.01.01.0a.04.01.06.03.0b.00.00.00", Kind::ValueArray, Id::J2KPictureComponentType, nullptr},
    {"JPEG2000PictureSubDescriptor", "codingStyleDefault", "06.0e.2b.34.01.01.01.0a.04.01.06.03.0c.00.00.00", Kind::Value, Id::J2KCodingStyleDefault, nullptr},
    {"JPEG2000PictureSubDescriptor", "quantisationDefault", "06.0e.2b.34.01.01.01.0a.04.01.06.03.0d.00.00.00", Kind::Value, Id::J2KQuantisationDefault, nullptr},

    {"GenericDataEssenceDescriptor", "dataEssenceCoding", "06.0e.2b.34.01.01.01.03.04.03.03.02.00.00.00.00", Kind::Value, Id::UL, nullptr},
    {"SMPTE331MTimeDateItemDescriptor", "dateTimeRate", "06.0e.2b.34.01.01.01.05.04.04.01.02.01.00.00.00", Kind::Value, Id::Rational, nullptr},
    {"SMPTE331MTimeDateItemDescriptor", "dateTimeDropFrame", "06.0e.2b.34.01.01.01.05.04.04.01.02.02.00.00.00", Kind::Value, Id::Boolean, nullptr},
    {"SMPTE331MTimeDateItemDescriptor", "dateTimeEmbeded", "06.0e.2b.34.01.01.01.05.04.04.01.02.03.00.00.00", Kind::Value, Id::Boolean, nullptr},
    {"SMPTE331MTimeDateItemDescriptor", "dateTimeKind", "06.0e.2b.34.01.01.01.05.04.04.01.02.04.00.00.00", Kind::Value, Id::UL, nullptr},

    {"NetworkLocator", "urlString", "06.0e.2b.34.01.01.01.01.01.02.01.01.01.00.00.00", Kind::Value, Id::UTF16CharString, nullptr},
    {"TextLocator", "locatorName", "06.0e.2b.34.01.01.01.02.01.04.01.02.01.00.00.00", Kind::Value, Id::UTF16CharString, nullptr},
    {"WAVEAudioPhysicalDescriptor", "codingHistory", "06.0e.2b.34.01.01.01.05.04.02.05.02.01.01.00.00", Kind::Value, Id::UTF16CharString, nullptr},
    {"WAVEAudioPhysicalDescriptor", "fileSecurityReport", "06.0e.2b.34.01.01.01.05.04.02.03.02.05.00.00.00", Kind::Value, Id::UInt32, nullptr},
    {"WAVEAudioPhysicalDescriptor", "fileSecurityWave", "06.0e.2b.34.01.01.01.05.04.02.03.02.06.00.00.00", Kind::Value, Id::UInt32, nullptr},
    {"WAVEAudioPhysicalDescriptor", "basicData", "06.0e.2b.34.01.01.01.05.04.02.05.02.02.01.00.00", Kind::Value, Id::UTF16CharString, nullptr},
    {"WAVEAudioPhysicalDescriptor", "startModulation", "06.0e.2b.34.01.01.01.05.04.02.05.02.03.01.00.00", Kind::Value, Id::UTF16CharString, nullptr},
    {"WAVEAudioPhysicalDescriptor", "qualityEvent", "06.0e.2b.34.01.01.01.05.04.02.05.02.04.01.00.00", Kind::Value, Id::UTF16CharString, nullptr},
    {"WAVEAudioPhysicalDescriptor", "endModulation", "06.0e.2b.34.01.01.01.05.04.02.05.02.05.01.00.00", Kind::Value, Id::UTF16CharString, nullptr},
    {"WAVEAudioPhysicalDescriptor", "qualityParameter", "06.0e.2b.34.01.01.01.05.04.02.05.02.06.01.00.00", Kind::Value, Id::UTF16CharString, nullptr},
    {"WAVEAudioPhysicalDescriptor", "operatorComment", "06.0e.2b.34.01.01.01.05.04.02.05.02.07.01.00.00", Kind::Value, Id::UTF16CharString, nullptr},
    {"WAVEAudioPhysicalDescriptor", "cueSheet", "06.0e.2b.34.01.01.01.05.04.02.05.02.08.01.00.00", Kind::Value, Id::UTF16CharString, nullptr},
    {"WAVEAudioPhysicalDescriptor", "unknownBWFChunks", "06.0e.2b.34.01.01.01.08.06.01.01.04.06.0f.00.00", Kind::StrongArray, NONE, "UnknownChunkSet"},
    {"UnknownChunkSet", "chunkID", "06.0e.2b.34.01.01.01.08.04.06.08.02.00.00.00.00", Kind::Value, Id::UInt32, nullptr},
    {"UnknownChunkSet", "chunkLength", "06.0e.2b.34.01.01.01.08.04.06.09.03.00.00.00.00", Kind::Value, Id::UInt32, nullptr},
    {"UnknownChunkSet", "chunckData", "06.0e.2b.34.01.01.01.08.04.07.04.00.00.00.00.00", Kind::Value, Id::DataStream, nullptr},

    {"GenericSoundEssenceDescriptor", "audioSamplingRate", "06.0e.2b.34.01.01.01.05.04.02.03.01.01.01.00.00", Kind::Value, Id::Rational, nullptr},
    {"GenericSoundEssenceDescriptor", "lockedUnlocked", "06.0e.2b.34.01.01.01.04.04.02.03.01.04.00.00.00", Kind::Value, Id::Boolean, nullptr},
    {"GenericSoundEssenceDescriptor", "audioRefLevel", "06.0e.2b.34.01.01.01.01.04.02.01.01.03.00.00.00", Kind::Value, Id::Int8, nullptr},
    {"GenericSoundEssenceDescriptor", "electroSpatialFormulation", "06.0e.2b.34.01.01.01.01.04.02.01.01.01.00.00.00", Kind::Value, Id::UInt8, nullptr},
    {"GenericSoundEssenceDescriptor", "channelCount", "06.0e.2b.34.01.01.01.05.04.02.01.01.04.00.00.00", Kind::Value, Id::UInt32, nullptr},
    {"GenericSoundEssenceDescriptor", "quantizationBits", "06.0e.2b.34.01.01.01.04.04.02.03.03.04.00.00.00", Kind::Value, Id::UInt32, nullptr},
    {"GenericSoundEssenceDescriptor", "dialNorm", "06.0e.2b.34.01.01.01.05.04.02.07.01.00.00.00.00", Kind::Value, Id::Int8, nullptr},
    {"GenericSoundEssenceDescriptor", "soundEssenceCompression", "06.0e.2b.34.01.01.01.02.04.02.04.02.00.00.00.00", Kind::Value, Id::UL, nullptr},
    {"WAVEAudioEssenceDescriptor", "blockAlign", "06.0e.2b.34.01.01.01.05.04.02.03.02.01.00.00.00", Kind::Value, Id::UInt16, nullptr},
    {"WAVEAudioEssenceDescriptor", "sequenceOffset", "06.0e.2b.34.01.01.01.05.04.02.03.02.02.00.00.00", Kind::Value, Id::UInt8, nullptr},
    {"WAVEAudioEssenceDescriptor", "avgBps", "06.0e.2b.34.01.01.01.05.04.02.03.03.05.00.00.00", Kind::Value, Id::UInt32, nullptr},
    {"WAVEAudioEssenceDescriptor", "channelAssignment", "06.0e.2b.34.01.01.01.07.04.02.01.01.05.00.00.00", Kind::Value, Id::UL, nullptr},
    {"WAVEAudioEssenceDescriptor", "peakEnvelopeVersion", "06.0e.2b.34.01.01.01.08.04.02.03.01.06.00.00.00", Kind::Value, Id::UInt32, nullptr},
    {"WAVEAudioEssenceDescriptor", "peakEnvelopeFormat", "06.0e.2b.34.01.01.01.08.04.02.03.01.07.00.00.00", Kind::Value, Id::UInt32, nullptr},
    {"WAVEAudioEssenceDescriptor", "pointsPerPeakValue", "06.0e.2b.34.01.01.01.08.04.02.03.01.08.00.00.00", Kind::Value, Id::UInt32, nullptr},
    {"WAVEAudioEssenceDescriptor", "peakEnvelopeBlockSize", "06.0e.2b.34.01.01.01.08.04.02.03.01.09.00.00.00", Kind::Value, Id::UInt32, nullptr},
    {"WAVEAudioEssenceDescriptor", "peakChannels", "06.0e.2b.34.01.01.01.08.04.02.03.01.0a.00.00.00", Kind::Value, Id::UInt32, nullptr},
    {"WAVEAudioEssenceDescriptor", "peakFrames", "06.0e.2b.34.01.01.01.08.04.02.03.01.0b.00.00.00", Kind::Value, Id::UInt32, nullptr},
    {"WAVEAudioEssenceDescriptor", "peakOfPeaksPosition", "06.0e.2b.34.01.01.01.08.04.02.03.01.0c.00.00.00", Kind::Value, Id::Position, nullptr},
    {"WAVEAudioEssenceDescriptor", "peakEnvelopeTimestamp", "06.0e.2b.34.01.01.01.08.04.02.03.01.0d.00.00.00", Kind::Value, Id::TimestampType, nullptr},
    {"WAVEAudioEssenceDescriptor", "peakEnvelopeData", "06.0e.2b.34.01.01.01.08.04.02.03.01.0e.00.00.00", Kind::Value, Id::DataStream, nullptr},
    {"AES3AudioEssenceDescriptor", "emphasis", "06.0e.2b.34.01.01.01.05.04.02.05.01.06.00.00.00", Kind::Value, Id::UInt8, nullptr},
    {"AES3AudioEssenceDescriptor", "blockStartOffset", "06.0e.2b.34.01.01.01.05.04.02.03.02.03.00.00.00", Kind::Value, Id::UInt16, nullptr},
    {"AES3AudioEssenceDescriptor", "auxBitsMode", "06.0e.2b.34.01.01.01.05.04.02.05.01.01.00.00.00", Kind::Value, Id::UInt8, nullptr},
    {"AES3AudioEssenceDescriptor", "channelStatusMode", "06.0e.2b.34.01.01.01.05.04.02.05.01.02.00.00.00", Kind::ValueArray, Id::UInt8, nullptr},
    {"AES3AudioEssenceDescriptor", "fixedChannelStatusData", "06.0e.2b.34.01.01.01.05.04.02.05.01.03.00.00.00", Kind::ValueArray, Id::DataStream, nullptr},
    {"AES3AudioEssenceDescriptor", "userDataMode", "06.0e.2b.34.01.01.01.05.04.02.05.01.04.00.00.00", Kind::ValueArray, Id::UInt8, nullptr},
    {"AES3AudioEssenceDescriptor", "fixedUserData", "06.0e.2b.34.01.01.01.05.04.02.05.01.05.00.00.00", Kind::ValueArray, Id::DataStream, nullptr},
    {"AES3AudioEssenceDescriptor", "linkedTimecodeTrackID", "06.0e.2b.34.01.01.01.11.04.02.05.01.07.00.00.00", Kind::Value, Id::UInt32, nullptr},
    {"AES3AudioEssenceDescriptor", "smpte337mDataStreamNumber", "06.0e.2b.34.01.01.01.11.04.02.05.01.08.00.00.00", Kind::Value, Id::UInt8, nullptr},

    // The clip framework's properties that the library sets or widens.
    {"ClipFramework", "clipKind", "06.0e.2b.34.01.01.01.05.03.02.05.04.00.00.00.00", Kind::Value, Id::UTF16CharString, nullptr},
    {"ClipFramework", "frameworkExtendedTextLanguageCode", "06.0e.2b.34.01.01.01.07.03.01.01.02.02.13.00.00", Kind::Value, Id::ISO7bitCharString, nullptr},
    {"ClipFramework", "extendedClipID", "06.0e.2b.34.01.01.01.07.01.01.15.09.00.00.00.00", Kind::Value, Id::UMID64, nullptr},

    // The cryptographic labels.
    {"CryptographicFramework", "contextHolder", "06.0e.2b.34.01.01.01.09.06.01.01.04.02.0d.00.00", Kind::Strong, NONE, "CryptographicContext"},
    {"CryptographicContext", "cryptographicContextID", "06.0e.2b.34.01.01.01.09.01.01.15.11.00.00.00.00", Kind::Any, NONE, nullptr},
    {"CryptographicContext", "sourceContainerFormat", "06.0e.2b.34.01.01.01.09.06.01.01.02.02.00.00.00", Kind::Any, NONE, nullptr},
    {"CryptographicContext", "cipherAlgorithm", "06.0e.2b.34.01.01.01.09.02.09.03.01.01.00.00.00", Kind::Any, NONE, nullptr},
    {"CryptographicContext", "mICAlgorithm", "06.0e.2b.34.01.01.01.09.02.09.03.02.01.00.00.00", Kind::Any, NONE, nullptr},
    {"CryptographicContext", "cryptographicKeyID", "06.0e.2b.34.01.01.01.09.02.09.03.01.02.00.00.00", Kind::Any, NONE, nullptr},
};

// Finds a row by name with a linear search. The reference points into the constant table and stays
// valid for the whole run.
const ClassRow& classRow(const std::string& name)
{
    for (const ClassRow& row : CLASSES) {
        // Comparing with a std::string on one side compares the characters; two plain pointers
        // would compare addresses.
        if (name == row.name)
            return row;
    }
    // A misspelt class name in a table ends the running test with this message, so it cannot pass
    // as a class without a base.
    throw std::invalid_argument("no class " + name);
}

// Tells whether base is the row's own class or one above it. A name that is in no row is not an
// error here: the climb ends at a null base and the answer is false.
bool derivesFrom(const ClassRow& row, const std::string& base)
{
    // For DMSourceClip and base StructuralComponent the names visited are DMSourceClip, SourceClip
    // and StructuralComponent, where the match is found. Identification has a null base, so for
    // any other name the loop ends after one step.
    for (const char* name = row.name; name; name = classRow(name).base) {
        if (base == name)
            return true;
    }
    return false;
}

// Keys of the concrete classes derived from base (base included).
std::vector<std::string> concreteKeys(const std::string& base)
{
    std::vector<std::string> keys;
    for (const ClassRow& row : CLASSES) {
        // An abstract class has no key to give, but the classes below it are still found, because
        // each row climbs for itself: GenericPackage yields the keys of MaterialPackage and
        // SourcePackage.
        if (row.key && derivesFrom(row, base))
            keys.push_back(row.key);
    }
    // The callers compare or merge this list with other sorted ones, and the table's order is not
    // the order of the keys.
    std::sort(keys.begin(), keys.end());
    return keys;
}

// Turns the tables' text into a label for lookups. The text must spell all sixteen bytes, as only
// a pointer without a length reaches the constructor.
Types::UniversalLabel label(const char* dotted)
{
    // The bytes from hex() are a temporary that lives until the end of this full expression, so
    // the pointer is valid while the constructor runs.
    return Types::UniversalLabel(VelmoraTest::hex(dotted).data());
}

// The same conversion for keys of sets. The type matters: the dictionary's find() gives a
// definition for a KLV::Key but a local tag for a UniversalLabel, so label() and key() are not
// interchangeable.
KLV::Key key(const char* dotted)
{
    return KLV::Key(VelmoraTest::hex(dotted).data());
}

// Spells a key as the tables do, which makes it comparable with ClassRow::key. Because each byte
// takes two digits of fixed width, and digits sort before lower-case letters, sorting these texts
// gives the order of the bytes.
std::string text(const KLV::Key& k)
{
    std::string out;
    static const char digits[] = "0123456789abcdef";
    for (int i = 0; i < 16; ++i) {
        // The dot goes before each byte but the first, so sixteen bytes make 47 characters: 32
        // digits and 15 dots.
        if (i)
            out += '.';
        // The high half comes first: 0x0e gives '0' and then 'e'.
        out += digits[k[i] >> 4];
        out += digits[k[i] & 15];
    }
    return out;
}

// Brings the allowed keys of a reference into the form and order of concreteKeys(), so the two can
// be searched or compared directly.
std::vector<std::string> texts(const MetaMetadata::MetaReferenceHolder::AllowedSets& keys)
{
    std::vector<std::string> out;
    for (const KLV::Key& k : keys)
        out.push_back(text(k));
    // Needed by the binary search in expectTargets() and by the comparison with the locator keys
    // in the DMS-1 test, whatever order AllowedSets iterates in.
    std::sort(out.begin(), out.end());
    return out;
}

// Gives the tests one common dictionary. The definitions, elements and tags they look up are used
// as plain pointers, so the object behind them has to outlive each test.
const Templates::SharedPtr<MetaMetadata::Dictionary>& dictionary()
{
    // Set on the first call and kept until the program ends. Since the same object answers each
    // time, element addresses can be compared for identity between two lookups.
    static const Templates::SharedPtr<MetaMetadata::Dictionary> shared = VelmoraDictionary::standardDictionary();
    return shared;
}

// A reference may point to every concrete library class derived from its
// target and to register classes beside them, each a set of the dictionary.
void expectTargets(const char* target, const MetaMetadata::MetaReferenceHolder::AllowedSets& allowed)
{
    // Sorted once here, then searched for each expected key.
    const std::vector<std::string> keys = texts(allowed);
    // This direction asks that no library class is missing. For the target "Track" the timeline,
    // event and static track keys must all be allowed, while Track itself has no key and is not
    // looked for.
    for (const std::string& k : concreteKeys(target))
        EXPECT_TRUE(std::binary_search(keys.begin(), keys.end(), k)) << k;
    // The other direction is looser: an allowed key beyond the expected ones passes, as long as
    // the dictionary defines a set for it. A reference could otherwise point to a set that nothing
    // describes.
    for (const KLV::Key& k : allowed)
        EXPECT_NE(nullptr, dictionary()->find(k)) << text(k);
}

// Compares one element with its row. Kind decides the class the element must have, the type it
// must report and, for references, the sets it may point to. An ASSERT that fails returns from
// this function only, so the calling test goes on with its next row. Rows of a reference kind need
// a target, since concreteKeys() makes a std::string of it.
void expectElement(const PropertyRow& row, const MetaMetadata::MetaElement& element)
{
    using namespace MetaMetadata;
    // The four casts are tried in advance and give null where the element is of another class;
    // each branch below then demands the one that fits its row.
    const auto* simple = dynamic_cast<const MetaSimpleElement*>(&element);
    const auto* collection = dynamic_cast<const MetaCollection*>(&element);
    const auto* reference = dynamic_cast<const MetaReferenceElement*>(&element);
    const auto* references = dynamic_cast<const MetaReferenceCollection*>(&element);
    switch (row.kind) {
    case Kind::Value:
        // Only the class is of interest: the type is read through the base class, so the cast
        // pointer is not used again.
        ASSERT_NE(nullptr, simple);
        EXPECT_EQ(row.type, element.dataType());
        break;
    case Kind::ValueArray:
    case Kind::ValueBatch:
        // The item type below is read through this pointer, so a null has to stop the branch here.
        ASSERT_NE(nullptr, collection);
        // The element's own type tells how the items are held, and the item type is separate. A
        // ValueBatch row with Id::UL, such as essenceContainers, must report Batch here and UL as
        // its sub-type.
        EXPECT_EQ(row.kind == Kind::ValueArray ? Id::Array : Id::Batch, element.dataType());
        EXPECT_EQ(row.type, collection->dataSubType());
        break;
    case Kind::Strong:
    case Kind::Weak:
        // Has to hold before the allowed sets are read through the pointer.
        ASSERT_NE(nullptr, reference);
        // Both kinds use the same element class, so this type is all that tells a strong reference
        // from a weak one: contentStorage must report StrongReference, primaryPackage
        // WeakReference.
        EXPECT_EQ(row.kind == Kind::Strong ? Id::StrongReference : Id::WeakReference, element.dataType());
        expectTargets(row.target, reference->allowedMetadataSets());
        break;
    case Kind::StrongArray:
    case Kind::StrongBatch:
        // Reference collections have a class of their own, apart from the collections of values,
        // because they also carry the allowed sets.
        ASSERT_NE(nullptr, references);
        EXPECT_EQ(row.kind == Kind::StrongArray ? Id::Array : Id::Batch, element.dataType());
        // The item type is fixed and not taken from the row: the tables have no kind for a
        // collection of weak references.
        EXPECT_EQ(Id::StrongReference, references->dataSubType());
        expectTargets(row.target, references->allowedMetadataSets());
        break;
    // Nothing more is asked than that the label has an element, which the caller has already
    // checked.
    case Kind::Any:
        break;
    }
}

} // namespace

// Goes through the table by label and looks at the elements themselves, without regard to the sets
// that use them; the next test ties them to the sets.
TEST(StandardDictionary, EveryClassTablePropertyHasItsTypeKindAndTargets)
{
    for (const PropertyRow& row : PROPERTIES) {
        // Names the row in any failure reported below, also from inside expectElement() and
        // expectTargets(), which do not know where they were called from.
        SCOPED_TRACE(std::string(row.owner) + "::" + row.name + " " + row.label);
        const MetaMetadata::MetaElement* element = dictionary()->findMetaElement(label(row.label));
        // expectElement() takes a reference, so a missing element must stop the test here. Unlike
        // a failure inside that function, this one also skips the remaining rows.
        ASSERT_NE(nullptr, element);
        expectElement(row, *element);
    }
}

// Shows that inheritance has been worked into each definition: a concrete class must answer for
// the properties of its whole chain, and with the very elements the dictionary holds for their
// labels.
TEST(StandardDictionary, EveryConcreteClassDefinesThePropertiesOfItsBases)
{
    for (const ClassRow& cls : CLASSES) {
        // An abstract class has no key to look up. Its properties are still covered, through the
        // concrete classes that derive from it.
        if (!cls.key)
            continue;
        SCOPED_TRACE(cls.name);
        const MetaMetadata::MetaMetadataSet* set = dictionary()->find(key(cls.key));
        ASSERT_NE(nullptr, set);
        for (const PropertyRow& row : PROPERTIES) {
            // For AES3AudioEssenceDescriptor the rows kept are its own and those of the WAVE,
            // generic sound, file and generic descriptors and of TrackableMetadataSet. For
            // Identification, which has no base, only its own rows are kept, so generationUID is
            // not expected there.
            if (!derivesFrom(cls, row.owner))
                continue;
            SCOPED_TRACE(row.name);
            const Templates::SharedPtr<MetaMetadata::MetaAttribute> attribute =
                set->findMetaAttribute(label(row.label));
            // The attribute is dereferenced next. The addresses are compared there, so an equal
            // but separate element would not do.
            ASSERT_TRUE(attribute.get());
            // The attribute stands on the dictionary's own element for the label.
            EXPECT_EQ(dictionary()->findMetaElement(label(row.label)), &attribute->metaElement());
        }
    }
}

// Compares the list of sets in two ways: those named here must be present, and the total must be
// exact. The first finds a set that is missing, the second one that was added or lost elsewhere.
TEST(StandardDictionary, HoldsTheStructuralCryptographicAndDMS1Sets)
{
    // The two bytes that tell the DMS-1 sets apart. The common start of the key and the final 00
    // are added below, so "01.01" becomes the key of ProductionFramework.
    const char* const dms1[] = {"01.01", "01.02", "01.03", "10.01", "11.01", "12.01", "13.01", "14.01",
                                "14.02", "15.01", "16.01", "17.01", "17.02", "17.03", "17.04", "17.05",
                                "17.06", "18.01", "1a.02", "1a.03", "1a.04", "1b.01", "1b.02", "1c.01",
                                "1c.02", "1d.01", "1e.01", "1f.01", "20.01", "20.02", "19.01", "17.08"};
    std::vector<std::string> expected = concreteKeys("TrackableMetadataSet");
    // Added by hand because Identification has no base in the table and so is not among the
    // classes below TrackableMetadataSet.
    expected.push_back(classRow("Identification").key);
    // A check of the table itself: 31 concrete classes derive from TrackableMetadataSet, and
    // Identification makes 32. It must stand before the other keys are added.
    EXPECT_EQ(32u, expected.size());
    // The cryptographic sets have no base in the table either, so they are named one by one.
    expected.push_back(classRow("CryptographicFramework").key);
    expected.push_back(classRow("CryptographicContext").key);
    for (const char* bytes : dms1)
        expected.push_back(std::string("06.0e.2b.34.02.53.01.01.0d.01.04.01.01.") + bytes + ".00");
    // Keys were appended in several groups, and std::includes() needs a sorted range. It also
    // counts repeats: a key listed twice here would have to occur twice in the dictionary.
    std::sort(expected.begin(), expected.end());

    // These keys are not sorted here. std::includes() needs them in ascending text order, so the
    // test relies on the dictionary iterating its sets in the order of their key bytes.
    std::vector<std::string> keys;
    for (auto i = dictionary()->metaMetadataSetBegin(); i != dictionary()->metaMetadataSetEnd(); ++i)
        keys.push_back(text(i->first));
    // The expected list has 66 keys: 32 structural, 2 cryptographic and 32 of DMS-1. The
    // dictionary may hold others beside them.
    EXPECT_TRUE(std::includes(keys.begin(), keys.end(), expected.begin(), expected.end()));
    // Every concrete class of the registers but the index table segment, and
    // the library's file and generic picture descriptors, abstract there.
    EXPECT_EQ(187u, keys.size());
    // Asked for by key, because the total alone does not tell which set was left out.
    EXPECT_EQ(nullptr, dictionary()->find(key("06.0e.2b.34.02.53.01.01.0d.01.02.01.01.10.01.00")));
}

// DMS-1 reference labels fall into four families by bytes 9 to 13: single
// strong references, batches of weak references, batches of strong
// references, and arrays of strong references to locators.
TEST(StandardDictionary, DMS1ReferenceFamiliesHaveTheirElementKinds)
{
    using namespace MetaMetadata;
    // Labels are gathered per family in a std::set because one label can belong to several sets.
    // The sizes checked at the end are therefore numbers of different labels, not of attributes.
    std::map<int, std::set<std::string>> families;
    for (auto i = dictionary()->metaMetadataSetBegin(); i != dictionary()->metaMetadataSetEnd(); ++i) {
        const std::string setKey = text(i->first);
        // The first 38 characters are thirteen bytes, two digits each with twelve dots between
        // them. They are the start shared by the DMS-1 keys; sets of other kinds are left out.
        if (setKey.compare(0, 38, "06.0e.2b.34.02.53.01.01.0d.01.04.01.01") != 0)
            continue;
        for (auto a = i->second.metaAttributesBegin(); a != i->second.metaAttributesEnd(); ++a) {
            const Types::UniversalLabel& l = a->first;
            // Indexes count from 0, so these are the ninth to twelfth bytes. The eighth, l[7], is
            // not compared, as it differs between labels of the same family.
            const bool referenceLabel = l[8] == 0x06 && l[9] == 0x01 && l[10] == 0x01 && l[11] == 0x04;
            const std::string labelText = N(l.toString(Types::DOTTED_HEX));
            // Zero means that the label is in no family. The other values are the label's
            // thirteenth byte, which lets the switch below use the same numbers.
            int family = 0;
            // The fourteenth byte must be 0x40 for these three, while the locator family below
            // takes any value there. The locators label, with 06.01.01.04.06.03 from the ninth
            // byte on, gives family 6; the dmFramework label has 02.0c at the end of that stretch
            // and would give none.
            if (referenceLabel && l[13] == 0x40 && (l[12] == 0x02 || l[12] == 0x03 || l[12] == 0x05))
                family = l[12];
            else if (referenceLabel && l[12] == 0x06)
                family = 0x06;
            if (!family)
                continue;
            SCOPED_TRACE(setKey + " " + labelText);
            // Counted before the element is looked at, so a failed EXPECT below does not also
            // upset the totals.
            families[family].insert(labelText);
            const MetaElement& element = a->second->metaElement();
            // Null for family 2, which is made of single references; the other branches demand it
            // before use.
            const auto* collection = dynamic_cast<const MetaReferenceCollection*>(&element);
            switch (family) {
            case 0x02:
                EXPECT_NE(nullptr, dynamic_cast<const MetaReferenceElement*>(&element));
                EXPECT_EQ(Id::StrongReference, element.dataType());
                break;
            case 0x03:
            case 0x05:
                // The item type is read through this pointer. The ASSERT stands in the test body,
                // so a failure here ends the whole test and the totals are not checked.
                ASSERT_NE(nullptr, collection);
                EXPECT_EQ(Id::Batch, element.dataType());
                // Families 3 and 5 are both batches, and only the item type tells them apart: weak
                // for 3, strong for 5.
                EXPECT_EQ(family == 0x03 ? Id::WeakReference : Id::StrongReference, collection->dataSubType());
                break;
            case 0x06:
                ASSERT_NE(nullptr, collection);
                EXPECT_EQ(Id::Array, element.dataType());
                EXPECT_EQ(Id::StrongReference, collection->dataSubType());
                // Exact equality, stricter than expectTargets(): the network and text locators and
                // nothing else. Both lists are sorted, so they can be compared element by element.
                EXPECT_EQ(concreteKeys("Locator"), texts(collection->allowedMetadataSets()));
                break;
            }
        }
    }
    // The totals keep the test from passing when the filters above match nothing. Together they
    // make 46 labels; a change in the masks or in the dictionary's DMS-1 sets shows here.
    EXPECT_EQ(6u, families[0x02].size());
    EXPECT_EQ(7u, families[0x03].size());
    EXPECT_EQ(30u, families[0x05].size());
    EXPECT_EQ(3u, families[0x06].size());
}

// Goes through each attribute of each set, not only those in the tables above, so it also covers
// the register classes that no row names.
TEST(StandardDictionary, EveryAttributeHasAnEmptySemanticsTextAndEveryElementAName)
{
    unsigned attributes = 0;
    for (auto i = dictionary()->metaMetadataSetBegin(); i != dictionary()->metaMetadataSetEnd(); ++i) {
        const MetaMetadata::MetaMetadataSet& set = i->second;
        // The name must be there for the call not to throw; the value is not looked at here.
        EXPECT_NO_THROW(set.getProperty(VELMORA_W("name")));
        // The counter goes up in the loop header together with the iterator, so it counts the
        // attributes visited over all sets.
        for (auto a = set.metaAttributesBegin(); a != set.metaAttributesEnd(); ++a, ++attributes) {
            SCOPED_TRACE(text(set.key()) + " " + N(a->first.toString(Types::DOTTED_HEX)));
            EXPECT_EQ("", N(a->second->getProperty(VELMORA_W("RequiresSemanticsValidation"))));
            EXPECT_NE("", N(a->second->metaElement().getProperty(VELMORA_W("name"))));
            // An attribute has a static tag exactly when its label has one.
            const Types::LocalTag* tag = dictionary()->find(a->first);
            // Both sides are turned into booleans, so the check passes when both tags are present
            // or both are absent. It has to be an ASSERT: with a tag on one side only, the
            // comparison below would dereference null.
            ASSERT_EQ(tag != nullptr, a->second->staticLocalTag() != nullptr);
            if (tag) {
                // Compares the tags by value; the attribute and the dictionary need not share one
                // object.
                EXPECT_EQ(*tag, *a->second->staticLocalTag());
            }
        }
    }
    // An attribute that several sets inherit is counted once for each of them. The bound only
    // shows that the loops really ran over a filled dictionary.
    EXPECT_GT(attributes, 1000u);
}

// Spot checks of the names the dictionary gives its elements. The table of properties cannot serve
// for this, as its names are spelt in the library's way: the last label here is "chunckData"
// there.
TEST(StandardDictionary, NamesAreTheRegisterSymbols)
{
    struct Case {
        const char* label;
        const char* name;
    } const cases[] = {
        {"06.0e.2b.34.01.01.01.01.01.01.15.02.00.00.00.00", "InstanceID"},
        {"06.0e.2b.34.01.01.01.02.06.01.01.04.05.01.00.00", "Packages"},
        {"06.0e.2b.34.01.01.01.08.04.07.04.00.00.00.00.00", "ChunkData"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const MetaMetadata::MetaElement* element = dictionary()->findMetaElement(label(c.label));
        ASSERT_NE(nullptr, element);
        EXPECT_EQ(c.name, N(element->getProperty(VELMORA_W("name"))));
    }
}

// A few chosen properties with their tag and status. The two come from different places: the
// status belongs to the attribute within one set, the tag to the label throughout the dictionary.
TEST(StandardDictionary, StaticTagsAndRequiredStatusFollowTheRegisters)
{
    using MetaMetadata::AttributeRequiredStatus;
    struct Case {
        // A name from CLASSES. It has to be a concrete class, because its key is turned into bytes
        // for the lookup.
        const char* set;
        const char* label;
        const char* tag; // nullptr: dynamic
        AttributeRequiredStatus::Status status;
    } const cases[] = {
        {"ContentStorage", "06.0e.2b.34.01.01.01.02.06.01.01.04.05.01.00.00", "19.01", AttributeRequiredStatus::REQUIRED},
        {"Preface", "06.0e.2b.34.01.01.01.01.01.01.15.02.00.00.00.00", "3c.0a", AttributeRequiredStatus::OPTIONAL},
        {"Preface", "06.0e.2b.34.01.01.01.04.06.01.01.04.01.08.00.00", "3b.08", AttributeRequiredStatus::OPTIONAL},
        {"TimelineTrack", "06.0e.2b.34.01.01.01.02.01.07.01.01.00.00.00.00", "48.01", AttributeRequiredStatus::REQUIRED},
        {"MPEG2VideoDescriptor", "06.0e.2b.34.01.01.01.05.04.01.06.02.01.0b.00.00", nullptr, AttributeRequiredStatus::OPTIONAL},
        {"JPEG2000PictureSubDescriptor", "06.0e.2b.34.01.01.01.0a.04.01.06.03.01.00.00.00", nullptr, AttributeRequiredStatus::REQUIRED},
        {"AES3AudioEssenceDescriptor", "06.0e.2b.34.01.01.01.11.04.02.05.01.07.00.00.00", nullptr, AttributeRequiredStatus::OPTIONAL},
        {"ClipFramework", "06.0e.2b.34.01.01.01.07.01.01.15.09.00.00.00.00", nullptr, AttributeRequiredStatus::OPTIONAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.set) + " " + c.label);
        // classRow() throws on an unknown name, so a slip in the cases shows as an error of its
        // own and not as a missing set.
        const MetaMetadata::MetaMetadataSet* set = dictionary()->find(key(classRow(c.set).key));
        ASSERT_NE(nullptr, set);
        const Templates::SharedPtr<MetaMetadata::MetaAttribute> attribute = set->findMetaAttribute(label(c.label));
        // Shows that the label is a property of this set, inherited ones included: trackID is
        // asked of TimelineTrack but listed under Track.
        ASSERT_TRUE(attribute.get());
        EXPECT_EQ(c.status, attribute->requiredStatus());
        // Passing a label to find() gives a local tag, or null when the label has no static one.
        const Types::LocalTag* tag = dictionary()->find(label(c.label));
        if (c.tag) {
            // The tag is dereferenced for its text, so a missing one must stop the test before
            // that.
            ASSERT_NE(nullptr, tag);
            // A tag is two bytes, compared in the dotted form used above, as "3c.0a".
            EXPECT_EQ(c.tag, N(tag->toString(Types::DOTTED_HEX)));
        } else {
            // A label expected to be dynamic must have no tag in the dictionary, since a dynamic
            // one is assigned only in a file's primer.
            EXPECT_EQ(nullptr, tag);
        }
    }
}

// Tells the two entry points apart: buildStandardDictionary() must make a new object, while
// standardDictionary() must go on giving the one that dictionary() holds.
TEST(StandardDictionary, BuildingAgainGivesAnEqualDictionaryOfItsOwn)
{
    const Templates::SharedPtr<MetaMetadata::Dictionary> other = VelmoraDictionary::buildStandardDictionary();
    EXPECT_NE(dictionary().get(), other.get());
    // dictionary() keeps the pointer from its first call, so this asks whether a later call to
    // standardDictionary() still leads to the same object.
    EXPECT_EQ(dictionary().get(), VelmoraDictionary::standardDictionary().get());
    auto a = dictionary()->metaMetadataSetBegin();
    auto b = other->metaMetadataSetBegin();
    // Both are walked in step, so the sets must come in the same order. The loop stops at the end
    // of the shorter one, which keeps either iterator from running past its end.
    for (; a != dictionary()->metaMetadataSetEnd() && b != other->metaMetadataSetEnd(); ++a, ++b) {
        EXPECT_EQ(a->first, b->first);
        // Equality is judged by the keys and by the number of attributes in each set; the
        // attributes themselves are not compared.
        EXPECT_EQ(a->second.metaAttributeCount(), b->second.metaAttributeCount());
    }
    // Both iterators must have reached the end. If one dictionary had an extra set after the last
    // common one, the loop alone would not notice it.
    EXPECT_TRUE(a == dictionary()->metaMetadataSetEnd() && b == other->metaMetadataSetEnd());
}
