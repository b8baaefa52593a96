/*
 * Connects the keys of the structural sets with functions that construct the matching classes, and
 * enters these pairs in a MetadataSetFactory. One table drives both entry points:
 * registerStructuralCreators() fills the factory it is given, initialize() the shared instance.
 * Intermediate classes such as Track, GenericPackage or Locator have no entry, because the table
 * lists concrete classes. A new concrete class needs a line in the table before a factory filled
 * from here can create it.
 */
#include "../MetadataSetFactory_impl.h"

#include "Metadata/Structural/ContentStorage.h"
#include "Metadata/Structural/DataDescriptors.h"
#include "Metadata/Structural/EssenceContainerData.h"
#include "Metadata/Structural/GenericDescriptor.h"
#include "Metadata/Structural/GenericPackage.h"
#include "Metadata/Structural/Identification.h"
#include "Metadata/Structural/Locators.h"
#include "Metadata/Structural/PictureDescriptors.h"
#include "Metadata/Structural/Preface.h"
#include "Metadata/Structural/Sequence.h"
#include "Metadata/Structural/SoundDescriptors.h"
#include "Metadata/Structural/Structural.h"
#include "Metadata/Structural/StructuralMetadataKeys.h"
#include "Metadata/Structural/Track.h"

namespace Velmora {
namespace Metadata {
namespace Structural {

namespace {

// One instance of this template per class gives all creators the same signature. The key argument
// is left unnamed and unused, since the type C already determines what is built. The new object is
// returned as a plain pointer and not kept here.
template <typename C>
MetadataSet* create(const KLV::Key&, const MetaMetadata::MetaMetadataSet* definition, MetadataSetOwner* owner)
{
    return new C(definition, owner);
}

struct Entry {
    // A function instead of the key itself: the table then holds only addresses, and the keys are
    // not read until registration. This keeps it independent of the order in which static objects
    // are initialised.
    const KLV::Key& (*key)();
    MetadataSetCreator creator;
};

namespace Keys = StructuralMetadataKeys;

// The 32 concrete structural classes, in the factory's order.
const Entry creators[] = {
    {&Keys::aes3AudioEssenceDescriptor, &create<AES3AudioEssenceDescriptor>},
    {&Keys::ancPacketsDescriptor, &create<ANCPacketsDescriptor>},
    {&Keys::cdciEssenceDescriptor, &create<CDCIEssenceDescriptor>},
    {&Keys::contentStorage, &create<ContentStorage>},
    {&Keys::dmSegment, &create<DMSegment>},
    {&Keys::dmSourceClip, &create<DMSourceClip>},
    {&Keys::essenceContainerData, &create<EssenceContainerData>},
    {&Keys::eventTrack, &create<EventTrack>},
    {&Keys::fileDescriptor, &create<FileDescriptor>},
    {&Keys::genericDataEssenceDescriptor, &create<GenericDataEssenceDescriptor>},
    {&Keys::genericPictureEssenceDescriptor, &create<GenericPictureEssenceDescriptor>},
    {&Keys::genericSoundEssenceDescriptor, &create<GenericSoundEssenceDescriptor>},
    {&Keys::identification, &create<Identification>},
    {&Keys::jpeg2000PictureSubDescriptor, &create<JPEG2000PictureSubDescriptor>},
    {&Keys::materialPackage, &create<MaterialPackage>},
    {&Keys::mpeg2VideoDescriptor, &create<MPEG2VideoDescriptor>},
    {&Keys::multipleDescriptor, &create<MultipleDescriptor>},
    {&Keys::networkLocator, &create<NetworkLocator>},
    {&Keys::preface, &create<Preface>},
    {&Keys::rgbaEssenceDescriptor, &create<RGBAEssenceDescriptor>},
    {&Keys::sequence, &create<Sequence>},
    {&Keys::sourceClip, &create<SourceClip>},
    {&Keys::sourcePackage, &create<SourcePackage>},
    {&Keys::smpte331MTimeDateItemDescriptor, &create<SMPTE331MTimeDateItemDescriptor>},
    {&Keys::staticTrack, &create<StaticTrack>},
    {&Keys::textLocator, &create<TextLocator>},
    {&Keys::timecodeComponent, &create<TimecodeComponent>},
    {&Keys::timelineTrack, &create<TimelineTrack>},
    {&Keys::unknownChunkSet, &create<UnknownChunkSet>},
    {&Keys::vbiDataDescriptor, &create<VBIDataDescriptor>},
    {&Keys::waveAudioEssenceDescriptor, &create<WAVEAudioEssenceDescriptor>},
    {&Keys::waveAudioPhysicalDescriptor, &create<WAVEAudioPhysicalDescriptor>},
};

// Calls each key function at this point and passes the key on with its creator, in table order.
void registerAll(MetadataSetFactory& factory)
{
    for (const Entry& entry : creators)
        factory.registerCreator(entry.key(), entry.creator);
}

} // namespace

void registerStructuralCreators(MetadataSetFactory& factory)
{
    registerAll(factory);
}

// The same creators again; the AES3 key twice, as it always was.
void initialize()
{
    // Works on the one shared factory, unlike registerStructuralCreators(), which leaves that
    // instance alone unless it is the one passed in.
    MetadataSetFactory& factory = MetadataSetFactory::instance();
    registerAll(factory);
    factory.registerCreator(Keys::aes3AudioEssenceDescriptor(), &create<AES3AudioEssenceDescriptor>);
}

} // namespace Structural
} // namespace Metadata
} // namespace Velmora
