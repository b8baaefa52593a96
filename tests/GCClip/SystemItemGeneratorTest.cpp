/*
 * Checks the system item that SystemItemGenerator produces for each content package: a metadata
 * pack with a timecode and a running count, followed by an empty package metadata set. The
 * timecode comes either from a start value that the generator owns or from a provider supplied by
 * the host. Most tests draw units through a helper that copies out bytes, duration and timecode,
 * and some parse the pack back to compare it with what was stamped. preload may fetch the first
 * timecode ahead of the first unit.
 */
#include "GenericContainer/Multiplexer/SystemItemGenerator.h"

#include "DataIO/SliceReader.h"
#include "Exceptions/Exceptions.h"
#include "GenericContainer/SystemMetadataPack.h"
#include "Metadata/Structural/Wrappings.h"

#include "GCClipTesting.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Velmora;
using GenericContainer::EditUnit;
using GenericContainer::SystemMetadataPack;
using GenericContainer::Multiplexer::SystemItemGenerator;
using Templates::Rational;
using Templates::SharedPtr;
using Utils::TimeCode;
using VelmoraTest::bytesOf;
using VelmoraTest::hex;

namespace {

const Types::UniversalLabel& label() { return Metadata::Structural::Wrappings::multipleWrapping(); }

struct Unit {
    std::vector<unsigned char> bytes;
    Rational<int> duration;
    TimeCode timeCode;
};

// Uses EXPECT because the ASSERT macros return without a value and so cannot be used in a function
// that returns one.
Unit next(SystemItemGenerator& generator)
{
    EditUnit unit;
    EXPECT_TRUE(generator.nextEditUnit(unit));
    EXPECT_TRUE(unit.valid);
    Unit out;
    out.bytes = bytesOf(unit.data);
    out.duration = unit.duration;
    out.timeCode = unit.timeCode;
    return out;
}

// The pack of a unit, parsed back.
SystemMetadataPack packOf(const Unit& unit)
{
    // Bytes 0 to 15 are the key and 16 to 19 the length; the 57 bytes from 20 up to 77 are the
    // value, which is all the pack's constructor is given.
    std::vector<unsigned char> value(unit.bytes.begin() + 20, unit.bytes.begin() + 77);
    SharedPtr<DataIO::SliceSource> source = VelmoraTest::readerOver(value);
    DataIO::SliceReader reader(source);
    return SystemMetadataPack(reader);
}

TEST(SystemItemGenerator, UnitsCarryTimecodeCountAndEmptyPackageMetadata)
{
    for (bool preload : {true, false}) {
        SCOPED_TRACE(preload ? "preloaded" : "not preloaded");
        SystemItemGenerator generator(Rational<int>(25), TimeCode(25, 10, 0, 0, 0, false, false), label());
        if (preload) {
            EXPECT_TRUE(generator.preload());
            // A second preload must not use up another timecode: the first unit below still has
            // frame 0.
            EXPECT_TRUE(generator.preload());
        }
        for (unsigned char n = 0; n < 3; ++n) {
            SCOPED_TRACE(int(n));
            Unit unit = next(generator);
            // 77 bytes of pack and 20 of the empty set, which is a 16-byte key and a 4-byte length
            // of zero.
            ASSERT_EQ(97u, unit.bytes.size());
            EXPECT_EQ(Rational<int>(1, 25), unit.duration);
            const TimeCode expected(25, 10, 0, 0, n, false, false);
            EXPECT_TRUE(expected == unit.timeCode);
            // After a unit is taken, the current timecode is still that of this unit, not of the
            // next one.
            EXPECT_TRUE(expected == generator.currentTimeCode());
            EXPECT_EQ(hex("06 0e 2b 34 02 05 01 01 0d 01 03 01 04 01 01 00 83 00 00 39 5c 04 00 00 00 00"),
                      std::vector<unsigned char>(unit.bytes.begin(), unit.bytes.begin() + 26));
            // The count starts at 0 and goes up by one per unit, whether or not preload was
            // called.
            EXPECT_EQ(n, unit.bytes[26]);
            SystemMetadataPack pack = packOf(unit);
            EXPECT_TRUE(expected == pack.userTimecode());
            EXPECT_TRUE(label() == pack.universalLabel());
            EXPECT_EQ(hex("06 0e 2b 34 02 43 01 01 0d 01 03 01 04 01 02 00 83 00 00 00"),
                      std::vector<unsigned char>(unit.bytes.begin() + 77, unit.bytes.end()));
        }
        EXPECT_FALSE(generator.done());
    }
}

// A new edit rate changes the base of a start timecode that the generator owns but keeps its
// digits, so 10:00:00 and frame 20 remain. The base is a whole number, 30 for 30000/1001, while
// the unit's duration stays the exact inverse, 1001/30000.
TEST(SystemItemGenerator, EditRateRebuildsTheOwnedStart)
{
    struct Case {
        Rational<int> rate;
        unsigned char base;
        Rational<int> period;
    } cases[] = {
        {Rational<int>(50), 50, Rational<int>(1, 50)},
        {Rational<int>(30000, 1001), 30, Rational<int>(1001, 30000)},
        {Rational<int>(25), 25, Rational<int>(1, 25)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.base));
        SystemItemGenerator generator(Rational<int>(25), TimeCode(25, 10, 0, 0, 20, false, false), label());
        generator.editRate(c.rate);
        EXPECT_EQ(c.rate, generator.editRate());
        TimeCode start = generator.currentTimeCode();
        EXPECT_EQ(c.base, start.frameRate());
        EXPECT_TRUE(TimeCode(c.base, 10, 0, 0, 20, false, false) == start);
        Unit unit = next(generator);
        EXPECT_EQ(c.period, unit.duration);
        EXPECT_EQ(c.base, unit.timeCode.frameRate());
        // The pack keeps the rate it was built with.
        EXPECT_EQ(0x04, unit.bytes[21]);
    }
}

// At 50 packages per second the timecode counts frame pairs: the stamps of
// the two packages of a pair differ in their field phase.
TEST(SystemItemGenerator, FieldPhaseAlternatesAt50)
{
    SystemItemGenerator generator(Rational<int>(50), TimeCode(50, 0, 0, 0, 0, false, false), label());
    // Set again to the rate of the constructor, which must leave the pairing of frames intact.
    generator.editRate(Rational<int>(50));
    generator.preload();
    // Packages 0 and 1 share frame 0, and packages 2 and 3 share frame 1. Within a pair, the top
    // bit of byte 64 is clear for the first and set for the second.
    const unsigned char frames[] = {0, 0, 1, 1};
    for (int n = 0; n < 4; ++n) {
        SCOPED_TRACE(n);
        Unit unit = next(generator);
        EXPECT_EQ(0x0A, unit.bytes[21]);
        EXPECT_EQ(frames[n], unit.bytes[61]);
        EXPECT_EQ(n % 2 ? 0x80 : 0x00, unit.bytes[64]);
        TimeCode stamped = packOf(unit).userTimecode();
        EXPECT_EQ(frames[n], stamped.frames());
        EXPECT_EQ(n % 2 == 1, stamped.fieldPhase());
    }
}

// Uses the number of earlier calls as the frame number, so a timecode shows which call produced
// it. It ignores the frame rate it is told and stays at 25.
class CountingProvider : public GenericContainer::TimeCodeProvider {
public:
    Utils::TimeCode nextTimeCode() override { return TimeCode(25, 1, 0, 0, static_cast<unsigned char>(calls++), false, false); }
    void roundedFrameRate(unsigned char) override {}
    int calls = 0;
};

TEST(SystemItemGenerator, HostProviderIsAskedOncePerPackage)
{
    // The plain pointer is kept to read the counter; provider owns the object.
    CountingProvider* counting = new CountingProvider;
    SharedPtr<GenericContainer::TimeCodeProvider> provider(counting, true);
    SystemItemGenerator generator(Rational<int>(25), provider, label());
    EXPECT_FALSE(generator.currentTimeCode().isDefined());
    // A rate change does not make the generator ask the provider, so the timecode stays undefined
    // until the preload.
    generator.editRate(Rational<int>(30));
    EXPECT_FALSE(generator.currentTimeCode().isDefined());
    generator.preload();
    EXPECT_EQ(1, counting->calls);
    // The first unit uses the timecode fetched by preload and the second causes the next call, so
    // two units cost two calls in all.
    EXPECT_TRUE(TimeCode(25, 1, 0, 0, 0, false, false) == next(generator).timeCode);
    EXPECT_TRUE(TimeCode(25, 1, 0, 0, 1, false, false) == next(generator).timeCode);
    EXPECT_EQ(2, counting->calls);
    // The duration follows the edit rate of 30 set above, although the provider's timecodes still
    // count at 25.
    EXPECT_EQ(Rational<int>(1, 30), next(generator).duration);

    // A null provider is refused at construction, before a unit could need it.
    EXPECT_THROW(SystemItemGenerator(Rational<int>(25), SharedPtr<GenericContainer::TimeCodeProvider>(), label()),
                 Exceptions::InvalidValue);
}

TEST(SystemItemGenerator, BoundedSizeFallsBackTo97)
{
    SystemItemGenerator generator(Rational<int>(25), TimeCode(25), label());
    EXPECT_EQ(97u, generator.boundedEditUnitSize());
    // A positive size replaces the built-in 97. Zero or a negative value brings 97 back instead of
    // keeping the earlier 120.
    generator.boundedEditUnitSize(120);
    EXPECT_EQ(120u, generator.boundedEditUnitSize());
    generator.boundedEditUnitSize(0);
    EXPECT_EQ(97u, generator.boundedEditUnitSize());
    generator.boundedEditUnitSize(-5);
    EXPECT_EQ(97u, generator.boundedEditUnitSize());
    EXPECT_EQ(GenericContainer::EssenceAnalyzer::ANALYZER_SYSTEM, generator.essenceAnalyzerType());
}

} // namespace
