// How a frame-wrapped container ends, and what commit refuses before any
// byte is written: the container ends with its shortest stream (no partial
// last package, no index entry for one), a multiplexer needs an essence
// analyzer that can end, padded sizes must fit once rounded to the KAG, and
// an analyzer's own rate must be above 0.
#include "GCAnalyzers.h"
#include "GCFileAssembler.h"
#include "GCMuxTesting.h"
#include "GenericContainerTesting.h"
#include "StandardDictionary.h"
#include "TestSupport.h"

#include "GenericContainer/ClipWrapper/Wrapper.h"
#include "GenericContainer/Multiplexer/SystemItemGenerator.h"
#include "IndexTables/IndexTableSegment.h"
#include "Utils/SMPTETimeCode.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace Velmora;
using namespace GCMuxTesting;
using GCTesting::PictureAnalyzer;
using GCTesting::Settings;

namespace {

// Wraps the generator as an analyzer at 25 packages a second. It never ends by itself, so a
// container that has it needs another stream to end it.
Templates::SharedPtr<GenericContainer::EssenceAnalyzer> systemItem()
{
    return Templates::SharedPtr<GenericContainer::EssenceAnalyzer>(
        new GenericContainer::Multiplexer::SystemItemGenerator(Rational<int>(25),
                                                               Utils::TimeCode(25, 10, 0, 0, 0, false, false),
                                                               GCTesting::multipleWrappings()),
        true);
}

// A variable-size picture (one index entry per package) that stops after
// `units` edit units, answering done or not.
Settings stopping(unsigned long long units, bool answersDone)
{
    Settings s = picture(1000, units);
    // The sizes are used in turn: three units take 1000, 1200 and 1000 bytes. Without a constant
    // size the index needs an entry for each package, which the test can count.
    s.cbe = false;
    s.sizes = {1000, 1200};
    // With neverDone set, the picture runs out of data without announcing its end, and the
    // multiplexer has to find that out itself.
    s.neverDone = !answersDone;
    return s;
}

// Multiplexes each combination, assembles a file from the committed source and expects three
// packages in the content, in the index entries and in the index duration alike.
TEST(GCContainerEnd, EndsWithItsShortestStream)
{
    struct Case {
        const char* name;
        bool system;
        std::vector<Settings> pictures;
    } cases[] = {
        {"system item, picture stops after 3 without done", true, {stopping(3, false)}},
        {"two pictures, the second stops after 3 without done",
         false,
         {stopping(5, true), stopping(3, false)}},
        {"system item, picture answers done after 3", true, {stopping(3, true)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MuxFixture f;
        if (c.system)
            f.mux->addAnalyzer(systemItem(), true, Rational<long long>());
        // In the case of two pictures the first could go on for 5 units; its last 2 must not reach
        // the file, because the second has only 3.
        for (const Settings& s : c.pictures)
            f.add(new PictureAnalyzer(s), false);
        Templates::auto_ptr<GenericContainer::Source> source = f.mux->commit();
        const GCTesting::AssembledFile file =
            GCTesting::assemble(*f.metadata, *source, MXFIO::INDEX_SEGMENT_CHOOSE);

        // Three whole packages: no fourth one of the system item and an
        // empty picture element, and no index entry for it.
        EXPECT_EQ(3u, file.units.size());
        const auto segments = GCTesting::indexSegments(file);
        ASSERT_EQ(1u, segments.size());
        EXPECT_EQ(3u, segments[0]->indexEntryCount());
        EXPECT_EQ(3, segments[0]->indexDuration().value());
        // Only the bytes between the start and end of the body are walked, so the elements met
        // belong to the essence and not to the partitions around it.
        const std::vector<unsigned char> content(file.bytes.begin() + static_cast<long>(file.bodyStart),
                                                 file.bytes.begin() + static_cast<long>(file.bodyEnd));
        for (const Element& e : walk(content)) {
            // Byte 12, counted from 0, marks a picture element in the key. Other elements, such as
            // those of the system item, are not held to this check.
            if (e.key[12] == 0x15) {
                EXPECT_NE(0u, e.length) << "picture element at " << e.offset;
            }
        }
    }
}

// Keeps the package rate it is given as 0/1.
class RatelessPicture : public PictureAnalyzer {
public:
    RatelessPicture() : PictureAnalyzer(picture(100, 2)) {}
    // The denominator is 1, so it is the zero numerator that commit has to refuse. Overriding one
    // editRate hides the base class's other overloads, and the using declaration brings them back.
    Rational<int> editRate() override { return Rational<int>(0, 1); }
    using PictureAnalyzer::editRate;
};

// Each case is a function that builds its own container and returns what commit gives, so the
// setup and the refusal both happen inside the try block below. A code of 0 marks a case that must
// be accepted.
TEST(GCContainerEnd, CommitRefusesWhatCannotBeWritten)
{
    const int maximum = std::numeric_limits<int>::max();
    struct Case {
        const char* name;
        std::function<Templates::auto_ptr<GenericContainer::Source>()> commit;
        int code; // 0: accepted
        const char* message;
    } cases[] = {
        {"only the system item",
         [] {
             MuxFixture f;
             f.mux->addAnalyzer(systemItem(), true, Rational<long long>());
             return f.mux->commit();
         },
         Exceptions::InvalidState::CODE,
         "A multiplexer needs an essence analyzer besides the system item, which never ends"},
        {"an edit-unit padding of INT_MAX rounded to the KAG",
         [maximum] {
             // The next multiple of 512 after 2147483647 is 2147483648, only one byte on, too
             // little for the key and length of a KLV item. The expected size is the multiple
             // after it, 4194305 times 512, or 2147484160.
             MuxFixture f;
             f.mux->kagSize(512);
             f.mux->paddToEditUnit(static_cast<unsigned int>(maximum));
             f.add(new PictureAnalyzer(picture(100, 2)));
             return f.mux->commit();
         },
         Exceptions::InvalidValue::CODE,
         "The padded size 2147483647 rounded up to the KAG of 512 is 2147484160 bytes, more than 2147483647"},
        {"a picture item padding of INT_MAX rounded to the KAG",
         [maximum] {
             // Only the third argument, the size for the picture item, is set. The limit and the
             // message are the same as for the padding of a whole edit unit.
             MuxFixture f;
             f.mux->kagSize(512);
             f.mux->paddToItem(0, 0, maximum, 0, 0);
             f.add(new PictureAnalyzer(picture(100, 2)));
             return f.mux->commit();
         },
         Exceptions::InvalidValue::CODE,
         "The padded size 2147483647 rounded up to the KAG of 512 is 2147484160 bytes, more than 2147483647"},
        {"the largest edit-unit padding on the KAG grid",
         [] {
             // 2147483136 is 4194303 times 512, the largest multiple of 512 that an int holds. It
             // is on the grid already, so it needs no rounding and is accepted.
             MuxFixture f;
             f.mux->kagSize(512);
             f.mux->paddToEditUnit(2147483136u);
             f.add(new PictureAnalyzer(picture(100, 2)));
             return f.mux->commit();
         },
         0, ""},
        {"a multiplexed analyzer whose own rate is 0/1",
         [] {
             MuxFixture f;
             f.add(new RatelessPicture);
             return f.mux->commit();
         },
         Exceptions::InvalidValue::CODE, "The analyzer's own edit rate is 0/1; it must be above 0"},
        {"a clip-wrapped analyzer whose own rate is 0/1",
         [] {
             // The clip wrapper is built by hand here, as MuxFixture sets up a multiplexer. Both
             // ways of wrapping must refuse the rate with the same code and message.
             GenericContainerTesting::MetadataPtr metadata =
                 GenericContainerTesting::headerMetadata(VelmoraDictionary::standardDictionary());
             GenericContainer::ClipWrapper::Wrapper wrapper(
                 metadata, GCTesting::multipleWrappings(), Rational<int>(25),
                 Templates::SharedPtr<DataIO::BufferSliceSource>(), 0);
             wrapper.addAnalyzer(GCTesting::shared(new RatelessPicture));
             return wrapper.commit();
         },
         Exceptions::InvalidValue::CODE, "The analyzer's own edit rate is 0/1; it must be above 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            Templates::auto_ptr<GenericContainer::Source> source = c.commit();
            // Reached only when nothing was thrown, so a case that should have been refused fails
            // here on its code.
            EXPECT_EQ(0, c.code) << "accepted";
            EXPECT_NE(nullptr, source.get());
        } catch (const Exceptions::BaseException& e) {
            EXPECT_EQ(c.code, e.errorCode());
            // The whole text is compared, so the sizes and rates quoted in a message are checked
            // too.
            EXPECT_EQ(std::string(c.message), VelmoraTest::N(e.message()));
        }
    }
}

} // namespace
