/*
 * Builds a clip framework and ties it to a timeline track through two linked sets: a DM segment
 * added to the track's sequence, and the framework that this segment refers to. Both sets are made
 * by the same PartitionMetadata. The caller gets back the framework, already carrying its language
 * code and clip kind, while the segment is reached through the sequence.
 */
#include "Metadata/DMS1/ClipFramework.h"

#include "Exceptions/Exceptions.h"
#include "Metadata/DMS1/DMS1MetadataKeys.h"
#include "Metadata/DMS1/DMS1MetadataULs.h"
#include "Metadata/MetadataSet.h"
#include "Metadata/PartitionMetadata.h"
#include "Metadata/SimpleElement.h"
#include "Metadata/Structural/DMSegment.h"
#include "Metadata/Structural/DataDefinitionULs.h"
#include "Metadata/Structural/StructuralMetadataKeys.h"
#include "Metadata/Structural/TimelineTrack.h"
#include "Metadata/Structural/Visitors/MetadataSetVisitor.h"
#include "Metadata/Visitors/ElementVisitor.h"
#include "Platform/Portability.h"
#include "Types/ISO7String.h"
#include "Types/StringRepresentationEncodingType.h"
#include "Types/UTF16String.h"
#include "Types/UniversalLabel.h"

namespace Velmora {
namespace Metadata {
namespace DMS1 {

namespace {

// Exceptions::InvalidMetaAttribute naming the label when the dictionary
// defines the property as a collection or a reference.
SimpleElement& simpleElement(MetadataSet& set, const Types::UniversalLabel& label)
{
    // The visitor's result stays null for an element of another kind, which turns a mismatch into
    // an exception here rather than a null dereference at the set() calls.
    Visitors::GetNonConstElementVisitor<SimpleElement> get;
    set.find(label).accept(get);
    if (!get.result()) {
        Templates::wstring message = Platform::stringToWstring("The property is not a simple element: ");
        message += label.toString(Types::DOTTED_HEX);
        VELMORA_THROW(InvalidMetaAttribute, message.c_str());
    }
    return *get.result();
}

} // namespace

MetadataSet* createClipFramework(PartitionMetadata& metadata, Structural::TimelineTrack* track,
                                 const Templates::string& languageCode, ClipFrameworkClipKind kind)
{
    // Both preconditions are tested before any set is created, so a refused call leaves the
    // metadata and the track as they were.
    VELMORA_ASSERT(InvalidValue, track != nullptr, "A clip framework needs a track");
    Structural::Sequence* sequence = track->sequence();
    VELMORA_ASSERT(InvalidValue, sequence != nullptr, "A clip framework needs a track with a sequence");

    MetadataSet* created = metadata.createMetadataSet(Structural::StructuralMetadataKeys::dmSegment());
    // createMetadataSet returns the general MetadataSet; the visitor yields the same set as a
    // DMSegment, the type whose setters are needed below.
    Structural::Visitors::GetMetadataSetVisitor<Structural::DMSegment> view;
    created->accept(view);
    Structural::DMSegment* segment = view.result();
    VELMORA_ASSERT(InvalidMetadataSet, segment != nullptr,
                   "The set made for the DM segment key is no DMSegment");
    segment->dataDefinition(&Structural::DataDefinitionULs::descriptiveMetadata());
    sequence->addStructuralComponent(0, segment);

    MetadataSet* framework = metadata.createMetadataSet(DMS1MetadataKeys::clipFramework());
    simpleElement(*framework, DMS1MetadataULs::frameworkExtendedTextLanguageCode())
        .set(Templates::auto_ptr<Types::SimpleDataType>(new Types::ISO7String(languageCode.c_str())), false);
    const Templates::wstring text = clipKindToWString(kind);
    simpleElement(*framework, DMS1MetadataULs::clipKind())
        .set(Templates::auto_ptr<Types::SimpleDataType>(new Types::UTF16String(text.c_str())), false);
    // Linked last, so a set() that throws above cannot leave the segment referring to a framework
    // without its language code or kind.
    segment->dmFramework(framework);
    return framework;
}

} // namespace DMS1
} // namespace Metadata
} // namespace Velmora
