/*
 * Checks partition packs by building their bytes by hand, parsing them through the KLV reader and
 * comparing the fields and the bytes written back. Small helpers put together the key, the value
 * and the batch of labels, so a test changes just the part it is about. Other tests start from
 * packs built in memory and cover keys, copying, replaced essence containers and length sizes.
 * Where a call must fail, several tests also check that the pack or the sink is left as it was.
 */
#include "PackTesting.h"

#include "Packs/PartitionPack.h"
#include "Types/Batch.h"
#include "Types/Integers.h"
#include "Types/UniversalLabel.h"

using namespace Velmora;
using namespace PackTesting;
using Packs::PartitionPack;

namespace {

// These 13 bytes are followed by kind, status and a zero byte, which makes up the 16-byte key.
const Bytes PREFIX = VelmoraTest::hex("06 0e 2b 34 02 05 01 01 0d 01 02 01 01");
const Bytes OP1A = VelmoraTest::hex("06 0e 2b 34 04 01 01 01 0d 01 02 01 01 01 09 00");
const Bytes MPEG2 = VelmoraTest::hex("06 0e 2b 34 04 01 01 02 0d 01 03 01 02 04 60 01");

Bytes keyBytes(unsigned char kind, unsigned char status) { return PREFIX + Bytes{kind, status, 0x00}; }

// Builds a batch of 16-byte elements, so each entry of the list must hold at least 16 bytes. An
// empty list gives a batch with no elements that still carries the element size 16.
Templates::auto_ptr<Types::Batch> labels(std::initializer_list<Bytes> list)
{
    Templates::auto_ptr<Types::Batch> batch(new Types::Batch(16));
    for (const Bytes& l : list)
        batch->append(Templates::auto_ptr<Types::SimpleDataType>(new Types::UniversalLabel(l.data())));
    return batch;
}

// The value of a body pack: version 1.3, KAG 512, offsets and counts
// counting up, OP1a and the given essence-container batch header.
Bytes packValue(const Bytes& batch)
{
    // The fields before the batch take 64 bytes and the label 16, so the batch header starts at
    // offset 80 and its elements at 88. The offsets and byte counts all differ, so two fields read
    // in the wrong order would be noticed.
    return be(1, 2) + be(3, 2) + be(512, 4) + be(0x1000, 8) + be(0x100, 8) + be(0x9000, 8) + be(0x2000, 8) +
           be(0x300, 8) + be(2, 4) + be(0x40, 8) + be(1, 4) + OP1A + batch;
}

// It has to stay below MPEG2, because constants in one file are initialized from top to bottom.
// With 8 header bytes and one label it brings the whole value to 104 bytes.
const Bytes ONE_LABEL = be(1, 4) + be(16, 4) + MPEG2;

} // namespace

TEST(PartitionPack, ParsesEveryFieldAndWritesBackTheSameBytes)
{
    const Bytes bytes = klv(keyBytes(3, 4), packValue(ONE_LABEL));
    PacketOf packet(bytes);
    PartitionPack pack(*packet);

    EXPECT_EQ(1, pack.majorVersion());
    EXPECT_EQ(3, pack.minorVersion());
    EXPECT_EQ(512u, pack.kagSize());
    EXPECT_EQ(0x1000u, pack.thisPartition());
    EXPECT_EQ(0x100u, pack.previousPartition());
    EXPECT_EQ(0x9000u, pack.footerPartition());
    EXPECT_EQ(0x2000u, pack.headerByteCount());
    EXPECT_EQ(0x300u, pack.indexByteCount());
    EXPECT_EQ(2u, pack.indexSID());
    EXPECT_EQ(0x40u, pack.bodyOffset());
    EXPECT_EQ(1u, pack.bodySID());
    EXPECT_EQ(Types::UniversalLabel(OP1A.data()), pack.operationalPattern());
    ASSERT_EQ(1u, pack.essenceContainers().size());
    // The batch hands out elements of a general type, so the label is compared by its raw bytes.
    EXPECT_EQ(0, memcmp(MPEG2.data(), pack.essenceContainers().at(0).rawBuffer(), 16));
    EXPECT_EQ(PartitionPack::BODY_PARTITION, pack.partitionKind());
    // The size counts key and length too: 16 + 4 + 104 = 124.
    EXPECT_EQ(bytes.size(), pack.serializedSize());
    EXPECT_EQ(bytes, serialized(pack));
}

TEST(PartitionPack, KeepsTheBerLengthSizeItWasReadWith)
{
    // The value of 104 bytes is below 128, so even the one-byte form can hold it. Size 9 is one
    // leading byte followed by eight length bytes.
    for (unsigned size : {1u, 2u, 4u, 8u, 9u}) {
        SCOPED_TRACE(size);
        const Bytes bytes = klv(keyBytes(2, 1), packValue(ONE_LABEL), size);
        PacketOf packet(bytes);
        PartitionPack pack(*packet);
        EXPECT_EQ(size, pack.berLength());
        EXPECT_EQ(bytes, serialized(pack));
    }
}

TEST(PartitionPack, NewPackWithAnEmptyBatchIs108Bytes)
{
    const Types::UniversalLabel op(OP1A.data());
    PartitionPack pack(Packs::buildPartitionPackKey(PartitionPack::HEADER_PARTITION, true, false), 512, 0x10, 0x20,
                       op, Templates::auto_ptr<Types::Batch>(new Types::Batch(16)));
    // A new pack writes version 1.2 and a four-byte length, here 0x58 = 88. The 32 zero bytes are
    // four eight-byte fields the constructor does not take: previous partition, footer partition,
    // header byte count and index byte count. Of the other arguments, 0x10 is this partition and
    // 0x20 the body offset. The batch still writes its element size 16 with a count of 0, so the
    // total is 16 + 4 + 88 = 108.
    const Bytes expected = keyBytes(2, 1) + VelmoraTest::hex("83 00 00 58") + be(1, 2) + be(2, 2) + be(512, 4) +
                           be(0x10, 8) + Bytes(32, 0) + be(0, 4) + be(0x20, 8) + be(0, 4) + OP1A + be(0, 4) +
                           be(16, 4);
    EXPECT_EQ(108u, pack.serializedSize());
    EXPECT_EQ(expected, serialized(pack));

    // An empty auto_ptr stands for no essence containers.
    PartitionPack none(Packs::buildPartitionPackKey(PartitionPack::HEADER_PARTITION, true, false), 512, 0x10, 0x20,
                       op, Templates::auto_ptr<Types::Batch>());
    EXPECT_EQ(expected, serialized(none));
}

TEST(PartitionPack, RefusesInvalidKeysEverywhere)
{
    // Each key has a single fault, so the expected code tells which check refused it. The first
    // one has a valid kind and status after a prefix that differs in its last byte. The generic
    // stream status 0x11 is refused for header and footer only; a body partition may have it.
    struct Case {
        const char* name;
        Bytes key;
        int code;
        const char* message;
    } cases[] = {
        {"other prefix", VelmoraTest::hex("06 0e 2b 34 02 05 01 01 0d 01 02 01 02 02 01 00"),
         Exceptions::InvalidKey::CODE, "The key is not a PartitionPack key"},
        {"kind 1", keyBytes(1, 1), Exceptions::InvalidPartitionKind::CODE,
         "The key defines an invalid partition kind"},
        {"kind 5", keyBytes(5, 1), Exceptions::InvalidPartitionKind::CODE,
         "The key defines an invalid partition kind"},
        {"kind 0x82 reads negative", keyBytes(0x82, 1), Exceptions::InvalidPartitionKind::CODE,
         "The key defines an invalid partition kind"},
        {"status 0", keyBytes(3, 0), Exceptions::InvalidPartitionStatus::CODE,
         "The key defines an invalid partition status"},
        {"status 5", keyBytes(3, 5), Exceptions::InvalidPartitionStatus::CODE,
         "The key defines an invalid partition status"},
        {"status 0x81", keyBytes(3, 0x81), Exceptions::InvalidPartitionStatus::CODE,
         "The key defines an invalid partition status"},
        {"generic stream header", keyBytes(2, 0x11), Exceptions::InvalidPartitionStatus::CODE,
         "The key defines an invalid partition status"},
        {"generic stream footer", keyBytes(4, 0x11), Exceptions::InvalidPartitionStatus::CODE,
         "The key defines an invalid partition status"},
    };
    const Types::UniversalLabel op(OP1A.data());
    PartitionPack valid(KLV::Key(keyBytes(3, 4).data()), 1, 0, 0, op, labels({}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes bytes = klv(c.key, packValue(ONE_LABEL));
        // Catches the base class and compares the code, so an exception of the wrong kind is
        // reported as a mismatch and does not end the test.
        auto expectRefused = [&](auto&& action) {
            try {
                action();
                ADD_FAILURE() << "accepted";
            } catch (const Exceptions::BaseException& e) {
                EXPECT_EQ(c.code, e.errorCode());
                EXPECT_EQ(c.message, messageOf(e));
            }
        };
        // The same key goes in by three ways: parsing a packet, constructing from values and
        // setting it on an existing pack. All three must fail with the same code and message.
        expectRefused([&] {
            PacketOf packet(bytes);
            PartitionPack pack(*packet);
        });
        expectRefused([&] { PartitionPack pack(KLV::Key(c.key.data()), 1, 0, 0, op, labels({})); });
        expectRefused([&] { valid.key(KLV::Key(c.key.data())); });
        // A refused key must not replace the old one. The pack is shared by the cases, so a
        // partial change would also carry over into the next one.
        EXPECT_EQ(KLV::Key(keyBytes(3, 4).data()), valid.key());
    }
}

TEST(PartitionPack, KindAndStatusFromTheKey)
{
    // Status 1 is open and incomplete, 2 closed and incomplete, 3 open and complete, 4 closed and
    // complete. The generic stream status 0x11 counts as closed and complete.
    struct Case {
        unsigned char kind, status;
        PartitionPack::PartitionKind partitionKind;
        bool open, complete, generic;
    } cases[] = {
        {2, 1, PartitionPack::HEADER_PARTITION, true, false, false},
        {2, 2, PartitionPack::HEADER_PARTITION, false, false, false},
        {3, 3, PartitionPack::BODY_PARTITION, true, true, false},
        {4, 4, PartitionPack::FOOTER_PARTITION, false, true, false},
        {3, 0x11, PartitionPack::BODY_PARTITION, false, true, true},
    };
    for (const Case& c : cases) {
        // Without the casts the two bytes would be printed as characters.
        SCOPED_TRACE(testing::Message() << int(c.kind) << "/" << int(c.status));
        const Bytes bytes = klv(keyBytes(c.kind, c.status), packValue(ONE_LABEL));
        PacketOf packet(bytes);
        PartitionPack pack(*packet);
        EXPECT_EQ(c.partitionKind, pack.partitionKind());
        EXPECT_EQ(c.open, pack.isOpen());
        EXPECT_EQ(c.complete, pack.isComplete());
        EXPECT_EQ(c.generic, pack.isGenericStreamsPartition());
        EXPECT_TRUE(Packs::isPartitionPack(pack.key()));
    }
    EXPECT_FALSE(Packs::isPartitionPack(KLV::Key(keyBytes(5, 1).data())));
    // Status 0x99 is none of those the other tests use, yet the key is recognised. A true result
    // therefore says nothing about the status being valid.
    EXPECT_TRUE(Packs::isPartitionPack(KLV::Key(keyBytes(4, 0x99).data())));
}

TEST(PartitionPack, BuildsKeysFromOpenAndComplete)
{
    using K = PartitionPack;
    // The reverse of reading the flags from a key: the two flags give the four statuses 1 to 4.
    struct Case {
        bool open, complete;
        unsigned char status;
    } cases[] = {{true, true, 3}, {true, false, 1}, {false, true, 4}, {false, false, 2}};
    for (const Case& c : cases) {
        const KLV::Key key = Packs::buildPartitionPackKey(K::FOOTER_PARTITION, c.open, c.complete);
        EXPECT_EQ(keyBytes(4, c.status), Bytes(key.rawBuffer(), key.rawBuffer() + 16));
    }
    // The two flags cannot express the generic stream status, so it is passed directly through
    // another overload.
    const KLV::Key generic = Packs::buildPartitionPackKey(K::BODY_PARTITION, K::GENERIC_STREAM_PARTITION);
    EXPECT_EQ(keyBytes(3, 0x11), Bytes(generic.rawBuffer(), generic.rawBuffer() + 16));
}

TEST(PartitionPack, ShortValuesFailInTheValueReading)
{
    const Bytes full = packValue(ONE_LABEL);
    // Each size cuts the value at another place: before the first field, inside the minor version,
    // one byte short of the end of the operational pattern (80), one byte short of the end of the
    // batch header (88), and one byte short of the end of the label (104).
    for (std::size_t size : {std::size_t(0), std::size_t(3), std::size_t(79), std::size_t(87), full.size() - 1}) {
        SCOPED_TRACE(size);
        const Bytes bytes = klv(keyBytes(3, 4), Bytes(full.begin(), full.begin() + size));
        // The KLV length matches the shortened value, so reading the packet succeeds. It stays
        // outside the check below, which makes sure that the exception comes from parsing the
        // pack.
        PacketOf packet(bytes);
        EXPECT_THROW(PartitionPack pack(*packet), Exceptions::InvalidLength);
    }
}

TEST(PartitionPack, CopiesOwnTheirEssenceContainers)
{
    const Types::UniversalLabel op(OP1A.data());
    PartitionPack source(KLV::Key(keyBytes(3, 4).data()), 512, 0, 0, op, labels({MPEG2}));
    source.bodySID(7);
    PartitionPack copy(source);
    // Replacing the batch of the copy must leave the source with its one label; a shared batch
    // would show up in both.
    copy.essenceContainers(labels({MPEG2, OP1A}));
    EXPECT_EQ(1u, source.essenceContainers().size());
    EXPECT_EQ(2u, copy.essenceContainers().size());
    EXPECT_EQ(7u, copy.bodySID());

    // Starts with another key, KAG size and label count, so equal bytes after the assignment show
    // that these were all taken over.
    PartitionPack assigned(KLV::Key(keyBytes(2, 1).data()), 1, 0, 0, op, labels({}));
    // The assignment runs first and its result initializes the new pack, which tests the returned
    // value as well.
    PartitionPack result = assigned = copy;
    EXPECT_EQ(serialized(copy), serialized(assigned));
    EXPECT_EQ(serialized(copy), serialized(result));
    copy.essenceContainers(labels({}));
    EXPECT_EQ(2u, assigned.essenceContainers().size());
}

TEST(PartitionPack, RefusesEssenceContainersThatAreNotLabels)
{
    const Types::UniversalLabel op(OP1A.data());
    PartitionPack pack(KLV::Key(keyBytes(3, 4).data()), 512, 0, 0, op, labels({MPEG2}));
    // The elements are four-byte integers, so neither their type nor their size fits a label.
    Templates::auto_ptr<Types::Batch> numbers(new Types::Batch(4));
    numbers->append(Templates::auto_ptr<Types::SimpleDataType>(new Types::UInt32(5)));
    EXPECT_THROW(pack.essenceContainers(numbers), Exceptions::InvalidElement);
    // The refused batch has not replaced the old one.
    EXPECT_EQ(1u, pack.essenceContainers().size());
}

// A batch header with another element size is read at the label size; the
// pack writes the true size back instead of the one it read.
TEST(PartitionPack, WritesTheTrueLabelSize)
{
    // The header claims an element size of 0 although a 16-byte label follows. Only those four
    // bytes change on writing, so the value remains 104 bytes long and the KLV length is the same.
    const Bytes odd = klv(keyBytes(3, 4), packValue(be(1, 4) + be(0, 4) + MPEG2));
    PacketOf packet(odd);
    PartitionPack pack(*packet);
    EXPECT_EQ(16u, pack.essenceContainers().elementSize());
    EXPECT_EQ(klv(keyBytes(3, 4), packValue(ONE_LABEL)), serialized(pack));
}

TEST(PartitionPack, RefusesALengthItsBerSizeCannotHoldBeforeWriting)
{
    // The one-byte length is kept from reading, and it can express at most 127. The 104 bytes read
    // here fit, but the larger batch set below does not.
    const Bytes bytes = klv(keyBytes(3, 4), packValue(ONE_LABEL), 1);
    PacketOf packet(bytes);
    PartitionPack pack(*packet);
    pack.essenceContainers(labels({MPEG2, MPEG2, OP1A})); // 80 + 8 + 48 = 136 > 127

    DataIO::Memory::MemoryDataSink sink;
    EXPECT_THROW(pack.serialize(sink), Exceptions::InvalidLength);
    // The length is checked before the key goes out, so a failed call leaves no half-written pack
    // in the sink.
    EXPECT_EQ(0u, sink.serializedSize());

    // Two bytes are one leading byte and one length byte, enough for values up to 255. The 136
    // bytes become 81 88, found right after the 16-byte key.
    pack.berLength(2);
    const Bytes written = serialized(pack);
    EXPECT_EQ(VelmoraTest::hex("81 88"), Bytes(written.begin() + 16, written.begin() + 18));
    EXPECT_EQ(pack.serializedSize(), written.size());

    // The setter takes 0 without complaint; the error comes when the pack is serialized, and as a
    // format error, not a length error. The sink from the first attempt can be used again because
    // it is still empty.
    pack.berLength(0);
    EXPECT_THROW(pack.serialize(sink), Exceptions::InvalidFormat);
    EXPECT_EQ(0u, sink.serializedSize());
}
