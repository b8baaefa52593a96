// Timecodes from arbitrary fields and frame counts, and fill items of
// arbitrary sizes: whatever is accepted must round-trip.
#include "DataIO/Memory/MemoryDataSink.h"
#include "DataIO/Memory/MemoryDataSource.h"
#include "Exceptions/Exceptions.h"
#include "KLV/Reader.h"
#include "Utils/Padding.h"
#include "Utils/SMPTETimeCode.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace Velmora;
using Utils::TimeCode;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

long long framesPerDay(const TimeCode& tc)
{
    const long long rate = tc.frameRate();
    if (!tc.dropFrame())
        return rate * 86400;
    const long long factor = tc.isDefined() && (rate == 50 || rate == 60) ? 2 : 1;
    return 24 * (rate * 3600 - factor * 108);
}

void fromFields(const uint8_t* d)
{
    const bool drop = d[5] & 1, phase = d[5] & 2;
    try {
        TimeCode tc(d[0], d[1], d[2], d[3], d[4], drop, phase);
        const unsigned long long count = tc.toFrameCounter();
        TimeCode back(d[0], static_cast<long long>(count), drop);
        check(back == tc && back.fieldPhase() == tc.fieldPhase());
        ++back;
        check(back.toFrameCounter() == (count + 1) % framesPerDay(tc));
    } catch (const Exceptions::InvalidValue&) {
    }
}

void fromCounter(const uint8_t* d)
{
    long long count;
    std::memcpy(&count, d + 1, sizeof count);
    const bool drop = d[9] & 1;
    try {
        TimeCode tc(d[0], count, drop);
        if (count < 0) {
            check(!tc.isDefined());
            return;
        }
        check(static_cast<long long>(tc.toFrameCounter()) == count % framesPerDay(tc));
        TimeCode same(tc.frameRate(), tc.hours(), tc.minutes(), tc.seconds(), tc.frames(),
                      tc.dropFrame(), tc.fieldPhase());
        check(same == tc);
    } catch (const Exceptions::InvalidValue&) {
    }
}

void fill(const uint8_t* d)
{
    const unsigned long long length = (d[0] | d[1] << 8 | (d[2] & 0x0f) << 16);
    const unsigned char berSize = d[3] % 12;
    DataIO::Memory::MemoryDataSink sink;
    try {
        Utils::writeFillKLV(sink, length, berSize);
    } catch (const Exceptions::InvalidValue&) {
        check(sink.serializedSize() == 0);
        return;
    } catch (const Exceptions::InvalidFormat&) {
        check(sink.serializedSize() == 0);
        return;
    }
    check(sink.serializedSize() == length);
    DataIO::Memory::MemoryDataSource source(sink.rawBuffer(), sink.serializedSize());
    KLV::Reader reader(source);
    unsigned long long skipped = 0;
    Templates::auto_ptr<KLV::Packet> packet = reader.nextKLV(skipped, 0);
    check(KLV::isFillItem(packet->key()) && packet->klvLength() == length &&
          packet->berLength() == berSize);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 11)
        return 0;
    switch (data[0] % 3) {
    case 0:
        fromFields(data + 1);
        break;
    case 1:
        fromCounter(data + 1);
        break;
    default:
        fill(data + 1);
        break;
    }
    return 0;
}
