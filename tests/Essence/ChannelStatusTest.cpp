// The AES3 channel-status block: field coding, the loader and the dumper, and
// the format records.
#include "Essence/AES3/AES3Info.h"
#include "Essence/AES3/ChannelStatus.h"
#include "Exceptions/Exceptions.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace Velmora;
using Essence::AES3::AES3Info;
using Essence::AES3::ChannelStatus;
using Essence::AES3::ChannelStatusDataFormat;
using Essence::AES3::ChannelStatusDumper;
using Essence::AES3::ChannelStatusLoader;
using R = Templates::Rational<int>;

// The three common rates use the top two bits of byte 0 and leave byte 4 clear. The others leave
// that code at 0 and put their own in byte 4 from bit 3 up. Bit 7 of byte 4 marks a rate divided
// by 1.001, whichever code is used: 96000000/1001 gives 0x80 | 0x10 = 0x90.
TEST(ChannelStatus, SamplingFrequencyCoding)
{
    struct Case {
        R rate;
        unsigned byte0Code, byte4;
    } cases[] = {
        {R(48000), 2, 0x00},         {R(44100), 1, 0x00},         {R(32000), 3, 0x00},
        {R(24000), 0, 1 << 3},       {R(96000), 0, 2 << 3},       {R(192000), 0, 3 << 3},
        {R(22050), 0, 9 << 3},       {R(88200), 0, 10 << 3},      {R(176400), 0, 11 << 3},
        {R(48000000, 1001), 2, 0x80}, {R(96000000, 1001), 0, 0x80 | 2 << 3},
        {R(44100000, 1001), 1, 0x80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate.numerator()) + "/" + std::to_string(c.rate.denominator()));
        ChannelStatus status;
        status.professionalUse(true);
        status.samplingFrequency(c.rate);
        EXPECT_EQ(c.byte0Code, status.rawBuffer()[0] >> 6u);
        EXPECT_EQ(c.byte4, status.rawBuffer()[4]);
        // The professional-use flag shares byte 0 with the frequency code, so the frequency setter
        // must leave it alone.
        EXPECT_TRUE(status.professionalUse());
        EXPECT_EQ(c.rate, status.samplingFrequency());
    }
}

TEST(ChannelStatus, SamplingFrequencySetterChecksFirstAndFollowsTheDenominator)
{
    ChannelStatus status;
    // The first call sets the 1/1.001 flag in byte 4. The plain 48000 that follows must clear it
    // again, or the rate would read back as 48000000/1001.
    status.samplingFrequency(R(48000000, 1001));
    status.samplingFrequency(R(48000));
    EXPECT_EQ(R(48000), status.samplingFrequency());
    EXPECT_EQ(0, status.rawBuffer()[4]);

    status.samplingFrequency(R(44100));
    const std::vector<unsigned char> before(status.rawBuffer(), status.rawBuffer() + 24);
    // Refused are rates without a code, a denominator other than 1 or 1001, an infinite rate and a
    // negative one. The block must be byte for byte the same afterwards, so the check has to come
    // before the first write.
    for (R refused : {R(12000), R(12000000, 1001), R(48000, 7), R(1, 0), R(-48000)}) {
        SCOPED_TRACE(refused.numerator());
        EXPECT_THROW(status.samplingFrequency(refused), Exceptions::InvalidValue);
        EXPECT_EQ(before, std::vector<unsigned char>(status.rawBuffer(), status.rawBuffer() + 24));
    }
}

// With the byte 0 code at zero, the getter looks at byte 4. If that has no known rate either, it
// falls back to 48000, and the 1/1.001 flag still applies to this fallback.
TEST(ChannelStatus, NotIndicatedFrequencyReadsTheExtendedCode)
{
    ChannelStatusDataFormat raw = {};
    EXPECT_EQ(R(48000), ChannelStatus(raw).samplingFrequency());
    raw[4] = 2 << 3;
    EXPECT_EQ(R(96000), ChannelStatus(raw).samplingFrequency());
    raw[4] = 5 << 3; // no rate
    EXPECT_EQ(R(48000), ChannelStatus(raw).samplingFrequency());
    raw[4] = 0x80;
    EXPECT_EQ(R(48000000, 1001), ChannelStatus(raw).samplingFrequency());
}

// The length code sits in bits 3 to 5 of byte 2 and is relative to the maximum in bits 0 to 2:
// code 1 is 16 bits under a maximum of 20, but 20 bits under 24. A length outside the range is
// stored as code 0 and reads back as the maximum itself, so 24 under 20 gives 20. With an
// auxiliary value that names no maximum, the length reads as 0.
TEST(ChannelStatus, WordLengths)
{
    using A = ChannelStatus::UseOfAuxiliarySampleBits;
    struct Case {
        A auxiliary;
        unsigned length, code, readBack;
    } cases[] = {
        {ChannelStatus::MaximumWordLength20, 16, 1, 16}, {ChannelStatus::MaximumWordLength20, 17, 6, 17},
        {ChannelStatus::MaximumWordLength20, 18, 2, 18}, {ChannelStatus::MaximumWordLength20, 19, 4, 19},
        {ChannelStatus::MaximumWordLength20, 20, 5, 20}, {ChannelStatus::MaximumWordLength20, 24, 0, 20},
        {ChannelStatus::MaximumWordLength20Coordination, 18, 2, 18},
        {ChannelStatus::MaximumWordLength24, 20, 1, 20}, {ChannelStatus::MaximumWordLength24, 23, 4, 23},
        {ChannelStatus::MaximumWordLength24, 24, 5, 24}, {ChannelStatus::MaximumWordLength24, 16, 0, 24},
        {static_cast<A>(1), 20, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.auxiliary) + " " + std::to_string(c.length));
        ChannelStatus status;
        // The auxiliary field has to be set first, because it decides which code the length gets.
        status.useOfAuxiliarySampleBits(c.auxiliary);
        status.sourceWordLength(static_cast<unsigned char>(c.length));
        EXPECT_EQ(c.code, (status.rawBuffer()[2] >> 3) & 7u);
        EXPECT_EQ(c.auxiliary, status.rawBuffer()[2] & 7);
        EXPECT_EQ(c.readBack, status.sourceWordLength());
        EXPECT_EQ(c.code != 0, status.isSourceWordLenghtLoaded());
    }

    // A new maximum keeps a length it can express, and drops one it cannot.
    ChannelStatus status;
    status.sourceWordLength(20);
    // Twenty bits is code 5 under a maximum of 20 and code 1 under 24, so the bits must be recoded
    // here; code 5 left in place would read as 24.
    status.useOfAuxiliarySampleBits(ChannelStatus::MaximumWordLength24);
    EXPECT_EQ(20, status.sourceWordLength());
    status.sourceWordLength(22);
    status.useOfAuxiliarySampleBits(ChannelStatus::MaximumWordLength20);
    EXPECT_FALSE(status.isSourceWordLenghtLoaded());
}

TEST(ChannelStatus, FieldsWriteOnlyTheirBits)
{
    // Starting from all ones makes a cleared neighbouring bit visible. The four setters that
    // follow write zeros to bits 1 to 5 of byte 0 and to the low half of byte 1, which leaves 0xC1
    // and 0xF0.
    ChannelStatusDataFormat ones;
    std::memset(ones, 0xFF, sizeof(ones));
    ChannelStatus status(ones);
    status.linearPCM(true);
    status.audioSignalEmphasis(ChannelStatus::EmphasisNotIndicated);
    status.lockIndication(false);
    status.channelMode(ChannelStatus::ModeNotIndicated);
    status.crc(0x5A);
    EXPECT_EQ(0xC1, status.rawBuffer()[0]);
    EXPECT_EQ(0xF0, status.rawBuffer()[1]);
    EXPECT_EQ(0x5A, status.crc());
    EXPECT_TRUE(status.linearPCM());
    EXPECT_EQ(ChannelStatus::UserBitsManagement(15), status.userBitsManagement());
    status.userBitsManagement(ChannelStatus::UserBitsAES18);
    // 0x17 is wider than the four-bit mode field. Only the 7 may be stored; the extra bit would
    // otherwise turn the 2 in the upper half into a 3.
    status.channelMode(static_cast<ChannelStatus::ChannelMode>(0x17));
    EXPECT_EQ(0x27, status.rawBuffer()[1]);

    // The copy has its own 24 bytes: resetting the source leaves it unchanged, and assignment
    // brings the same bytes back.
    ChannelStatus copy(status);
    status.reset();
    EXPECT_EQ(0x27, copy.rawBuffer()[1]);
    EXPECT_EQ(0, status.rawBuffer()[1]);
    status = copy;
    EXPECT_EQ(0, std::memcmp(status.rawBuffer(), copy.rawBuffer(), 24));
}

// The buffer may be larger than the block: 24 bytes are written, the CRC last at index 23, and the
// filler at index 24 stays. One byte less than 24 is refused.
TEST(ChannelStatus, SerializeData)
{
    ChannelStatus status;
    status.crc(0x77);
    unsigned char buffer[100];
    std::memset(buffer, 0xEE, sizeof(buffer));
    status.serializeData(buffer, sizeof(buffer));
    EXPECT_EQ(0x77, buffer[23]);
    EXPECT_EQ(0xEE, buffer[24]);
    try {
        status.serializeData(buffer, 23);
        FAIL() << "no throw";
    } catch (const Exceptions::InvalidLength& e) {
        EXPECT_EQ("bufferSize >= sizeof (ChannelStatusDataFormat): Buffer is not large enough to store the "
                  "ChannelStatus data.",
                  VelmoraTest::N(e.message()));
    }
    EXPECT_EQ(24, status.serializedSize());
}

// Bit n of the block goes to byte n / 8, lowest bit first. The loop sets bit 3 of every byte,
// 0x08; bit 0 makes the first byte 0x09, and bit 191, the top of byte 23, makes the last one 0x88.
TEST(ChannelStatusLoader, FramingAndCompletion)
{
    ChannelStatusDataFormat dirty;
    std::memset(dirty, 0xAB, sizeof(dirty));
    ChannelStatus status(dirty);
    ChannelStatusLoader loader(status);
    // The loader writes straight into the status it was given, and clears it on construction so
    // that no old bits mix with the new ones.
    EXPECT_EQ(0, status.rawBuffer()[0]);

    loader.push(false, true); // before the block start: dropped
    loader.push(true, true);  // bit 0
    for (int n = 1; n < 191; ++n)
        loader.push(false, n % 8 == 3);
    EXPECT_FALSE(loader.isComplete());
    loader.push(false, true); // bit 191
    EXPECT_TRUE(loader.isComplete());
    EXPECT_EQ(0x09, status.rawBuffer()[0]);
    EXPECT_EQ(0x08, status.rawBuffer()[5]);
    EXPECT_EQ(0x88, status.rawBuffer()[23]);

    // Complete: framing flags and bits are ignored.
    loader.push(true, true);
    loader.push(false, true);
    EXPECT_EQ(0x08, status.rawBuffer()[1]);

    // Resetting clears the target block too, and the loader waits for a framing flag again.
    loader.reset();
    EXPECT_FALSE(loader.isComplete());
    EXPECT_EQ(0, status.rawBuffer()[0]);
    loader.push(true, false);
    for (int n = 1; n < 100; ++n)
        loader.push(false, true);
    const std::vector<unsigned char> before(status.rawBuffer(), status.rawBuffer() + 24);
    try {
        // The block has 100 of its 192 bits, so a second start is an error. The throw comes before
        // anything is stored, and the bits gathered so far remain.
        loader.push(true, true);
        FAIL() << "no throw";
    } catch (const Exceptions::InvalidFormat& e) {
        EXPECT_EQ("!(recording_ && !complete_ && framing): Framing bit set during a frame.",
                  VelmoraTest::N(e.message()));
    }
    EXPECT_EQ(before, std::vector<unsigned char>(status.rawBuffer(), status.rawBuffer() + 24));
}

// A block is 192 bits, so 400 calls cover two blocks and 16 bits of a third, with starts at calls
// 1, 193 and 385. Calls 1 and 193 give the professional-use bit, call 192 the top bit of the CRC.
// Feeding the first block to a loader must rebuild the same 24 bytes.
TEST(ChannelStatusDumper, CyclesThroughTheBlockMarkingEachStart)
{
    ChannelStatus status;
    status.professionalUse(true);
    status.crc(0x80);
    ChannelStatusDumper dumper(status);
    ChannelStatus copy;
    ChannelStatusLoader loader(copy);
    std::vector<int> starts;
    for (int call = 1; call <= 400; ++call) {
        bool framing = false, bit = false;
        dumper.pop(framing, bit);
        if (framing)
            starts.push_back(call);
        if (call == 1 || call == 192 || call == 193) {
            EXPECT_TRUE(bit) << call;
        }
        if (call <= 192)
            loader.push(framing, bit);
    }
    EXPECT_EQ((std::vector<int>{1, 193, 385}), starts);
    EXPECT_TRUE(loader.isComplete());
    EXPECT_EQ(0, std::memcmp(status.rawBuffer(), copy.rawBuffer(), 24));
}

// Two records that differ only in data type or raw channel-status bytes count as equal, and
// neither sorts before the other.
TEST(AES3Info, ComparisonsIgnoreTheBlockAndTheDataType)
{
    AES3Info a;
    EXPECT_EQ(-1, a.dataType);
    EXPECT_EQ(R(0), a.samplingFrequency);
    EXPECT_EQ(0, a.bitsPerSample);
    a.bitsPerSample = 24;
    a.numberOfChannels = 2;
    a.blockAlign = 6;
    a.samplingFrequency = R(48000);
    AES3Info b = a;
    b.dataType = 28;
    b.channelStatusData[3] = 1;
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a < b || b < a);

    struct Case {
        const char* name;
        void (*change)(AES3Info&);
    } cases[] = {
        {"bits", [](AES3Info& i) { i.bitsPerSample = 25; }},
        {"channels", [](AES3Info& i) { i.numberOfChannels = 3; }},
        {"block align", [](AES3Info& i) { i.blockAlign = 7; }},
        {"frequency", [](AES3Info& i) { i.samplingFrequency = R(96000); }},
        {"lock", [](AES3Info& i) { i.lockIndication = true; }},
        {"auxiliary", [](AES3Info& i) { i.useOfAuxiliarySampleBits = ChannelStatus::MaximumWordLength24; }},
        {"mode", [](AES3Info& i) { i.channelMode = ChannelStatus::Stereophonic; }},
        {"emphasis", [](AES3Info& i) { i.audioSignalEmphasis = ChannelStatus::NoEmphasis; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from a fresh copy of a, so a single field decides the result. A field
        // left out of either comparison would make its case fail.
        AES3Info larger = a;
        c.change(larger);
        EXPECT_FALSE(a == larger);
        EXPECT_TRUE(a < larger);
        EXPECT_FALSE(larger < a);
    }
    Essence::Wave::PCMInfo p, q;
    q.samplingFrequency = R(44100);
    EXPECT_TRUE(p < q);
    EXPECT_FALSE(p == q);
}
