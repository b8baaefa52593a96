/*
 * Wraps synthetic sound and picture essence into clips and parses the written bytes back to
 * compare them with what went in. A Fixture collects analyzers, commit turns its Wrapper into a
 * Source, write pulls that source dry, and walk splits the bytes into KLV elements. A clip of
 * unknown length starts with a zero length field and hands out an updater that supplies the real
 * length later; a length given up front is checked instead. Analyzers are added before commit, and
 * finalize follows the last call to next.
 */
#include "GenericContainer/ClipWrapper/Wrapper.h"

#include "DataIO/Memory/MemoryDataSource.h"
#include "Exceptions/Exceptions.h"
#include "KLV/Packet.h"
#include "KLV/Reader.h"
#include "MXFIO/FutureUpdater.h"
#include "MXFIO/IndexTableGenerator.h"
#include "Metadata/Structural/GenericDescriptor.h"
#include "Metadata/Structural/SourcePackage.h"
#include "Types/UMID32.h"

#include "GCAnalyzers.h"
#include "GCClipTesting.h"
#include "GenericContainerTesting.h"
#include "StandardDictionary.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace Velmora;
using GenericContainer::ClipWrapper::Wrapper;
using GenericContainer::Source;
using Templates::Rational;
using Templates::SharedPtr;
using Bytes = std::vector<unsigned char>;

namespace {

// A package is 1920 samples of two bytes, so 3840 bytes, the unit behind the clip lengths used in
// the tests. The seed selects the essence bytes and also the name, so the default settings log
// their calls under "pcm2".
GCTesting::Settings pcm(unsigned long long packages, unsigned int seed = 2)
{
    GCTesting::Settings s;
    s.units = packages;
    s.samplesPerUnit = 1920;
    s.bounded = 3840;
    s.seed = seed;
    s.name = "pcm" + std::to_string(seed);
    return s;
}

// The default seed differs from the one in pcm, so a picture clip and a sound clip in one test
// have different bytes and different log names.
GCTesting::Settings picture(unsigned long long units, unsigned int size, unsigned int seed = 1)
{
    GCTesting::Settings s;
    s.units = units;
    s.unitSize = size;
    s.seed = seed;
    s.name = "picture" + std::to_string(seed);
    return s;
}

// The flag picks the analyzer to create and the unit size that essenceOf expects.
struct Clip {
    GCTesting::Settings settings;
    bool sound;
};

// A wrapper over fresh header metadata.
struct Fixture {
    // The wrapper is built from metadata, so metadata must stay declared before it; members are
    // initialized in declaration order. A clipLength of 0 means that the length is not known in
    // advance.
    explicit Fixture(unsigned long long clipLength = 0,
                     SharedPtr<DataIO::BufferSliceSource> buffer = SharedPtr<DataIO::BufferSliceSource>())
        : metadata(GenericContainerTesting::headerMetadata(VelmoraDictionary::standardDictionary())),
          wrapper(new Wrapper(metadata, GCTesting::multipleWrappings(), Rational<int>(25), buffer, clipLength))
    {
    }
    // Returns the raw pointer so that a test can look at the analyzer after commit, for instance
    // at the trackID it was given.
    GCTesting::PCMAnalyzer* sound(const GCTesting::Settings& s)
    {
        GCTesting::PCMAnalyzer* a = new GCTesting::PCMAnalyzer(withLog(s));
        wrapper->addAnalyzer(GCTesting::shared(a));
        return a;
    }
    GCTesting::PictureAnalyzer* pictures(const GCTesting::Settings& s)
    {
        GCTesting::PictureAnalyzer* a = new GCTesting::PictureAnalyzer(withLog(s));
        wrapper->addAnalyzer(GCTesting::shared(a));
        return a;
    }
    GCTesting::Settings withLog(GCTesting::Settings s)
    {
        // The settings carry the address of this fixture's log, so the fixture must stay in place
        // while its analyzers are in use.
        s.log = &log;
        return s;
    }
    // Counts whole entries that match exactly, such as "pcm2.finalize".
    int calls(const std::string& call) const { return static_cast<int>(std::count(log.begin(), log.end(), call)); }

    std::vector<std::string> log;
    GenericContainerTesting::MetadataPtr metadata;
    std::unique_ptr<Wrapper> wrapper;
};

// position is where the unit that came with the updater begins in the output. readyWhenHanded is a
// snapshot, because the updater can become ready later.
struct Update {
    SharedPtr<MXFIO::FutureUpdater> updater;
    unsigned long long position;
    bool readyWhenHanded;
};

// What a writer does with the source: every unit appended in order, every
// updater recorded with its unit's position and applied at the end.
struct Written {
    Bytes bytes;
    std::vector<Update> updates;
    std::vector<bool> splits;
    // Whether each updater was ready after each call.
    std::vector<std::vector<bool>> readiness;
};

// Plays the part of a writer. Exceptions from next and finalize pass through to the caller, which
// the length tests rely on. With apply false the bytes keep their placeholders and the updaters
// stay unused.
Written write(Source& source, bool apply = true)
{
    Written w;
    // The limit stops a source that never ends from hanging the test.
    for (int calls = 0; calls < 100000; ++calls) {
        DataIO::Chain out;
        bool split = false;
        SharedPtr<MXFIO::FutureUpdater> updater;
        Rational<long long> duration;
        const bool more = source.next(out, split, updater, duration);
        // Taken before the unit is appended, so it is the offset of the unit's first byte.
        const unsigned long long position = w.bytes.size();
        const Bytes unit = VelmoraTest::bytesOf(out);
        w.bytes.insert(w.bytes.end(), unit.begin(), unit.end());
        if (updater.get())
            w.updates.push_back(Update{updater, position, updater->ready()});
        w.splits.push_back(split);
        // Each row has one entry per updater seen so far, so rows grow as further clips open.
        std::vector<bool> ready;
        for (const Update& u : w.updates)
            ready.push_back(u.updater->ready());
        w.readiness.push_back(ready);
        // A source may return false together with its last bytes, so the loop ends only when a
        // call returns false and also delivers nothing.
        if (!more && unit.empty())
            break;
    }
    // Comes before the updaters are applied, since a clip cut short gets its length no earlier
    // than here.
    source.finalize();
    if (!apply)
        return w;
    for (const Update& u : w.updates) {
        EXPECT_TRUE(u.updater->ready());
        DataIO::Chain patch;
        unsigned long long at = 0;
        // The updater receives the position of its unit and answers with the offset to patch and
        // the replacement bytes.
        u.updater->update(u.position, at, patch);
        const Bytes bytes = VelmoraTest::bytesOf(patch);
        // A patch overwrites bytes that are already written and must not reach past the end of
        // them.
        EXPECT_LE(at + bytes.size(), w.bytes.size());
        std::copy(bytes.begin(), bytes.end(), w.bytes.begin() + static_cast<long>(at));
        // Applying an updater uses it up.
        EXPECT_FALSE(u.updater->ready());
    }
    return w;
}

using Klv = GenericContainerTesting::KLVElement;
using GenericContainerTesting::walk;

// Three bytes are enough to tell fill from the clips here, whose keys hold 02 at index 5 and 0d at
// index 8.
bool isFill(const Klv& k) { return k.key[4] == 0x01 && k.key[5] == 0x01 && k.key[8] == 0x03; }

// Generates one run from offset 0, so the units must follow each other in the clip without gaps.
// Five sound packages give 5 * 3840 = 19200 bytes.
Bytes essenceOf(const GCTesting::Settings& s, bool sound)
{
    const unsigned long long unit = sound ? 2ULL * s.samplesPerUnit : s.unitSize;
    return GCTesting::syntheticBytes(s.seed, 0, unit * s.units);
}

TEST(ClipWrapper, ClipsInMemory)
{
    // written maps file order back to the order of adding: {1, 0} says that the picture clip,
    // added second, is written first.
    struct Case {
        const char* name;
        unsigned int kag;
        std::vector<Clip> clips; // in the order added
        std::vector<int> written; // indexes into clips, in file order
        unsigned long long clipLength;
    } cases[] = {
        {"one PCM clip, KAG 1", 1, {{pcm(5), true}}, {0}, 0},
        {"KAG 512", 512, {{pcm(5), true}}, {0}, 0},
        {"two clips, picture before sound", 1, {{pcm(3, 2), true}, {picture(4, 1000, 1), false}}, {1, 0}, 0},
        {"two clips at KAG 512", 512, {{pcm(3, 2), true}, {picture(4, 1000, 1), false}}, {1, 0}, 0},
        {"known clip length", 1, {{pcm(5), true}}, {0}, 5 * 3840},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(c.clipLength);
        f.wrapper->kagSize(c.kag);
        for (const Clip& clip : c.clips) {
            if (clip.sound)
                f.sound(clip.settings);
            else
                f.pictures(clip.settings);
        }
        Templates::auto_ptr<Source> source = f.wrapper->commit();
        EXPECT_EQ(c.kag, source->kagSize());
        if (c.clips.size() > 1)
            source->indexTableGenerator()->indexStrategies(MXFIO::IndexTableGeneration(0), MXFIO::IndexTableGeneration(0),
                                                           MXFIO::IndexTableSegmentType(0));
        Written w = write(*source);
        // A given length leaves nothing to patch. Otherwise there is one updater for each clip.
        EXPECT_EQ(c.clipLength ? 0u : c.written.size(), w.updates.size());

        std::vector<Klv> klvs = walk(w.bytes);
        std::vector<Klv> clips;
        for (const Klv& k : klvs) {
            if (isFill(k)) {
                ASSERT_FALSE(clips.empty()) << "fill before a clip";
                EXPECT_GT(c.kag, 1u);
                // The 24 is a 16-byte key plus an 8-byte length field, so the sum is where the
                // fill ends. One clip of 19200 bytes ends at 19224; at KAG 512 the next boundary
                // is 19456, so the fill takes 232 bytes, of which 208 are its value.
                EXPECT_EQ(0u, (k.offset + k.length + 24) % c.kag);
            } else {
                EXPECT_EQ(0u, k.offset % c.kag);
                clips.push_back(k);
            }
        }
        ASSERT_EQ(c.written.size(), clips.size());
        for (unsigned i = 0; i < clips.size(); ++i) {
            // Looks up the settings of the clip expected at this place in the file.
            const Clip& clip = c.clips[c.written[i]];
            SCOPED_TRACE(clip.settings.name);
            // The length field has a fixed size of 8 bytes, so it can be patched later without
            // moving the essence.
            EXPECT_EQ(8, clips[i].berLength);
            EXPECT_EQ(essenceOf(clip.settings, clip.sound), clips[i].value);
            const Bytes prefix = VelmoraTest::hex("06 0e 2b 34 01 02 01 01 0d 01 03 01");
            EXPECT_TRUE(std::equal(prefix.begin(), prefix.end(), clips[i].key.begin()));
            // This byte separates sound clips (0x16) from picture clips (0x15).
            EXPECT_EQ(clip.sound ? 0x16 : 0x15, clips[i].key[12]);
            EXPECT_EQ(1, clips[i].key[13]);
            EXPECT_EQ(0, clips[i].key[15]);
        }
        // The end of the body is aligned as well, so the last clip is followed by fill when it
        // needs it.
        if (c.kag == 512) {
            EXPECT_EQ(0u, w.bytes.size() % 512);
        }
    }
}

// The placeholder opens the clip; the updater is ready only once the last
// unit is out, and the body may not be split inside the clip.
TEST(ClipWrapper, PlaceholderAndUpdaterOfOneClip)
{
    Fixture f;
    f.sound(pcm(3));
    Templates::auto_ptr<Source> source = f.wrapper->commit();
    // The updaters are not applied, so the bytes still show the placeholder and the test can run
    // the update itself.
    Written w = write(*source, false);
    ASSERT_EQ(1u, w.updates.size());
    EXPECT_EQ(0u, w.updates[0].position);
    EXPECT_FALSE(w.updates[0].readyWhenHanded);
    // 16 key bytes, then the length field: 87 announces seven length bytes, all still zero.
    const Bytes head(w.bytes.begin(), w.bytes.begin() + 24);
    EXPECT_EQ(VelmoraTest::hex("06 0e 2b 34 01 02 01 01 0d 01 03 01 16 01 01 00 87 00 00 00 00 00 00 00"), head);
    // Calls 1 and 2 leave the clip open; call 3 closes it, call 4 ends.
    ASSERT_EQ(4u, w.readiness.size());
    EXPECT_EQ((std::vector<bool>{false, false, true, true}),
              (std::vector<bool>{w.readiness[0][0], w.readiness[1][0], w.readiness[2][0], w.readiness[3][0]}));
    // Splitting is allowed from the third call on, the same call that makes the updater ready.
    EXPECT_EQ((std::vector<bool>{false, false, true}), (std::vector<bool>{w.splits[0], w.splits[1], w.splits[2]}));

    DataIO::Chain patch;
    // Starts at a wrong value, so the check for 0 proves that update wrote it.
    unsigned long long at = 99;
    w.updates[0].updater->update(0, at, patch);
    EXPECT_EQ(0u, at);
    // Three packages are 3 * 3840 = 11520 bytes, which is 2d00 in hexadecimal. The patch repeats
    // the key and replaces the whole 24-byte head.
    EXPECT_EQ(VelmoraTest::hex("06 0e 2b 34 01 02 01 01 0d 01 03 01 16 01 01 00 87 00 00 00 00 00 2d 00"),
              VelmoraTest::bytesOf(patch));
}

TEST(ClipWrapper, KnownLengthIsCheckedAgainstTheEssence)
{
    // Three packages make 11520 bytes. A length of 11519 is exceeded by the last package, and
    // 15360 is not reached when the essence ends.
    struct Case {
        const char* name;
        unsigned long long clipLength;
        unsigned long long packages;
        bool throwsWhileWriting;
    } cases[] = {
        {"exact", 3 * 3840, 3, false},
        {"essence runs past the length", 3 * 3840 - 1, 3, true},
        {"clip ends short", 4 * 3840, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(c.clipLength);
        f.sound(pcm(c.packages));
        // Stands outside the expected throw: commit accepts a wrong length, and the mismatch shows
        // only while the essence is being written.
        Templates::auto_ptr<Source> source = f.wrapper->commit();
        if (c.throwsWhileWriting) {
            EXPECT_THROW(write(*source), Exceptions::InvalidLength);
            continue;
        }
        Written w = write(*source);
        EXPECT_TRUE(w.updates.empty());
        std::vector<Klv> klvs = walk(w.bytes);
        ASSERT_EQ(1u, klvs.size());
        EXPECT_EQ(c.clipLength, klvs[0].length);
    }
}

// A clip cut short by the end of writing: finalize still refuses a given
// length that was not reached, and gives a pending updater the bytes so far.
TEST(ClipWrapper, FinalizeBeforeTheClipsEnd)
{
    {
        Fixture f(4 * 3840);
        f.sound(pcm(5));
        Templates::auto_ptr<Source> source = f.wrapper->commit();
        DataIO::Chain out;
        bool split;
        SharedPtr<MXFIO::FutureUpdater> updater;
        Rational<long long> duration;
        // One call delivers 3840 of the promised 15360 bytes, so finalize finds the clip short.
        source->next(out, split, updater, duration);
        EXPECT_THROW(source->finalize(), Exceptions::InvalidLength);
    }
    Fixture f;
    f.sound(pcm(5));
    Templates::auto_ptr<Source> source = f.wrapper->commit();
    DataIO::Chain out;
    bool split;
    SharedPtr<MXFIO::FutureUpdater> updater;
    Rational<long long> duration;
    source->next(out, split, updater, duration);
    source->next(out, split, updater, duration);
    // The variable held the updater of the opening call. It is empty now because the second call
    // continues the same clip and has no updater to hand out.
    ASSERT_TRUE(updater.get() == nullptr);
    source->finalize();
    // finalize reaches the analyzer even though three of its five packages were never pulled.
    EXPECT_EQ(1, f.calls("pcm2.finalize"));
}

TEST(ClipWrapper, CommitRefusals)
{
    // One given length cannot describe two clips, so commit refuses the pair.
    Fixture f(1000);
    f.sound(pcm(3));
    f.pictures(picture(3, 100));
    EXPECT_THROW(f.wrapper->commit(), Exceptions::InvalidState);

    Fixture second;
    second.sound(pcm(3));
    second.pictures(picture(3, 100));
    // The first source is dropped at once, and a second commit is refused all the same: a wrapper
    // commits once.
    second.wrapper->commit().reset();
    EXPECT_THROW(second.wrapper->commit(), Exceptions::InvalidState);

    // Passing false leaves the ContentStorage out of the header metadata, which the message below
    // depends on.
    GenericContainerTesting::MetadataPtr bare =
        GenericContainerTesting::headerMetadata(VelmoraDictionary::standardDictionary(), false);
    Wrapper withoutStorage(bare, GCTesting::multipleWrappings(), Rational<int>(25),
                           SharedPtr<DataIO::BufferSliceSource>(), 0);
    withoutStorage.addAnalyzer(GCTesting::shared(new GCTesting::PCMAnalyzer(pcm(1))));
    EXPECT_THROW_MESSAGE(withoutStorage.commit(), Exceptions::InvalidFormat,
                         "contentStorage != 0: Preface has no ContentStorage");
    // A rate of zero is refused by the constructor, before any analyzer is added.
    EXPECT_THROW(Wrapper(bare, GCTesting::multipleWrappings(), Rational<int>(0), SharedPtr<DataIO::BufferSliceSource>(), 0),
                 Exceptions::InvalidValue);
}

TEST(ClipWrapper, EachAnalyzerIsFinalizedOnce)
{
    Fixture f;
    f.sound(pcm(3, 2));
    f.pictures(picture(2, 100, 1));
    Templates::auto_ptr<Source> source = f.wrapper->commit();
    source->indexTableGenerator()->indexStrategies(MXFIO::IndexTableGeneration(0), MXFIO::IndexTableGeneration(0),
                                                   MXFIO::IndexTableSegmentType(0));
    // Runs both clips to their end and then finalizes the source. Neither step may repeat a
    // finalize that an analyzer has already had.
    write(*source);
    EXPECT_EQ(1, f.calls("pcm2.finalize"));
    EXPECT_EQ(1, f.calls("picture1.finalize"));
}

// An analyzer that stops delivering without ever answering done: the clip
// closes on its first invalid unit, and the source ends.
TEST(ClipWrapper, InvalidUnitClosesTheClip)
{
    Fixture f;
    GCTesting::Settings s = pcm(3);
    s.neverDone = true;
    f.sound(s);
    Templates::auto_ptr<Source> source = f.wrapper->commit();
    Written w = write(*source);
    // Three packages need only a few calls. Reaching the limit inside write instead would mean
    // that the source never ended.
    EXPECT_LT(w.splits.size(), 10u);
    std::vector<Klv> klvs = walk(w.bytes);
    ASSERT_EQ(1u, klvs.size());
    // The invalid unit must add no bytes to the clip.
    EXPECT_EQ(essenceOf(s, true), klvs[0].value);
    EXPECT_EQ(1, f.calls("pcm2.finalize"));
}

TEST(ClipWrapper, Refusals)
{
    using Exceptions::BaseException;
    // run holds the whole sequence that should fail, so a row passes whether adding or committing
    // throws. The lambdas capture nothing, which lets them convert to plain function pointers.
    struct Case {
        const char* name;
        void (*run)(Fixture&);
        int code;
        const char* message;
    } cases[] = {
        {"system analyzer",
         [](Fixture& f) { f.wrapper->addAnalyzer(GCTesting::shared(new GCTesting::SystemAnalyzer(GCTesting::Settings()))); },
         Exceptions::InvalidElement::CODE, "Trying to add a SystemAnalyzer"},
        {"129th picture analyzer",
         [](Fixture& f) {
             // The refusal is expected on the last of the 129 passes.
             for (int i = 0; i < 129; ++i)
                 f.pictures(picture(1, 10));
         },
         Exceptions::IndexOutOfBounds::CODE,
         "this -> picture_.size () <= MAXIMUM_ITEM_COUNT: Trying to add more PictureAnalyzers than allowed"},
        {"preload fails",
         [](Fixture& f) {
             GCTesting::Settings s = pcm(1);
             s.preloadResult = false;
             f.sound(s);
             f.wrapper->commit();
         },
         Exceptions::InvalidFormat::CODE, "isValid: The essence format is invalid"},
        {"two reordered analyzers",
         [](Fixture& f) {
             GCTesting::Settings s = picture(1, 10);
             s.temporalDependencies = true;
             f.pictures(s);
             // The same settings make two separate analyzers, both with temporal dependencies,
             // where one container takes a single such source.
             f.pictures(s);
             f.wrapper->commit();
         },
         Exceptions::InvalidFormat::CODE,
         "temporalReordoring_ == false: Trying to set two sources with temporal reordoring to the same generic "
         "container. MXF only allows for one source with temporal reordoring."},
        {"reordered at another rate",
         [](Fixture& f) {
             GCTesting::Settings s = picture(1, 10);
             s.temporalDependencies = true;
             // The fixture's wrapper runs at 25, so 50 is a different edit rate.
             s.ownRate = Rational<int>(50);
             f.pictures(s);
             f.wrapper->commit();
         },
         Exceptions::InvalidFormat::CODE,
         "preEntry.analyzer -> editRate () == rate_: Trying to set an essence analyzer with temporal reordoring and "
         "with editRate different from the content package."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        // Written as try and catch because the error code and the message are compared, and
        // EXPECT_THROW checks only the type.
        try {
            c.run(f);
            ADD_FAILURE() << "nothing thrown";
        } catch (const BaseException& e) {
            EXPECT_EQ(c.code, e.errorCode());
            EXPECT_EQ(std::string(c.message), VelmoraTest::N(e.message()));
        }
    }
}

TEST(ClipWrapper, TrackIdsAndElementNumbers)
{
    Fixture f;
    // The base track ID can be refused: 300 is turned down and 1024 accepted. Once analyzers have
    // been added, even 1024 is turned down.
    EXPECT_FALSE(f.wrapper->nextBaseTrackID(300));
    EXPECT_TRUE(f.wrapper->nextBaseTrackID(1024));
    GCTesting::PCMAnalyzer* first = new GCTesting::PCMAnalyzer(pcm(1, 1));
    // Calls the wrapper directly because the fixture's helper cannot pass an element number, here
    // 5.
    f.wrapper->addAnalyzer(GCTesting::shared(first), 5);
    GCTesting::PCMAnalyzer* second = f.sound(pcm(1, 2));
    GCTesting::PCMAnalyzer* third = f.sound(pcm(1, 3));
    EXPECT_FALSE(f.wrapper->nextBaseTrackID(1024));
    f.wrapper->commit();
    // Track IDs start at the accepted base and rise by 256 for each analyzer, in the order of
    // adding.
    EXPECT_EQ(1024u, first->trackID);
    EXPECT_EQ(1280u, second->trackID);
    EXPECT_EQ(1536u, third->trackID);
    EXPECT_EQ(0x16030105u, first->trackNumber);
    // The low byte is the element number. The explicit 5 of the first analyzer does not shift the
    // automatic numbers, which start at 1.
    EXPECT_EQ(0x16030101u, second->trackNumber);
    EXPECT_EQ(0x16030102u, third->trackNumber);
}

TEST(ClipWrapper, SourcePackageOfTheWrapper)
{
    struct Case {
        const char* name;
        int pictures;
        int sounds;
        unsigned char materialType;
        bool multiple;
    } cases[] = {
        {"one sound", 0, 1, 0x08, false},
        {"one picture", 1, 0, 0x05, false},
        {"picture and sound", 1, 1, 0x05, true},
        {"two sounds", 0, 2, 0x09, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        // Seeds from 10 for pictures and from 20 for sounds keep the analyzers of a row apart.
        for (int i = 0; i < c.pictures; ++i)
            f.pictures(picture(1, 10, 10 + i));
        for (int i = 0; i < c.sounds; ++i)
            f.sound(pcm(1, 20 + i));
        Templates::auto_ptr<Source> source = f.wrapper->commit();
        Metadata::Structural::SourcePackage& package = source->sourcePackage();
        // Byte 10 of the package UID depends on the mix of essence: one sound gives 0x08, two
        // sounds 0x09, and a picture gives 0x05 with or without sound.
        EXPECT_EQ(c.materialType, (*package.packageUID())[10]);
        // The cast yields null for a single analyzer, whose package carries no MultipleDescriptor.
        // With two, there is one subdescriptor for each.
        auto* multiple = dynamic_cast<Metadata::Structural::MultipleDescriptor*>(package.descriptor());
        EXPECT_EQ(c.multiple, multiple != nullptr);
        if (multiple) {
            EXPECT_EQ(static_cast<unsigned>(c.pictures + c.sounds), multiple->subDescriptorsCount());
        }
    }
}

// The clip is the host's buffer; the analyzer supplies only the index.
TEST(ClipWrapper, BufferSourceMakesTheClip)
{
    // The raw pointer is kept so that the test can go on writing to the buffer after the wrapper
    // has received it.
    DataIO::BufferSliceSource* buffer = new DataIO::BufferSliceSource;
    SharedPtr<DataIO::BufferSliceSource> shared(buffer, true);
    const Bytes hostBytes = GCTesting::syntheticBytes(9, 0, 5000);
    // The first 3000 of 5000 bytes are present before the first pull; the other 2000 arrive
    // between the two pulls.
    buffer->write(VelmoraTest::sliceOf(Bytes(hostBytes.begin(), hostBytes.begin() + 3000)));
    Fixture f(0, shared);
    f.sound(pcm(2));
    Templates::auto_ptr<Source> source = f.wrapper->commit();
    DataIO::Chain out;
    bool split;
    SharedPtr<MXFIO::FutureUpdater> updater;
    Rational<long long> duration;
    EXPECT_TRUE(source->next(out, split, updater, duration));
    buffer->write(VelmoraTest::sliceOf(Bytes(hostBytes.begin() + 3000, hostBytes.end())));
    Bytes bytes = VelmoraTest::bytesOf(out);
    DataIO::Chain more;
    // A separate variable keeps the later calls from overwriting the updater of the opening call,
    // which is still needed below.
    SharedPtr<MXFIO::FutureUpdater> none;
    // This call returns false and still delivers bytes, so its output has to be collected. The
    // call after it is empty.
    EXPECT_FALSE(source->next(more, split, none, duration));
    EXPECT_TRUE(split);
    const Bytes rest = VelmoraTest::bytesOf(more);
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    DataIO::Chain after;
    EXPECT_FALSE(source->next(after, split, none, duration));
    EXPECT_TRUE(after.empty());
    source->finalize();
    ASSERT_TRUE(updater.get() && updater->ready());
    DataIO::Chain patch;
    unsigned long long at = 0;
    updater->update(0, at, patch);
    const Bytes patched = VelmoraTest::bytesOf(patch);
    // The clip opens the output at position 0, so the patch goes to the front.
    std::copy(patched.begin(), patched.end(), bytes.begin());
    std::vector<Klv> klvs = walk(bytes);
    ASSERT_EQ(1u, klvs.size());
    // Neither the sound nor the picture value, although the analyzer is a sound one: the clip's
    // content comes from the buffer.
    EXPECT_EQ(0x17, klvs[0].key[12]);
    EXPECT_EQ(0x00, klvs[0].key[15]);
    EXPECT_EQ(hostBytes, klvs[0].value);
}

// A host demultiplexer that fills the buffer as the worker pulls it: the
// clip is everything it pushed, and the source runs until its input ends.
class FillingDemultiplexer : public DataIO::SliceSource {
public:
    // The buffer is held by reference and must outlive this object, while the bytes are copied.
    FillingDemultiplexer(DataIO::BufferSliceSource& buffer, const Bytes& bytes) : buffer_(buffer), bytes_(bytes) {}
    // The real bytes go into the buffer, and the caller gets a slice of the same size filled with
    // zeros. Were the returned slice written to the clip, the comparison with the host bytes would
    // fail.
    Templates::auto_ptr<DataIO::Slice> read(unsigned long long howMuch) override
    {
        // Clamped to what is left, so the last read may be short or empty.
        const unsigned long long n = std::min<unsigned long long>(howMuch, bytes_.size() - offset_);
        // Records the size requested, not the size delivered.
        asked.push_back(howMuch);
        buffer_.write(VelmoraTest::sliceOf(Bytes(bytes_.begin() + static_cast<long>(offset_),
                                                 bytes_.begin() + static_cast<long>(offset_ + n))));
        offset_ += n;
        return VelmoraTest::sliceOf(Bytes(n, 0));
    }
    unsigned long long absoluteOffset() const override { return offset_; }
    // True as soon as the last byte has been handed out, without a further empty read.
    bool endOfStream() const override { return offset_ == bytes_.size(); }
    unsigned long long skip(unsigned long long) override { return 0; }
    std::vector<unsigned long long> asked;

private:
    DataIO::BufferSliceSource& buffer_;
    Bytes bytes_;
    unsigned long long offset_ = 0;
};

TEST(ClipWrapper, DemultiplexerSourceFeedsTheBuffer)
{
    DataIO::BufferSliceSource* buffer = new DataIO::BufferSliceSource;
    SharedPtr<DataIO::BufferSliceSource> shared(buffer, true);
    const Bytes hostBytes = GCTesting::syntheticBytes(7, 0, 2500);
    FillingDemultiplexer* demultiplexer = new FillingDemultiplexer(*buffer, hostBytes);
    Fixture f(0, shared);
    f.sound(pcm(1));
    // The second argument is the amount requested in each read.
    f.wrapper->demultiplexerSource(SharedPtr<DataIO::SliceSource>(demultiplexer, true), 1000);
    Templates::auto_ptr<Source> source = f.wrapper->commit();
    Written w = write(*source);
    // 2500 bytes arrive as 1000, 1000 and 500. The third request still asks for 1000, and no
    // fourth follows because the input has ended.
    EXPECT_EQ((std::vector<unsigned long long>{1000, 1000, 1000}), demultiplexer->asked);
    std::vector<Klv> klvs = walk(w.bytes);
    ASSERT_EQ(1u, klvs.size());
    EXPECT_EQ(hostBytes, klvs[0].value);
    EXPECT_TRUE(source->done());
}

// Over an existing package the analyzers make no metadata.
TEST(ClipWrapper, ExistingPackageGetsNoMetadata)
{
    GenericContainerTesting::MetadataPtr metadata =
        GenericContainerTesting::headerMetadata(VelmoraDictionary::standardDictionary());
    Metadata::Structural::SourcePackage* package = GenericContainerTesting::sourcePackage(*metadata);
    // Built on a package instead of header metadata, so the source must refer to this same
    // package.
    Wrapper wrapper(package, GCTesting::multipleWrappings(), Rational<int>(25), SharedPtr<DataIO::BufferSliceSource>(),
                    0);
    GCTesting::PCMAnalyzer* a = new GCTesting::PCMAnalyzer(pcm(2));
    wrapper.addAnalyzer(GCTesting::shared(a));
    Templates::auto_ptr<Source> source = wrapper.commit();
    EXPECT_EQ(package, &source->sourcePackage());
    // The analyzer received no track and the package gained none, so its metadata stays with the
    // caller.
    EXPECT_EQ(nullptr, a->track);
    EXPECT_EQ(0u, package->tracksCount());
    Written w = write(*source);
    // The essence is written as usual: two packages give 7680 bytes, read from the length field
    // that write has patched.
    EXPECT_EQ(2u * 3840u, walk(w.bytes).at(0).length);
}

} // namespace
