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

template <typename C>
MetadataSet* create(const KLV::Key&, const MetaMetadata::MetaMetadataSet* definition, MetadataSetOwner* owner)
{
    return new C(definition, owner);
}

} // namespace

// The 32 concrete structural classes, in the factory's order.
void registerStructuralCreators(MetadataSetFactory& factory)
{
    namespace Keys = StructuralMetadataKeys;
    factory.registerCreator(Keys::aes3AudioEssenceDescriptor(), &create<AES3AudioEssenceDescriptor>);
    factory.registerCreator(Keys::ancPacketsDescriptor(), &create<ANCPacketsDescriptor>);
    factory.registerCreator(Keys::cdciEssenceDescriptor(), &create<CDCIEssenceDescriptor>);
    factory.registerCreator(Keys::contentStorage(), &create<ContentStorage>);
    factory.registerCreator(Keys::dmSegment(), &create<DMSegment>);
    factory.registerCreator(Keys::dmSourceClip(), &create<DMSourceClip>);
    factory.registerCreator(Keys::essenceContainerData(), &create<EssenceContainerData>);
    factory.registerCreator(Keys::eventTrack(), &create<EventTrack>);
    factory.registerCreator(Keys::fileDescriptor(), &create<FileDescriptor>);
    factory.registerCreator(Keys::genericDataEssenceDescriptor(), &create<GenericDataEssenceDescriptor>);
    factory.registerCreator(Keys::genericPictureEssenceDescriptor(),
                            &create<GenericPictureEssenceDescriptor>);
    factory.registerCreator(Keys::genericSoundEssenceDescriptor(), &create<GenericSoundEssenceDescriptor>);
    factory.registerCreator(Keys::identification(), &create<Identification>);
    factory.registerCreator(Keys::jpeg2000PictureSubDescriptor(), &create<JPEG2000PictureSubDescriptor>);
    factory.registerCreator(Keys::materialPackage(), &create<MaterialPackage>);
    factory.registerCreator(Keys::mpeg2VideoDescriptor(), &create<MPEG2VideoDescriptor>);
    factory.registerCreator(Keys::multipleDescriptor(), &create<MultipleDescriptor>);
    factory.registerCreator(Keys::networkLocator(), &create<NetworkLocator>);
    factory.registerCreator(Keys::preface(), &create<Preface>);
    factory.registerCreator(Keys::rgbaEssenceDescriptor(), &create<RGBAEssenceDescriptor>);
    factory.registerCreator(Keys::sequence(), &create<Sequence>);
    factory.registerCreator(Keys::sourceClip(), &create<SourceClip>);
    factory.registerCreator(Keys::sourcePackage(), &create<SourcePackage>);
    factory.registerCreator(Keys::smpte331MTimeDateItemDescriptor(),
                            &create<SMPTE331MTimeDateItemDescriptor>);
    factory.registerCreator(Keys::staticTrack(), &create<StaticTrack>);
    factory.registerCreator(Keys::textLocator(), &create<TextLocator>);
    factory.registerCreator(Keys::timecodeComponent(), &create<TimecodeComponent>);
    factory.registerCreator(Keys::timelineTrack(), &create<TimelineTrack>);
    factory.registerCreator(Keys::unknownChunkSet(), &create<UnknownChunkSet>);
    factory.registerCreator(Keys::vbiDataDescriptor(), &create<VBIDataDescriptor>);
    factory.registerCreator(Keys::waveAudioEssenceDescriptor(), &create<WAVEAudioEssenceDescriptor>);
    factory.registerCreator(Keys::waveAudioPhysicalDescriptor(), &create<WAVEAudioPhysicalDescriptor>);
}

// The same creators again; the AES3 key twice, as it always was.
void initialize()
{
    namespace Keys = StructuralMetadataKeys;
    MetadataSetFactory& factory = MetadataSetFactory::instance();
    factory.registerCreator(Keys::aes3AudioEssenceDescriptor(), &create<AES3AudioEssenceDescriptor>);
    factory.registerCreator(Keys::ancPacketsDescriptor(), &create<ANCPacketsDescriptor>);
    factory.registerCreator(Keys::cdciEssenceDescriptor(), &create<CDCIEssenceDescriptor>);
    factory.registerCreator(Keys::contentStorage(), &create<ContentStorage>);
    factory.registerCreator(Keys::dmSegment(), &create<DMSegment>);
    factory.registerCreator(Keys::dmSourceClip(), &create<DMSourceClip>);
    factory.registerCreator(Keys::essenceContainerData(), &create<EssenceContainerData>);
    factory.registerCreator(Keys::eventTrack(), &create<EventTrack>);
    factory.registerCreator(Keys::fileDescriptor(), &create<FileDescriptor>);
    factory.registerCreator(Keys::genericDataEssenceDescriptor(), &create<GenericDataEssenceDescriptor>);
    factory.registerCreator(Keys::genericPictureEssenceDescriptor(),
                            &create<GenericPictureEssenceDescriptor>);
    factory.registerCreator(Keys::genericSoundEssenceDescriptor(), &create<GenericSoundEssenceDescriptor>);
    factory.registerCreator(Keys::identification(), &create<Identification>);
    factory.registerCreator(Keys::jpeg2000PictureSubDescriptor(), &create<JPEG2000PictureSubDescriptor>);
    factory.registerCreator(Keys::materialPackage(), &create<MaterialPackage>);
    factory.registerCreator(Keys::mpeg2VideoDescriptor(), &create<MPEG2VideoDescriptor>);
    factory.registerCreator(Keys::multipleDescriptor(), &create<MultipleDescriptor>);
    factory.registerCreator(Keys::networkLocator(), &create<NetworkLocator>);
    factory.registerCreator(Keys::preface(), &create<Preface>);
    factory.registerCreator(Keys::rgbaEssenceDescriptor(), &create<RGBAEssenceDescriptor>);
    factory.registerCreator(Keys::sequence(), &create<Sequence>);
    factory.registerCreator(Keys::smpte331MTimeDateItemDescriptor(),
                            &create<SMPTE331MTimeDateItemDescriptor>);
    factory.registerCreator(Keys::sourceClip(), &create<SourceClip>);
    factory.registerCreator(Keys::sourcePackage(), &create<SourcePackage>);
    factory.registerCreator(Keys::staticTrack(), &create<StaticTrack>);
    factory.registerCreator(Keys::textLocator(), &create<TextLocator>);
    factory.registerCreator(Keys::timecodeComponent(), &create<TimecodeComponent>);
    factory.registerCreator(Keys::timelineTrack(), &create<TimelineTrack>);
    factory.registerCreator(Keys::unknownChunkSet(), &create<UnknownChunkSet>);
    factory.registerCreator(Keys::vbiDataDescriptor(), &create<VBIDataDescriptor>);
    factory.registerCreator(Keys::waveAudioEssenceDescriptor(), &create<WAVEAudioEssenceDescriptor>);
    factory.registerCreator(Keys::waveAudioPhysicalDescriptor(), &create<WAVEAudioPhysicalDescriptor>);
    factory.registerCreator(Keys::aes3AudioEssenceDescriptor(), &create<AES3AudioEssenceDescriptor>);
}

} // namespace Structural
} // namespace Metadata
} // namespace Velmora
