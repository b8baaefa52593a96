/*
 * Tests the factory for 16-byte UUIDs and 32-byte UMIDs by cutting the returned bytes apart. The
 * generator depends on state that outlives a call: a counter shared by UUIDs and UMIDs, the
 * environment variable deterministic_uids, which replaces the clock by a fixed pattern, and the
 * MAC address provider. A time-based UUID carries milliseconds times 10000 plus the counter, so
 * two calls in a row differ by 1 modulo 10000. Two tests rely on this and must not generate other
 * ids in between.
 */
#include "Types/Factories/UID.h"

#include "ByteCoders/BCD.h"
#include "Exceptions/Exceptions.h"
#include "Platform/Portability.h"
#include "Types/Factories/TimeStamp.h"
#include "Types/Timestamp.h"
#include "Types/UMID32.h"
#include "Types/UUID.h"
#include "Utils/Calendar.h"
#include "Utils/Test/DeterministicScope.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace Velmora;
using namespace Velmora::Types::Factories::UID;
using VelmoraTest::hex;
using VelmoraTest::N;
using VelmoraTest::W;

namespace {

typedef std::vector<unsigned char> Bytes;

Bytes bytesOf(const Types::UUID& id) { return Bytes(id.rawBuffer(), id.rawBuffer() + 16); }
Bytes bytesOf(const Types::UMID32& id) { return Bytes(id.rawBuffer(), id.rawBuffer() + 32); }

// The 60-bit timestamp of a version-1 UUID held in bytes p[0..7].
unsigned long long timestampOf(const unsigned char* p)
{
    // A version-1 UUID keeps the low 32 bits in bytes 0 to 3, the middle 16 in bytes 4 and 5 and
    // the high 12 in bytes 6 and 7, each part big-endian. The mask removes the version from the
    // upper half of byte 6. The unit is 100 ns, so dividing by 10000 gives milliseconds.
    return (static_cast<unsigned long long>(p[6] & 0x0f) << 56) |
           (static_cast<unsigned long long>(p[7]) << 48) |
           (static_cast<unsigned long long>(p[4]) << 40) |
           (static_cast<unsigned long long>(p[5]) << 32) |
           (static_cast<unsigned long long>(p[0]) << 24) | (static_cast<unsigned long long>(p[1]) << 16) |
           (static_cast<unsigned long long>(p[2]) << 8) | p[3];
}

// Milliseconds since 15 October 1582, from the system clock.
unsigned long long gregorianNowMs()
{
    using namespace std::chrono;
    const unsigned long long unixMs = static_cast<unsigned long long>(
        duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
    // The offset is the 141427 days from 15 October 1582 to 1 January 1970, times 86400000 ms.
    return unixMs + 12219292800000ULL;
}

Bytes hexBytes(const char* text) { return hex(text); }

Bytes testNode() { return hexBytes("00 11 22 33 44 55"); }
Templates::vector<unsigned char> withNode()
{
    const Bytes n = testNode();
    return Templates::vector<unsigned char>(n.begin(), n.end());
}
// An empty address plays a machine without an adapter, for which macAddress() returns null.
Templates::vector<unsigned char> withoutNode() { return Templates::vector<unsigned char>(); }

bool envValue(const char* name, std::string& value)
{
    Templates::wstring v;
    if (!Platform::getenv(W(name).c_str(), v))
        return false;
    value = N(v);
    return true;
}

// The deterministic pattern: counter value n in bytes 0..3, every other byte 01.
Bytes pattern(unsigned int n, size_t size)
{
    // The counter is stored low byte first: 258 gives 02 01 00 00, followed by 01 bytes.
    Bytes b(size, 0x01);
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<unsigned char>(n >> (8 * i));
    return b;
}

class UIDFactory : public ::testing::Test {
protected:
    // Runs after a failed ASSERT too, so a fake provider does not carry over into the next test.
    void TearDown() override { Platform::Network::setMACAddressProvider(nullptr); }
};

} // namespace

TEST_F(UIDFactory, DeterministicScopeGivesARepeatableSequence)
{
    // Each call opens and closes one scope, so two calls show that a new scope restarts the
    // sequence. The checks use EXPECT because ASSERT returns without a value, which does not
    // compile in a lambda that returns a vector.
    auto scenario = [] {
        std::vector<Bytes> out;
        Utils::Test::DeterministicScope scope;
        std::string value;
        EXPECT_TRUE(envValue("deterministic_uids", value));
        EXPECT_EQ(value, "true");
        EXPECT_EQ(N(Platform::platformName()), "win32");

        out.push_back(bytesOf(generateUUID(TIME_SNAP_VERSION_1)));
        // Masked UMIDs throw NotImplemented outside the scope; in this mode they take the next
        // counter value like any other id.
        out.push_back(bytesOf(generateBasicUMID(MATERIAL_TYPE_MIXED_GROUP, MNMI_MASKED,
                                                INMI_PSEUDO_RANDOM_24, TIME_SNAP_VERSION_1, 0)));
        out.push_back(bytesOf(generateUUID(TIME_SNAP_VERSION_2))); // no NotImplemented here
        out.push_back(bytesOf(generateUUID(TIME_SNAP_VERSION_4)));
        const Types::Timestamp date = Types::Factories::TimeStamp::getCurrentDate();
        out.push_back(Bytes{static_cast<unsigned char>(date.year() >> 8),
                            static_cast<unsigned char>(date.year()), date.month(), date.day(),
                            date.hour(), date.minute(), date.second(), date.mSec4()});
        return out;
    };

    const std::vector<Bytes> first = scenario();
    const std::vector<Bytes> second = scenario();
    EXPECT_EQ(first, second);

    ASSERT_EQ(first.size(), 5u);
    // Only the lowest counter byte is read back, so the start must be below 256; pattern() then
    // expects bytes 1 to 3 to be 0. UUIDs and UMIDs must each advance the same counter by one. The
    // date bytes in first[4] are compared between the two runs, not with a fixed date.
    const unsigned int start = first[0][0];
    EXPECT_EQ(first[0], pattern(start, 16));
    EXPECT_EQ(first[1], pattern(start + 1, 32));
    EXPECT_EQ(first[2], pattern(start + 2, 16));
    EXPECT_EQ(first[3], pattern(start + 3, 16));

    std::string value;
    EXPECT_TRUE(envValue("deterministic_uids", value));
    EXPECT_EQ(value, "false");
    EXPECT_FALSE(envValue("Velmora_PLATFORM_NAME", value));
    EXPECT_NE(N(Platform::platformName()), "win32");

    // "false" means the clock again.
    const Bytes id = bytesOf(generateUUID(TIME_SNAP_VERSION_1));
    // In the fixed pattern byte 6 is 01 and its upper half 0, so a version of 1 shows that the
    // clock is in use.
    EXPECT_EQ(id[6] >> 4, 1);
}

TEST_F(UIDFactory, OnlyExactlyTrueSwitchesTheModeOn)
{
    for (const char* value : {"TRUE", "1", "true ", "tru", ""}) {
        SCOPED_TRACE(std::string("'") + value + "'");
        Platform::setenv(W("deterministic_uids").c_str(), W(value).c_str());
        const Bytes id = bytesOf(generateUUID(TIME_SNAP_VERSION_1));
        EXPECT_EQ(id[6] >> 4, 1);
        // A second sign of the normal mode: the top two bits of byte 8 are 10 in a real UUID, but
        // 00 in the pattern's 01.
        EXPECT_EQ(id[8] & 0xc0, 0x80);
    }
    Platform::setenv(W("deterministic_uids").c_str(), W("").c_str());
}

// Covers several wraps of the sub-millisecond counter.
TEST_F(UIDFactory, TimeBasedUUIDsAreDistinctAndCountUp)
{
    // Ten times the 10000 values that the counter has within a millisecond.
    const size_t count = 100000;
    std::vector<std::array<unsigned char, 16>> ids(count);
    const unsigned long long before = gregorianNowMs();
    for (auto& id : ids) {
        const Types::UUID uuid = generateUUID(TIME_SNAP_VERSION_1);
        std::copy(uuid.rawBuffer(), uuid.rawBuffer() + 16, id.begin());
    }
    const unsigned long long after = gregorianNowMs();

    for (size_t i = 0; i < count; ++i) {
        ASSERT_EQ(ids[i][6] >> 4, 1) << i;
        ASSERT_EQ(ids[i][8] & 0xc0, 0x80) << i;
        if (i > 0) {
            // The clock adds whole multiples of 10000; the counter adds one.
            const unsigned long long t0 = timestampOf(ids[i - 1].data());
            const unsigned long long t1 = timestampOf(ids[i].data());
            // When the counter falls from 9999 to 0, the time keeps rising only if the millisecond
            // has moved on: from M * 10000 + 9999 to (M + 1) * 10000 is a step of 1. Another
            // remainder would mean a skipped or repeated counter value.
            ASSERT_GT(t1, t0) << i;
            ASSERT_EQ((t1 - t0) % 10000, 1u) << i;
        }
    }
    EXPECT_GE(timestampOf(ids.front().data()) / 10000, before);
    // The generator must not run ahead of the clock to get past a wrap.
    EXPECT_LE(timestampOf(ids.back().data()) / 10000, after);

    // Sorting has to wait until here, because the loop above needs the order of generation. It
    // brings equal ids together, where adjacent_find can see them.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
}

TEST_F(UIDFactory, ConcurrentCallersGetDistinctUUIDs)
{
    const int threads = 4, perThread = 5000;
    // The slots exist before the threads start, so the outer vector is never resized under them
    // and each thread fills its own slot without a lock. Reading the results has to wait for the
    // joins.
    std::vector<std::vector<std::array<unsigned char, 16>>> results(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&results, t] {
            for (int i = 0; i < perThread; ++i) {
                const Types::UUID uuid = generateUUID(TIME_SNAP_VERSION_1);
                std::array<unsigned char, 16> id;
                std::copy(uuid.rawBuffer(), uuid.rawBuffer() + 16, id.begin());
                results[t].push_back(id);
            }
        });
    for (auto& w : workers)
        w.join();
    std::vector<std::array<unsigned char, 16>> all;
    for (auto& r : results)
        all.insert(all.end(), r.begin(), r.end());
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
}

TEST_F(UIDFactory, NodeBytesComeFromTheAdapterOrAreRandom)
{
    Platform::Network::setMACAddressProvider(&withNode);
    const Bytes node = testNode();
    // The node is the last 6 bytes of a UUID, and version 4 is expected to carry the adapter
    // address as well.
    for (TimeSnapVersion v : {TIME_SNAP_VERSION_1, TIME_SNAP_VERSION_4}) {
        SCOPED_TRACE(v);
        const Bytes id = bytesOf(generateUUID(v));
        EXPECT_EQ(Bytes(id.begin() + 10, id.end()), node);
        EXPECT_EQ(id[6] >> 4, static_cast<int>(v));
        EXPECT_EQ(id[8] & 0xc0, 0x80);
    }
    // The material number fills bytes 16 to 31. Its SMPTE form ends with the 6 node bytes; the
    // IEEE 1394 form widens them to 8 with ff ff in the middle, at bytes 27 and 28.
    const Bytes smpte = bytesOf(generateBasicUMID(MATERIAL_TYPE_MIXED_GROUP, MNMI_SMPTE,
                                                  INMI_PSEUDO_RANDOM_24, TIME_SNAP_VERSION_1, 0));
    EXPECT_EQ(Bytes(smpte.begin() + 26, smpte.end()), node);
    const Bytes ieee = bytesOf(generateBasicUMID(MATERIAL_TYPE_MIXED_GROUP, MNMI_IEEE1394,
                                                 INMI_PSEUDO_RANDOM_24, TIME_SNAP_VERSION_1, 0));
    EXPECT_EQ(Bytes(ieee.begin() + 24, ieee.end()), hexBytes("00 11 22 ff ff 33 44 55"));

    Platform::Network::setMACAddressProvider(&withoutNode);
    ASSERT_EQ(Platform::Network::macAddress(), nullptr);
    // Without an address each UUID gets a fresh random node, so two in a row are expected to
    // differ. The ff ff of the IEEE 1394 form stays in place.
    const Bytes a = bytesOf(generateUUID(TIME_SNAP_VERSION_1));
    const Bytes b = bytesOf(generateUUID(TIME_SNAP_VERSION_1));
    EXPECT_NE(Bytes(a.begin() + 10, a.end()), Bytes(b.begin() + 10, b.end()));
    const Bytes noNode = bytesOf(generateBasicUMID(MATERIAL_TYPE_MIXED_GROUP, MNMI_IEEE1394,
                                                   INMI_PSEUDO_RANDOM_24, TIME_SNAP_VERSION_1, 0));
    EXPECT_EQ(noNode[27], 0xff);
    EXPECT_EQ(noNode[28], 0xff);
}

TEST_F(UIDFactory, SmpteMaterialNumberHoldsTimeDateAndZone)
{
    // The count starts at a midnight in UTC, so the remainder by 86400000 is the UTC time of day.
    const unsigned long long beforeMs = gregorianNowMs() % 86400000;
    const Bytes umid = bytesOf(generateBasicUMID(MATERIAL_TYPE_MIXED_GROUP, MNMI_SMPTE,
                                                 INMI_PSEUDO_RANDOM_24, TIME_SNAP_VERSION_1, 0));
    const unsigned long long afterMs = gregorianNowMs() % 86400000;

    EXPECT_EQ(Bytes(umid.begin(), umid.begin() + 13),
              hexBytes("06 0a 2b 34 01 01 01 05 01 01 0d 12 13"));
    // The time of day is stored low byte first. Its largest value, 86399999, needs all four bytes.
    const unsigned long long ms = umid[16] | umid[17] << 8 | umid[18] << 16 |
                                  static_cast<unsigned long long>(umid[19]) << 24;
    if (afterMs >= beforeMs) { // not across midnight
        EXPECT_GE(ms, beforeMs);
        EXPECT_LE(ms, afterMs);
    }
    int mjd = 0;
    // Six BCD digits take bytes 20 to 22. Byte 23 holds the time zone in its low six bits, with
    // the top bit set.
    ByteCoders::decodeBCD(&umid[20], 6, mjd);
    EXPECT_EQ(static_cast<unsigned int>(mjd), Utils::Calendar::getModifiedJulianDate());
    EXPECT_EQ(umid[23], 0x80 | (Utils::Calendar::getTimeZone() & 0x3f));
}

TEST_F(UIDFactory, InstanceAndMaterialNumberMethods)
{
    // Byte 11 combines both methods, as in 0x10 | 1 = 0x11. For local registration, bytes 13 to 15
    // hold the number without its lowest byte, low byte first: 0x00abcdef gives cd ab 00. The copy
    // number method instead puts the lowest byte, 78 of 0x12345678, in byte 13. An unknown method
    // does not throw but leaves its own number zero, while the other method still works.
    struct Case {
        const char* name;
        unsigned int material, instance, number;
        const char* byte11to15;   // bytes 11 to 15; "" skips the check of 13 to 15
        bool materialNumberZero;
    } cases[] = {
        {"local registration", 0x10, 1, 0x00abcdef, "11 13 cd ab 00", false},
        {"copy number", 0x10, 3, 0x12345678, "", false},
        {"unknown instance method", 0x50, 7, 0xffffffff, "57 13 00 00 00", true},
        {"unknown material method", 0x50, 1, 0x00abcdef, "51 13 cd ab 00", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes umid = bytesOf(generateBasicUMID(MATERIAL_TYPE_MIXED_GROUP,
                                                     static_cast<MaterialNumberType>(c.material),
                                                     static_cast<InstanceNumberType>(c.instance),
                                                     TIME_SNAP_VERSION_1, c.number));
        EXPECT_EQ(umid[11], c.material | c.instance);
        if (*c.byte11to15) {
            EXPECT_EQ(Bytes(umid.begin() + 11, umid.begin() + 16), hexBytes(c.byte11to15));
        }
        if (c.instance == 3) {
            EXPECT_EQ(umid[13], 0x78);
        }
        EXPECT_EQ(std::all_of(umid.begin() + 16, umid.end(), [](unsigned char b) { return b == 0; }),
                  c.materialNumberZero);
    }

    // The UUID starts at byte 16 of the UMID, so its version and variant are found at 16 + 6 and
    // 16 + 8.
    const Bytes uuidMethod = bytesOf(generateBasicUMID(MATERIAL_TYPE_MIXED_GROUP, MNMI_UUID,
                                                       INMI_PSEUDO_RANDOM_24, TIME_SNAP_VERSION_4, 0));
    EXPECT_EQ(uuidMethod[11], 0x22);
    EXPECT_EQ(uuidMethod[16 + 6] >> 4, 4);
    EXPECT_EQ(uuidMethod[16 + 8] & 0xc0, 0x80);
}

TEST_F(UIDFactory, UnimplementedMethodsThrowAndKeepTheCounter)
{
    // This id and second enclose the four failing calls. Their counters may be only one step
    // apart, so a call that throws must not use up a value.
    const Bytes first = bytesOf(generateUUID(TIME_SNAP_VERSION_1));
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {"UUID version 2", [] { generateUUID(TIME_SNAP_VERSION_2); },
         "setUUIDTimeSnap:: TIME_SNAP_VERSION_2 not implemented: use TIME_SNAP_VERSION_1"},
        {"UUID version 3", [] { generateUUID(TIME_SNAP_VERSION_3); },
         "setUUIDTimeSnap:: TIME_SNAP_VERSION_3 not implemented: use TIME_SNAP_VERSION_1"},
        {"UMID of a version-3 UUID",
         [] { generateBasicUMID(MATERIAL_TYPE_MIXED_GROUP, MNMI_UUID, INMI_PSEUDO_RANDOM_24, TIME_SNAP_VERSION_3, 0); },
         "setUUIDTimeSnap:: TIME_SNAP_VERSION_3 not implemented: use TIME_SNAP_VERSION_1"},
        {"masked UMID",
         [] { generateBasicUMID(MATERIAL_TYPE_MIXED_GROUP, MNMI_MASKED, INMI_PSEUDO_RANDOM_24, TIME_SNAP_VERSION_1, 0); },
         "setMaterialNumber:: MNMI_MASKED not implemented: use other type"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.call();
            ADD_FAILURE() << "nothing thrown";
        } catch (const Exceptions::NotImplemented& e) {
            EXPECT_EQ(N(e.message()), c.message);
        }
    }
    // The lock was released and the counter moved by one step only.
    const Bytes second = bytesOf(generateUUID(TIME_SNAP_VERSION_1));
    EXPECT_EQ((timestampOf(second.data()) - timestampOf(first.data())) % 10000, 1u);

    // A UMID of a version-1 UUID takes the next counter value.
    const Bytes umid = bytesOf(generateBasicUMID(MATERIAL_TYPE_MIXED_GROUP, MNMI_UUID,
                                                 INMI_PSEUDO_RANDOM_24, TIME_SNAP_VERSION_1, 0));
    EXPECT_EQ(umid[16 + 6] >> 4, 1);
    EXPECT_EQ((timestampOf(&umid[16]) - timestampOf(second.data())) % 10000, 1u);
}
