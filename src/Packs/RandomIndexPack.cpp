/*
 * Reads, holds and writes a random index pack: a run of pairs of body SID and byte offset, closed
 * by a 4-byte overall length. Each pair sits in two maps filled together by add(): the one keyed
 * by offset drives counting and writing, the one keyed by SID serves find(). Reading from a packet
 * goes through the same add(), and serialize() derives its lengths from the offset map, not from
 * what was read.
 */
#include "Packs/RandomIndexPack.h"

#include "ByteCoders/BER.h"
#include "DataIO/DataSink.h"
#include "Exceptions/Exceptions.h"
#include "KLV/Key.h"
#include "KLV/Packet.h"
#include "KLV/Value.h"
#include "Packs/PackCoding_impl.h"
#include "Types/Integers.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace Velmora {
namespace Packs {

namespace {

const unsigned char RIP_KEY[16] = {0x06, 0x0e, 0x2b, 0x34, 0x02, 0x05, 0x01, 0x01,
                                   0x0d, 0x01, 0x02, 0x01, 0x01, 0x11, 0x01, 0x00};
// 4 bytes of body SID and 8 bytes of byte offset.
const unsigned int ENTRY_SIZE = 12;

} // namespace

struct RandomIndexPack::Impl {
    VELMORA_CLASS_ALLOCATION

    explicit Impl(unsigned char ber) : berLength(ber) {}

    void add(unsigned int bodySID, unsigned long long byteOffset)
    {
        // An offset is accepted once, and the SID map is touched only after that, so the two maps
        // stay in step. After add(1, 0) and add(2, 0) only SID 1 is held for offset 0.
        if (offsets.insert(OffsetMap::value_type(byteOffset, bodySID)).second)
            sids.insert(SidMap::value_type(bodySID, byteOffset));
    }

    // The added 4 is the closing length field: three entries give 3 * 12 + 4 = 40, an empty pack
    // gives 4.
    unsigned long long valueLength() const { return static_cast<unsigned long long>(offsets.size()) * ENTRY_SIZE + 4; }

    OffsetMap offsets;
    SidMap sids;
    unsigned char berLength;
};

RandomIndexPack::RandomIndexPack() : impl_(new Impl(4)) {}

RandomIndexPack::RandomIndexPack(KLV::Packet& packet) : impl_(nullptr)
{
    // Only the first 14 bytes are compared, so a key that differs just in the last two is
    // accepted; serialize() then writes RIP_KEY's own ending.
    if (std::memcmp(packet.key().rawBuffer(), RIP_KEY, 14) != 0)
        VELMORA_THROW(InvalidKey, "Trying to create a RIP from a KLV with a invalid RIP Key.");
    // A throw inside a constructor does not run the destructor, so the smart pointer owns the Impl
    // until release() at the end.
    Templates::auto_ptr<Impl> impl(new Impl(packet.berLength()));
    KLV::Value& value = packet.value();
    // Each pass reads 12 bytes or throws.
    while (value.remaining() > 4) {
        const Types::UInt32 bodySID(value);
        const Types::UInt64 byteOffset(value);
        impl->add(bodySID.value(), byteOffset.value());
    }
    // A value of 26 bytes yields two entries and leaves 2 bytes, too few for the closing length.
    if (value.remaining() < 4)
        VELMORA_THROW(InvalidLength, "Not enough data to read Pack");
    const Types::UInt32 overallLength(value); // recomputed when written
    (void)overallLength;
    impl_ = impl.release();
}

RandomIndexPack::~RandomIndexPack() { delete impl_; }

const KLV::Key& RandomIndexPack::key()
{
    static const KLV::Key key(RIP_KEY);
    return key;
}

unsigned char RandomIndexPack::berLength() const { return impl_->berLength; }
void RandomIndexPack::berLength(unsigned char berLength) { impl_->berLength = berLength; }

void RandomIndexPack::add(unsigned int bodySID, unsigned long long byteOffset) { impl_->add(bodySID, byteOffset); }

Templates::vector<unsigned long long> RandomIndexPack::find(const unsigned int& bodySID) const
{
    std::pair<SidIterator, SidIterator> range = impl_->sids.equal_range(bodySID);
    if (range.first == range.second)
        VELMORA_THROW(NotFound, ("BodySid not found: " + std::to_string(bodySID)).c_str());
    Templates::vector<unsigned long long> offsets;
    for (SidIterator i = range.first; i != range.second; ++i)
        offsets.push_back(i->second);
    // Sorted so that the result does not depend on the order in which entries were added.
    std::sort(offsets.begin(), offsets.end());
    return offsets;
}

unsigned int RandomIndexPack::size() const { return static_cast<unsigned int>(impl_->offsets.size()); }
unsigned long long RandomIndexPack::valueLength() const { return impl_->valueLength(); }
// The key takes 16 bytes; an empty pack with a 4-byte BER field comes to 4 + 4 + 16 = 24.
unsigned long long RandomIndexPack::serializedSize() const { return impl_->berLength + impl_->valueLength() + 16; }

const RandomIndexPack::OffsetMap& RandomIndexPack::offsetIndexedMap() const { return impl_->offsets; }
RandomIndexPack::OffsetIterator RandomIndexPack::offsetIndexedBegin() const { return impl_->offsets.begin(); }
RandomIndexPack::OffsetIterator RandomIndexPack::offsetIndexedEnd() const { return impl_->offsets.end(); }
const RandomIndexPack::SidMap& RandomIndexPack::sidIndexedMap() const { return impl_->sids; }
RandomIndexPack::SidIterator RandomIndexPack::sidIndexedBegin() const { return impl_->sids.begin(); }
RandomIndexPack::SidIterator RandomIndexPack::sidIndexedEnd() const { return impl_->sids.end(); }

void RandomIndexPack::serialize(DataIO::DataSink& sink) const
{
    const Impl& d = *impl_;
    const unsigned long long length = d.valueLength();
    const unsigned long long overall = serializedSize();
    // Both length checks come before the first write, so a pack that is refused here leaves the
    // sink untouched.
    if (d.berLength >= 1 && d.berLength <= 9 && !Detail::berFieldHolds(length, d.berLength))
        VELMORA_THROW(InvalidLength, Detail::berFieldMessage("Random index pack", length, d.berLength).c_str());
    if (overall > 0xFFFFFFFFull)
        VELMORA_THROW(InvalidLength, ("Random index pack: the overall length " + std::to_string(overall) +
                                      " does not fit its 4-byte field")
                                         .c_str());
    // The longest form has one leading byte and eight length bytes.
    unsigned char ber[9];
    ByteCoders::codeBER(length, d.berLength, ber);

    sink.write(key().rawBuffer(), 16);
    sink.write(ber, d.berLength);
    // Entries leave in the order of the offset map, and the SID goes first although it is the
    // mapped value.
    for (OffsetIterator i = d.offsets.begin(); i != d.offsets.end(); ++i) {
        Types::UInt32(i->second).serialize(sink);
        Types::UInt64(i->first).serialize(sink);
    }
    // This length counts the whole pack, itself included: one entry with a 4-byte BER field gives
    // 16 + 4 + 12 + 4 = 36.
    Types::UInt32(static_cast<unsigned int>(overall)).serialize(sink);
}

bool isRandomIndexPack(const KLV::Key& key) { return key == RandomIndexPack::key(); }

} // namespace Packs
} // namespace Velmora
