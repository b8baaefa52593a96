/*
 * Generates UUIDs and 32-byte UMIDs from the clock, random bytes and the network card's address.
 * The two public functions take the singleton mutex, fill a local byte array through the helpers
 * and build the result from it. A UMID may contain a UUID as its material number, and so shares
 * the clock state that keeps time-based UUIDs distinct. When the environment asks for
 * deterministic identifiers, both functions use a counter in place of clock and randomness.
 */
#include "Types/Factories/UID.h"

#include "ByteCoders/BCD.h"
#include "Exceptions/Exceptions.h"
#include "Initializer/Initializer.h"
#include "Platform/Portability.h"
#include "Templates/WideText.h"
#include "Types/UMID32.h"
#include "Types/UUID.h"
#include "Utils/Calendar.h"

#include <Ostrand/Framework/Framework.h>

#include <cstring>

namespace Velmora {
namespace Types {
namespace Factories {
namespace UID {

namespace {

// Time-based UUIDs add a sub-millisecond count, 0 to 9999, to the clock. It
// runs on across milliseconds and returns to 0 only in a later millisecond
// than the previous UUID's, so timestamps never repeat and never go back
// while the clock does not. Both are guarded by the singleton mutex.
const unsigned int countsPerMillisecond = 10000;
unsigned int subMillisecondCounter = 0;
// Starts at a value the clock cannot give, so the first UUID never waits.
long long lastMillisecond = -1;

bool deterministicMode()
{
    Templates::wstring value;
    return Platform::getenv(VELMORA_W("deterministic_uids"), value) &&
           value == VELMORA_W("true");
}

// Sets all bytes to 01, then writes the counter over the first four, lowest byte first: 0x102
// gives 02 01 00 00. UUIDs and UMIDs draw on the same named counter. No version or variant bits
// are set.
void fillDeterministic(unsigned char* bytes, std::size_t size)
{
    std::memset(bytes, 0x01, size);
    const unsigned int n = static_cast<unsigned int>(
        Ostrand::Framework::Counting::Counter::counter("Velmora_Deterministic_Counter").next());
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<unsigned char>(n >> (8 * i));
}

void randomBytes(unsigned char* bytes, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = Platform::rand();
}

// Milliseconds since 15 October 1582 00:00 UTC.
long long gregorianMilliseconds(const Platform::Time& t)
{
    const long long y = t.year;
    // The year counts from 1900 and dayOfYear from 0. The divisions add leap days for finished
    // years, drop centuries and restore every fourth one. The 210 is the 287 days before 15
    // October less 77 leap days up to 1900. For 1 January 1970: 388 * 365 + 18 - 1 + 0 - 210 =
    // 141427 days.
    const long long days = (y + 318) * 365 + (y + 3) / 4 - (y + 99) / 100 + (y + 299) / 400 - 210 +
                           t.dayOfYear;
    return (((days * 24 + t.hours) * 60 + t.minutes) * 60 + t.seconds) * 1000 + t.milliseconds;
}

// Bytes 0 to 7 of a version-1 UUID.
void timeSnap(unsigned char* out)
{
    long long ms = gregorianMilliseconds(Platform::utctime());
    // The counter wrapped within the previous UUID's millisecond: wait for the clock to move.
    while (subMillisecondCounter == 0 && ms == lastMillisecond)
        ms = gregorianMilliseconds(Platform::utctime());
    lastMillisecond = ms;

    // One millisecond holds 10000 counts, so t is in the 100-nanosecond units that UUID timestamps
    // use.
    const unsigned long long t =
        static_cast<unsigned long long>(ms) * countsPerMillisecond + subMillisecondCounter;
    // After 9999 this returns to 0, which is what makes the next call wait if the millisecond is
    // still the same.
    subMillisecondCounter = (subMillisecondCounter + 1) % countsPerMillisecond;

    // The low 32 bits go first, then the middle 16, then the version and high bits, each group
    // big-endian. For t = 0x01d2c3b4a5968778 the bytes are a5 96 87 78 c3 b4 11 d2.
    out[0] = static_cast<unsigned char>(t >> 24);
    out[1] = static_cast<unsigned char>(t >> 16);
    out[2] = static_cast<unsigned char>(t >> 8);
    out[3] = static_cast<unsigned char>(t);
    out[4] = static_cast<unsigned char>(t >> 40);
    out[5] = static_cast<unsigned char>(t >> 32);
    out[6] = static_cast<unsigned char>(0x10 | ((t >> 56) & 0x0f));
    out[7] = static_cast<unsigned char>(t >> 48);
}

// The 16 bytes of a new UUID; the caller holds the singleton mutex.
void uuidBytes(TimeSnapVersion version, unsigned char* out)
{
    // Only the first eight bytes depend on the version. Unsupported versions throw before anything
    // is written to out.
    switch (version) {
    case TIME_SNAP_VERSION_1:
        timeSnap(out);
        break;
    case TIME_SNAP_VERSION_2:
        VELMORA_THROW(NotImplemented,
                      "setUUIDTimeSnap:: TIME_SNAP_VERSION_2 not implemented: use TIME_SNAP_VERSION_1");
    case TIME_SNAP_VERSION_3:
        VELMORA_THROW(NotImplemented,
                      "setUUIDTimeSnap:: TIME_SNAP_VERSION_3 not implemented: use TIME_SNAP_VERSION_1");
    case TIME_SNAP_VERSION_4:
        randomBytes(out, 8);
        // The high half of byte 6 carries the version: a random ab becomes 4b.
        out[6] = static_cast<unsigned char>((out[6] & 0x0f) | 0x40);
        break;
    default:
        VELMORA_THROW(InvalidValue, "Unknown UUID time snap version");
    }

    randomBytes(out + 8, 2);
    // The top two bits must be 10, the standard UUID variant, so ff becomes bf.
    out[8] = static_cast<unsigned char>((out[8] & 0x3f) | 0x80);

    // The last six bytes are the card's address if there is one, for version 4 as well; otherwise
    // they are random.
    if (const unsigned char* node = Platform::Network::macAddress())
        std::memcpy(out + 10, node, 6);
    else
        randomBytes(out + 10, 6);
}

// Bytes 16 to 23 of the SMPTE and IEEE 1394 material numbers: milliseconds
// since midnight UTC, the Modified Julian Date in BCD and the time zone.
void timeDateZone(unsigned char* out)
{
    const Platform::Time t = Platform::utctime();
    const unsigned int ms =
        static_cast<unsigned int>(((t.hours * 60 + t.minutes) * 60 + t.seconds) * 1000 + t.milliseconds);
    // Lowest byte first: 01:00:00.000 is 3600000 ms, 0x36ee80, stored as 80 ee 36 00. A full day
    // stays below 2^32.
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<unsigned char>(ms >> (8 * i));

    unsigned char bcd[4];
    ByteCoders::encodeBCD(bcd, static_cast<int>(Utils::Calendar::getModifiedJulianDate()));
    // Three bytes are taken, room for six decimal digits, because the fourth position belongs to
    // the time zone.
    std::memcpy(out + 4, bcd, 3);
    // The low six bits hold the zone and the top bit is set: zone 5 gives 85.
    out[7] = static_cast<unsigned char>(0x80 | (Utils::Calendar::getTimeZone() & 0x3f));
}

// Fills the three bytes at out. An unlisted type writes nothing and relies on the caller having
// zeroed them.
void instanceNumber(InstanceNumberType type, unsigned int number, unsigned char* out)
{
    switch (type) {
    case INMI_NOT_DEFINED:
    case INMI_PSEUDO_RANDOM_24:
        randomBytes(out, 3);
        break;
    case INMI_LOCAL_REGISTRATION:
        out[0] = static_cast<unsigned char>(number >> 8);
        out[1] = static_cast<unsigned char>(number >> 16);
        out[2] = static_cast<unsigned char>(number >> 24);
        break;
    case INMI_COPY_NUMBER_RANDOM_16:
        // A copy number above 255 keeps just its low byte; the two random bytes tell apart copies
        // with equal numbers.
        out[0] = static_cast<unsigned char>(number);
        randomBytes(out + 1, 2);
        break;
    default:
        break; // left 00 00 00
    }
}

// Fills the last 16 bytes of the UMID. The SMPTE form is eight bytes of time, two random bytes and
// a six-byte node.
void materialNumber(MaterialNumberType type, TimeSnapVersion version, unsigned char* out)
{
    switch (type) {
    case MNMI_NOT_DEFINED:
    case MNMI_SMPTE:
        timeDateZone(out);
        randomBytes(out + 8, 2);
        if (const unsigned char* node = Platform::Network::macAddress())
            std::memcpy(out + 10, node, 6);
        else
            randomBytes(out + 10, 6);
        break;
    case MNMI_UUID:
        uuidBytes(version, out);
        break;
    case MNMI_MASKED:
        VELMORA_THROW(NotImplemented, "setMaterialNumber:: MNMI_MASKED not implemented: use other type");
    case MNMI_IEEE1394:
        timeDateZone(out);
        // The six address bytes are spread over eight, leaving a gap in the middle: a b c d e f
        // becomes a b c ff ff d e f. The random branch fills all eight, and the two ff bytes are
        // then written over it.
        if (const unsigned char* node = Platform::Network::macAddress()) {
            std::memcpy(out + 8, node, 3);
            std::memcpy(out + 13, node + 3, 3);
        } else {
            randomBytes(out + 8, 8);
        }
        out[11] = 0xff;
        out[12] = 0xff;
        break;
    default:
        break; // left zero
    }
}

} // namespace

// The lock covers the whole generation because timeSnap reads and updates the shared counter and
// millisecond.
UUID generateUUID(TimeSnapVersion version)
{
    Platform::Synchronization::ScopedLock lock(Initializer::instance().singletonMutex());
    unsigned char bytes[16];
    if (deterministicMode())
        fillDeterministic(bytes, sizeof bytes);
    else
        uuidBytes(version, bytes);
    return UUID(bytes);
}

UMID32 generateBasicUMID(MaterialType materialType, MaterialNumberType materialNumberType,
                         InstanceNumberType instanceNumberType, TimeSnapVersion timeSnapVersion,
                         unsigned int number)
{
    Platform::Synchronization::ScopedLock lock(Initializer::instance().singletonMutex());
    unsigned char bytes[32];
    // Returns before the arguments are looked at, so types that otherwise throw NotImplemented are
    // accepted in this mode.
    if (deterministicMode()) {
        fillDeterministic(bytes, sizeof bytes);
        return UMID32(bytes);
    }

    static const unsigned char label[10] = {0x06, 0x0a, 0x2b, 0x34, 0x01,
                                            0x01, 0x01, 0x05, 0x01, 0x01};
    // Must come before the helpers, which leave their part untouched for types they do not know.
    std::memset(bytes, 0, sizeof bytes);
    std::memcpy(bytes, label, sizeof label);
    bytes[10] = static_cast<unsigned char>(materialType);
    // Both methods share one byte, so their enumerators must occupy different bits.
    bytes[11] = static_cast<unsigned char>(materialNumberType | instanceNumberType);
    // The count is the 3 instance bytes plus the 16 material bytes.
    bytes[12] = 0x13; // 19 bytes follow
    instanceNumber(instanceNumberType, number, bytes + 13);
    materialNumber(materialNumberType, timeSnapVersion, bytes + 16);
    return UMID32(bytes);
}

} // namespace UID
} // namespace Factories
} // namespace Types
} // namespace Velmora
