/*
 * Prepares header metadata for the tests and makes the outcome comparable. Small builders put
 * together KLV bytes, which the loader reads back through an in-memory source, packet by packet,
 * into a PartitionMetadata whose primer has to come first. partitionHeaders cuts out of a whole
 * file the stretches of bytes that the loader accepts, and write turns loaded metadata into bytes
 * again. graph flattens the sets into sorted text, so that two header metadata can be compared
 * whatever order their sets stand in. The rest edits properties through element visitors or notes
 * down listener events.
 */
#include "HeaderMetadataTesting.h"

#include "Metadata/PartitionDictionary.h"
#include "Packs/PartitionPack.h"
#include "Packs/PrimerPack.h"

#include <algorithm>
#include <stdexcept>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace Velmora;

namespace HeaderMetadataTesting {

// Takes a by value, so the operands of a chain such as key + length + value stay untouched. Bytes
// is a std::vector, so argument-dependent lookup does not search this namespace: callers need the
// using directive.
Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes be(unsigned long long value, unsigned size)
{
    Bytes out;
    // Counts down from the most significant byte: be(0x3c0a, 2) gives 3c 0a. Bits above size bytes
    // are cut off by the cast, and size may be at most 8, the width of the shifted value.
    for (unsigned i = size; i-- > 0;)
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
    return out;
}

Bytes klv(const Bytes& key, const Bytes& value, unsigned berSize)
{
    Bytes out = key;
    // The short form holds the length itself in one byte, which limits the value to 127 bytes.
    if (berSize == 1) {
        out.push_back(static_cast<unsigned char>(value.size()));
    } else {
        // The long form states first how many length bytes follow: the default berSize of 4 gives
        // 83 and three bytes, so a 20-byte value is announced as 83 00 00 14.
        out.push_back(static_cast<unsigned char>(0x80 | (berSize - 1)));
        out = out + be(value.size(), berSize - 1);
    }
    return out + value;
}

// The value may have at most 65535 bytes, since its length is written in two. A 16-byte value
// under tag 0x3c0a becomes 3c 0a 00 10 and the value, 20 bytes in all.
Bytes item(unsigned short tag, const Bytes& value) { return be(tag, 2) + be(value.size(), 2) + value; }

Bytes sinkBytes(const DataIO::Memory::MemoryDataSink& sink)
{
    const unsigned char* p = sink.rawBuffer();
    // A sink without a buffer counts as empty output; the pointer is tested before any arithmetic
    // on it.
    return p ? Bytes(p, p + sink.serializedSize()) : Bytes();
}

std::string messageOf(const Exceptions::BaseException& e) { return VelmoraTest::N(e.message()); }

// The members are initialised in the order they are declared, so the source exists before the
// reader that refers to it, and the packet, declared last, is destroyed before both.
PacketOf::PacketOf(const Bytes& bytes) : source_(bytes.data(), bytes.size()), reader_(source_)
{
    unsigned long long skipped = 0;
    packet_ = reader_.nextKLV(skipped, 0);
}

std::unique_ptr<Metadata::PartitionMetadata> emptyMetadata(Templates::SharedPtr<MetaMetadata::Dictionary> dictionary)
{
    Templates::auto_ptr<Packs::PrimerPack> primer(new Packs::PrimerPack);
    // The primer goes into the partition dictionary and that into the metadata, which fixes the
    // order of the three steps.
    Templates::auto_ptr<Metadata::PartitionDictionary> pd(new Metadata::PartitionDictionary(dictionary, primer));
    return std::unique_ptr<Metadata::PartitionMetadata>(new Metadata::PartitionMetadata(pd));
}

std::unique_ptr<Metadata::PartitionMetadata> loadHeaderMetadata(const Bytes& bytes,
                                                                Templates::SharedPtr<MetaMetadata::Dictionary> dictionary,
                                                                std::vector<Metadata::MetadataSet*>* order)
{
    DataIO::Memory::MemoryDataSource source(bytes.data(), bytes.size());
    KLV::Reader reader(source);
    unsigned long long skipped = 0;
    Templates::auto_ptr<KLV::Packet> first = reader.nextKLV(skipped, 0);
    Templates::auto_ptr<Packs::PrimerPack> primer(new Packs::PrimerPack(*first));
    // The primer's packet is finished with before the reader is asked for the next one.
    first.reset();
    Templates::auto_ptr<Metadata::PartitionDictionary> pd(new Metadata::PartitionDictionary(dictionary, primer));
    std::unique_ptr<Metadata::PartitionMetadata> m(new Metadata::PartitionMetadata(pd));
    while (!source.endOfStream()) {
        Templates::auto_ptr<KLV::Packet> packet = reader.nextKLV(skipped, 0);
        if (KLV::isFillItem(packet->key())) {
            // Passing over the value leaves the source at the next key.
            packet->value().discard();
            continue;
        }
        Metadata::MetadataSet* set = m->load(*packet);
        // load may give no set for a packet; order then gets no entry, so its positions count sets
        // and not packets.
        if (set && order)
            order->push_back(set);
    }
    return m;
}

std::vector<PartitionHeader> partitionHeaders(const Bytes& file)
{
    std::vector<PartitionHeader> out;
    DataIO::Memory::MemoryDataSource source(file.data(), file.size());
    KLV::Reader reader(source);
    while (!source.endOfStream()) {
        unsigned long long skipped = 0;
        Templates::auto_ptr<KLV::Packet> packet = reader.nextKLV(skipped, 0);
        if (!Packs::isPartitionPack(packet->key())) {
            packet->value().discard();
            continue;
        }
        // Copied because the packet is released before kind and status are read from the key.
        const KLV::Key key = packet->key();
        Packs::PartitionPack pack(*packet);
        packet.reset();
        // A partition without header metadata yields no entry, so the result can be shorter than
        // the file's list of partitions.
        if (pack.headerByteCount() == 0)
            continue;
        // The byte count starts at the primer pack's key; KAG fill may stand
        // before it.
        Templates::auto_ptr<KLV::Packet> next;
        do {
            next.reset(); // skips the fill's value
            unsigned long long s = 0;
            next = reader.nextKLV(s, 0);
        } while (KLV::isFillItem(next->key()));
        // The offset has to be taken while the packet still exists.
        const unsigned long long start = next->keyAbsoluteOffset();
        next.reset();
        PartitionHeader h;
        h.offset = pack.thisPartition();
        // Counted from zero, byte 13 of a partition pack's key tells the kind (2 header, 3 body, 4
        // footer) and byte 14 the status.
        h.kind = key[13];
        h.status = key[14];
        // Keeps a byte count that runs past the file from reading beyond it: start 1000 and count
        // 5000 in a file of 4000 bytes end at 4000 and give 3000 bytes.
        const unsigned long long end = std::min<unsigned long long>(start + pack.headerByteCount(), file.size());
        h.bytes.assign(file.begin() + static_cast<long>(start), file.begin() + static_cast<long>(end));
        out.push_back(h);
        // Releasing the primer's packet has already moved the source past its value, so just the
        // remainder is skipped: with end at 5000 and the source at 2500, 2500 bytes. The loop then
        // goes on behind the header metadata.
        source.skip(end - source.absoluteOffset());
    }
    return out;
}

Bytes write(Metadata::PartitionMetadata& m, bool dark, int order, bool primer)
{
    DataIO::Memory::MemoryDataSink sink;
    m.serialize(sink, dark, static_cast<Metadata::PartitionMetadata::SerializationOrder>(order), primer);
    return sinkBytes(sink);
}

} // namespace HeaderMetadataTesting

#include "Metadata/ArrayReferenceElement.h"
#include "Metadata/BatchReferenceElement.h"
#include "Metadata/ReferenceElement.h"
#include "Metadata/SimpleElement.h"
#include "Metadata/Visitors/ElementVisitor.h"
#include "MetaMetadata/MetaElement.h"

namespace HeaderMetadataTesting {

std::string hexText(const unsigned char* b, std::size_t n)
{
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        // The high half comes first, so 0x3c reads 3c.
        s += digits[b[i] >> 4];
        s += digits[b[i] & 15];
    }
    return s;
}

std::string uidText(const Types::UUID* id) { return id ? hexText(id->rawBuffer(), 16) : "none"; }

std::vector<std::string> graph(Metadata::PartitionMetadata& m)
{
    std::vector<std::string> out;
    for (Metadata::PartitionMetadata::const_iterator i = m.begin(); i != m.end(); ++i) {
        const Metadata::MetadataSet& set = *i->second;
        DataIO::Memory::MemoryDataSink sink;
        // Serialized with the metadata's own partition dictionary and with dark elements included,
        // so that a lost dark element shows as a difference.
        set.serialize(sink, m.partitionDictionary(), true);
        const Bytes bytes = sinkBytes(sink);
        out.push_back(uidText(set.instanceUID()) + " " + hexText(set.key().rawBuffer(), 16) + " " +
                      std::to_string(set.invalidSize()) + " " + hexText(bytes.data(), bytes.size()));
    }
    // Sorts the lines of the sets before the dark ones are added. The InstanceUID leads each line
    // and decides the order, while dark sets keep theirs, so a change in their order does show in
    // a comparison.
    std::sort(out.begin(), out.end());
    for (Metadata::PartitionMetadata::dark_iterator d = m.darkBegin(); d != m.darkEnd(); ++d) {
        DataIO::Memory::MemoryDataSink sink;
        (*d)->serialize(sink);
        const Bytes bytes = sinkBytes(sink);
        out.push_back("dark " + hexText(bytes.data(), bytes.size()));
    }
    return out;
}

void refer(Metadata::MetadataSet& from, const Types::UniversalLabel& label, Metadata::MetadataSet& to)
{
    // The kind of the element picks the overload, so callers need not know whether a label names a
    // single reference or a collection. The using declaration keeps the base's other visit
    // overloads from being hidden.
    struct V : Metadata::Visitors::NullNonConstElementVisitor {
        using NullNonConstElementVisitor::visit;
        void visit(Metadata::ReferenceElement& e) override { e.set(target); }
        void visit(Metadata::ArrayReferenceElement& e) override { e.append(target); }
        void visit(Metadata::BatchReferenceElement& e) override { e.append(target); }
        Metadata::MetadataSet* target = nullptr;
    } v;
    v.target = &to;
    from.find(label).accept(v);
}

void setValue(Metadata::MetadataSet& set, const Types::UniversalLabel& label,
              Templates::auto_ptr<Types::SimpleDataType> value)
{
    Metadata::Visitors::GetNonConstElementVisitor<Metadata::SimpleElement> simple;
    set.find(label).accept(simple);
    // A label that names a reference or another kind of element must stop the test here, not leave
    // the property silently unset.
    if (!simple.result())
        throw std::runtime_error("not a simple element");
    simple.result()->set(value, true);
}

std::vector<KLV::Key> writtenKeys(const Bytes& bytes)
{
    std::vector<KLV::Key> keys;
    DataIO::Memory::MemoryDataSource source(bytes.data(), bytes.size());
    KLV::Reader reader(source);
    while (!source.endOfStream()) {
        unsigned long long skipped = 0;
        Templates::auto_ptr<KLV::Packet> packet = reader.nextKLV(skipped, 0);
        // The key of every packet is tested, not just the first, and anything but a primer pack is
        // listed, fill included.
        if (!Packs::isPrimerPack(packet->key()))
            keys.push_back(packet->key());
        packet->value().discard();
    }
    return keys;
}

void RecordingListener::createdMetadataSet(Metadata::MetadataSet* set)
{
    events.push_back("created");
    live.push_back(set);
}

void RecordingListener::removedMetadataSet(Metadata::MetadataSet* set)
{
    events.push_back("removed set");
    // Compares pointers without following them. A set announced again after a refused removal is
    // thus listed once, not twice.
    live.erase(std::remove(live.begin(), live.end(), set), live.end());
}

void RecordingListener::addedElement(Metadata::MetadataSet&, const MetaMetadata::MetaElement* definition,
                                     Metadata::Element&, const Types::BaseType&)
{
    // The text is "added " and the label in dotted hex, or "?" for an element without a
    // definition; the set it belongs to is not recorded.
    events.push_back(std::string("added ") + (definition ? VelmoraTest::N(definition->universalLabel().toString(Types::DOTTED_HEX)) : "?"));
}

void RecordingListener::removedElement(Metadata::MetadataSet&, const MetaMetadata::MetaElement* definition,
                                       Metadata::Element&, const Types::BaseType&)
{
    events.push_back(std::string("removed ") + (definition ? VelmoraTest::N(definition->universalLabel().toString(Types::DOTTED_HEX)) : "?"));
}

} // namespace HeaderMetadataTesting
