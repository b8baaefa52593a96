// Timecodes from arbitrary fields and frame counts, their text, fill items
// of arbitrary sizes and KAG alignment: whatever is accepted must round-trip
// or agree with a plain model. Byte 0 picks the case; the rest are its
// fields.
#include "DataIO/Memory/MemoryDataSink.h"
#include "DataIO/Memory/MemoryDataSource.h"
#include "Exceptions/Exceptions.h"
#include "KLV/Reader.h"
#include "Utils/Padding.h"
#include "Utils/SMPTETimeCode.h"
#include "Utils/StreamOperators.h"

#include "Platform/Portability.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>
#include <string>

using namespace Velmora;
using Utils::TimeCode;
// The first input byte, modulo 5, sends the remaining bytes to one of five checks: timecode
// fields, frame counts, fill items, timecode text or KAG alignment. Each check reads its fields at
// fixed offsets from a copy padded with zeros to at least 16 bytes, builds the library's result
// and compares it with a second route to the same answer. The exceptions caught there mean that
// the input was refused, which ends the case without failure. This 128-bit type serves the
// alignment check, where a position plus its fill can exceed 64 bits.
__extension__ typedef unsigned __int128 UWide;

namespace {

void check(bool condition)
{
    // Unlike assert, this stays active when NDEBUG is defined.
    if (!condition)
        std::abort();
}

long long framesPerDay(const TimeCode& tc)
{
    const long long rate = tc.frameRate();
    if (!tc.dropFrame())
        return rate * 86400;
    const long long factor = tc.isDefined() && (rate == 50 || rate == 60) ? 2 : 1;
    // Drop frame skips 2 numbers in 54 minutes of each hour, 108 in all, and twice that at 50 and
    // 60 fps. At 30 fps a day has 24 * (108000 - 108) = 2589408 frames, at 60 fps 24 * (216000 -
    // 216) = 5178816.
    return 24 * (rate * 3600 - factor * 108);
}

void fromFields(const uint8_t* d)
{
    const bool drop = d[5] & 1, phase = d[5] & 2;
    try {
        TimeCode tc(d[0], d[1], d[2], d[3], d[4], drop, phase);
        const unsigned long long count = tc.toFrameCounter();
        // This constructor is given no field phase, so the count alone has to bring it back.
        TimeCode back(d[0], static_cast<long long>(count), drop);
        check(back == tc && back.fieldPhase() == tc.fieldPhase());
        ++back;
        // The increment must wrap at midnight: at 25 fps without drop frame, count 2159999 is the
        // day's last frame and is followed by 0.
        check(back.toFrameCounter() == (count + 1) % framesPerDay(tc));
    } catch (const Exceptions::InvalidValue&) {
    }
}

void fromCounter(const uint8_t* d)
{
    long long count;
    // Copying the bytes avoids a misaligned read. Byte 0 is the rate, bytes 1 to 8 the count in
    // host order, and byte 9 holds the drop flag.
    std::memcpy(&count, d + 1, sizeof count);
    const bool drop = d[9] & 1;
    try {
        TimeCode tc(d[0], count, drop);
        // A negative count may be accepted, but only as an undefined timecode, which has no fields
        // to compare.
        if (count < 0) {
            check(!tc.isDefined());
            return;
        }
        // Counts beyond a day wrap: 2160001 at 25 fps without drop frame becomes 1.
        check(static_cast<long long>(tc.toFrameCounter()) == count % framesPerDay(tc));
        TimeCode same(tc.frameRate(), tc.hours(), tc.minutes(), tc.seconds(), tc.frames(),
                      tc.dropFrame(), tc.fieldPhase());
        check(same == tc);
    } catch (const Exceptions::InvalidValue&) {
    }
}

void fill(const uint8_t* d)
{
    // Twenty bits keep the fill at or below 1048575 bytes, which bounds the memory used by the
    // sink.
    const unsigned long long length = (d[0] | d[1] << 8 | (d[2] & 0x0f) << 16);
    const unsigned char berSize = d[3] % 12;
    DataIO::Memory::MemoryDataSink sink;
    try {
        Utils::writeFillKLV(sink, length, berSize);
    } catch (const Exceptions::InvalidValue&) {
        // A refusal must come before the first byte is written, otherwise the caller would be left
        // with a broken item.
        check(sink.serializedSize() == 0);
        return;
    } catch (const Exceptions::InvalidFormat&) {
        check(sink.serializedSize() == 0);
        return;
    }
    // The length covers the whole item, not just its value: 25 bytes with a 4-byte BER length are
    // a 16-byte key, the length field and 5 bytes of value.
    check(sink.serializedSize() == length);
    DataIO::Memory::MemoryDataSource source(sink.rawBuffer(), sink.serializedSize());
    KLV::Reader reader(source);
    unsigned long long skipped = 0;
    Templates::auto_ptr<KLV::Packet> packet = reader.nextKLV(skipped, 0);
    check(KLV::isFillItem(packet->key()) && packet->klvLength() == length &&
          packet->berLength() == berSize);
}

std::string narrow(const Templates::wstring& text)
{
    // Each unit is cut to one char, which is enough for the ASCII text compared here.
    return std::string(text.begin(), text.end());
}

// The text shows the fields, the field phase at 50 and 60 fps and the drop
// frame mark as asked; the stream operator writes the full form.
void text(const uint8_t* d)
{
    long long count;
    std::memcpy(&count, d + 2, sizeof count);
    const bool drop = d[1] & 1;
    try {
        const TimeCode tc(d[0], count, drop);
        // These two only choose what is shown; whether the timecode drops frames is decided by bit
        // 0 above.
        const bool mark = d[1] & 2, phase = d[1] & 4;
        const std::string shown = narrow(tc.toString(mark, phase));
        if (!tc.isDefined()) {
            // The placeholder has no suffix, whatever marks were asked for.
            check(shown == "--:--:--:--");
            return;
        }
        char expected[40];
        std::snprintf(expected, sizeof expected, "%02u:%02u:%02u:%02u%s%s", tc.hours(), tc.minutes(),
                      tc.seconds(), tc.frames(),
                      phase && (tc.frameRate() == 50 || tc.frameRate() == 60) ? (tc.fieldPhase() ? ".1" : ".0") : "",
                      mark && tc.dropFrame() ? " (DF)" : "");
        check(shown == expected);
        std::ostringstream out;
        out << tc;
        check(out.str() == narrow(tc.toString(true, true)));
    } catch (const Exceptions::InvalidValue&) {
    }
}

// alignBytes against the arithmetic it stands for; kagAlign writes that
// many bytes as one fill item and lands on the grid.
void kag(const uint8_t* d)
{
    uint32_t grid;
    uint64_t position;
    std::memcpy(&grid, d, sizeof grid);
    std::memcpy(&position, d + 4, sizeof position);
    const unsigned int minimumFill = d[12] | d[13] << 8;
    // A grid of 0 counts as 1, on which every position is aligned, and the divisions below stay
    // defined.
    const unsigned long long k = grid ? grid : 1;
    const unsigned long long gap = k - position % k;
    unsigned long long expected = 0;
    // A gap equal to k means the position is already aligned. With grid 512 and position 1000 the
    // gap is 24: a minimum of 20 gives 24, while a minimum of 25 adds (512 + 24) / 512 = 1 whole
    // step and gives 536.
    if (gap != k)
        expected = gap >= minimumFill ? gap : gap + (k + minimumFill - 1) / k * k;
    const unsigned long long fill = Utils::alignBytes(grid, position, minimumFill);
    check(fill == expected);
    // The sum is taken in 128 bits because it may pass 2^64. With grid 10, position 2^64 - 1 and
    // fill 5 it is 2^64 + 4, a multiple of 10, whereas a 64-bit sum would wrap to 4.
    check(fill == 0 || (fill >= minimumFill && (static_cast<UWide>(position) + fill) % k == 0));

    // A sink standing at a small offset.
    const unsigned char berSize = 1 + d[14] % 9;
    const unsigned int smallGrid = grid % 4096;
    // The remainder stays below 8192, so the write below cannot read past the array of zeros.
    const unsigned long long offset = position % 8192;
    DataIO::Memory::MemoryDataSink sink;
    static const unsigned char zeros[8192] = {};
    sink.write(zeros, offset);
    try {
        Utils::kagAlign(sink, smallGrid, berSize);
    } catch (const Exceptions::InvalidFormat&) {
        // The fill's length does not fit the BER size: nothing written.
        check(sink.serializedSize() == offset);
        return;
    }
    const unsigned long long written = sink.serializedSize() - offset;
    // The smallest fill item is a 16-byte key and its length field with no value. With a BER size
    // of 4 that is 20 bytes, so offset 1000 on a grid of 512 takes 24.
    check(written == Utils::alignBytes(smallGrid, offset, 16u + berSize));
    // This return also covers a grid of 0, which needs no fill, and so keeps the modulo below from
    // dividing by zero.
    if (written == 0)
        return;
    check(sink.serializedSize() % smallGrid == 0);
    DataIO::Memory::MemoryDataSource source(sink.rawBuffer() + offset, written);
    KLV::Reader reader(source);
    unsigned long long skipped = 0;
    Templates::auto_ptr<KLV::Packet> packet = reader.nextKLV(skipped, 0);
    check(KLV::isFillItem(packet->key()) && packet->klvLength() == written && packet->berLength() == berSize);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 11)
        return 0;
    std::vector<uint8_t> fields(data + 1, data + size);
    // Short input is padded with zeros, since the alignment case reads up to index 14; longer
    // input keeps its length.
    fields.resize(fields.size() < 16 ? 16 : fields.size());
    switch (data[0] % 5) {
    case 0:
        fromFields(fields.data());
        break;
    case 1:
        fromCounter(fields.data());
        break;
    case 2:
        fill(fields.data());
        break;
    case 3:
        text(fields.data());
        break;
    default:
        kag(fields.data());
        break;
    }
    return 0;
}
