/*
 * Keeps the table that translates between 2-byte local tags and 16-byte labels, and reads and
 * writes it as an MXF primer pack. Two maps hold the pairs, one for each direction of lookup, and
 * pairs that clash with an earlier one go to a separate list. Counting, indexing and writing all
 * follow the tag map, so the list of duplicates is not written out. Access by index uses a
 * remembered position, which has to be dropped whenever the tag map changes.
 */
#include "Packs/PrimerPack.h"

#include "ByteCoders/BER.h"
#include "DataIO/DataSink.h"
#include "Exceptions/Exceptions.h"
#include "KLV/Key.h"
#include "KLV/Packet.h"
#include "KLV/Value.h"
#include "Packs/PackCoding_impl.h"
#include "Types/Integers.h"

#include <iterator>

namespace Velmora {
namespace Packs {

namespace {

const unsigned char PRIMER_KEY[16] = {0x06, 0x0e, 0x2b, 0x34, 0x02, 0x05, 0x01, 0x01,
                                      0x0d, 0x01, 0x02, 0x01, 0x01, 0x05, 0x01, 0x00};
// A 2-byte local tag followed by a 16-byte label.
const unsigned int ITEM_SIZE = 18;

} // namespace

struct PrimerPack::Impl {
    VELMORA_CLASS_ALLOCATION

    typedef Templates::map<Types::LocalTag, Types::UniversalLabel> TagMap;
    typedef Templates::map<Types::UniversalLabel, Types::LocalTag> LabelMap;

    explicit Impl(unsigned char ber) : berLength(ber), cursorIndex(0), cursorValid(false) {}
    // The position is not copied, since its iterator points into the other object's map.
    Impl(const Impl& other)
        : berLength(other.berLength),
          duplicates(other.duplicates),
          tags(other.tags),
          labels(other.labels),
          cursorIndex(0),
          cursorValid(false)
    {
    }
    Impl& operator=(const Impl&) = delete;

    // The first entry wins in each map. After (T1, L1), adding (T1, L2) keeps T1 leading to L1,
    // records (T1, L2) as a duplicate and still lets L2 be looked up as T1. Each map that refuses
    // the pair records it, so repeating an identical pair adds two records.
    void add(const Types::LocalTag& tag, const Types::UniversalLabel& label)
    {
        // A new tag may sort before the remembered entry and shift its index.
        cursorValid = false;
        if (!tags.insert(TagMap::value_type(tag, label)).second)
            duplicates.push_back(Entry(tag, label));
        if (!labels.insert(LabelMap::value_type(label, tag)).second)
            duplicates.push_back(Entry(tag, label));
    }

    // The entry count and the item length take 8 bytes, so three entries give 8 + 3 * 18 = 62.
    unsigned long long valueLength() const { return 8 + static_cast<unsigned long long>(tags.size()) * ITEM_SIZE; }

    // Entry i of the tag map. Remembers where the last call stopped, so that
    // walking the entries in order stays linear.
    TagMap::const_iterator entryAt(unsigned int i) const
    {
        // The iterator only steps forward, so a smaller index starts again from the beginning.
        // Asking for 0, 1, 2 takes one step at a time; asking for 1 after that restarts. The index
        // must be below tags.size(), which at() checks.
        if (!cursorValid || i < cursorIndex) {
            cursor = tags.begin();
            cursorIndex = 0;
            cursorValid = true;
        }
        cursor = std::next(cursor, i - cursorIndex);
        cursorIndex = i;
        return cursor;
    }

    unsigned char berLength;
    Templates::vector<Entry> duplicates;
    TagMap tags;
    LabelMap labels;
    // Mutable because at() is const yet moves the position; threads that share one pack must not
    // call at() at the same time.
    mutable TagMap::const_iterator cursor;
    mutable unsigned int cursorIndex;
    mutable bool cursorValid;
};

PrimerPack::PrimerPack() : impl_(new Impl(4)) {}

PrimerPack::PrimerPack(KLV::Packet& packet) : impl_(nullptr)
{
    if (!(packet.key() == key()))
        VELMORA_THROW(InvalidKey, "Trying to create a Primer from a KLV with a invalid primerPack Key.");
    // ~PrimerPack() does not run if reading throws, so the auto_ptr owns the Impl until all
    // entries are in.
    Templates::auto_ptr<Impl> impl(new Impl(packet.berLength()));
    KLV::Value& value = packet.value();
    const Types::UInt32 count(value);
    const Types::UInt32 itemLength(value); // every item is read as 18 bytes
    (void)itemLength;
    // Each pass reads 18 bytes or throws, so damaged counts end with the data.
    for (unsigned int i = 0; i < count.value(); ++i) {
        const Types::LocalTag tag(value);
        const Types::UniversalLabel label(value);
        impl->add(tag, label);
    }
    impl_ = impl.release();
}

PrimerPack::PrimerPack(const PrimerPack& other) : impl_(new Impl(*other.impl_)) {}

PrimerPack PrimerPack::operator=(const PrimerPack& other) const
{
    if (this != &other) {
        // The copy is made first and then swapped in, so a failed copy leaves this pack unchanged.
        // The old maps go away with the local object.
        Impl copy(*other.impl_);
        impl_->berLength = copy.berLength;
        impl_->duplicates.swap(copy.duplicates);
        impl_->tags.swap(copy.tags);
        impl_->labels.swap(copy.labels);
        // The remembered iterator still refers to the old map, which is destroyed at the end of
        // this block.
        impl_->cursorValid = false;
    }
    return PrimerPack(*this);
}

PrimerPack::~PrimerPack() { delete impl_; }

const KLV::Key& PrimerPack::key()
{
    // Built on first use, so it is ready even for code that runs during static initialization.
    static const KLV::Key key(PRIMER_KEY);
    return key;
}

unsigned char PrimerPack::berLength() const { return impl_->berLength; }
void PrimerPack::berLength(unsigned char berLength) { impl_->berLength = berLength; }

void PrimerPack::add(const Types::LocalTag& tag, const Types::UniversalLabel& label) { impl_->add(tag, label); }

// Removes the label and the tag it leads to, and returns false if the label is unknown. Recorded
// duplicates stay.
bool PrimerPack::remove(const Types::UniversalLabel& label)
{
    Impl::LabelMap::iterator entry = impl_->labels.find(label);
    if (entry == impl_->labels.end())
        return false;
    impl_->cursorValid = false;
    // The tag is read through entry, so this must come before entry itself is erased.
    impl_->tags.erase(entry->second);
    impl_->labels.erase(entry);
    return true;
}

// Both lookups return a pointer into a map, or null if nothing matches. Do not keep it past a
// remove() or an assignment.
const Types::UniversalLabel* PrimerPack::find(const Types::LocalTag& tag) const
{
    Impl::TagMap::const_iterator entry = impl_->tags.find(tag);
    return entry == impl_->tags.end() ? nullptr : &entry->second;
}

const Types::LocalTag* PrimerPack::find(const Types::UniversalLabel& label) const
{
    Impl::LabelMap::const_iterator entry = impl_->labels.find(label);
    return entry == impl_->labels.end() ? nullptr : &entry->second;
}

unsigned int PrimerPack::count() const { return static_cast<unsigned int>(impl_->tags.size()); }

// Returns a copy in tag order, so the index of an entry can change after add() or remove().
PrimerPack::Entry PrimerPack::at(unsigned int i) const
{
    if (i >= impl_->tags.size())
        VELMORA_THROW(IndexOutOfBounds, "Trying to access an element beyond the end of the data");
    Impl::TagMap::const_iterator entry = impl_->entryAt(i);
    return Entry(entry->first, entry->second);
}

unsigned int PrimerPack::countDuplicates() const { return static_cast<unsigned int>(impl_->duplicates.size()); }

PrimerPack::Entry PrimerPack::atDuplicates(unsigned int i) const
{
    if (i >= impl_->duplicates.size())
        VELMORA_THROW(IndexOutOfBounds, "Trying to access an element beyond the end of the data");
    return impl_->duplicates[i];
}

unsigned long long PrimerPack::serializedSize() const { return 16 + impl_->berLength + impl_->valueLength(); }

void PrimerPack::serialize(DataIO::DataSink& sink) const
{
    const Impl& d = *impl_;
    const unsigned long long length = d.valueLength();
    // The count is written as 32 bits. Both tests come before the first write, so a refused pack
    // leaves the sink untouched.
    if (d.tags.size() > 0xFFFFFFFFull)
        VELMORA_THROW(InvalidLength, "A primer pack holds at most 4294967295 entries");
    // A 1-byte field holds lengths up to 127: six entries need 116 and fit, seven need 134 and
    // throw.
    if (d.berLength >= 1 && d.berLength <= 9 && !Detail::berFieldHolds(length, d.berLength))
        VELMORA_THROW(InvalidLength, Detail::berFieldMessage("Primer pack", length, d.berLength).c_str());
    unsigned char ber[9];
    ByteCoders::codeBER(length, d.berLength, ber);

    sink.write(key().rawBuffer(), 16);
    sink.write(ber, d.berLength);
    Types::UInt32(static_cast<unsigned int>(d.tags.size())).serialize(sink);
    Types::UInt32(ITEM_SIZE).serialize(sink);
    // In map order, which is the order of at(); walking the map keeps this linear.
    for (Impl::TagMap::const_iterator entry = d.tags.begin(); entry != d.tags.end(); ++entry) {
        entry->first.serialize(sink);
        entry->second.serialize(sink);
    }
}

bool isPrimerPack(const KLV::Key& key) { return key == PrimerPack::key(); }

} // namespace Packs
} // namespace Velmora
