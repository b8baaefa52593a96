/*
 * Holds one MXF partition pack, read from a KLV packet or built from values, and writes it back
 * out. Kind and status live only in bytes 13 and 14 of the key, so each path that stores a key
 * validates it first and the queries just read those bytes. Essence container labels go through
 * adoptLabels() or copyLabels(), which leave the pack owning a batch of 16-byte labels. The packet
 * constructor and serialize() have to agree on the field order, and valueLength() on the size of
 * those fields.
 */
#include "Packs/PartitionPack.h"

#include "ByteCoders/BER.h"
#include "DataIO/DataSink.h"
#include "Exceptions/Exceptions.h"
#include "KLV/Packet.h"
#include "KLV/Value.h"
#include "Packs/PackCoding_impl.h"
#include "Templates/WideText.h"
#include "Types/Batch.h"
#include "Types/Integers.h"
#include "Types/UniversalLabel.h"
#include "Types/Visitors/GetVisitor.h"

#include <cstring>

namespace Velmora {
namespace Packs {

namespace {

// The primer pack key begins with the same 13 bytes and has 5 in byte 13, so a matching prefix
// alone does not make a partition pack.
const unsigned char PREFIX[13] = {0x06, 0x0e, 0x2b, 0x34, 0x02, 0x05, 0x01, 0x01, 0x0d, 0x01, 0x02, 0x01, 0x01};
const unsigned int LABEL_SIZE = 16;
// Versions 2 + 2, KAG size 4, five 64-bit offsets and counts 40, index SID 4, body offset 8, body
// SID 4 and operational pattern 16 make 80 bytes. A field added to the pack changes this sum.
const unsigned long long FIXED_FIELDS_SIZE = 80;

bool hasPrefix(const KLV::Key& key) { return std::memcmp(key.rawBuffer(), PREFIX, sizeof PREFIX) == 0; }

// Throws a different exception for a wrong prefix, kind and status. Byte 15 is not looked at.
// Bytes of 0x80 and above turn negative in the signed casts and so fall below the lower limits.
void validateKey(const KLV::Key& key)
{
    if (!hasPrefix(key))
        VELMORA_THROW(InvalidKey, VELMORA_W("The key is not a PartitionPack key"));
    const signed char kind = static_cast<signed char>(key[13]);
    if (kind < 2 || kind > 4)
        VELMORA_THROW(InvalidPartitionKind, VELMORA_W("The key defines an invalid partition kind"));
    const signed char status = static_cast<signed char>(key[14]);
    // Status 0x11 goes only with kind 3: a body key may carry it, while a header or footer key
    // with it is refused.
    if (!((status >= 1 && status <= 4) || (status == 0x11 && kind == 3)))
        VELMORA_THROW(InvalidPartitionStatus, VELMORA_W("The key defines an invalid partition status"));
}

// Hands the key back so that the check can sit inside a member initializer.
const KLV::Key& validated(const KLV::Key& key)
{
    validateKey(key);
    return key;
}

// A batch of 16-byte elements holding copies of the labels of source.
Types::Batch* copyLabels(const Types::Batch& source)
{
    // The auto_ptr frees the partly filled copy if an element turns out not to be a label.
    Templates::auto_ptr<Types::Batch> copy(new Types::Batch(LABEL_SIZE));
    for (unsigned int i = 0; i < source.size(); ++i) {
        Types::Visitors::GetVisitor<const Types::UniversalLabel> label;
        source.at(i).accept(label);
        // The visitor has no result when the element is of another type.
        if (!label.result())
            VELMORA_THROW(InvalidElement, "The essence containers of a partition pack must be universal labels");
        copy->append(Templates::auto_ptr<Types::SimpleDataType>(new Types::UniversalLabel(*label.result())));
    }
    return copy.release();
}

bool holdsOnlyLabels(const Types::Batch& batch)
{
    for (unsigned int i = 0; i < batch.size(); ++i) {
        Types::Visitors::GetVisitor<const Types::UniversalLabel> label;
        batch.at(i).accept(label);
        if (!label.result())
            return false;
    }
    return true;
}

// Essence containers as the pack keeps them: labels in a batch whose element
// size is 16, whatever size the given batch was read or built with.
Types::Batch* adoptLabels(Templates::auto_ptr<Types::Batch>& batch)
{
    // No batch means no essence containers. The pack gets an empty batch, which is why other
    // methods dereference essenceContainers without a test.
    if (!batch.get())
        return new Types::Batch(LABEL_SIZE);
    // The labels are copied and the given batch stays with its auto_ptr, which frees it. An empty
    // batch with element size 0, for example, becomes an empty one with element size 16.
    if (batch->elementSize() != LABEL_SIZE)
        return copyLabels(*batch);
    // Checked before release(), so a refused batch is still owned by the auto_ptr and is freed
    // there.
    if (!holdsOnlyLabels(*batch))
        VELMORA_THROW(InvalidElement, "The essence containers of a partition pack must be universal labels");
    return batch.release();
}

} // namespace

// Members are initialized in the order they are declared, and the packet constructor reads one
// field from the value with each of them. Moving a declaration therefore changes how a pack is
// parsed. berLength comes first because its initializer also validates the key, before anything is
// read or copied.
struct PartitionPack::Impl {
    VELMORA_CLASS_ALLOCATION

    // Reads the fields in layout order.
    explicit Impl(KLV::Packet& packet)
        : berLength((validateKey(packet.key()), packet.berLength())),
          majorVersion(packet.value()),
          minorVersion(packet.value()),
          kagSize(packet.value()),
          thisPartition(packet.value()),
          previousPartition(packet.value()),
          footerPartition(packet.value()),
          headerByteCount(packet.value()),
          indexByteCount(packet.value()),
          indexSID(packet.value()),
          bodyOffset(packet.value()),
          bodySID(packet.value()),
          operationalPattern(packet.value()),
          essenceContainers(nullptr),
          key(packet.key())
    {
        // The batch is the last field of the value. If adoptLabels() throws, ~Impl() does not run,
        // but read still owns the batch and frees it.
        Templates::auto_ptr<Types::Batch> read(new Types::Batch(packet.value(), Types::Identifiers::UL));
        essenceContainers = adoptLabels(read);
    }

    // A new pack starts as version 1.2 with a 4-byte BER length. The links to other partitions,
    // the byte counts and both SIDs start at 0 and are left for the setters.
    Impl(const KLV::Key& k, unsigned int kag, unsigned long long thisOffset, unsigned long long body,
         const Types::UniversalLabel& op, Templates::auto_ptr<Types::Batch>& batch)
        : berLength(4),
          majorVersion(static_cast<unsigned short>(1)),
          minorVersion(static_cast<unsigned short>(2)),
          kagSize(kag),
          thisPartition(thisOffset),
          previousPartition(0ull),
          footerPartition(0ull),
          headerByteCount(0ull),
          indexByteCount(0ull),
          indexSID(0u),
          bodyOffset(body),
          bodySID(0u),
          operationalPattern(op),
          essenceContainers(nullptr),
          key(validated(k))
    {
        essenceContainers = adoptLabels(batch);
    }

    // A deep copy: each pack owns its batch, so ~Impl() can delete it without touching another
    // pack.
    Impl(const Impl& other)
        : berLength((validateKey(other.key), other.berLength)),
          majorVersion(other.majorVersion),
          minorVersion(other.minorVersion),
          kagSize(other.kagSize),
          thisPartition(other.thisPartition),
          previousPartition(other.previousPartition),
          footerPartition(other.footerPartition),
          headerByteCount(other.headerByteCount),
          indexByteCount(other.indexByteCount),
          indexSID(other.indexSID),
          bodyOffset(other.bodyOffset),
          bodySID(other.bodySID),
          operationalPattern(other.operationalPattern),
          essenceContainers(copyLabels(*other.essenceContainers)),
          key(other.key)
    {
    }

    Impl& operator=(const Impl&) = delete;

    ~Impl() { delete essenceContainers; }

    // The 8 bytes are the element count and element size that head the batch. Two essence
    // containers give 80 + 8 + 2 * 16 = 120.
    unsigned long long valueLength() const
    {
        return FIXED_FIELDS_SIZE + 8 + static_cast<unsigned long long>(essenceContainers->size()) * LABEL_SIZE;
    }

    // The number of bytes the length field takes when written, not the length itself.
    unsigned char berLength;
    Types::UInt16 majorVersion;
    Types::UInt16 minorVersion;
    Types::UInt32 kagSize;
    Types::UInt64 thisPartition;
    Types::UInt64 previousPartition;
    Types::UInt64 footerPartition;
    Types::UInt64 headerByteCount;
    Types::UInt64 indexByteCount;
    Types::UInt32 indexSID;
    Types::UInt64 bodyOffset;
    Types::UInt32 bodySID;
    Types::UniversalLabel operationalPattern;
    // Owned and not null once construction is done.
    Types::Batch* essenceContainers;
    // The only record of kind and status; partitionKind(), isOpen() and isComplete() read it
    // directly and rely on it being valid.
    KLV::Key key;
};

PartitionPack::PartitionPack(KLV::Packet& packet) : impl_(new Impl(packet)) {}

PartitionPack::PartitionPack(const KLV::Key& key, const unsigned int& kagSize,
                             const unsigned long long& thisPartition, const unsigned long long& bodyOffset,
                             const Types::UniversalLabel& operationalPattern,
                             Templates::auto_ptr<Types::Batch> essenceContainers)
    : impl_(new Impl(key, kagSize, thisPartition, bodyOffset, operationalPattern, essenceContainers))
{
}

PartitionPack::PartitionPack(const PartitionPack& other) : impl_(new Impl(*other.impl_)) {}

// Works on a const object because only the Impl behind the pointer changes. The result is a new
// deep copy, not a reference to this pack.
PartitionPack PartitionPack::operator=(const PartitionPack& other) const
{
    if (this != &other) {
        validateKey(other.impl_->key);
        // The key is validated and the labels are copied before the first field changes, so an
        // exception from either leaves this pack as it was.
        Types::Batch* batch = copyLabels(*other.impl_->essenceContainers);
        Impl& d = *impl_;
        const Impl& o = *other.impl_;
        d.berLength = o.berLength;
        d.majorVersion = o.majorVersion;
        d.minorVersion = o.minorVersion;
        d.kagSize = o.kagSize;
        d.thisPartition = o.thisPartition;
        d.previousPartition = o.previousPartition;
        d.footerPartition = o.footerPartition;
        d.headerByteCount = o.headerByteCount;
        d.indexByteCount = o.indexByteCount;
        d.indexSID = o.indexSID;
        d.bodyOffset = o.bodyOffset;
        d.bodySID = o.bodySID;
        d.operationalPattern = o.operationalPattern;
        d.key = o.key;
        delete d.essenceContainers;
        d.essenceContainers = batch;
    }
    return PartitionPack(*this);
}

PartitionPack::~PartitionPack() { delete impl_; }

const KLV::Key& PartitionPack::key() const { return impl_->key; }

// Validated before it is stored, so a refused key leaves the old one in place.
void PartitionPack::key(const KLV::Key& key)
{
    validateKey(key);
    impl_->key = key;
}

unsigned char PartitionPack::berLength() const { return impl_->berLength; }
// Stored as given; whether the value length fits is tested in serialize(), because the length can
// still change until then.
void PartitionPack::berLength(unsigned char berLength) { impl_->berLength = berLength; }

unsigned short PartitionPack::majorVersion() const { return impl_->majorVersion.value(); }
void PartitionPack::majorVersion(unsigned short version) { impl_->majorVersion = Types::UInt16(version); }
unsigned short PartitionPack::minorVersion() const { return impl_->minorVersion.value(); }
void PartitionPack::minorVersion(unsigned short version) { impl_->minorVersion = Types::UInt16(version); }
unsigned int PartitionPack::kagSize() const { return impl_->kagSize.value(); }
void PartitionPack::kagSize(unsigned int size) { impl_->kagSize = Types::UInt32(size); }
// The setters for offsets and byte counts only store the number. Nothing here derives them, so the
// caller has to set them before the pack is serialized.
unsigned long long PartitionPack::thisPartition() const { return impl_->thisPartition.value(); }
void PartitionPack::thisPartition(unsigned long long offset) { impl_->thisPartition = Types::UInt64(offset); }
unsigned long long PartitionPack::previousPartition() const { return impl_->previousPartition.value(); }
void PartitionPack::previousPartition(unsigned long long offset) { impl_->previousPartition = Types::UInt64(offset); }
unsigned long long PartitionPack::footerPartition() const { return impl_->footerPartition.value(); }
void PartitionPack::footerPartition(unsigned long long offset) { impl_->footerPartition = Types::UInt64(offset); }
unsigned long long PartitionPack::headerByteCount() const { return impl_->headerByteCount.value(); }
void PartitionPack::headerByteCount(unsigned long long count) { impl_->headerByteCount = Types::UInt64(count); }
unsigned long long PartitionPack::indexByteCount() const { return impl_->indexByteCount.value(); }
void PartitionPack::indexByteCount(unsigned long long count) { impl_->indexByteCount = Types::UInt64(count); }
unsigned int PartitionPack::indexSID() const { return impl_->indexSID.value(); }
void PartitionPack::indexSID(unsigned int sid) { impl_->indexSID = Types::UInt32(sid); }
unsigned long long PartitionPack::bodyOffset() const { return impl_->bodyOffset.value(); }
void PartitionPack::bodyOffset(unsigned long long offset) { impl_->bodyOffset = Types::UInt64(offset); }
unsigned int PartitionPack::bodySID() const { return impl_->bodySID.value(); }
void PartitionPack::bodySID(unsigned int sid) { impl_->bodySID = Types::UInt32(sid); }

const Types::UniversalLabel& PartitionPack::operationalPattern() const { return impl_->operationalPattern; }
void PartitionPack::operationalPattern(const Types::UniversalLabel& label) { impl_->operationalPattern = label; }

// The reference ends when the setter below or an assignment replaces the batch.
const Types::Batch& PartitionPack::essenceContainers() const { return *impl_->essenceContainers; }

void PartitionPack::essenceContainers(Templates::auto_ptr<Types::Batch> essenceContainers)
{
    // The old batch is deleted only after the new one is accepted, so a refused batch changes
    // nothing.
    Types::Batch* batch = adoptLabels(essenceContainers);
    delete impl_->essenceContainers;
    impl_->essenceContainers = batch;
}

// Stored keys have passed validateKey(), so byte 13 can only be 4 in the default branch.
PartitionPack::PartitionKind PartitionPack::partitionKind() const
{
    switch (impl_->key[13]) {
    case 2:
        return HEADER_PARTITION;
    case 3:
        return BODY_PARTITION;
    default:
        return FOOTER_PARTITION;
    }
}

// Status 1 is open and incomplete, 2 closed and incomplete, 3 open and complete, 4 closed and
// complete.
bool PartitionPack::isOpen() const { return impl_->key[14] == 1 || impl_->key[14] == 3; }

// The generic stream status 0x11 counts as complete, and isOpen() reports it as closed.
bool PartitionPack::isComplete() const
{
    return impl_->key[14] == 3 || impl_->key[14] == 4 || impl_->key[14] == 0x11;
}

bool PartitionPack::isGenericStreamsPartition() const { return impl_->key[13] == 3 && impl_->key[14] == 0x11; }

// 16 bytes of key, the BER field and the value: with a 4-byte BER length and two essence
// containers this is 16 + 4 + 120 = 140.
unsigned long long PartitionPack::serializedSize() const
{
    return 16 + impl_->berLength + impl_->valueLength();
}

void PartitionPack::serialize(DataIO::DataSink& sink) const
{
    const Impl& d = *impl_;
    const unsigned long long length = d.valueLength();
    // Tested before the first write, so a length that does not fit leaves the sink untouched. With
    // a 1-byte field the limit is 127: two essence containers need 120 and fit, three need 136 and
    // throw.
    if (d.berLength >= 1 && d.berLength <= 9 && !Detail::berFieldHolds(length, d.berLength))
        VELMORA_THROW(InvalidLength, Detail::berFieldMessage("Partition pack", length, d.berLength).c_str());
    unsigned char ber[9];
    ByteCoders::codeBER(length, d.berLength, ber);

    sink.write(d.key.rawBuffer(), 16);
    sink.write(ber, d.berLength);
    // This order has to match the order in which the packet constructor reads the fields.
    d.majorVersion.serialize(sink);
    d.minorVersion.serialize(sink);
    d.kagSize.serialize(sink);
    d.thisPartition.serialize(sink);
    d.previousPartition.serialize(sink);
    d.footerPartition.serialize(sink);
    d.headerByteCount.serialize(sink);
    d.indexByteCount.serialize(sink);
    d.indexSID.serialize(sink);
    d.bodyOffset.serialize(sink);
    d.bodySID.serialize(sink);
    d.operationalPattern.serialize(sink);
    d.essenceContainers->serialize(sink);
}

// Status is not tested, so a key accepted here can still be refused by the packet constructor with
// InvalidPartitionStatus.
bool isPartitionPack(const KLV::Key& key) { return hasPrefix(key) && key[13] >= 2 && key[13] <= 4; }

// The enum values are written straight into the key: kind 2 with status 4 gives a key ending in 02
// 04 00. Validation happens when a pack takes the key.
KLV::Key buildPartitionPackKey(PartitionPack::PartitionKind kind, PartitionPack::PartitionStatus status)
{
    unsigned char bytes[16];
    std::memcpy(bytes, PREFIX, sizeof PREFIX);
    bytes[13] = static_cast<unsigned char>(kind);
    bytes[14] = static_cast<unsigned char>(status);
    bytes[15] = 0;
    return KLV::Key(bytes);
}

// Offers the four open and complete combinations only; a generic stream key needs the overload
// that takes a status.
KLV::Key buildPartitionPackKey(PartitionPack::PartitionKind kind, bool open, bool complete)
{
    PartitionPack::PartitionStatus status = open ? (complete ? PartitionPack::OPEN_COMPLETE : PartitionPack::OPEN_INCOMPLETE)
                                                 : (complete ? PartitionPack::CLOSED_COMPLETE
                                                             : PartitionPack::CLOSED_INCOMPLETE);
    return buildPartitionPackKey(kind, status);
}

} // namespace Packs
} // namespace Velmora
