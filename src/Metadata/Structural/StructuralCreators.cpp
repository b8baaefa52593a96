#include "../MetadataSetFactory_impl.h"

#include "Metadata/Structural/ContentStorage.h"
#include "Metadata/Structural/EssenceContainerData.h"
#include "Metadata/Structural/GenericDescriptor.h"
#include "Metadata/Structural/GenericPackage.h"
#include "Metadata/Structural/Identification.h"
#include "Metadata/Structural/Preface.h"
#include "Metadata/Structural/Sequence.h"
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

// The classes with typed accessors so far, in the factory's order; the
// descriptor classes whose accessors are still to come keep plain sets.
void registerStructuralCreators(MetadataSetFactory& factory)
{
    namespace Keys = StructuralMetadataKeys;
    factory.registerCreator(Keys::contentStorage(), &create<ContentStorage>);
    factory.registerCreator(Keys::dmSegment(), &create<DMSegment>);
    factory.registerCreator(Keys::dmSourceClip(), &create<DMSourceClip>);
    factory.registerCreator(Keys::essenceContainerData(), &create<EssenceContainerData>);
    factory.registerCreator(Keys::eventTrack(), &create<EventTrack>);
    factory.registerCreator(Keys::fileDescriptor(), &create<FileDescriptor>);
    factory.registerCreator(Keys::identification(), &create<Identification>);
    factory.registerCreator(Keys::materialPackage(), &create<MaterialPackage>);
    factory.registerCreator(Keys::multipleDescriptor(), &create<MultipleDescriptor>);
    factory.registerCreator(Keys::preface(), &create<Preface>);
    factory.registerCreator(Keys::sequence(), &create<Sequence>);
    factory.registerCreator(Keys::sourceClip(), &create<SourceClip>);
    factory.registerCreator(Keys::sourcePackage(), &create<SourcePackage>);
    factory.registerCreator(Keys::staticTrack(), &create<StaticTrack>);
    factory.registerCreator(Keys::timecodeComponent(), &create<TimecodeComponent>);
    factory.registerCreator(Keys::timelineTrack(), &create<TimelineTrack>);
}

} // namespace Structural
} // namespace Metadata
} // namespace Velmora
