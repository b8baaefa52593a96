// Every structural key yields its own class from the set factory, other keys
// a plain set; initialize changes no registration.
#include "Metadata/DMS1/DMS1MetadataKeys.h"
#include "Metadata/MetadataSet.h"
#include "Metadata/MetadataSetFactory.h"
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

#include <gtest/gtest.h>

#include <memory>
#include <typeinfo>

using namespace Velmora;
using namespace Velmora::Metadata::Structural;
namespace Keys = StructuralMetadataKeys;

namespace {

// The key is a function pointer, called only when a test runs. The type can be held by reference
// because type_info objects live until the program ends.
struct FactoryCase {
    const char* name;
    const KLV::Key& (*key)();
    const std::type_info& type;
};

// Builds a row from one key name, so the traced name and the function cannot disagree: sequence
// gives "sequence", &Keys::sequence and the class's typeid.
#define CASE(key, C)                                                                                         \
    {                                                                                                        \
#key, &Keys::key, typeid(C)                                                                          \
    }
// The two cryptographic keys come from the structural key list as well, yet they expect the plain
// base class. The DMS1 rows are written out because the macro looks only in Keys.
const FactoryCase factoryCases[] = {
    CASE(aes3AudioEssenceDescriptor, AES3AudioEssenceDescriptor),
    CASE(ancPacketsDescriptor, ANCPacketsDescriptor),
    CASE(cdciEssenceDescriptor, CDCIEssenceDescriptor),
    CASE(contentStorage, ContentStorage),
    CASE(dmSegment, DMSegment),
    CASE(dmSourceClip, DMSourceClip),
    CASE(essenceContainerData, EssenceContainerData),
    CASE(eventTrack, EventTrack),
    CASE(fileDescriptor, FileDescriptor),
    CASE(genericDataEssenceDescriptor, GenericDataEssenceDescriptor),
    CASE(genericPictureEssenceDescriptor, GenericPictureEssenceDescriptor),
    CASE(genericSoundEssenceDescriptor, GenericSoundEssenceDescriptor),
    CASE(identification, Identification),
    CASE(jpeg2000PictureSubDescriptor, JPEG2000PictureSubDescriptor),
    CASE(materialPackage, MaterialPackage),
    CASE(mpeg2VideoDescriptor, MPEG2VideoDescriptor),
    CASE(multipleDescriptor, MultipleDescriptor),
    CASE(networkLocator, NetworkLocator),
    CASE(preface, Preface),
    CASE(rgbaEssenceDescriptor, RGBAEssenceDescriptor),
    CASE(sequence, Sequence),
    CASE(sourceClip, SourceClip),
    CASE(sourcePackage, SourcePackage),
    CASE(smpte331MTimeDateItemDescriptor, SMPTE331MTimeDateItemDescriptor),
    CASE(staticTrack, StaticTrack),
    CASE(textLocator, TextLocator),
    CASE(timecodeComponent, TimecodeComponent),
    CASE(timelineTrack, TimelineTrack),
    CASE(unknownChunkSet, UnknownChunkSet),
    CASE(vbiDataDescriptor, VBIDataDescriptor),
    CASE(waveAudioEssenceDescriptor, WAVEAudioEssenceDescriptor),
    CASE(waveAudioPhysicalDescriptor, WAVEAudioPhysicalDescriptor),
    CASE(cryptographicContext, Metadata::MetadataSet),
    CASE(cryptographicFramework, Metadata::MetadataSet),
    {"dms1 clipFramework", &Metadata::DMS1::DMS1MetadataKeys::clipFramework, typeid(Metadata::MetadataSet)},
    {"dms1 scene", &Metadata::DMS1::DMS1MetadataKeys::sceneFramework, typeid(Metadata::MetadataSet)},
};
#undef CASE

// Checks the whole table against the factory's current registrations. A failed ASSERT leaves only
// this function, so the remaining rows are skipped while the calling test goes on.
void expectEveryClass()
{
    for (const FactoryCase& c : factoryCases) {
        SCOPED_TRACE(c.name);
        // The caller owns what the factory creates; the pointer deletes each set at the end of its
        // pass.
        std::unique_ptr<Metadata::MetadataSet> set(
            Metadata::MetadataSetFactory::instance().create(c.key(), nullptr, nullptr));
        ASSERT_NE(nullptr, set.get());
        // typeid of the object gives its exact class. A dynamic_cast would also accept a derived
        // class, so a key registered for too specific a class would go unnoticed.
        EXPECT_TRUE(typeid(*set) == c.type) << typeid(*set).name();
        EXPECT_EQ(c.key(), set->key());
    }
}

// This test does not call initialize(), so it relies on the registrations being in place without
// it.
TEST(SetFactory, EachKeyItsClass)
{
    expectEveryClass();
}

// The second call checks that repeating initialize() is harmless too, not just calling it once.
TEST(SetFactory, InitializeChangesNoRegistration)
{
    initialize();
    expectEveryClass();
    initialize();
    expectEveryClass();
}

} // namespace
