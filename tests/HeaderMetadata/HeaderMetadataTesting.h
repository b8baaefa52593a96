// What the header-metadata tests share: bytes, packets, the header metadata
// of a file's partitions, and header metadata over the standard dictionary.
#pragma once

#include "DataIO/Memory/MemoryDataSink.h"
#include "DataIO/Memory/MemoryDataSource.h"
#include "Exceptions/Exceptions.h"
#include "KLV/Packet.h"
#include "KLV/Reader.h"
#include "Metadata/MetadataSet.h"
#include "Metadata/PartitionMetadata.h"
#include "Metadata/PartitionMetadataListener.h"
#include "Types/SimpleDataType.h"
#include "Types/UUID.h"
#include "Types/UniversalLabel.h"
#include "MetaMetadata/Dictionary.h"
#include "Templates/SharedPtr.h"
#include "Templates/auto_ptr.h"
#include "TestSupport.h"

#include <memory>
#include <string>
#include <vector>

namespace HeaderMetadataTesting {

using Bytes = std::vector<unsigned char>;

Bytes operator+(Bytes a, const Bytes& b);
Bytes be(unsigned long long value, unsigned size);
// A KLV triplet with a BER length of berSize bytes (1: the short form).
Bytes klv(const Bytes& key, const Bytes& value, unsigned berSize = 4);
// One local-set item with a 2-byte length.
Bytes item(unsigned short tag, const Bytes& value);
Bytes sinkBytes(const Velmora::DataIO::Memory::MemoryDataSink& sink);
using VelmoraTest::fixtureBytes;
std::string messageOf(const Velmora::Exceptions::BaseException& e);

// One packet read from the start of the bytes, which must outlive it.
class PacketOf {
public:
    explicit PacketOf(const Bytes& bytes);
    Velmora::KLV::Packet& operator*() { return *packet_; }

private:
    Velmora::DataIO::Memory::MemoryDataSource source_;
    Velmora::KLV::Reader reader_;
    Velmora::Templates::auto_ptr<Velmora::KLV::Packet> packet_;
};

// Header metadata over an empty primer (or the given one).
std::unique_ptr<Velmora::Metadata::PartitionMetadata>
emptyMetadata(Velmora::Templates::SharedPtr<Velmora::MetaMetadata::Dictionary> dictionary);

// Loads bytes laid out as in a partition: a primer pack, then packets (fill
// skipped) until the end.
// With order, the sets loaded are appended to it in the order of the bytes.
std::unique_ptr<Velmora::Metadata::PartitionMetadata>
loadHeaderMetadata(const Bytes& bytes, Velmora::Templates::SharedPtr<Velmora::MetaMetadata::Dictionary> dictionary,
                   std::vector<Velmora::Metadata::MetadataSet*>* order = nullptr);

// The header metadata of one partition of a file: its bytes (primer first)
// and the status its partition pack states.
struct PartitionHeader {
    unsigned long long offset;
    int kind;
    int status;
    Bytes bytes;
};
std::vector<PartitionHeader> partitionHeaders(const Bytes& file);

Bytes write(Velmora::Metadata::PartitionMetadata& m, bool dark, int order, bool primer);

// Lower-case hex without separators.
std::string hexText(const unsigned char* bytes, std::size_t n);
// The hex of an InstanceUID, "none" without one.
std::string uidText(const Velmora::Types::UUID* id);
// Every set by InstanceUID, key, invalid count and bytes (sorted), then the
// dark sets' bytes.
std::vector<std::string> graph(Velmora::Metadata::PartitionMetadata& m);

} // namespace HeaderMetadataTesting

namespace HeaderMetadataTesting {

// A strong or weak reference from the property label of from to to: set on
// a reference element, appended to a reference collection.
void refer(Velmora::Metadata::MetadataSet& from, const Velmora::Types::UniversalLabel& label,
           Velmora::Metadata::MetadataSet& to);
// Sets a simple property.
void setValue(Velmora::Metadata::MetadataSet& set, const Velmora::Types::UniversalLabel& label,
              Velmora::Templates::auto_ptr<Velmora::Types::SimpleDataType> value);
// The keys of the local sets in written bytes, in order, after the primer
// pack when there is one.
std::vector<Velmora::KLV::Key> writtenKeys(const Bytes& bytes);

// Everything a listener hears, as lines of text ("created", "added",
// "removed" ... with the set's position in a list the test keeps).
class RecordingListener : public Velmora::Metadata::PartitionMetadataListener {
public:
    void metadataSetKey(Velmora::KLV::Key&) override { events.push_back("key"); }
    void createdMetadataSet(Velmora::Metadata::MetadataSet* set) override;
    void removedMetadataSet(Velmora::Metadata::MetadataSet* set) override;
    void addedElement(Velmora::Metadata::MetadataSet& set, const Velmora::MetaMetadata::MetaElement* definition,
                      Velmora::Metadata::Element&, const Velmora::Types::BaseType&) override;
    void updatedElement(Velmora::Metadata::MetadataSet&, const Velmora::MetaMetadata::MetaElement*,
                        Velmora::Metadata::Element&, const Velmora::Types::Collection&,
                        const Velmora::Types::Collection&) override
    {
        events.push_back("updated collection");
    }
    void updatedElement(Velmora::Metadata::MetadataSet&, const Velmora::MetaMetadata::MetaElement*,
                        Velmora::Metadata::Element&, const Velmora::Types::SimpleDataType&,
                        const Velmora::Types::SimpleDataType&) override
    {
        events.push_back("updated");
    }
    void updatedElementCollection(Velmora::Metadata::MetadataSet&, const Velmora::MetaMetadata::MetaElement*,
                                  Velmora::Metadata::Element&, const Velmora::Types::Collection&, unsigned int,
                                  const Velmora::Types::BaseType*) override
    {
        events.push_back("item");
    }
    void removedElement(Velmora::Metadata::MetadataSet&, const Velmora::MetaMetadata::MetaElement* definition,
                        Velmora::Metadata::Element&, const Velmora::Types::BaseType&) override;

    std::vector<std::string> events;
    std::vector<Velmora::Metadata::MetadataSet*> live; // sets created and not removed, as heard
};

} // namespace HeaderMetadataTesting
