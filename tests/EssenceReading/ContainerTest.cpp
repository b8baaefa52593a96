// The content storage reader's positions and hand-backs on a fixture, and
// the essence reader's package position with tracks of two edit rates.
#include "EssenceReadingTesting.h"

#include "MXFIO/ContentStorageProfile.h"
#include "MXFIO/ContentStorageReader.h"
#include "MXFIO/EssenceElementKeys.h"
#include "Metadata/Structural/Sequence.h"
#include "Metadata/Structural/Track.h"

using namespace Velmora;
using namespace Velmora::Metadata::Structural;
using namespace EssenceReadingTesting;
using MXFIO::EssenceReader;
using Templates::Rational;

namespace {

std::unique_ptr<MXFIO::ContentStorageReader> containerOf(OpenFile& file)
{
    return std::unique_ptr<MXFIO::ContentStorageReader>(new MXFIO::ContentStorageReader(
        file.reader, file.containerData(), true, true, Templates::SharedPtr<MXFIO::ContentStorageProfile>()));
}

// The next packet that is no fill item.
Templates::auto_ptr<KLV::Packet> nextElement(MXFIO::ContentStorageReader& container)
{
    Templates::auto_ptr<KLV::Packet> packet = container.nextKLV(4096);
    while (packet.get() != nullptr && KLV::isFillItem(packet->key())) {
        container.discardKLVPacket(packet);
        packet = container.nextKLV(4096);
    }
    return packet;
}

// The next packet of the element, the others handed back.
Templates::auto_ptr<KLV::Packet> nextOf(MXFIO::ContentStorageReader& container, unsigned int trackNumber)
{
    Templates::auto_ptr<KLV::Packet> packet = container.nextKLV(4096);
    while (packet.get() != nullptr && MXFIO::key2TrackNumber(packet->key()) != trackNumber) {
        container.discardKLVPacket(packet);
        packet = container.nextKLV(4096);
    }
    return packet;
}

const unsigned int SYSTEM = 0x04010100;
const unsigned int PICTURE = 0x15010500;
const unsigned int SOUND = 0x16010300;

} // namespace

// op1a_mpeg2_pcm: content packages of a system item, a picture and a sound
// element.
TEST(Container, EditUnitAndElementIndexFollowSeeksAndReads)
{
    OpenFile file(VelmoraTest::fixtureBytes("op1a_mpeg2_pcm.mxf"));
    auto container = containerOf(file);
    const std::vector<Probed> probed = probedPackets("op1a_mpeg2_pcm");
    EXPECT_EQ(10, container->duration());
    EXPECT_EQ(Rational<int>(25, 1), container->editRate().value());
    const Templates::vector<unsigned int> elements = container->elements();
    ASSERT_EQ(3u, elements.size());
    EXPECT_EQ(SYSTEM & 0xFF00FFFF, elements[0]);
    EXPECT_EQ(PICTURE & 0xFF00FFFF, elements[1]);
    EXPECT_EQ(SOUND & 0xFF00FFFF, elements[2]);

    // The system item opens each content package.
    ASSERT_TRUE(container->seek(4));
    EXPECT_EQ(4, container->editUnit());
    Templates::auto_ptr<KLV::Packet> packet = nextElement(*container);
    ASSERT_NE(nullptr, packet.get());
    EXPECT_EQ(SYSTEM, MXFIO::key2TrackNumber(packet->key()));
    EXPECT_EQ(5, container->editUnit());
    EXPECT_EQ(1u, container->nextElementIndex());
    packet = nextOf(*container, PICTURE);
    EXPECT_EQ(probed[8].pos, packet->keyAbsoluteOffset());
    EXPECT_EQ(2u, container->nextElementIndex());
    packet = nextOf(*container, SOUND);
    EXPECT_EQ(probed[9].pos, packet->keyAbsoluteOffset());
    EXPECT_EQ(0u, container->nextElementIndex());
    EXPECT_EQ(5, container->editUnit());

    // The picture is found where its package starts, behind the system
    // item: the package is read from its start. The sound lies inside it.
    ASSERT_TRUE(container->fineSeek(6, PICTURE));
    EXPECT_EQ(6, container->editUnit());
    EXPECT_EQ(0u, container->nextElementIndex());
    packet = nextElement(*container);
    EXPECT_EQ(SYSTEM, MXFIO::key2TrackNumber(packet->key()));
    EXPECT_EQ(7, container->editUnit());
    ASSERT_TRUE(container->fineSeek(6, SOUND));
    EXPECT_EQ(7, container->editUnit());
    EXPECT_EQ(2u, container->nextElementIndex());
    packet = nextElement(*container);
    EXPECT_EQ(probed[13].pos, packet->keyAbsoluteOffset());
    EXPECT_EQ(7, container->editUnit());

    EXPECT_FALSE(container->seek(-1));
    EXPECT_FALSE(container->seek(10));
    EXPECT_TRUE(container->seek(9));
}

// System items handed back reach the registered listener; the essence
// reader hands back every packet that is no element of the track it reads.
TEST(Container, SystemItemsReachTheListener)
{
    struct Keeper : MXFIO::SystemItemKLVPacketListener {
        void systemItemPacket(Templates::auto_ptr<KLV::Packet> packet) override
        {
            keys.push_back(MXFIO::key2TrackNumber(packet->key()));
        }
        std::vector<unsigned int> keys;
    } keeper;
    OpenFile file(VelmoraTest::fixtureBytes("d10_imx30.mxf"));
    auto reader = essenceReader(file, *file.material());
    reader->registerKLVPacketListener(&keeper);
    EXPECT_EQ(2u, readAll(*reader).size());
    ASSERT_FALSE(keeper.keys.empty());
    for (unsigned int number : keeper.keys)
        EXPECT_EQ(0x04u, number >> 24);
    const std::size_t handed = keeper.keys.size();
    reader->unregisterKLVPacketListener();
    reader->rewind();
    EXPECT_EQ(2u, readAll(*reader).size());
    EXPECT_EQ(handed, keeper.keys.size());
}

// Sound at 48000/1 in a 25/1 container: each element carries 1920 edit
// units, and the package position grows by the time each period covers.
TEST(Container, TracksOfTwoEditRates)
{
    OpenFile file(VelmoraTest::fixtureBytes("op1a_mpeg2_pcm.mxf"));
    const Types::Rational rate(48000, 1);
    const Types::Length length(10 * 1920);
    for (GenericPackage* p : std::vector<GenericPackage*>{file.material(), file.filePackages().front()}) {
        TimelineTrack* sound = dynamic_cast<TimelineTrack*>(p->track(Types::UInt32(3)));
        ASSERT_NE(nullptr, sound);
        sound->editRate(&rate);
        sound->sequence()->duration(&length);
        sound->sequence()->structuralComponent(0)->duration(&length);
    }
    auto reader = essenceReader(file, *file.material());
    EssenceReader::ElementEditUnit unit;
    for (int period = 1; period <= 10; ++period) {
        SCOPED_TRACE(period);
        reader->nextElementEditUnit(4096, unit);
        ASSERT_NE(nullptr, unit.packet.get());
        EXPECT_EQ(2u, unit.trackID);
        EXPECT_EQ(1u, unit.editUnitCount);
        reader->nextElementEditUnit(4096, unit);
        ASSERT_NE(nullptr, unit.packet.get());
        EXPECT_EQ(3u, unit.trackID);
        EXPECT_EQ(1920u, unit.editUnitCount);
        EXPECT_EQ(1920 * (period - 1), unit.position);
        EXPECT_EQ(Rational<long long>(1, 25), unit.duration);
        EXPECT_EQ(Rational<long long>(period, 25), reader->position());
    }
    reader->nextElementEditUnit(4096, unit);
    EXPECT_EQ(nullptr, unit.packet.get());
}
