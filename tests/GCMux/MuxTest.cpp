// The multiplexer's choices at addAnalyzer and commit: element numbers and
// keys, track IDs, the KAG, constant sizes and padding, the package it
// creates, its refusals, and the order of calls on an analyzer.
#include "GCMuxTesting.h"
#include "StandardDictionary.h"
#include "TestSupport.h"

#include "DataIO/Memory/MemoryDataSource.h"
#include "Exceptions/Exceptions.h"
#include "MXFIO/FutureUpdater.h"
#include "GenericContainer/S436M/ANCPacketsAnalyzer.h"
#include "GenericContainer/S436M/VBIDataAnalyzer.h"
#include "Metadata/Structural/ContentStorage.h"
#include "Metadata/Structural/GenericDescriptor.h"
#include "Metadata/Structural/Preface.h"
#include "Metadata/Structural/SourcePackage.h"
#include "Metadata/Structural/Track.h"
#include "Types/UMID32.h"
#include "Types/UTF16String.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Velmora;
using namespace GCMuxTesting;
using GCTesting::PCMAnalyzer;
using GCTesting::PictureAnalyzer;
using GCTesting::Settings;
using GenericContainer::Multiplexer::Mux;
namespace Structural = Metadata::Structural;

namespace {

// Declared ahead because the tests use it before its source class is defined at the end of the
// namespace.
Templates::SharedPtr<DataIO::SliceSource> noData();

// A track number is four bytes: item type, count of elements in the item, element type and element
// number. Three pictures give 15 03 05 with numbers 00 to 02. Data elements start at 02, as number
// 01 is kept for VBI and ANC.
TEST(Mux, ElementNumbersAndCounts)
{
    MuxFixture f;
    std::vector<PictureAnalyzer*> pictures;
    for (int i = 0; i < 3; ++i)
        pictures.push_back(f.add(new PictureAnalyzer(picture(100, 1))));
    std::vector<GCTesting::DataAnalyzer*> data;
    for (int i = 0; i < 2; ++i) {
        Settings s = picture(100, 1);
        s.itemType = 0x17;
        data.push_back(f.add(new GCTesting::DataAnalyzer(s)));
    }
    // The count byte covers all elements of the item, so the numbers are read after commit, when
    // no more can be added.
    Templates::auto_ptr<GenericContainer::Source> source = f.mux->commit();
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_EQ(0x15030500u + i, pictures[i]->trackNumber);
    EXPECT_EQ(0x17020102u, data[0]->trackNumber);
    EXPECT_EQ(0x17020103u, data[1]->trackNumber);
}

// An automatic number passes over one given explicitly: two elements never
// share a key.
TEST(Mux, AutomaticNumbersSkipTakenOnes)
{
    // The explicit element holds number 1, and the automatic ones get 2 and 3; number 0 stays
    // unused. The count byte is 03 in all three, as it includes the explicit one.
    MuxFixture f;
    PictureAnalyzer* explicitOne = new PictureAnalyzer(picture(100, 1));
    f.mux->addAnalyzer(GCTesting::shared(explicitOne), true, Rational<long long>(), 1);
    PictureAnalyzer* automatic1 = f.add(new PictureAnalyzer(picture(100, 1)));
    PictureAnalyzer* automatic2 = f.add(new PictureAnalyzer(picture(100, 1)));
    f.mux->commit();
    EXPECT_EQ(0x15030501u, explicitOne->trackNumber);
    EXPECT_EQ(0x15030502u, automatic1->trackNumber);
    EXPECT_EQ(0x15030503u, automatic2->trackNumber);
}

// VBI and ANC both use element number 01 and differ in the element type byte, 01 against 02, so
// their keys stay distinct. A second analyzer of either kind is refused at addAnalyzer.
TEST(Mux, AncAndVbiTakeNumberOneOnce)
{
    MuxFixture f;
    auto* vbi = new GenericContainer::S436M::VBIDataAnalyzer(noData(), Rational<int>(25, 1));
    auto* anc = new GenericContainer::S436M::ANCPacketsAnalyzer(noData(), Rational<int>(25, 1));
    f.mux->addAnalyzer(GCTesting::shared(vbi), false, Rational<long long>());
    f.mux->addAnalyzer(GCTesting::shared(anc), false, Rational<long long>());
    EXPECT_THROW_MESSAGE(
        f.mux->addAnalyzer(GCTesting::shared(new GenericContainer::S436M::VBIDataAnalyzer(noData(), Rational<int>(25, 1))),
                           false, Rational<long long>()),
        Exceptions::InvalidFormat,
        "!vbiDataAnalyzerExists_: There can be only one VBIDataAnalyzer per Content Package (S436M-4.2).");
    EXPECT_THROW_MESSAGE(
        f.mux->addAnalyzer(
            GCTesting::shared(new GenericContainer::S436M::ANCPacketsAnalyzer(noData(), Rational<int>(25, 1))), false,
            Rational<long long>()),
        Exceptions::InvalidFormat,
        "!ancPacketsAnalyzerExists_: There can be only one ANCPacketsAnalyzer per Content Package (S436M-4.2).");
    Templates::auto_ptr<GenericContainer::Source> source = f.mux->commit();
    Structural::SourcePackage& package = source->sourcePackage();
    // The refused analyzers leave no trace: there are two tracks and the count byte is 02. The
    // assertion also guards the two track lookups below.
    ASSERT_EQ(2u, package.tracksCount());
    EXPECT_EQ(0x17020101u, package.track(0u)->trackNumber()->value());
    EXPECT_EQ(0x17020201u, package.track(1u)->trackNumber()->value());
}

// Track IDs go up in steps of 256. A new base of 1000 is used by the next analyzer as it is, and
// the one after gets 1000 + 256 = 1256.
TEST(Mux, TrackIDs)
{
    MuxFixture f;
    std::vector<PictureAnalyzer*> a;
    for (int i = 0; i < 4; ++i)
        a.push_back(f.add(new PictureAnalyzer(picture(100, 1))));
    EXPECT_TRUE(f.mux->nextBaseTrackID(1000));
    EXPECT_EQ(1000u, f.mux->nextBaseTrackID());
    a.push_back(f.add(new PictureAnalyzer(picture(100, 1))));
    a.push_back(f.add(new PictureAnalyzer(picture(100, 1))));
    // 512 belongs to the second analyzer, so it is refused as a base, and the IDs already expected
    // do not change.
    EXPECT_FALSE(f.mux->nextBaseTrackID(512));
    f.mux->commit();
    const unsigned expected[] = {256, 512, 768, 1024, 1000, 1256};
    for (unsigned i = 0; i < 6; ++i)
        EXPECT_EQ(expected[i], a[i]->trackID);
}

// The size set on the multiplexer and those the analyzers require are combined: 512 with 256 stays
// 512, and adding 384 gives 1536 = 3 * 512 = 4 * 384.
TEST(Mux, KagSizeIsTheLeastCommonMultiple)
{
    MuxFixture f;
    f.mux->kagSize(512);
    Settings s = picture(100, 1);
    s.requiredKAG = 256;
    f.add(new PictureAnalyzer(s));
    Templates::auto_ptr<GenericContainer::Source> first;
    {
        // A second multiplexer is needed for the first check, because a multiplexer can be
        // committed once and f still has to take another analyzer.
        MuxFixture g;
        g.mux->kagSize(512);
        g.add(new PictureAnalyzer(s));
        EXPECT_EQ(512u, g.mux->commit()->kagSize());
    }
    s.requiredKAG = 384;
    f.add(new PictureAnalyzer(s));
    EXPECT_EQ(1536u, f.mux->commit()->kagSize());

    MuxFixture big;
    // The least common multiple of 2^31 and 3 is 6442450944, more than 32 bits can hold. It must
    // be refused and not wrap around.
    big.mux->kagSize(0x80000000u);
    EXPECT_THROW(big.mux->kagSize(3), Exceptions::InvalidValue);
    MuxFixture zero;
    // Zero stays zero whatever is combined with it later, so the 512 has no effect.
    zero.mux->kagSize(0);
    zero.mux->kagSize(512);
    EXPECT_EQ(0u, zero.mux->commit()->kagSize());
}

// The picture item is padded to 8192 bytes and the sound item to 4096, so each package takes 12288
// bytes whatever its elements need.
TEST(Mux, ItemPadding)
{
    MuxFixture f;
    f.mux->paddToItem(0, -1, 8192, 4096, 0);
    EXPECT_EQ(Mux::PADD_ITEM, f.mux->paddingType());
    f.add(new PictureAnalyzer(picture(5000, 2)));
    f.add(new PCMAnalyzer(pcm(2)));
    Pulled pulled = pull(*f.mux->commit());
    ASSERT_EQ(2u, pulled.starts.size());
    EXPECT_EQ(8192u + 4096u, pulled.starts[1]);
    const std::vector<Element> e = walk(pulled.bytes);
    // Two packages of picture, fill, sound and fill. In the first, 5020 bytes of picture leave
    // 3172 for fill, and 3860 bytes of sound leave 236.
    ASSERT_EQ(8u, e.size());
    EXPECT_EQ(5000u, e[0].length);
    EXPECT_TRUE(e[1].fill);
    EXPECT_EQ(8192u, e[0].klvLength + e[1].klvLength);
    EXPECT_EQ(3840u, e[2].length);
    EXPECT_EQ(4096u, e[2].klvLength + e[3].klvLength);
}

TEST(Mux, PaddedItemTooSmall)
{
    // 8172 + 20 is exactly 8192, the limit case, while 9000 is plainly over. Both must fail in the
    // same way and leave the chain empty.
    for (unsigned int size : {8172u, 9000u}) {
        SCOPED_TRACE(size);
        MuxFixture f;
        f.mux->paddToItem(0, -1, 8192, -1, 0);
        f.add(new PictureAnalyzer(picture(size, 2)));
        Templates::auto_ptr<GenericContainer::Source> source = f.mux->commit();
        DataIO::Chain chain;
        bool split;
        Templates::SharedPtr<MXFIO::FutureUpdater> updater;
        Rational<long long> duration;
        // An item filled to the byte leaves no room for its fill item.
        EXPECT_THROW_MESSAGE(source->next(chain, split, updater, duration), Exceptions::InvalidLength,
                             "itemSize > sliceOffset_ - lastItemSliceOffset_: Trying to store more data in the "
                             "Generic Container then the edit unit can hold.");
        EXPECT_EQ(0u, chain.data_size());
    }
}

// Here the package as a whole is padded, not its items: 5020 + 3860 = 8880 bytes of elements leave
// 11120 for fill. The last package is padded too, hence 40000 bytes in total.
TEST(Mux, EditUnitPadding)
{
    MuxFixture f;
    f.mux->paddToEditUnit(20000);
    f.add(new PictureAnalyzer(picture(5000, 2)));
    f.add(new PCMAnalyzer(pcm(2)));
    Pulled pulled = pull(*f.mux->commit());
    ASSERT_EQ(2u, pulled.starts.size());
    EXPECT_EQ(20000u, pulled.starts[1]);
    EXPECT_EQ(40000u, pulled.bytes.size());
}

// Sound is added before picture. By default the picture still comes first in the package, and with
// input order turned on the sound does. Byte 12 of the key is the item type that tells them apart.
TEST(Mux, KindsInTheOrderTheyWereAdded)
{
    for (bool inputOrder : {false, true}) {
        MuxFixture f;
        f.mux->useAnalyzerInputOrderToSortContainer(inputOrder);
        EXPECT_EQ(inputOrder, f.mux->useAnalyzerInputOrderToSortContainer());
        f.add(new PCMAnalyzer(pcm(1)));
        f.add(new PictureAnalyzer(picture(100, 1)));
        const std::vector<Element> e = walk(pull(*f.mux->commit()).bytes);
        ASSERT_EQ(2u, e.size());
        EXPECT_EQ(inputOrder ? 0x16 : 0x15, e[0].key[12]);
    }
}

// Given only a package: no header metadata, so no analyzer is asked for it.
TEST(Mux, OnAnExistingPackage)
{
    auto metadata = GenericContainerTesting::headerMetadata(VelmoraDictionary::standardDictionary());
    Structural::SourcePackage* package = GenericContainerTesting::sourcePackage(*metadata);
    std::vector<std::string> log;
    Settings s = picture(100, 2);
    s.log = &log;
    // Takes the caller's package in place of header metadata, so commit has nothing to create and
    // must hand back this same package.
    Mux mux(package, GCTesting::mpeg2FrameWrapped(), Rational<int>(25, 1));
    mux.addAnalyzer(GCTesting::shared(new PictureAnalyzer(s)), true, Rational<long long>());
    Templates::auto_ptr<GenericContainer::Source> source = mux.commit();
    EXPECT_EQ(package, &source->sourcePackage());
    EXPECT_EQ(log.end(), std::find(log.begin(), log.end(), "a.setMetadata"));
    // No tracks are added to the package either, though the essence itself is still written in
    // full.
    EXPECT_EQ(0u, package->tracksCount());
    EXPECT_EQ(2u, pull(*source).starts.size());
}

// With header metadata, commit builds the file package itself, stores it in the ContentStorage and
// describes the essence in it. The source refers to that stored package, not to a copy, which is
// why the addresses are compared.
TEST(Mux, CommitCreatesTheFilePackage)
{
    MuxFixture f;
    f.add(new PictureAnalyzer(picture(100, 1)));
    f.add(new PCMAnalyzer(pcm(1)));
    Templates::auto_ptr<GenericContainer::Source> source = f.mux->commit();
    Structural::SourcePackage& package = source->sourcePackage();
    Structural::ContentStorage* storage = Structural::findPreface(*f.metadata)->contentStorage();
    ASSERT_EQ(1u, storage->packagesCount());
    EXPECT_EQ(&package, storage->package(0));
    EXPECT_EQ("Source Package", VelmoraTest::N(package.packageName()->value()));
    // One picture with one sound gives material type 0x0D; the next test covers the other values
    // of this byte.
    EXPECT_EQ(0x0D, package.packageUID()->rawBuffer()[10]);
    // Two analyzers need a multiple descriptor with a sub-descriptor for each. The cast gives null
    // for another kind, so it is asserted before use.
    auto* multiple = dynamic_cast<Structural::MultipleDescriptor*>(package.descriptor());
    ASSERT_NE(nullptr, multiple);
    EXPECT_EQ(2u, multiple->subDescriptorsCount());
    EXPECT_EQ(Rational<int>(25, 1), multiple->sampleRate()->value());
    EXPECT_EQ(GCTesting::multipleWrappings(), *multiple->essenceContainer());
    EXPECT_EQ(GCTesting::multipleWrappings(), source->essenceContainerUL());
    EXPECT_EQ(Rational<int>(25, 1), source->packageRate());
}

// Byte 10 of the package UMID tells one stream from several and picture from sound: 05 and 06 for
// one and two pictures, 08 and 09 for one and two sounds, 0D for a mix and 0F for no essence.
TEST(Mux, MaterialTypeOfThePackage)
{
    struct Case {
        int pictures, sounds;
        unsigned char type;
    };
    for (const Case& c : {Case{1, 0, 0x05}, Case{2, 0, 0x06}, Case{0, 1, 0x08}, Case{0, 2, 0x09}, Case{1, 1, 0x0D},
                          Case{0, 0, 0x0F}}) {
        MuxFixture f;
        for (int i = 0; i < c.pictures; ++i)
            f.add(new PictureAnalyzer(picture(100, 1)));
        for (int i = 0; i < c.sounds; ++i)
            f.add(new PCMAnalyzer(pcm(1)));
        // The source that commit returns lives to the end of this statement, so the package is
        // read within the same expression.
        EXPECT_EQ(c.type, f.mux->commit()->sourcePackage().packageUID()->rawBuffer()[10]);
    }
}

class Refusing : public PictureAnalyzer {
public:
    using PictureAnalyzer::PictureAnalyzer;
};

// Each block has its own multiplexer, so one refusal cannot affect the next. Too many analyzers
// are refused when they are added. Conflicts between an analyzer and the container are found at
// commit, after preload.
TEST(Mux, Refusals)
{
    using Exceptions::BaseException;
    {
        MuxFixture f;
        f.add(new GCTesting::SystemAnalyzer(picture(100, 1)));
        EXPECT_THROW_MESSAGE(f.add(new GCTesting::SystemAnalyzer(picture(100, 1))), Exceptions::AlreadySet,
                             "system_.get () == 0: Trying to add more than one SystemAnalyzer");
    }
    {
        MuxFixture f;
        // 128 pictures are accepted and the 129th is refused.
        for (int i = 0; i < 128; ++i)
            f.add(new PictureAnalyzer(picture(100, 1)));
        EXPECT_THROW_MESSAGE(f.add(new PictureAnalyzer(picture(100, 1))), Exceptions::IndexOutOfBounds,
                             "picture_.size () <= MAXIMUM_ITEM_COUNT: Trying to add more PictureAnalyzers than allowed");
    }
    {
        MuxFixture f;
        Settings s = picture(100, 1);
        // An analyzer whose preload reports failure makes commit throw, before any source exists.
        s.preloadResult = false;
        f.add(new PictureAnalyzer(s));
        EXPECT_THROW_MESSAGE(f.mux->commit(), Exceptions::InvalidFormat, "isValid: The essence format is invalid");
    }
    {
        MuxFixture f;
        Settings s = picture(100, 1);
        // One reordered stream is allowed on its own; the second one makes commit fail.
        s.temporalDependencies = true;
        f.add(new PictureAnalyzer(s));
        f.add(new PictureAnalyzer(s));
        EXPECT_THROW_MESSAGE(f.mux->commit(), Exceptions::InvalidFormat,
                             "temporalReordoring_ == false: Trying to set two sources with temporal reordoring to the "
                             "same generic container. MXF only allows for one source with temporal reordoring.");
    }
    {
        MuxFixture f;
        Settings s = picture(100, 1);
        s.temporalDependencies = true;
        // 50 Hz against the container's 25 Hz. A reordered stream has to run at the package rate,
        // with one edit unit to a package.
        s.ownRate = Rational<int>(50, 1);
        f.add(new PictureAnalyzer(s));
        EXPECT_THROW_MESSAGE(f.mux->commit(), Exceptions::InvalidFormat,
                             "preEntry.analyzer -> editRate () == rate_: Trying to set an essence analyzer with "
                             "temporal reordoring and with editRate different from the content package.");
    }
    {
        MuxFixture f;
        Settings s = picture(100, 1);
        s.temporalDependencies = true;
        // The offset is one package at 25 Hz. It is accepted by addAnalyzer and refused at commit.
        f.add(new PictureAnalyzer(s), true, Rational<long long>(1, 25));
        EXPECT_THROW_MESSAGE(f.mux->commit(), Exceptions::InvalidFormat,
                             "preEntry.temporalOffset.numerator () == 0: A source with temporal reordoring must start "
                             "at offset zero to the essence container.");
    }
    {
        MuxFixture f;
        // The system item is limited to 50 bytes, but its analyzer delivers 97.
        f.mux->paddToItem(50, -1, -1, -1, -1);
        Settings s = picture(97, 1);
        f.add(new GCTesting::SystemAnalyzer(s));
        f.add(new PictureAnalyzer(picture(100, 1)));
        EXPECT_THROW_MESSAGE(f.mux->commit(), Exceptions::InvalidFormat,
                             "static_cast <Platform::Int32> (entry.entryByteCount) <= systemItemMaximumSize: Trying "
                             "to force into the GC a system Item maximum value smaller then the system Item size. "
                             "Please increate the system item maximum size");
    }
    {
        MuxFixture f;
        // commit works once, even without analyzers; a second call is an invalid state.
        f.mux->commit();
        EXPECT_THROW(f.mux->commit(), Exceptions::InvalidState);
    }
    // The rate is checked in the constructor, so neither zero nor a negative rate gets as far as
    // commit.
    for (Rational<int> rate : {Rational<int>(0, 1), Rational<int>(-25, 1)}) {
        auto metadata = GenericContainerTesting::headerMetadata(VelmoraDictionary::standardDictionary());
        EXPECT_THROW(Mux(metadata, GCTesting::multipleWrappings(), rate), Exceptions::InvalidValue);
    }
    {
        // Metadata built without its usual content and metadata whose ContentStorage was taken
        // away are both accepted by the constructor. They fail at commit with the same message,
        // because that is where the package has to be stored.
        auto metadata = GenericContainerTesting::headerMetadata(VelmoraDictionary::standardDictionary(), false);
        Mux mux(metadata, GCTesting::multipleWrappings(), Rational<int>(25, 1));
        EXPECT_THROW_MESSAGE(mux.commit(), Exceptions::InvalidFormat,
                             "contentStorage != 0: Preface has no ContentStorage");
        auto withPreface = GenericContainerTesting::headerMetadata(VelmoraDictionary::standardDictionary());
        Structural::findPreface(*withPreface)->contentStorage(nullptr);
        Mux second(withPreface, GCTesting::multipleWrappings(), Rational<int>(25, 1));
        EXPECT_THROW_MESSAGE(second.commit(), Exceptions::InvalidFormat,
                             "contentStorage != 0: Preface has no ContentStorage");
    }
}

// The system item has no key and length of its own, yet its fill needs
// room for one: a 97-byte item at KAG 16 gets a fill item, not a 15-byte gap.
TEST(Mux, SystemItemOnSmallKags)
{
    // At KAG 16 the next grid point after 97 is 112, which leaves 15 bytes. 128 leaves 31 and is
    // the first with room for a fill item. The smaller KAGs leave even narrower gaps.
    for (unsigned int kag : {2u, 4u, 8u, 16u, 512u}) {
        SCOPED_TRACE(kag);
        MuxFixture f;
        f.mux->kagSize(kag);
        f.add(new GCTesting::SystemAnalyzer(picture(97, 3)));
        f.add(new PictureAnalyzer(picture(1000, 3)));
        Pulled pulled;
        // The result is declared outside because the macro puts its statement in a scope of its
        // own.
        ASSERT_NO_THROW(pulled = pull(*f.mux->commit()));
        ASSERT_EQ(3u, pulled.starts.size());
        for (unsigned long long start : pulled.starts)
            EXPECT_EQ(0u, start % kag);
    }
}

// The engine asks an analyzer in this order.
TEST(Mux, CallOrder)
{
    // The analyzer writes the name of each call into this log. The log is cleared between phases,
    // so that adding, committing, reading and finalizing can be checked apart.
    std::vector<std::string> log;
    MuxFixture f;
    Settings s = picture(100, 1);
    s.log = &log;
    s.startTimecode = Utils::TimeCode(25, 10, 0, 0, 0, false, false);
    PictureAnalyzer* a = f.add(new PictureAnalyzer(s));
    (void)a;
    // Adding asks for the KAG and nothing else; the other questions wait for commit.
    const std::vector<std::string> added = log;
    EXPECT_EQ((std::vector<std::string>{"a.requiredKAGSize"}), added);
    log.clear();
    Templates::auto_ptr<GenericContainer::Source> source = f.mux->commit();
    const std::vector<std::string> committed(log.begin(), log.end());
    // The whole list is compared, so an extra, missing or moved call fails the test. Some names
    // appear twice because commit and the worker it sets up each ask for themselves.
    const std::vector<std::string> expected = {
        "a.editRate=", "a.preload", "a.containsTemporalDependencies", "a.itemTypeIdentifier",
        "a.essenceElementType", "a.setMetadata", "a.isCBE", "a.boundedEditUnitSize", "a.editRate",
        // the worker: precharge, index layout, timecode
        "a.getPreChargeDuration", "a.boundedEditUnitSize", "a.editRate", "a.containsTemporalDependencies",
        "a.isCBE",
        "a.getDuration", "a.preload", "a.currentTimeCode"};
    EXPECT_EQ(expected, committed);
    log.clear();
    pull(*source);
    // Makes sure that the range of four below stays inside the log.
    ASSERT_GE(log.size(), 4u);
    // Just the calls for the first package are compared; pull goes on to the end of the container,
    // so more entries follow.
    const std::vector<std::string> firstPackage(log.begin(), log.begin() + 4);
    EXPECT_EQ((std::vector<std::string>{"a.done", "a.getPreChargeDuration", "a.nextEditUnit",
                                        "a.containsTemporalDependencies"}),
              firstPackage);
    // Finalizing is left to the caller: reading to the end does not replace it, and the source
    // passes the call on to the analyzer once.
    log.clear();
    source->finalize();
    EXPECT_EQ((std::vector<std::string>{"a.finalize"}), log);
}

// A source that is at its end from the start. It suits tests that add and commit an analyzer
// without reading essence from it.
class EmptySource : public DataIO::SliceSource {
public:
    VELMORA_CLASS_ALLOCATION
    Templates::auto_ptr<DataIO::Slice> read(unsigned long long) override
    {
        // An empty slice stands for the end of the data, so a reader gets an object and not a null
        // pointer.
        return Templates::auto_ptr<DataIO::Slice>(new DataIO::Slice());
    }
    unsigned long long absoluteOffset() const override { return 0; }
    bool endOfStream() const override { return true; }
    unsigned long long skip(unsigned long long) override { return 0; }
};

Templates::SharedPtr<DataIO::SliceSource> noData()
{
    // Makes a new source on each call, so no two analyzers share one.
    return Templates::SharedPtr<DataIO::SliceSource>(new EmptySource, true);
}

} // namespace
