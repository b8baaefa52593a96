// What the element and set tests share: bytes, packets, a recording owner and
// a small dictionary.
#pragma once

#include "DataIO/Memory/MemoryDataSink.h"
#include "DataIO/Memory/MemoryDataSource.h"
#include "DictionaryBuilder.h"
#include "Exceptions/Exceptions.h"
#include "KLV/Packet.h"
#include "KLV/Reader.h"
#include "Metadata/ArrayElement.h"
#include "Metadata/ArrayReferenceElement.h"
#include "Metadata/BatchElement.h"
#include "Metadata/BatchReferenceElement.h"
#include "Metadata/Element.h"
#include "Metadata/ReferenceElement.h"
#include "Metadata/SimpleElement.h"
#include "Metadata/Visitors/ElementVisitor.h"
#include "Metadata/MetadataSet.h"
#include "Metadata/MetadataSetOwner.h"
#include "Metadata/PartitionDictionary.h"
#include "MetaMetadata/Dictionary.h"
#include "Packs/PrimerPack.h"
#include "Templates/auto_ptr.h"
#include "TestSupport.h"
#include "Types/Collection.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace ElementTesting {

using Bytes = std::vector<unsigned char>;

// The left side is taken by value, so the caller's bytes stay as they are and sums can be chained.
// Bytes is only another name for a std::vector, so code outside this namespace needs a using
// directive to find the operator.
inline Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Writes the lowest size bytes of the value, most significant first: be(70000, 4) gives 00 01 11
// 70. Higher bytes are dropped without notice, so be(256, 1) gives 00. The size must not exceed 8,
// because a shift by the full width of the type is undefined.
inline Bytes be(unsigned long long value, unsigned size)
{
    Bytes out;
    // The test runs before the decrement, so the body sees size - 1 down to 0 and a size of 0
    // gives no bytes. Counting down this way suits an unsigned index, which cannot go below zero.
    for (unsigned i = size; i-- > 0;)
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
    return out;
}

// A KLV triplet with a BER length of berSize bytes (1 for the short form).
inline Bytes klv(const Bytes& key, const Bytes& value, unsigned berSize = 4)
{
    // berSize counts the leading byte as well and must be at least 1. With the default of 4, a
    // value of five bytes gets the length 83 00 00 05.
    Bytes out = key;
    if (berSize == 1) {
        // The short form holds lengths up to 127. From 128 on the high bit would be set, which
        // marks the long form, so the caller keeps the value below that.
        out.push_back(static_cast<unsigned char>(value.size()));
    } else {
        // The high bit marks the long form and the low bits say how many length bytes follow.
        out.push_back(static_cast<unsigned char>(0x80 | (berSize - 1)));
        out = out + be(value.size(), berSize - 1);
    }
    return out + value;
}

// One local-set item: tag, length in width bytes, value.
inline Bytes item(unsigned short tag, const Bytes& value, unsigned width = 2)
{
    // The length is not checked against the width. A value of 300 bytes with width 1 gets the
    // length byte 2c, the low byte of 300.
    return be(tag, 2) + be(value.size(), width) + value;
}

// One packet read with the KLV reader from the start of the bytes.
class PacketOf {
public:
    // The reading is done once, here, and the dereference operator then hands out the packet that
    // was found.
    explicit PacketOf(const Bytes& bytes) : source_(bytes.data(), bytes.size()), reader_(source_)
    {
        // nextKLV wants a variable for this count; it is dropped when the constructor ends.
        unsigned long long skipped = 0;
        packet_ = reader_.nextKLV(skipped, 0);
    }
    // The packet belongs to this object, so the reference must not be used after the PacketOf has
    // gone.
    Velmora::KLV::Packet& operator*() { return *packet_; }

private:
    // The order of these members matters. The reader is built on the source, so the source has to
    // come first, and the packet, being last, is destroyed before both.
    Velmora::DataIO::Memory::MemoryDataSource source_;
    Velmora::KLV::Reader reader_;
    Velmora::Templates::auto_ptr<Velmora::KLV::Packet> packet_;
};

// A null buffer becomes an empty result, so no range is built from a null pointer. The bytes are
// copied and stay valid when the sink is gone.
inline Bytes sinkBytes(const Velmora::DataIO::Memory::MemoryDataSink& sink)
{
    const unsigned char* p = sink.rawBuffer();
    return p ? Bytes(p, p + sink.serializedSize()) : Bytes();
}

inline std::string messageOf(const Velmora::Exceptions::BaseException& e) { return VelmoraTest::N(e.message()); }

// One notification as the owner heard it, with what the element held then.
struct Event {
    std::string kind; // added, updated, updatedCollection, removed
    // Has a meaning for updatedCollection only; the other kinds record 0.
    unsigned int position;
    bool item;           // updatedCollection: an item was given
    bool emptyAtCall;    // the element held no value when told
    // For updated this is the size of the old collection, so replacing two items by five records
    // 2. Added and removed record -1 even when the value is a collection.
    int sizeAtCall;      // items of the collection in place (-1: none)
    // Meant for comparing identity. The event does not keep the element alive, so do not follow
    // the pointer after the element has been destroyed.
    const Velmora::Metadata::Element* element;
};

// Records every notification; reference look-ups find nothing.
class RecordingOwner : public Velmora::Metadata::MetadataSetOwner {
public:
    // Without a dictionary the owner can still record events, but neither partitionDictionary
    // function may be called, since both dereference the pointer.
    explicit RecordingOwner(Velmora::Metadata::PartitionDictionary* dictionary = nullptr) : dictionary_(dictionary) {}

    void addedElement(Velmora::Metadata::MetadataSet&, const Velmora::MetaMetadata::MetaElement*,
                      Velmora::Metadata::Element& element, Velmora::Types::BaseType&) override
    {
        record("added", 0, false, element, -1);
    }
    // Both updatedElement overloads record the kind updated. The size tells them apart: 0 or more
    // for a collection, -1 for a single value.
    void updatedElement(Velmora::Metadata::MetadataSet&, const Velmora::MetaMetadata::MetaElement*,
                        Velmora::Metadata::Element& element, const Velmora::Types::Collection& old,
                        Velmora::Types::Collection&) override
    {
        record("updated", 0, false, element, static_cast<int>(old.size()));
    }
    void updatedElement(Velmora::Metadata::MetadataSet&, const Velmora::MetaMetadata::MetaElement*,
                        Velmora::Metadata::Element& element, const Velmora::Types::SimpleDataType&,
                        Velmora::Types::SimpleDataType&) override
    {
        record("updated", 0, false, element, -1);
    }
    void updatedElementCollection(Velmora::Metadata::MetadataSet&, const Velmora::MetaMetadata::MetaElement*,
                                  Velmora::Metadata::Element& element, const Velmora::Types::Collection& c,
                                  unsigned int position, Velmora::Types::BaseType* item) override
    {
        // A null item is recorded as false, so a test can tell a call that carried an item from
        // one that did not. The size is that of the collection as it stands during the call.
        record("updatedCollection", position, item != nullptr, element, static_cast<int>(c.size()));
    }
    void removedElement(Velmora::Metadata::MetadataSet&, const Velmora::MetaMetadata::MetaElement*,
                        Velmora::Metadata::Element& element, const Velmora::Types::BaseType&) override
    {
        record("removed", 0, false, element, -1);
    }
    // Cloning a whole set leaves no event of its own.
    void metadataSetCloned(const Velmora::Metadata::MetadataSet&, Velmora::Metadata::MetadataSet&, bool) override {}
    Velmora::Templates::vector<Velmora::Metadata::MetadataSet*> find(const Velmora::Types::UniversalLabel&,
                                                                     const Velmora::Types::SimpleDataType&) override
    {
        return Velmora::Templates::vector<Velmora::Metadata::MetadataSet*>();
    }
    const Velmora::Metadata::PartitionDictionary& partitionDictionary() const override { return *dictionary_; }
    Velmora::Metadata::PartitionDictionary& partitionDictionary() override { return *dictionary_; }

    // The kinds heard, joined by blanks.
    std::string kinds() const
    {
        // The blank goes in front of every kind except the first, so one event gives just its word
        // and no events give an empty string.
        std::string out;
        for (const Event& e : events)
            out += (out.empty() ? "" : " ") + e.kind;
        return out;
    }

    std::vector<Event> events;
    // Set this to make the next notification fail. It works once: the call is recorded, an
    // InvalidState is thrown, and later notifications pass again.
    bool throwNext = false;

private:
    void record(const char* kind, unsigned int position, bool item, Velmora::Metadata::Element& element, int size)
    {
        // The event is stored before the possible throw, so a test can see the call that was
        // refused. Whether the element is empty is read now, because the state may change after
        // the notification returns.
        events.push_back(Event{kind, position, item, element.empty(), size, &element});
        if (throwNext) {
            // Reset ahead of the throw, as nothing after the throw would run.
            throwNext = false;
            VELMORA_THROW(InvalidState, "listener refuses");
        }
    }
    // Not owned. It has to outlive this owner, which the order of members in World ensures.
    Velmora::Metadata::PartitionDictionary* dictionary_;
};

// The small dictionary of the element and set tests.
namespace Labels {
// SET, TARGET and OTHER are keys of sets and go through key(); the others are labels of properties
// and go through label().
const char* const SET = "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.18.00";
const char* const TARGET = "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.37.00";
const char* const OTHER = "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.36.00";
const char* const INSTANCE_UID = "06.0e.2b.34.01.01.01.01.01.01.15.02.00.00.00.00";
const char* const PACKAGES = "06.0e.2b.34.01.01.01.02.06.01.01.04.05.01.00.00";
const char* const U16 = "06.0e.2b.34.01.01.01.01.0e.7f.00.00.00.00.00.01";
const char* const U32 = "06.0e.2b.34.01.01.01.01.0e.7f.00.00.00.00.00.02";
const char* const UL_ARRAY = "06.0e.2b.34.01.01.01.01.0e.7f.00.00.00.00.00.03";
const char* const STRONG = "06.0e.2b.34.01.01.01.01.0e.7f.00.00.00.00.00.04";
const char* const WEAK_ARRAY = "06.0e.2b.34.01.01.01.01.0e.7f.00.00.00.00.00.05";
const char* const CLIP_ID = "06.0e.2b.34.01.01.01.07.01.01.15.09.00.00.00.00";
const char* const TEXT = "06.0e.2b.34.01.01.01.01.0e.7f.00.00.00.00.00.07";
const char* const U8 = "06.0e.2b.34.01.01.01.01.0e.7f.00.00.00.00.00.08";
// This property and the two after it have a definition and a tag but are listed in no set, which
// is what the tests of misplaced elements need.
const char* const MISPLACED = "06.0e.2b.34.01.01.01.01.0e.7f.00.00.00.00.00.10";
const char* const MISPLACED_U32 = "06.0e.2b.34.01.01.01.01.0e.7f.00.00.00.00.00.11";
const char* const MISPLACED_BATCH = "06.0e.2b.34.01.01.01.01.0e.7f.00.00.00.00.00.12";
} // namespace Labels

// Builds the definitions from a table of properties and a table of sets, then adds readable names
// to some of them. Each call gives a new dictionary, so tests do not share one.
inline Velmora::Templates::SharedPtr<Velmora::MetaMetadata::Dictionary> testDictionary()
{
    using namespace Velmora::Types::Identifiers;
    using VelmoraTest::Kind;
    using S = Velmora::MetaMetadata::AttributeRequiredStatus;
    // The columns are label, type, kind, item type, local tag, status and, for references, the
    // keys of the sets they may point to. U8 has no local tag, so a tag for it can come only from
    // a primer. STRONG allows TARGET alone, while PACKAGES allows OTHER too.
    const std::vector<VelmoraTest::PropertyRow> rows = {
        {Labels::INSTANCE_UID, UUID, Kind::Simple, Unknown, "3c.0a", S::REQUIRED},
        {Labels::PACKAGES, Batch, Kind::ReferenceCollection, StrongReference, "19.01", S::REQUIRED,
         {Labels::TARGET, Labels::OTHER}},
        {Labels::U16, UInt16, Kind::Simple, Unknown, "41.01", S::OPTIONAL},
        {Labels::U32, UInt32, Kind::Simple, Unknown, "41.02", S::DECODER_REQUIRED},
        {Labels::UL_ARRAY, Array, Kind::Collection, UL, "41.03", S::OPTIONAL},
        {Labels::STRONG, StrongReference, Kind::Reference, Unknown, "41.04", S::REQUIRED, {Labels::TARGET}},
        {Labels::WEAK_ARRAY, Array, Kind::ReferenceCollection, WeakReference, "41.05", S::OPTIONAL,
         {Labels::TARGET}},
        {Labels::CLIP_ID, UMID64, Kind::Simple, Unknown, "41.06", S::OPTIONAL},
        {Labels::TEXT, UTF16CharString, Kind::Simple, Unknown, "41.07", S::OPTIONAL},
        {Labels::U8, UInt8, Kind::Simple, Unknown, nullptr, S::OPTIONAL},
        {Labels::MISPLACED, StrongReference, Kind::Reference, Unknown, "41.10", S::OPTIONAL, {Labels::TARGET}},
        {Labels::MISPLACED_U32, UInt32, Kind::Simple, Unknown, "41.11", S::OPTIONAL},
        {Labels::MISPLACED_BATCH, Batch, Kind::Collection, UInt16, "41.12", S::OPTIONAL},
    };
    // SET lists ten properties. TARGET and OTHER hold an InstanceUID and nothing else, which is
    // enough for a set to be referred to.
    Velmora::Templates::SharedPtr<Velmora::MetaMetadata::Dictionary> d = VelmoraTest::buildDictionary(
        rows, {{Labels::SET,
                {Labels::INSTANCE_UID, Labels::PACKAGES, Labels::U16, Labels::U32, Labels::UL_ARRAY, Labels::STRONG,
                 Labels::WEAK_ARRAY, Labels::CLIP_ID, Labels::TEXT, Labels::U8}},
               {Labels::TARGET, {Labels::INSTANCE_UID}},
               {Labels::OTHER, {Labels::INSTANCE_UID}}});
    // STRONG has no entry here, and the test that expects '<unknown>' in a message relies on that.
    // The names given also appear in expected messages, so changing one affects those tests.
    const std::pair<const char*, const char*> names[] = {
        {Labels::INSTANCE_UID, "InstanceUID"}, {Labels::PACKAGES, "Packages"}, {Labels::U16, "Sixteen"},
        {Labels::U32, "ThirtyTwo"},           {Labels::UL_ARRAY, "Labels"},    {Labels::WEAK_ARRAY, "Weak"}};
    // The look-up gives a pointer to const, while adding a property changes the definition; the
    // cast is confined to this new dictionary before it is returned. The result is used unchecked,
    // so each label in the list needs a row in the table above.
    for (const auto& n : names)
        const_cast<Velmora::MetaMetadata::MetaElement*>(d->findMetaElement(VelmoraTest::label(n.first)))
            ->addProperty(VelmoraTest::W("name").c_str(), VelmoraTest::W(n.second).c_str());
    return d;
}

// A primer as a file would carry it: every static tag of the test dictionary,
// and 80.01 for the property without one.
inline Velmora::Templates::auto_ptr<Velmora::Packs::PrimerPack>
testPrimer(const Velmora::MetaMetadata::Dictionary& d)
{
    // The loop covers the properties that have a static tag. Leaving one out would make writing it
    // fail with LocalTagNotFound.
    Velmora::Templates::auto_ptr<Velmora::Packs::PrimerPack> p(new Velmora::Packs::PrimerPack);
    for (auto i = d.localTag2ULBegin(); i != d.localTag2ULEnd(); ++i)
        p->add(i->first, i->second);
    // The tag must differ from the static ones in the table, which begin with 3c, 19 or 41.
    p->add(VelmoraTest::tag("80.01"), VelmoraTest::label(Labels::U8));
    return p;
}

// Dictionary, partition dictionary and owner of one test.
struct World {
    // The owner keeps the address of this object's partition, so a World is used where it was made
    // and not copied. The primer is built from the same dictionary that the partition uses.
    World() : dictionary(testDictionary()), partition(dictionary, testPrimer(*dictionary)), owner(&partition) {}
    const Velmora::MetaMetadata::MetaMetadataSet* definition(const char* key) const
    {
        // The definition belongs to the dictionary, so sets made with it must not outlive the
        // World.
        return dictionary->find(VelmoraTest::key(key));
    }
    // Members are built in this order: the partition needs the dictionary and the owner needs the
    // partition. Swapping them would hand over objects that are not built yet.
    Velmora::Templates::SharedPtr<Velmora::MetaMetadata::Dictionary> dictionary;
    Velmora::Metadata::PartitionDictionary partition;
    RecordingOwner owner;
};

// The class of an element, by name.
class ClassName : public Velmora::Metadata::Visitors::NullElementVisitor {
public:
    using NullElementVisitor::visit;
    // The element picks the overload through accept, so the name comes from its real class and not
    // from the type of the pointer. A new element class needs a line of its own here to be named.
    void visit(const Velmora::Metadata::BatchReferenceElement&) override { name = "BatchReferenceElement"; }
    void visit(const Velmora::Metadata::ArrayReferenceElement&) override { name = "ArrayReferenceElement"; }
    void visit(const Velmora::Metadata::ReferenceElement&) override { name = "ReferenceElement"; }
    void visit(const Velmora::Metadata::BatchElement&) override { name = "BatchElement"; }
    void visit(const Velmora::Metadata::ArrayElement&) override { name = "ArrayElement"; }
    void visit(const Velmora::Metadata::SimpleElement&) override { name = "SimpleElement"; }
    // Keeps this value when no overload above is called, as with a null element.
    std::string name = "none";
};

// Null is allowed and gives "none", so a missing element shows up as a failed comparison and not
// as a crash.
inline std::string classOf(const Velmora::Metadata::Element* element)
{
    ClassName visitor;
    if (element)
        element->accept(visitor);
    return visitor.name;
}

// The element as an E; fails the test when it is of another class.
template <typename E>
E& as(Velmora::Metadata::Element& element)
{
    // The result points at the element that was passed in, so the returned reference is valid as
    // long as that element is, and changes made through it reach the original.
    Velmora::Metadata::Visitors::GetNonConstElementVisitor<E> visitor;
    element.accept(visitor);
    // The exception names the class actually found. It ends the test, so the code after the call
    // can rely on the type.
    if (!visitor.result())
        throw std::logic_error("element of another class: " + classOf(&element));
    return *visitor.result();
}

// Works for any type whose serialize takes a sink, a partition dictionary and a flag. The flag is
// passed on unchanged, and its meaning is up to that type.
template <typename T>
Bytes serializedBytes(const T& object, const Velmora::Metadata::PartitionDictionary& pd, bool flag)
{
    Velmora::DataIO::Memory::MemoryDataSink sink;
    object.serialize(sink, pd, flag);
    return sinkBytes(sink);
}

} // namespace ElementTesting

