/*
 * Keeps a system metadata pack as its 77 serialized bytes, key and length included, so setters
 * patch bytes in place and serializing is a plain copy. Beside the bytes lies the package rate as
 * a rational, taken from the constructor argument or decoded from the rate byte when a pack is
 * read. The timecode getters depend on that rate, because a stamp holds digits and flags but no
 * frame rate. A bitmap byte records which items are present: setting the label or a timecode
 * raises its bit, and a timecode getter returns a default timecode while its bit is clear.
 */
#include "GenericContainer/SystemMetadataPack.h"

#include "DataIO/Memory/MemoryBlockFactory.h"
#include "DataIO/SliceReader.h"
#include "Exceptions/Exceptions.h"

#include <cstring>

namespace Velmora {
namespace GenericContainer {

namespace {

// The value of the pack: 57 bytes after the 16-byte key and 4-byte length.
struct WholePack {
    unsigned char bytes[57];
};

const unsigned char KEY_AND_LENGTH[20] = {0x06, 0x0E, 0x2B, 0x34, 0x02, 0x05, 0x01, 0x01, 0x0D, 0x01,
                                          0x03, 0x01, 0x04, 0x01, 0x01, 0x00, 0x83, 0x00, 0x00, 0x39};

// Offsets count from the first byte of the key, so the value begins at 20 with the bitmap. The
// label fills 27 to 42, and each stamp has 17 bytes (43 to 59, 60 to 76), of which writeStamp
// touches only the first nine.
enum : unsigned {
    PACK_SIZE = 77,
    BITMAP = 20,
    RATE = 21,
    CONTINUITY = 25,
    LABEL = 27,
    CREATION_STAMP = 43,
    USER_STAMP = 60,
};

enum : unsigned char {
    LABEL_BIT = 0x40,
    CREATION_BIT = 0x20,
    USER_BIT = 0x10,
    PICTURE_BIT = 0x08,
    SOUND_BIT = 0x04,
    DATA_BIT = 0x02,
    CONTROL_BIT = 0x01,
};

// Frames per second of rate codes 1 to 12.
const int RATE_CODES[13] = {0, 24, 25, 30, 48, 50, 60, 72, 75, 90, 96, 100, 120};

// Puts the rate code above bit 0 and uses bit 0 for a denominator of 1001. 30000/1001 times
// 1001/1000 reduces to 30, which is code 3, so the byte is 3 * 2 + 1 = 7; plain 25 is code 2 and
// gives 4. A rate not in the table gets code 0.
unsigned char rateByte(const Templates::Rational<int>& rate)
{
    int nominal = rate.numerator();
    unsigned char drop = 0;
    if (rate.denominator() == 1001) {
        drop = 1;
        nominal = (rate * Templates::Rational<int>(1001, 1000)).numerator();
    }
    // Starts at 1 because slot 0 only fills the table, so that codes can index it directly.
    for (unsigned char code = 1; code < 13; ++code)
        if (RATE_CODES[code] == nominal)
            return static_cast<unsigned char>(code * 2 + drop);
    return drop;
}

// Reverses rateByte: 7 gives code 3 with bit 0 set, hence 30 * 1000/1001. Code 0 and codes above
// 12 give a default rational instead of an exception, so a pack with an unknown rate can still be
// loaded.
Templates::Rational<int> rateOfByte(unsigned char byte)
{
    const unsigned code = (byte >> 1) & 0x1F;
    if (code == 0 || code > 12)
        return Templates::Rational<int>();
    Templates::Rational<int> rate(RATE_CODES[code]);
    if (byte & 1)
        rate *= Templates::Rational<int>(1000, 1001);
    return rate;
}

// 25 and 50 fps move the field phase and the binary-group flags.
bool pal(unsigned frameRate) { return frameRate == 25 || frameRate == 50; }

void setBit(unsigned char& byte, unsigned char bit, bool on)
{
    byte = static_cast<unsigned char>(on ? byte | bit : byte & ~bit);
}

// Patches a stamp instead of rebuilding it. A plain TimeCode leaves the colour-frame flag, the
// binary-group flags and the four group bytes as they were; only a TimeCodeExtended overwrites
// them. Field phase, BGF0 and BGF2 share the top bits of bytes 2, 3 and 4, and their places depend
// on whether the rate is 25 or 50.
void writeStamp(unsigned char* stamp, const Utils::TimeCode& tc)
{
    const bool layout25 = pal(tc.frameRate());
    stamp[0] = 0x81;
    // Digits; the colour-frame, field-phase and binary-group bits stay
    // unless the timecode carries them. The frame tens have two bits: at
    // rates above 39 fps a frame number from 40 on keeps only those, and
    // never reaches the drop-frame flag.
    stamp[1] = static_cast<unsigned char>((stamp[1] & 0x80) | (tc.dropFrame() ? 0x40 : 0) |
                                          (((tc.frames() / 10) & 0x3) << 4) | (tc.frames() % 10));
    stamp[2] = static_cast<unsigned char>((stamp[2] & 0x80) | ((tc.seconds() / 10) << 4) | (tc.seconds() % 10));
    stamp[3] = static_cast<unsigned char>((stamp[3] & 0x80) | ((tc.minutes() / 10) << 4) | (tc.minutes() % 10));
    stamp[4] = static_cast<unsigned char>((stamp[4] & 0xC0) | ((tc.hours() / 10) << 4) | (tc.hours() % 10));
    setBit(layout25 ? stamp[4] : stamp[2], 0x80, tc.fieldPhase());

    const Utils::TimeCodeExtended* extended = dynamic_cast<const Utils::TimeCodeExtended*>(&tc);
    if (!extended)
        return;
    const Utils::TimeCodeExtended::BinaryGroups& groups = extended->binaryGroups();
    setBit(stamp[1], 0x80, extended->colorFrame());
    setBit(layout25 ? stamp[2] : stamp[3], 0x80, groups.BGF0 != 0);
    setBit(stamp[4], 0x40, groups.BGF1 != 0);
    setBit(layout25 ? stamp[3] : stamp[4], 0x80, groups.BGF2 != 0);
    for (unsigned i = 0; i < 4; ++i)
        stamp[5 + i] = static_cast<unsigned char>(((groups.groups[2 * i] & 0x0F) << 4) |
                                                  (groups.groups[2 * i + 1] & 0x0F));
}

// Decodes two packed decimal digits. The mask strips flags that share the byte with the tens: 0xD9
// with mask 0x7 gives 5 * 10 + 9 = 59.
unsigned char digits(unsigned char byte, unsigned char tensMask)
{
    return static_cast<unsigned char>(((byte >> 4) & tensMask) * 10 + (byte & 0x0F));
}

// Builds a timecode from the digits and the pack's rate; colour-frame and binary-group data are
// not returned.
Utils::TimeCode readStamp(const unsigned char* stamp, const Templates::Rational<int>& rate)
{
    // Rounds up, so 30000/1001 becomes (30000 + 1000) / 1001 = 30. The sum is made in long long to
    // keep a large numerator from overflowing int, and a zero denominator is turned into 0 for the
    // assertion to reject.
    const long long rounded =
        rate.denominator() == 0 ? 0 : (static_cast<long long>(rate.numerator()) + rate.denominator() - 1) / rate.denominator();
    VELMORA_ASSERT(InvalidValue, rounded > 0 && rounded < 256,
                   "The package rate gives no timecode frame rate");
    const unsigned frameRate = static_cast<unsigned>(rounded);
    // The field phase is read only at 50 and 60 fps; at other rates that bit is ignored.
    bool fieldPhase = false;
    if (frameRate == 50 || frameRate == 60)
        fieldPhase = ((pal(frameRate) ? stamp[4] : stamp[2]) & 0x80) != 0;
    return Utils::TimeCode(static_cast<unsigned char>(frameRate), digits(stamp[4], 0x3), digits(stamp[3], 0x7),
                           digits(stamp[2], 0x7), digits(stamp[1], 0x3), (stamp[1] & 0x40) != 0, fieldPhase);
}

} // namespace

struct SystemMetadataPack::Impl {
    VELMORA_CLASS_ALLOCATION
    unsigned char bytes[PACK_SIZE];
    // The exact rate as given. It can be one that the rate byte cannot express, in which case a
    // pack read back from the serialized bytes has a different rate.
    Templates::Rational<int> rate;
};

SystemMetadataPack::SystemMetadataPack(const Templates::Rational<int>& packageRate) : impl_(new Impl)
{
    std::memset(impl_->bytes, 0, PACK_SIZE);
    std::memcpy(impl_->bytes, KEY_AND_LENGTH, sizeof KEY_AND_LENGTH);
    impl_->bytes[RATE] = rateByte(packageRate);
    impl_->rate = packageRate;
}

// Expects the reader to stand just after the key and length: only the 57 value bytes are read, and
// the first 20 are filled in from the constant.
SystemMetadataPack::SystemMetadataPack(DataIO::SliceReader& reader) : impl_(nullptr)
{
    Templates::auto_ptr<DataIO::Slice> slice = reader.readAligned(sizeof(WholePack));
    if (slice->size() != sizeof(WholePack))
        Exceptions::throwAssertionFailure<Exceptions::NotEnoughData>(
            "slice -> size () == sizeof (WholePack)", "Not enough data to read SystemMetadataPack", __FILE__,
            __LINE__);
    // Allocated only after the read and the size check, because the destructor does not run for a
    // constructor that throws.
    impl_ = new Impl;
    std::memcpy(impl_->bytes, KEY_AND_LENGTH, sizeof KEY_AND_LENGTH);
    std::memcpy(impl_->bytes + sizeof KEY_AND_LENGTH, slice->begin(), sizeof(WholePack));
    impl_->rate = rateOfByte(impl_->bytes[RATE]);
}

SystemMetadataPack::SystemMetadataPack(const SystemMetadataPack& other) : impl_(new Impl(*other.impl_)) {}

const SystemMetadataPack& SystemMetadataPack::operator=(const SystemMetadataPack& other)
{
    *impl_ = *other.impl_;
    return *this;
}

SystemMetadataPack::~SystemMetadataPack() { delete impl_; }

const Templates::Rational<int>& SystemMetadataPack::packageRate() const { return impl_->rate; }

unsigned short SystemMetadataPack::serializedSize() const { return PACK_SIZE; }

Templates::auto_ptr<DataIO::Slice> SystemMetadataPack::serialize() const
{
    DataIO::BlockHolder block = DataIO::Memory::MemoryBlockFactory::instance().create(PACK_SIZE);
    std::memcpy(block.block()->data(), impl_->bytes, PACK_SIZE);
    return Templates::auto_ptr<DataIO::Slice>(new DataIO::Slice(block.block(), 0, PACK_SIZE));
}

void SystemMetadataPack::universalLabel(const Types::UniversalLabel& label)
{
    for (int i = 0; i < 16; ++i)
        impl_->bytes[LABEL + i] = label[i];
    impl_->bytes[BITMAP] |= LABEL_BIT;
}

// Unlike the timecode getters this does not look at the bitmap, so a new pack without a label
// yields sixteen zero bytes.
Types::UniversalLabel SystemMetadataPack::universalLabel() const
{
    return Types::UniversalLabel(impl_->bytes + LABEL);
}

// The frame rate of the timecode is not stored. Reading it back applies the package rate, so the
// two should agree.
void SystemMetadataPack::creationTimecode(const Utils::TimeCode& timecode)
{
    writeStamp(impl_->bytes + CREATION_STAMP, timecode);
    impl_->bytes[BITMAP] |= CREATION_BIT;
}

Utils::TimeCode SystemMetadataPack::creationTimecode() const
{
    if (!(impl_->bytes[BITMAP] & CREATION_BIT))
        return Utils::TimeCode();
    return readStamp(impl_->bytes + CREATION_STAMP, impl_->rate);
}

void SystemMetadataPack::userTimecode(const Utils::TimeCode& timecode)
{
    writeStamp(impl_->bytes + USER_STAMP, timecode);
    impl_->bytes[BITMAP] |= USER_BIT;
}

Utils::TimeCode SystemMetadataPack::userTimecode() const
{
    if (!(impl_->bytes[BITMAP] & USER_BIT))
        return Utils::TimeCode();
    return readStamp(impl_->bytes + USER_STAMP, impl_->rate);
}

void SystemMetadataPack::pictureItem(bool present) { setBit(impl_->bytes[BITMAP], PICTURE_BIT, present); }
bool SystemMetadataPack::pictureItem() const { return (impl_->bytes[BITMAP] & PICTURE_BIT) != 0; }
void SystemMetadataPack::soundItem(bool present) { setBit(impl_->bytes[BITMAP], SOUND_BIT, present); }
bool SystemMetadataPack::soundItem() const { return (impl_->bytes[BITMAP] & SOUND_BIT) != 0; }
void SystemMetadataPack::dataItem(bool present) { setBit(impl_->bytes[BITMAP], DATA_BIT, present); }
bool SystemMetadataPack::dataItem() const { return (impl_->bytes[BITMAP] & DATA_BIT) != 0; }
void SystemMetadataPack::controlElement(bool present) { setBit(impl_->bytes[BITMAP], CONTROL_BIT, present); }
bool SystemMetadataPack::controlElement() const { return (impl_->bytes[BITMAP] & CONTROL_BIT) != 0; }

unsigned short SystemMetadataPack::continuityCount() const
{
    return static_cast<unsigned short>((impl_->bytes[CONTINUITY] << 8) | impl_->bytes[CONTINUITY + 1]);
}

// Wraps from 65535 to 0 through the cast to 16 bits. The high byte is stored first, as
// continuityCount expects: bytes 1 and 2 mean 258.
void SystemMetadataPack::incrementContinuityCount()
{
    const unsigned short next = static_cast<unsigned short>(continuityCount() + 1);
    impl_->bytes[CONTINUITY] = static_cast<unsigned char>(next >> 8);
    impl_->bytes[CONTINUITY + 1] = static_cast<unsigned char>(next & 0xFF);
}

} // namespace GenericContainer
} // namespace Velmora
