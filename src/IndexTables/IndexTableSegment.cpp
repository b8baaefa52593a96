/*
 * Reads, edits and writes one index table segment, a key and length followed by items that each
 * have a 2-byte tag and a 2-byte length. The packet constructor dispatches the items by tag,
 * stores scalars at once through a table of field pointers, and decodes the two entry arrays after
 * the loop. Setters and entry methods then change the same Impl, whose presence flags and array
 * pointers decide what valueSize() counts and serialize() writes. Those two must stay in step.
 * Edits that affect a view taken by EntryStorage::watch() also advance a shared generation
 * counter.
 */
#include "IndexTables/IndexTableSegment.h"

#include "ByteCoders/BER.h"
#include "DataIO/DataSink.h"
#include "DataIO/Memory/MemoryDataSource.h"
#include "Exceptions/Exceptions.h"
#include "IndexTables/EntryStorage_impl.h"
#include "IndexTables/IndexTableSegment_impl.h"
#include "KLV/Key.h"
#include "KLV/Packet.h"
#include "KLV/Value.h"
#include "Packs/PackCoding_impl.h"
#include "Templates/auto_ptr.h"
#include "Types/Factories/BaseTypeFactory.h"
#include "Types/Factories/UID.h"
#include "Types/Unknown.h"
#include "Types/Visitors/NonConstNullVisitor.h"
#include "Types/Visitors/NullVisitor.h"

#include <cstring>
#include <string>

namespace Velmora {
namespace IndexTables {

namespace {

// The packet constructor accepts this key and the legacy one, but serialize() writes this one, so
// a segment read under the legacy key is written back under the newer key.
const unsigned char SEGMENT_KEY[16] = {0x06, 0x0e, 0x2b, 0x34, 0x02, 0x53, 0x01, 0x01,
                                       0x0d, 0x01, 0x02, 0x01, 0x01, 0x10, 0x01, 0x00};
const unsigned char LEGACY_SEGMENT_KEY[16] = {0x06, 0x0e, 0x2b, 0x34, 0x02, 0x53, 0x01, 0x01,
                                              0x0d, 0x01, 0x02, 0x01, 0x01, 0x10, 0x00, 0x00};

const KLV::Key& legacyKey()
{
    static const KLV::Key key(LEGACY_SEGMENT_KEY);
    return key;
}

// Copies the source value into the target field when both are of one class.
template <typename T>
class ValueToSetVisitor : public Types::Visitors::NullVisitor {
public:
    // Holds a reference, so the target must outlive the visitor; storeValue() keeps both within
    // one call.
    explicit ValueToSetVisitor(T& target) : target_(target) {}
    using NullVisitor::visit;
    void visit(const T& source) override { target_ = source; }

private:
    T& target_;
};

// First half of a double dispatch: the field's accept() picks the overload for its concrete type,
// and store() then sends a visitor of that type to the source. The six overloads match the field
// types in scalarItems, so a scalar of a new type needs its own overload here.
class SetterVisitor : public Types::Visitors::NonConstNullVisitor {
public:
    explicit SetterVisitor(const Types::BaseType& source) : source_(source) {}
    using NonConstNullVisitor::visit;
    void visit(Types::UUID& target) override { store(target); }
    void visit(Types::Rational& target) override { store(target); }
    void visit(Types::Position& target) override { store(target); }
    void visit(Types::Length& target) override { store(target); }
    void visit(Types::UInt32& target) override { store(target); }
    void visit(Types::UInt8& target) override { store(target); }

private:
    template <typename T>
    void store(T& target)
    {
        ValueToSetVisitor<T> setter(target);
        source_.accept(setter);
    }

    const Types::BaseType& source_;
};

// Lets the packet constructor assign a value known only by its base type to a field known only by
// its base type, without casts.
void storeValue(Types::SimpleDataType& field, const Types::BaseType& value)
{
    SetterVisitor setter(value);
    field.accept(setter);
}

// An InvalidLength carrying prefix followed by the payload of the caught one.
Exceptions::InvalidLength withPrefix(const unsigned char* prefix, unsigned int size,
                                     const Exceptions::InvalidLength& caught, const char* message, const char* file,
                                     int line)
{
    // Prefix bytes go first so that the exception data has the order of the input: item header,
    // then what was read of the value.
    Templates::vector<unsigned char> data(prefix, prefix + size);
    data.insert(data.end(), caught.readData(), caught.readData() + caught.readDataLength());
    return Exceptions::InvalidLength(data.data(), data.size(), message, file, line);
}

// Throws with the bytes still unread in an item value, as far as they exist.
[[noreturn]] void throwUnread(KLV::Value& item)
{
    Templates::vector<unsigned char> rest(static_cast<std::size_t>(item.remaining()));
    std::size_t got = 0;
    // read() may deliver fewer bytes than asked for, so it is repeated until the buffer is full or
    // nothing more comes. The exception then carries got bytes, not the announced size.
    while (got < rest.size()) {
        unsigned long long n = item.read(rest.data() + got, rest.size() - got);
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    throw Exceptions::InvalidLength(rest.data(), got,
                                    "Invalid data size in Local Value. Value still contains data to be read.",
                                    __FILE__, __LINE__);
}

const char* const ITEM_MESSAGE = "Invalid data size in Value in the IndexTable Segment";

// An entry-array item read at its turn and decoded once every item is known,
// since local-set items come in any order and the index entries depend on
// SliceCount and PosTableCount.
struct KeptItem {
    bool present = false;
    unsigned char header[4] = {0, 0, 0, 0};
    Templates::vector<unsigned char> bytes;
};

void keepItem(KeptItem& kept, KLV::Value& item, const unsigned char (&header)[4])
{
    // The length comes from a 2-byte field, so this buffer is at most 65535 bytes. It is filled
    // before kept is touched, and a failed read leaves kept as it was. A second item with the same
    // tag replaces the first.
    Templates::vector<unsigned char> bytes(static_cast<std::size_t>(item.remaining()));
    item.readValue(bytes.data(), bytes.size());
    kept.present = true;
    std::memcpy(kept.header, header, 4);
    kept.bytes.swap(bytes);
}

template <typename Array, typename Make>
Array* decodeKept(const KeptItem& kept, Make make)
{
    // The kept bytes are presented as a value again, so the array constructors read them as they
    // would read from the packet.
    DataIO::Memory::MemoryDataSource source(kept.bytes.data(), kept.bytes.size());
    KLV::Value value(source, kept.bytes.size());
    // Owns the array until the check for leftover bytes has passed; throwUnread() would otherwise
    // leak it.
    Templates::auto_ptr<Array> array;
    try {
        array.reset(make(value));
    } catch (const Exceptions::InvalidLength& e) {
        // The header kept with the bytes is put in front here, because the item loop that normally
        // adds it has already ended.
        throw withPrefix(kept.header, 4, e, ITEM_MESSAGE, __FILE__, __LINE__);
    }
    if (value.remaining() > 0)
        throwUnread(value);
    return array.release();
}

void writeItem(DataIO::DataSink& sink, const Types::LocalTag& tag, const Types::SimpleDataType& value)
{
    unsigned char header[4];
    std::memcpy(header, tag.rawBuffer(), 2);
    // The length counts the value without its 4-byte header. A UInt32 gets length 4 and takes 8
    // bytes in all, the figure valueSize() adds for it.
    Packs::Detail::putBigEndian(header + 2, value.serializedSize(), 2);
    sink.write(header, 4);
    value.serialize(sink);
}

// Relies on checkArrayItem() having run first, since the length field has room for 2 bytes only.
template <typename Array>
void writeArrayItem(DataIO::DataSink& sink, const Types::LocalTag& tag, const Array& array)
{
    unsigned char header[4];
    std::memcpy(header, tag.rawBuffer(), 2);
    Packs::Detail::putBigEndian(header + 2, array.serializedSize(), 2);
    sink.write(header, 4);
    array.serialize(sink);
}

// The 2-byte item length holds the array's size; checked before writing.
template <typename Array>
void checkArrayItem(const Array* array, const char* name)
{
    // A null array passes, as it is not written at all. The largest size accepted is 65535.
    if (array && array->serializedSize() > 0xFFFF) {
        const std::string message = std::string("The ") + name + " needs " + std::to_string(array->serializedSize()) +
                                    " bytes, more than an item length of 2 bytes holds";
        VELMORA_THROW(InvalidIndexSegment, message.c_str());
    }
}

} // namespace

// ---------------------------------------------------------------------------

#define VELMORA_INDEX_TAG(name, hi, lo)                                                            \
    const Types::LocalTag& IndexTableLocalTag::name()                                              \
    {                                                                                              \
        static const unsigned char bytes[2] = {hi, lo};                                            \
        static const Types::LocalTag tag(bytes);                                                   \
        return tag;                                                                                \
    }

// Each tag is a function-local static, built on first use and alive until the program ends. The
// scalarItems tables store the addresses of these objects, so the functions must go on returning
// references to statics.
VELMORA_INDEX_TAG(instanceID, 0x3c, 0x0a)
VELMORA_INDEX_TAG(indexEditRate, 0x3f, 0x0b)
VELMORA_INDEX_TAG(indexStartPosition, 0x3f, 0x0c)
VELMORA_INDEX_TAG(indexDuration, 0x3f, 0x0d)
VELMORA_INDEX_TAG(editUnitByteCount, 0x3f, 0x05)
VELMORA_INDEX_TAG(indexSID, 0x3f, 0x06)
VELMORA_INDEX_TAG(bodySID, 0x3f, 0x07)
VELMORA_INDEX_TAG(sliceCount, 0x3f, 0x08)
VELMORA_INDEX_TAG(posTableCount, 0x3f, 0x0e)
VELMORA_INDEX_TAG(deltaEntryArray, 0x3f, 0x09)
VELMORA_INDEX_TAG(indexEntryArray, 0x3f, 0x0a)

#undef VELMORA_INDEX_TAG

// ---------------------------------------------------------------------------

IndexTableSegment::Impl::Impl(unsigned char ber)
    : berLength(ber),
      instanceUID(Types::Factories::UID::generateUUID(Types::Factories::UID::TIME_SNAP_VERSION_1)),
      indexEditRate(0, 1),
      indexStartPosition(0LL),
      indexDuration(0LL),
      editUnitByteCount(0u),
      hasEditUnitByteCount(false),
      indexSID(0u),
      hasIndexSID(false),
      bodySID(0u),
      sliceCount(static_cast<unsigned char>(0)),
      hasSliceCount(false),
      posTableCount(static_cast<unsigned char>(0)),
      hasPosTableCount(false),
      deltaEntryArray(nullptr),
      indexEntryArray(nullptr),
      listener(nullptr)
{
    using namespace Types::Identifiers;
    // Maps each scalar tag to its type identifier, its field and its presence flag. A null flag
    // marks an item that serialize() always writes; if a packet lacks it, the field keeps the
    // default set above. The pointers lead into this same object, so a memberwise copy of an Impl
    // would still refer to the fields of the original.
    const ScalarItem items[9] = {
        {&IndexTableLocalTag::instanceID(), UUID, &instanceUID, nullptr},
        {&IndexTableLocalTag::indexEditRate(), Rational, &indexEditRate, nullptr},
        {&IndexTableLocalTag::indexStartPosition(), Position, &indexStartPosition, nullptr},
        {&IndexTableLocalTag::indexDuration(), Length, &indexDuration, nullptr},
        {&IndexTableLocalTag::editUnitByteCount(), UInt32, &editUnitByteCount, &hasEditUnitByteCount},
        {&IndexTableLocalTag::indexSID(), UInt32, &indexSID, &hasIndexSID},
        {&IndexTableLocalTag::bodySID(), UInt32, &bodySID, nullptr},
        {&IndexTableLocalTag::sliceCount(), UInt8, &sliceCount, &hasSliceCount},
        {&IndexTableLocalTag::posTableCount(), UInt8, &posTableCount, &hasPosTableCount},
    };
    for (int i = 0; i < 9; ++i)
        scalarItems[i] = items[i];
}

IndexTableSegment::Impl::~Impl()
{
    // Either pointer may be null, which delete accepts. Unless a reset method has already done so,
    // the arrays are freed here.
    delete deltaEntryArray;
    delete indexEntryArray;
}

// Returns null for a tag outside the table, which makes the packet constructor store the item as
// an unknown element. The two array tags are tested before this call and are not in the table.
const IndexTableSegment::Impl::ScalarItem* IndexTableSegment::Impl::scalarItem(const Types::LocalTag& tag) const
{
    for (int i = 0; i < 9; ++i)
        if (*scalarItems[i].tag == tag)
            return &scalarItems[i];
    return nullptr;
}

// One counter serves all watched segments, so a new number says that some watched segment changed,
// not which one.
std::atomic<unsigned long long> Detail::entryGenerationCounter{0};

void IndexTableSegment::Impl::entriesChanged() const
{
    // Segments that were never watched skip the atomic operation. Relaxed order is enough for the
    // count itself, but it does not make the changed entries visible to another thread.
    if (watched)
        Detail::entryGenerationCounter.fetch_add(1, std::memory_order_relaxed);
}

unsigned long long IndexTableSegment::Impl::valueSize() const
{
    // The five items always written, each with a 4-byte header: UUID 20, edit rate 12, start
    // position 12, duration 12 and bodySID 8, together 64. An optional UInt32 adds 4 + 4 and an
    // optional UInt8 adds 4 + 1. Unknown elements are not counted, as serialize() does not write
    // them.
    unsigned long long size = 64;
    if (hasEditUnitByteCount)
        size += 8;
    if (hasIndexSID)
        size += 8;
    if (hasSliceCount)
        size += 5;
    if (hasPosTableCount)
        size += 5;
    if (deltaEntryArray)
        size += 4 + deltaEntryArray->serializedSize();
    if (indexEntryArray)
        size += 4 + indexEntryArray->serializedSize();
    return size;
}

// ---------------------------------------------------------------------------

IndexTableSegment::IndexTableSegment(unsigned char berLength) : impl_(new Impl(berLength)) {}

IndexTableSegment::IndexTableSegment(KLV::Packet& packet, IndexTableSegmentListener* listener) : impl_(nullptr)
{
    // The segment's destructor does not run when its constructor throws, so the auto_ptr owns the
    // Impl until the last line. The 4 is a placeholder, replaced by the packet's own length below.
    Templates::auto_ptr<Impl> impl(new Impl(4));
    impl->listener = listener;
    if (!(packet.key() == key()) && !(packet.key() == legacyKey()))
        VELMORA_THROW(InvalidIndexSegment, "Trying to load a Index Segment with an invalid key");
    impl->berLength = packet.berLength();

    KeptItem deltaItem;
    KeptItem indexItem;
    KLV::Value& value = packet.value();
    // Every pass reads at least the 4 bytes of an item header, or throws.
    while (value.remaining() > 0) {
        const Types::LocalTag tag(value);
        unsigned char header[4];
        std::memcpy(header, tag.rawBuffer(), 2);
        try {
            value.readValue(header + 2, 2);
        } catch (const Exceptions::InvalidLength& e) {
            // Only the 2 tag bytes are known at this point, so they alone form the prefix; errors
            // inside the item get all 4 header bytes.
            throw withPrefix(header, 2, e, ITEM_MESSAGE, __FILE__, __LINE__);
        }
        // Limits reading to the announced length, so that decoding one item can't run into the
        // next.
        KLV::Value item(value, Packs::Detail::getBigEndian(header + 2, 2));
        try {
            // The listener is called before the item is decoded, and an InvalidLength it throws
            // gets the item header like any other.
            if (impl->listener)
                impl->listener->localItemRead(tag, item);
            if (tag == IndexTableLocalTag::deltaEntryArray()) {
                // Decoding waits until the loop ends, so SliceCount and PosTableCount may come
                // after the index entries in the packet.
                keepItem(deltaItem, item, header);
            } else if (tag == IndexTableLocalTag::indexEntryArray()) {
                keepItem(indexItem, item, header);
            } else if (const Impl::ScalarItem* scalar = impl->scalarItem(tag)) {
                Templates::auto_ptr<Types::SimpleDataType> read(
                    Types::Factories::BaseTypeFactory::instance().create(item, scalar->type));
                // The flag is set only after the value is stored. If a tag occurs twice, the later
                // value overwrites the earlier one.
                storeValue(*scalar->field, *read);
                if (scalar->present)
                    *scalar->present = true;
            } else {
                UnknownElement unknown = {tag, Templates::SharedPtr<Types::Unknown>(new Types::Unknown(item), true)};
                impl->unknownElements.push_back(unknown);
            }
        } catch (const Exceptions::InvalidLength& e) {
            throw withPrefix(header, 4, e, ITEM_MESSAGE, __FILE__, __LINE__);
        }
        // A value longer than its type is an error. A UInt32 item with length 6, for example,
        // leaves 2 bytes, and these become the exception data.
        if (item.remaining() > 0)
            throwUnread(item);
    }

    if (deltaItem.present)
        impl->deltaEntryArray =
            decodeKept<DeltaEntryArray>(deltaItem, [](KLV::Value& v) { return new DeltaEntryArray(v); });
    if (indexItem.present) {
        // A missing count is taken as 0, the same rule addIndexEntry() uses. With both missing,
        // each entry has the base size of 11 bytes.
        const unsigned char nsl = impl->hasSliceCount ? impl->sliceCount.value() : 0;
        const unsigned char npe = impl->hasPosTableCount ? impl->posTableCount.value() : 0;
        impl->indexEntryArray = decodeKept<IndexEntryArray>(
            indexItem, [nsl, npe](KLV::Value& v) { return new IndexEntryArray(v, nsl, npe); });
    }
    // Nothing after this can throw, so ownership passes to the segment only once it is complete.
    impl_ = impl.release();
}

IndexTableSegment::~IndexTableSegment()
{
    // The listener is a plain pointer that the segment does not own; it is cleared, not deleted.
    impl_->listener = nullptr;
    delete impl_;
}

const KLV::Key& IndexTableSegment::key()
{
    static const KLV::Key key(SEGMENT_KEY);
    return key;
}

void IndexTableSegment::serialize(DataIO::DataSink& sink) const
{
    const Impl& d = *impl_;
    // All size checks come before the first write, so a segment that is too large throws without
    // leaving partial output in the sink.
    checkArrayItem(d.deltaEntryArray, "delta entry array");
    checkArrayItem(d.indexEntryArray, "index entry array");
    const unsigned long long valueSize = d.valueSize();
    if (valueSize > 0xFFFFFFFFull)
        VELMORA_THROW(InvalidIndexSegment, "Type size exceeded");
    // The BER length includes its lead byte. A 4-byte field has 3 bytes for the number and holds
    // values up to 16777215, so a segment may be too large for its field although it passes the
    // 32-bit check above.
    if (d.berLength >= 1 && d.berLength <= 9 && !Packs::Detail::berFieldHolds(valueSize, d.berLength))
        VELMORA_THROW(InvalidIndexSegment,
                      Packs::Detail::berFieldMessage("Index table segment", valueSize, d.berLength).c_str());
    // Room for the longest form, one lead byte and 8 bytes of length.
    unsigned char ber[9];
    ByteCoders::codeBER(valueSize, d.berLength, ber);

    // Gathered first and written in one piece: a segment has thousands of
    // small fields.
    Packs::Detail::ByteVectorSink out;
    // Reserves the exact total, so the buffer need not grow while the items are added.
    out.bytes.reserve(static_cast<std::size_t>(16 + d.berLength + valueSize));
    out.write(key().rawBuffer(), 16);
    out.write(ber, d.berLength);
    writeItem(out, IndexTableLocalTag::instanceID(), d.instanceUID);
    writeItem(out, IndexTableLocalTag::indexEditRate(), d.indexEditRate);
    writeItem(out, IndexTableLocalTag::indexStartPosition(), d.indexStartPosition);
    writeItem(out, IndexTableLocalTag::indexDuration(), d.indexDuration);
    // The conditions from here on must mirror those in valueSize(). An item written but not
    // counted would make the length already stored in the buffer wrong.
    if (d.hasEditUnitByteCount)
        writeItem(out, IndexTableLocalTag::editUnitByteCount(), d.editUnitByteCount);
    if (d.hasIndexSID)
        writeItem(out, IndexTableLocalTag::indexSID(), d.indexSID);
    writeItem(out, IndexTableLocalTag::bodySID(), d.bodySID);
    if (d.hasSliceCount)
        writeItem(out, IndexTableLocalTag::sliceCount(), d.sliceCount);
    if (d.hasPosTableCount)
        writeItem(out, IndexTableLocalTag::posTableCount(), d.posTableCount);
    if (d.deltaEntryArray)
        writeArrayItem(out, IndexTableLocalTag::deltaEntryArray(), *d.deltaEntryArray);
    if (d.indexEntryArray)
        writeArrayItem(out, IndexTableLocalTag::indexEntryArray(), *d.indexEntryArray);
    sink.write(out.bytes.data(), out.bytes.size());
}

unsigned long long IndexTableSegment::serializedSize() const
{
    // The 16 is the key. A new segment with a 4-byte length and no optional items takes 16 + 4 +
    // 64 = 84 bytes.
    return 16 + impl_->berLength + impl_->valueSize();
}

unsigned char IndexTableSegment::berLength() const { return impl_->berLength; }
void IndexTableSegment::berLength(unsigned char berLength) { impl_->berLength = berLength; }
void IndexTableSegment::listener(IndexTableSegmentListener* listener) { impl_->listener = listener; }

const Templates::vector<IndexTableSegment::UnknownElement>& IndexTableSegment::unknownElements() const
{
    return impl_->unknownElements;
}

const Types::UUID& IndexTableSegment::instanceUID() const { return impl_->instanceUID; }

const Types::Rational& IndexTableSegment::indexEditRate() const { return impl_->indexEditRate; }
void IndexTableSegment::indexEditRate(Types::Rational rate) { storeValue(impl_->indexEditRate, rate); }

const Types::Position& IndexTableSegment::indexStartPosition() const { return impl_->indexStartPosition; }
void IndexTableSegment::indexStartPosition(Types::Position position)
{
    storeValue(impl_->indexStartPosition, position);
    // EntryStorage::watch() copies the start position into the view, so a new start makes the view
    // stale just as a changed entry does. The duration is not part of the view, and its setter
    // does not count.
    impl_->entriesChanged();
}

const Types::Length& IndexTableSegment::indexDuration() const { return impl_->indexDuration; }
void IndexTableSegment::indexDuration(Types::Length duration) { storeValue(impl_->indexDuration, duration); }

const Types::UInt32& IndexTableSegment::bodySID() const { return impl_->bodySID; }
void IndexTableSegment::bodySID(Types::UInt32 sid) { storeValue(impl_->bodySID, sid); }

const Types::UInt32* IndexTableSegment::editUnitByteCount() const
{
    // The pointer leads to the segment's own field, so it must not be used after the segment is
    // destroyed. Null means that the item is absent, which differs from a stored 0.
    return impl_->hasEditUnitByteCount ? &impl_->editUnitByteCount : nullptr;
}

void IndexTableSegment::editUnitByteCount(Types::UInt32 count)
{
    storeValue(impl_->editUnitByteCount, count);
    impl_->hasEditUnitByteCount = true;
}

// Clears the flag and leaves the old number in the field; the getter, valueSize() and serialize()
// all go by the flag.
void IndexTableSegment::resetEditUnitByteCount() { impl_->hasEditUnitByteCount = false; }

const Types::UInt32* IndexTableSegment::indexSID() const { return impl_->hasIndexSID ? &impl_->indexSID : nullptr; }

void IndexTableSegment::indexSID(Types::UInt32 sid)
{
    storeValue(impl_->indexSID, sid);
    impl_->hasIndexSID = true;
}

void IndexTableSegment::resetIndexSID() { impl_->hasIndexSID = false; }

const Types::UInt8* IndexTableSegment::sliceCount() const
{
    return impl_->hasSliceCount ? &impl_->sliceCount : nullptr;
}

void IndexTableSegment::sliceCount(Types::UInt8 count)
{
    // The count fixes the byte size of the entries, so it can't change while an array exists. An
    // array emptied with removeIndexEntry() still blocks this; resetIndexEntryArray() must come
    // first.
    if (impl_->indexEntryArray)
        VELMORA_THROW(InvalidIndexSegment,
                      "IndexEntryArray still contains value. Please empty IndexEntryArray before setting sliceCount");
    storeValue(impl_->sliceCount, count);
    impl_->hasSliceCount = true;
}

const Types::UInt8* IndexTableSegment::posTableCount() const
{
    return impl_->hasPosTableCount ? &impl_->posTableCount : nullptr;
}

void IndexTableSegment::posTableCount(Types::UInt8 count)
{
    // Same rule as for sliceCount(): each unit adds 8 bytes to an entry, so existing entries would
    // no longer fit the count.
    if (impl_->indexEntryArray)
        VELMORA_THROW(
            InvalidIndexSegment,
            "IndexEntryArray still contains value. Please empty IndexEntryArray before setting posTableCount");
    storeValue(impl_->posTableCount, count);
    impl_->hasPosTableCount = true;
}

const DeltaEntryArray* IndexTableSegment::deltaEntryArray() const { return impl_->deltaEntryArray; }
const IndexEntryArray* IndexTableSegment::indexEntryArray() const { return impl_->indexEntryArray; }

unsigned int IndexTableSegment::deltaEntryCount() const
{
    return impl_->deltaEntryArray ? impl_->deltaEntryArray->size() : 0;
}

unsigned int IndexTableSegment::indexEntryCount() const
{
    return impl_->indexEntryArray ? impl_->indexEntryArray->size() : 0;
}

const DeltaEntry& IndexTableSegment::deltaEntry(unsigned int i) const
{
    // A missing array and an index past the end give the same exception, so callers need not test
    // for the array first.
    if (!impl_->deltaEntryArray || i >= impl_->deltaEntryArray->size())
        VELMORA_THROW(IndexOutOfBounds, "IndexTableSegment::deltaEntry IndexOutOfBounds");
    return impl_->deltaEntryArray->at(i);
}

const IndexEntry& IndexTableSegment::indexEntry(unsigned int i) const
{
    if (!impl_->indexEntryArray || i >= impl_->indexEntryArray->size())
        VELMORA_THROW(IndexOutOfBounds, "IndexTableSegment::indexEntry IndexOutOfBounds");
    // The reference leads into the array's own storage and ends with the array, for instance in
    // resetIndexEntryArray().
    return impl_->indexEntryArray->at(i);
}

void IndexTableSegment::addDeltaEntry(unsigned int i, const DeltaEntry& entry)
{
    if (impl_->deltaEntryArray) {
        impl_->deltaEntryArray->insertAt(i, entry);
        return;
    }
    // The new array is attached only after the insertion succeeds; if it throws, the segment stays
    // without an array. Delta entries are not part of a watched view, so no change is counted.
    Templates::auto_ptr<DeltaEntryArray> array(new DeltaEntryArray());
    array->insertAt(i, entry);
    impl_->deltaEntryArray = array.release();
}

void IndexTableSegment::addIndexEntry(unsigned int i, const IndexEntry& entry)
{
    if (impl_->indexEntryArray) {
        // Here insertAt() checks the entry against the size fixed when the array was made, and the
        // change is counted only if it does not throw.
        impl_->indexEntryArray->insertAt(i, entry);
        impl_->entriesChanged();
        return;
    }
    const unsigned int nsl = impl_->hasSliceCount ? impl_->sliceCount.value() : 0;
    const unsigned int npe = impl_->hasPosTableCount ? impl_->posTableCount.value() : 0;
    // The first entry is compared count by count, since different counts can give equal sizes: 2
    // slices with no pos table entry and no slices with 1 both take 19 bytes.
    if (entry.sliceOffsetCount() != nsl || entry.posTableCount() != npe) {
        const std::string message = "Error: NSL in segment has value: " + std::to_string(nsl) +
                                    " while IndexEntry has NSL: " + std::to_string(entry.sliceOffsetCount()) +
                                    "\nError: NPE in segment has value: " + std::to_string(npe) +
                                    " while IndexEntry has NPE: " + std::to_string(entry.posTableCount());
        VELMORA_THROW(InvalidElement, message.c_str());
    }
    Templates::auto_ptr<IndexEntryArray> array(
        new IndexEntryArray(static_cast<unsigned char>(nsl), static_cast<unsigned char>(npe)));
    // The array is still empty, so i must be 0; a larger index throws, and the auto_ptr frees the
    // array.
    array->insertAt(i, entry);
    impl_->indexEntryArray = array.release();
    impl_->entriesChanged();
}

void IndexTableSegment::removeDeltaEntry(unsigned int i)
{
    if (!impl_->deltaEntryArray)
        VELMORA_THROW(IndexOutOfBounds, "Trying to remove element from empty deltaEntryArray.");
    impl_->deltaEntryArray->remove(i);
}

void IndexTableSegment::removeIndexEntry(unsigned int i)
{
    if (!impl_->indexEntryArray)
        VELMORA_THROW(IndexOutOfBounds, "Trying to remove element from empty indexEntryArray.");
    // Removing the last entry leaves an empty array in place. It is still written as an item and
    // still blocks the two count setters.
    impl_->indexEntryArray->remove(i);
    impl_->entriesChanged();
}

void IndexTableSegment::resetDeltaEntryArray()
{
    delete impl_->deltaEntryArray;
    impl_->deltaEntryArray = nullptr;
}

void IndexTableSegment::resetIndexEntryArray()
{
    delete impl_->indexEntryArray;
    impl_->indexEntryArray = nullptr;
    impl_->entriesChanged();
    // The counts go with the array, so the next entry is checked against 0 and 0 unless they are
    // set again. To change the layout, call this first, then the count setters, then
    // addIndexEntry().
    impl_->hasSliceCount = false;
    impl_->hasPosTableCount = false;
}

} // namespace IndexTables
} // namespace Velmora
