// The descriptor, locator and chunk accessors: value arrays, the AES3 byte
// string arrays, the chunk references, and a round trip of every kind.
#include "DictionaryBuilder.h"
#include "HeaderMetadataTesting.h"
#include "StandardDictionary.h"
#include "TestSupport.h"

#include "Exceptions/Exceptions.h"
#include "Metadata/Structural/DataDescriptors.h"
#include "Metadata/Structural/Locators.h"
#include "Metadata/Structural/PictureDescriptors.h"
#include "Metadata/Structural/Preface.h"
#include "Metadata/Structural/SoundDescriptors.h"
#include "Metadata/Structural/StructuralMetadataKeys.h"
#include "Types/UUID.h"

#include <gtest/gtest.h>

using namespace Velmora;
using namespace Velmora::Metadata::Structural;
using namespace HeaderMetadataTesting;
namespace Keys = StructuralMetadataKeys;

namespace {

// Creates a set and casts it to the expected class. A failed cast is recorded but does not stop
// the test, because ASSERT cannot be used in a function that returns a value. The caller uses the
// pointer while the metadata lives and never deletes it.
template <typename C> C* make(Metadata::PartitionMetadata& m, const KLV::Key& key)
{
    C* set = dynamic_cast<C*>(m.createMetadataSet(key));
    EXPECT_NE(nullptr, set);
    return set;
}

// Makes a stream of equal bytes, so that entries can be told apart by their length and by their
// fill value.
Types::DataStream bytes(unsigned size, unsigned char fill)
{
    std::vector<unsigned char> b(size, fill);
    return Types::DataStream(b.data(), size);
}

// Covers inserting, reading and removing in a value array, then setting and clearing single
// properties inherited by the same descriptor.
TEST(DescriptorAccessors, VideoLineMapInsertsInOrder)
{
    auto m = emptyMetadata(VelmoraDictionary::standardDictionary());
    auto* d = make<MPEG2VideoDescriptor>(*m, Keys::mpeg2VideoDescriptor());
    EXPECT_EQ(0u, d->videoLineMapCount());
    Types::Int32 line(21);
    d->addVideoLineMap(0, line);
    d->addVideoLineMap(1, Types::Int32(584));
    // Inserting at 0 moves the others up: 21, 584 becomes 10, 21, 584.
    d->addVideoLineMap(0, Types::Int32(10));
    line = Types::Int32(99); // the stored entry is a copy
    ASSERT_EQ(3u, d->videoLineMapCount());
    EXPECT_EQ(10, d->videoLineMap(0)->value());
    EXPECT_EQ(21, d->videoLineMap(1)->value());
    EXPECT_EQ(584, d->videoLineMap(2)->value());
    // With three entries, 3 is the first index that cannot be read.
    EXPECT_THROW(d->videoLineMap(3), Exceptions::IndexOutOfBounds);
    // Inserting at the count itself appends, as the first two calls did; 5 would leave a gap after
    // the three entries and is refused.
    EXPECT_THROW_MESSAGE(d->addVideoLineMap(5, Types::Int32(1)), Exceptions::IndexOutOfBounds,
                         "Trying to insert an element past the end of the data");
    // Removing 21 closes the gap, so 584 moves from index 2 to index 1.
    d->removeVideoLineMap(1);
    EXPECT_EQ(584, d->videoLineMap(1)->value());
    // The CDCI and generic picture accessors answer too; null clears an
    // optional property and leaves the others.
    const Types::UInt32 width(8);
    const Types::UInt8 siting(4);
    d->colorSiting(&siting);
    d->storedWidth(&width);
    EXPECT_EQ(4, d->colorSiting()->value());
    EXPECT_EQ(8u, d->storedWidth()->value());
    d->colorSiting(nullptr);
    EXPECT_EQ(nullptr, d->colorSiting());
    EXPECT_EQ(8u, d->storedWidth()->value());
}

// The first entry fixes the entry size of its array, and later entries must match it.
TEST(DescriptorAccessors, AES3ByteStringArraysKeepOneEntrySize)
{
    auto m = emptyMetadata(VelmoraDictionary::standardDictionary());
    auto* d = make<AES3AudioEssenceDescriptor>(*m, Keys::aes3AudioEssenceDescriptor());
    // An unset single property reads as null, while an unset array reads as a count of 0.
    EXPECT_EQ(nullptr, d->channelCount());
    EXPECT_EQ(0u, d->fixedChannelStatusDataCount());
    d->addChannelStatusMode(0, Types::UInt8(2));
    EXPECT_EQ(1u, d->channelStatusModeCount());
    EXPECT_EQ(2, d->channelStatusMode(0)->value());

    // Any length for the first entry; every further entry of that array the same.
    d->addFixedChannelStatusData(0, bytes(5, 0xaa));
    d->addFixedChannelStatusData(1, bytes(5, 0xbb));
    // The listener is added after the two accepted entries, so whatever it hears comes from the
    // refused call.
    Templates::SharedPtr<RecordingListener> heard(new RecordingListener, true);
    m->addMetadataListener(heard, false);
    // The array holds 5-byte entries, so one of 24 bytes does not fit.
    EXPECT_THROW(d->addFixedChannelStatusData(2, bytes(24, 0xcc)), Exceptions::InvalidElement);
    // The size has to be checked before a change is announced, otherwise listeners would hear of
    // an entry that was never stored.
    EXPECT_TRUE(heard->events.empty());
    ASSERT_EQ(2u, d->fixedChannelStatusDataCount());
    EXPECT_EQ(bytes(5, 0xbb), *d->fixedChannelStatusData(1));
    // Another array starts its own size.
    d->addFixedUserData(0, bytes(24, 0x11));
    // The 24 bytes refused above are accepted here, because the size belongs to the array and not
    // to the descriptor.
    EXPECT_EQ(bytes(24, 0x11), *d->fixedUserData(0));
}

TEST(DescriptorAccessors, UnknownChunksResolveToChunkSetsOnly)
{
    auto m = emptyMetadata(VelmoraDictionary::standardDictionary());
    auto* wave = make<WAVEAudioPhysicalDescriptor>(*m, Keys::waveAudioPhysicalDescriptor());
    auto* chunk = make<UnknownChunkSet>(*m, Keys::unknownChunkSet());
    // Adding null is ignored: it neither throws nor leaves an empty reference in the array.
    wave->addUnknownBWFChunk(0, nullptr);
    EXPECT_EQ(0u, wave->unknownBWFChunksCount());
    wave->addUnknownBWFChunk(0, chunk);
    ASSERT_EQ(1u, wave->unknownBWFChunksCount());
    // The stored reference resolves to the very same object, not to an equal one.
    EXPECT_EQ(chunk, wave->unknownBWFChunk(0));
    const Types::UInt32 length(7);
    chunk->chunkLength(&length);
    const Types::DataStream data = bytes(3, 1);
    chunk->chunckData(&data); // the length is its own property
    // Length 7 and three bytes of data disagree, which shows that setting the data does not
    // rewrite the length.
    EXPECT_EQ(7u, chunk->chunkLength()->value());
    // The serialized size counts just the three data bytes, with no length prefix.
    EXPECT_EQ(3u, chunk->chunckData()->serializedSize());
}

// Builds descriptors with values of many types, writes them, loads the bytes and checks both the
// bytes and the typed values.
TEST(DescriptorAccessors, EveryKindWritesAndLoadsAgain)
{
    auto m = emptyMetadata(VelmoraDictionary::standardDictionary());
    make<Preface>(*m, Keys::preface()); // header metadata is written from its preface
    auto* mpeg = make<MPEG2VideoDescriptor>(*m, Keys::mpeg2VideoDescriptor());
    const Types::UInt32 width(720), rate(50000000);
    const Types::Boolean closed(true);
    mpeg->storedWidth(&width);
    mpeg->bitRate(&rate);
    mpeg->closedGOP(&closed);
    mpeg->addVideoLineMap(0, Types::Int32(21));
    mpeg->addVideoLineMap(1, Types::Int32(584));
    auto* j2k = make<JPEG2000PictureSubDescriptor>(*m, Keys::jpeg2000PictureSubDescriptor());
    const Types::UInt16 csiz(3);
    j2k->csiz(&csiz);
    // The sub-descriptor, like the locator further down, hangs off another set, so the round trip
    // also has to restore references.
    mpeg->addLinkedSubDescriptor(0, j2k);
    auto* aes = make<AES3AudioEssenceDescriptor>(*m, Keys::aes3AudioEssenceDescriptor());
    const Types::Rational hz(48000, 1);
    const Types::UInt32 channels(2), tcTrack(9);
    aes->audioSamplingRate(&hz);
    aes->channelCount(&channels);
    aes->linkedTimecodeTrackID(&tcTrack);
    aes->addFixedChannelStatusData(0, bytes(24, 0x85));
    auto* locator = make<NetworkLocator>(*m, Keys::networkLocator());
    const Types::UTF16String url(VelmoraTest::W("file:///essence.mxf").c_str());
    locator->urlString(&url);
    aes->addLocator(0, locator);
    // This descriptor and the next are linked to no other set here; after loading they are looked
    // up by key.
    auto* anc = make<ANCPacketsDescriptor>(*m, Keys::ancPacketsDescriptor());
    const Types::UniversalLabel coding(VelmoraTest::label("06.0e.2b.34.04.01.01.09.0d.01.03.01.02.0e.00.00"));
    anc->dataEssenceCoding(&coding);
    auto* timeDate = make<SMPTE331MTimeDateItemDescriptor>(*m, Keys::smpte331MTimeDateItemDescriptor());
    const Types::Boolean no(false);
    timeDate->dateTimeEmbeded(&no);

    const Bytes first = write(*m, false, 0, true);
    auto loaded = loadHeaderMetadata(first, VelmoraDictionary::standardDictionary());
    // Equal bytes on the second write also cover whatever the value checks below do not read.
    EXPECT_EQ(first, write(*loaded, false, 0, true));
    // Each key looked up through this was created once above, so the first match is the set in
    // question.
    auto one = [&](const KLV::Key& key) { return loaded->find(key).at(0); };
    auto* mpeg2 = dynamic_cast<MPEG2VideoDescriptor*>(one(Keys::mpeg2VideoDescriptor()));
    ASSERT_NE(nullptr, mpeg2);
    EXPECT_EQ(720u, mpeg2->storedWidth()->value());
    EXPECT_EQ(50000000u, mpeg2->bitRate()->value());
    EXPECT_TRUE(mpeg2->closedGOP()->value());
    ASSERT_EQ(2u, mpeg2->videoLineMapCount());
    EXPECT_EQ(584, mpeg2->videoLineMap(1)->value());
    // Reached through the loaded parent rather than by key, which proves that the reference was
    // resolved.
    auto* sub = dynamic_cast<JPEG2000PictureSubDescriptor*>(mpeg2->linkedSubDescriptor(0));
    ASSERT_NE(nullptr, sub);
    EXPECT_EQ(3, sub->csiz()->value());
    auto* aes2 = dynamic_cast<AES3AudioEssenceDescriptor*>(one(Keys::aes3AudioEssenceDescriptor()));
    ASSERT_NE(nullptr, aes2);
    EXPECT_EQ(48000, aes2->audioSamplingRate()->numerator());
    EXPECT_EQ(2u, aes2->channelCount()->value());
    EXPECT_EQ(9u, aes2->linkedTimecodeTrackID()->value());
    // The entry must come back with its length as well as its content, since the array accepts any
    // size for a first entry.
    EXPECT_EQ(bytes(24, 0x85), *aes2->fixedChannelStatusData(0));
    auto* url2 = dynamic_cast<NetworkLocator*>(aes2->locator(0));
    ASSERT_NE(nullptr, url2);
    EXPECT_EQ(url, *url2->urlString());
    auto* anc2 = dynamic_cast<ANCPacketsDescriptor*>(one(Keys::ancPacketsDescriptor()));
    ASSERT_NE(nullptr, anc2);
    EXPECT_EQ(coding, *anc2->dataEssenceCoding());
    auto* timeDate2 =
        dynamic_cast<SMPTE331MTimeDateItemDescriptor*>(one(Keys::smpte331MTimeDateItemDescriptor()));
    ASSERT_NE(nullptr, timeDate2);
    // Presence is checked first, because a stored false must be told apart from a property that
    // was lost.
    ASSERT_NE(nullptr, timeDate2->dateTimeEmbeded());
    EXPECT_FALSE(timeDate2->dateTimeEmbeded()->value());
}

} // namespace
