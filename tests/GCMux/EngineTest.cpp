// Content packages as the engine writes them: element sizes, fill, the KAG,
// constant sizes, edit units per package, precharge and the end of the
// container, read back with the KLV reader.
#include "GCMuxTesting.h"
#include "TestSupport.h"

#include "Exceptions/Exceptions.h"
#include "KLV/Key.h"
#include "MXFIO/FutureUpdater.h"

#include <gtest/gtest.h>

using namespace Velmora;
using namespace GCMuxTesting;
using GCTesting::PCMAnalyzer;
using GCTesting::PictureAnalyzer;
using GCTesting::Settings;

namespace {

// The elements of each package: value length of every essence element and
// the total bytes (KLV and fill) each element takes.
struct Layout {
    // Fill is left out of values but counted in spans. At KAG 512 a 10000-byte picture therefore
    // has value 10000 and span 10240.
    std::vector<unsigned long long> values;
    std::vector<unsigned long long> spans;
};

// Splits the walked elements among the packages by offset. The index e runs on from one package to
// the next, so this relies on walk and pull both giving offsets in ascending order within the same
// byte vector.
std::vector<Layout> layouts(const Pulled& pulled)
{
    std::vector<Layout> result;
    const std::vector<Element> elements = walk(pulled.bytes);
    size_t e = 0;
    for (size_t p = 0; p < pulled.starts.size(); ++p) {
        // A package reaches to the start of the next one, and the last reaches to the end of the
        // bytes.
        const unsigned long long end = p + 1 < pulled.starts.size() ? pulled.starts[p + 1] : pulled.bytes.size();
        Layout layout;
        for (; e < elements.size() && elements[e].offset < end; ++e) {
            // Fill belongs to the element before it, so its bytes go to that element's span.
            // EXPECT does not stop the function, hence the second check: calling back() on an
            // empty vector would be undefined.
            if (elements[e].fill) {
                EXPECT_FALSE(layout.spans.empty()) << "fill before any element";
                if (!layout.spans.empty())
                    layout.spans.back() += elements[e].klvLength;
                continue;
            }
            layout.values.push_back(elements[e].length);
            layout.spans.push_back(elements[e].klvLength);
        }
        result.push_back(layout);
    }
    return result;
}

TEST(Engine, PackageLayouts)
{
    // One multiplexer setup, with the values and spans expected of every package it yields, not
    // just of the first.
    struct Case {
        const char* name;
        unsigned int kag;
        Settings first;
        bool firstConstant;
        Settings second;
        bool hasSecond;
        std::vector<unsigned long long> values;
        std::vector<unsigned long long> spans;
    };
    // Key and length take 20 bytes, so 80 value bytes make an element of 100 and leave 412 for
    // fill up to 512.
    Settings variable100 = picture(80, 3);
    variable100.cbe = false;
    // 480 + 20 = 500 leaves 12 bytes to the grid at 512, too few for a fill item's own key and
    // length. The fill therefore runs on to 1024.
    Settings variable500 = picture(480, 3);
    variable500.cbe = false;
    // Units of 1/50 s go in pairs into a package of 1/25 s. Both share one element, so the value
    // is 200 bytes and the span 220, with a single key and length.
    Settings halfPeriod = picture(100, 6);
    halfPeriod.useUnitDuration = true;
    halfPeriod.unitDuration = Rational<int>(1, 50);
    halfPeriod.cbe = false;
    // 991/25000 s: the first unit ends less than a hundredth of a period
    // before the package boundary.
    Settings margin = picture(100, 1);
    // The period is 0.04 s and the unit lasts 0.03964 s, which leaves 0.00036 s, just under the
    // hundredth of 0.0004 s.
    margin.useUnitDuration = true;
    margin.unitDuration = Rational<int>(991, 25000);
    margin.cbe = false;
    // Spans follow from the value plus 20 bytes, rounded up to the KAG: 10020 becomes 20 * 512 =
    // 10240. A sound package holds 1920 samples in 3840 bytes.
    const Case cases[] = {
        {"constant picture and sound at KAG 1", 1, picture(10000, 3), true, pcm(3), true, {10000, 3840}, {10020, 3860}},
        {"constant picture at KAG 512", 512, picture(10000, 3), true, Settings(), false, {10000}, {10240}},
        {"variable 100 bytes at KAG 512", 512, variable100, false, Settings(), false, {80}, {512}},
        {"variable 500 bytes at KAG 512", 512, variable500, false, Settings(), false, {480}, {1024}},
        {"half-period units", 1, halfPeriod, false, Settings(), false, {200}, {220}},
        {"within the margin", 1, margin, false, Settings(), false, {100}, {120}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MuxFixture f;
        f.mux->kagSize(c.kag);
        f.add(new PictureAnalyzer(c.first), c.firstConstant);
        if (c.hasSecond)
            f.add(new PCMAnalyzer(c.second));
        // The committed source is a temporary that lives until this statement ends. That is
        // enough, because pull copies the bytes out of the chains.
        Pulled pulled = pull(*f.mux->commit());
        ASSERT_TRUE(pulled.ended);
        // With no packages the loops below would compare nothing and the case would pass, so an
        // empty result has to fail here.
        ASSERT_FALSE(pulled.starts.empty());
        const std::vector<Layout> packages = layouts(pulled);
        for (const Layout& l : packages) {
            EXPECT_EQ(c.values, l.values);
            EXPECT_EQ(c.spans, l.spans);
        }
        for (unsigned long long start : pulled.starts)
            EXPECT_EQ(0u, start % c.kag);
        // The cases that set their own unit duration are left out; for the others each package
        // must report exactly one period of the 25 Hz rate.
        if (!c.first.useUnitDuration) {
            for (const Rational<long long>& d : pulled.durations)
                EXPECT_EQ(Rational<long long>(1, 25), d);
        }
    }
}

// The last four bytes of an element's key are the track number its analyzer is given: 15 01 05 00
// in the key is 0x15010500.
TEST(Engine, ElementsAreKeyedWithTheirKeys)
{
    MuxFixture f;
    PictureAnalyzer* p = f.add(new PictureAnalyzer(picture(1000, 2)));
    PCMAnalyzer* s = f.add(new PCMAnalyzer(pcm(2)));
    Pulled pulled = pull(*f.mux->commit());
    const std::vector<Element> elements = walk(pulled.bytes);
    // Two packages of one picture and one sound element, without fill between them. Elements 0 and
    // 1 are therefore both from the first package.
    ASSERT_EQ(4u, elements.size());
    EXPECT_EQ(VelmoraTest::hex("06 0e 2b 34 01 02 01 01 0d 01 03 01 15 01 05 00"), elements[0].key);
    EXPECT_EQ(VelmoraTest::hex("06 0e 2b 34 01 02 01 01 0d 01 03 01 16 01 01 00"), elements[1].key);
    EXPECT_EQ(0x15010500u, p->trackNumber);
    EXPECT_EQ(0x16010100u, s->trackNumber);
    // The value bytes are the analyzers' own.
    const Bytes first(pulled.bytes.begin() + 20, pulled.bytes.begin() + 1020);
    // The value starts after a 16-byte key and a 4-byte length, so 1000 bytes lie at offsets 20 to
    // 1020.
    EXPECT_EQ(GCTesting::syntheticBytes(1, 0, 1000), first);
}

// Compares addresses, not contents: a copied unit would hold equal bytes but begin elsewhere. The
// source is driven by hand because pull flattens the chain and so loses the addresses.
TEST(Engine, NoEssenceByteIsCopied)
{
    MuxFixture f;
    PictureAnalyzer* p = f.add(new PictureAnalyzer(picture(5000, 3)));
    Templates::auto_ptr<GenericContainer::Source> source = f.mux->commit();
    for (int i = 0; i < 3; ++i) {
        DataIO::Chain chain;
        bool split;
        Templates::SharedPtr<MXFIO::FutureUpdater> updater;
        Rational<long long> duration;
        ASSERT_TRUE(source->next(chain, split, updater, duration));
        bool found = false;
        // One slice must match in both address and size, which means the value sits in a slice of
        // its own, apart from its key and length. The analyzer's latest block is read after next
        // has run, so it is the one for this package.
        for (auto it = chain.begin(); it != chain.end(); ++it)
            found = found || ((*it)->begin() == p->blocks.back() && (*it)->size() == 5000);
        EXPECT_TRUE(found) << "package " << i;
    }
}

// The first unit of 10000 bytes fixes the constant element at 10020. A shorter unit needs fill to
// reach that size, and a longer one cannot fit at all, so in these cases the second call to next
// throws.
TEST(Engine, SizeRefusalsOutputNothingOfThePackage)
{
    struct Case {
        const char* name;
        std::vector<unsigned int> sizes;
        const char* message;
    };
    // Fill needs 20 bytes for its key and length alone. 10000 - 9981 = 19 is the largest gap that
    // is still too small.
    const Case cases[] = {
        {"gap of 10 bytes", {10000, 9990}, "editUnitFillItemSize >= klLength_: Not enough size to create filler in essence."},
        {"gap of 19 bytes", {10000, 9981}, "editUnitFillItemSize >= klLength_: Not enough size to create filler in essence."},
        {"larger than constant", {10000, 10001},
         "editUnitCurrentSize <= analyzerBytesPerEntry: One analyzer (CBE) has produced an edit unit larger than expected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MuxFixture f;
        Settings s = picture(10000, 5);
        s.sizes = c.sizes;
        f.add(new PictureAnalyzer(s));
        Templates::auto_ptr<GenericContainer::Source> source = f.mux->commit();
        DataIO::Chain chain;
        bool split;
        Templates::SharedPtr<MXFIO::FutureUpdater> updater;
        Rational<long long> duration;
        ASSERT_TRUE(source->next(chain, split, updater, duration));
        EXPECT_EQ(10020u, chain.data_size());
        // A fresh chain shows what the failing call itself added; the first one already holds
        // 10020 bytes.
        DataIO::Chain second;
        EXPECT_THROW_MESSAGE(source->next(second, split, updater, duration), Exceptions::InvalidLength, c.message);
        EXPECT_EQ(0u, second.data_size());
    }
}

// A stream with precharge starts ahead of the others, and those carry null essence until it has
// run out. The stream that owns the precharge delivers real units from the first package on.
TEST(Engine, PrechargeGivesNullEssenceFirst)
{
    MuxFixture f;
    PictureAnalyzer* early = f.add(new PictureAnalyzer(picture(100, 4, 3)));
    Settings late = picture(100, 4, 4);
    // 2/25 s is two packages at 25 Hz, which is where the two null units expected of the other
    // stream come from.
    late.precharge = Rational<int>(2, 25);
    PictureAnalyzer* prechargeOwner = f.add(new PictureAnalyzer(late));
    Pulled pulled = pull(*f.mux->commit());
    EXPECT_EQ(2u, early->nullUnits);
    EXPECT_EQ(0u, prechargeOwner->nullUnits);
    const std::vector<Element> elements = walk(pulled.bytes);
    // With two elements in a package, six elements mean at least three packages, so starts[2]
    // below exists.
    ASSERT_GE(elements.size(), 6u);
    // Package 0: the first element is null essence, the second real.
    const Bytes zeros(100, 0);
    EXPECT_EQ(zeros, Bytes(pulled.bytes.begin() + 20, pulled.bytes.begin() + 120));
    EXPECT_EQ(zeros, Bytes(pulled.bytes.begin() + pulled.starts[1] + 20, pulled.bytes.begin() + pulled.starts[1] + 120));
    // The third package carries unit 0 of the stream with seed 3: its real units are delayed by
    // the precharge, not dropped.
    EXPECT_EQ(GCTesting::syntheticBytes(3, 0, 100),
              Bytes(pulled.bytes.begin() + pulled.starts[2] + 20, pulled.bytes.begin() + pulled.starts[2] + 120));
    // The precharge owner has four units and starts at once, so it ends the container after four
    // packages. By then the other stream has spent two packages on null units and two on its own.
    EXPECT_EQ(4u, pulled.starts.size());
}

// Streams of 3 and 5 units give 3 packages by default. When all essence is multiplexed there are
// 5, and the short stream fills the last 5 - 3 = 2 with null units.
TEST(Engine, ContainerEndsWithShortestOrLongestStream)
{
    for (bool all : {false, true}) {
        SCOPED_TRACE(all ? "longest" : "shortest");
        MuxFixture f;
        f.mux->multiplexAllEssence(all);
        PictureAnalyzer* shortStream = f.add(new PictureAnalyzer(picture(100, 3)));
        f.add(new PictureAnalyzer(picture(100, 5)));
        Pulled pulled = pull(*f.mux->commit());
        ASSERT_TRUE(pulled.ended);
        EXPECT_EQ(all ? 5u : 3u, pulled.starts.size());
        EXPECT_EQ(all ? 2u : 0u, shortStream->nullUnits);
    }
}

// An analyzer that leaves its edit unit invalid but never answers done ends
// the container instead of yielding empty packages forever.
TEST(Engine, AnalyzerThatStopsDeliveringEndsTheContainer)
{
    for (bool all : {false, true}) {
        SCOPED_TRACE(all ? "multiplex all essence" : "default");
        MuxFixture f;
        f.mux->multiplexAllEssence(all);
        Settings s = picture(100, 3);
        s.neverDone = true;
        f.add(new PictureAnalyzer(s));
        // The limit of 50 calls turns an endless container into a failed check on ended instead of
        // a test that hangs.
        Pulled pulled = pull(*f.mux->commit(), 50);
        EXPECT_TRUE(pulled.ended);
        // With all essence multiplexed, one more package with bytes in it comes out after the
        // three real units before the container ends.
        EXPECT_EQ(all ? 4u : 3u, pulled.starts.size());
    }
}

// Units are added until a package's period is filled, and a duration of zero or less would never
// bring it closer to full. The refusal comes at the first call to next, not at commit, and leaves
// the chain empty.
TEST(Engine, EditUnitWithoutDurationIsRefused)
{
    for (int numerator : {0, -1}) {
        MuxFixture f;
        Settings s = picture(100, 3);
        s.useUnitDuration = true;
        s.unitDuration = Rational<int>(numerator, 25);
        f.add(new PictureAnalyzer(s));
        Templates::auto_ptr<GenericContainer::Source> source = f.mux->commit();
        DataIO::Chain chain;
        bool split;
        Templates::SharedPtr<MXFIO::FutureUpdater> updater;
        Rational<long long> duration;
        EXPECT_THROW_MESSAGE(source->next(chain, split, updater, duration), Exceptions::InvalidValue,
                             "unit.duration > 0: An edit unit's duration must be above 0");
        EXPECT_EQ(0u, chain.data_size());
    }
}

// The 4-byte length field leaves three bytes for the number, so 2^24 - 1 is the longest value that
// fits and 2^24 is one too many. Both sides of the limit are tried.
TEST(Engine, ElementOf16MiBIsRefused)
{
    for (unsigned int size : {(1u << 24) - 1, 1u << 24}) {
        MuxFixture f;
        Settings s = picture(size, 1);
        // Declared variable here and in the call to add, so that no constant element size plays a
        // part in the result.
        s.cbe = false;
        f.add(new PictureAnalyzer(s), false);
        Templates::auto_ptr<GenericContainer::Source> source = f.mux->commit();
        DataIO::Chain chain;
        bool split;
        Templates::SharedPtr<MXFIO::FutureUpdater> updater;
        Rational<long long> duration;
        if (size < (1u << 24)) {
            EXPECT_TRUE(source->next(chain, split, updater, duration));
            EXPECT_EQ(size + 20ULL, chain.data_size());
        } else {
            EXPECT_THROW(source->next(chain, split, updater, duration), Exceptions::InvalidLength);
            EXPECT_EQ(0u, chain.data_size());
        }
    }
}

// Serves only as a non-null updater to hand in, so that a null pointer afterwards proves that next
// cleared it.
class NoUpdate : public MXFIO::FutureUpdater {
public:
    VELMORA_CLASS_ALLOCATION
    void update(unsigned long long, unsigned long long&, DataIO::Chain&) override {}
    bool ready() const override { return false; }
};

// A frame-wrapped source clears whatever updater it is handed.
TEST(Engine, UpdaterIsAlwaysEmpty)
{
    MuxFixture f;
    f.add(new PictureAnalyzer(picture(100, 2)));
    Templates::auto_ptr<GenericContainer::Source> source = f.mux->commit();
    // Two units but three calls: the last one is past the end, and it too must clear the updater
    // and set split. Split starts as false so that the change can be seen.
    for (int i = 0; i < 3; ++i) {
        DataIO::Chain chain;
        bool split = false;
        Templates::SharedPtr<MXFIO::FutureUpdater> updater(new NoUpdate, true);
        Rational<long long> duration;
        source->next(chain, split, updater, duration);
        EXPECT_EQ(nullptr, updater.get());
        EXPECT_TRUE(split);
    }
}

// Without analyzers the source is done before the first call. next then returns false and adds no
// bytes, yet still clears the updater as it does for a real package, and the container counts as
// constant.
TEST(Engine, SourceWithoutAnalyzers)
{
    MuxFixture f;
    Templates::auto_ptr<GenericContainer::Source> source = f.mux->commit();
    EXPECT_TRUE(source->done());
    DataIO::Chain chain;
    bool split = false;
    Templates::SharedPtr<MXFIO::FutureUpdater> updater(new NoUpdate, true);
    Rational<long long> duration;
    EXPECT_FALSE(source->next(chain, split, updater, duration));
    EXPECT_EQ(0u, chain.data_size());
    EXPECT_EQ(nullptr, updater.get());
    EXPECT_TRUE(source->isCBE());
}

} // namespace
