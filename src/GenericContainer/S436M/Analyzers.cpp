/*
 * Supplies what tells the ANC and the VBI analyzer apart: the container label, the element type
 * and the class of descriptor. Reading the stream and building the track are left to
 * S436MBaseAnalyzer, which calls universalLabel() and createMetadataSet() from its setMetadata().
 * The constructors only pass the source and the edit rate on to it.
 */
#include "GenericContainer/S436M/ANCPacketsAnalyzer.h"
#include "GenericContainer/S436M/VBIDataAnalyzer.h"

#include "Exceptions/Exceptions.h"
#include "Metadata/PartitionMetadata.h"
#include "Metadata/Structural/DataDescriptors.h"
#include "Metadata/Structural/StructuralMetadataKeys.h"

namespace Velmora {
namespace GenericContainer {
namespace S436M {

using Templates::Rational;
namespace Structural = Metadata::Structural;

namespace {

// Differs from vbiLabel in byte 13 alone: 0E here, 0D there.
const unsigned char ancLabel[16] = {0x06, 0x0E, 0x2B, 0x34, 0x04, 0x01, 0x01, 0x07,
                                    0x0D, 0x01, 0x03, 0x01, 0x02, 0x0E, 0x00, 0x00};
const unsigned char vbiLabel[16] = {0x06, 0x0E, 0x2B, 0x34, 0x04, 0x01, 0x01, 0x07,
                                    0x0D, 0x01, 0x03, 0x01, 0x02, 0x0D, 0x00, 0x00};

// Makes the set registered for the key and checks its class. A dynamic_cast of a null pointer
// gives null, so the one check covers both a set that was not made and a set of another class.
template <typename Descriptor>
Structural::GenericDataEssenceDescriptor* create(Metadata::PartitionMetadata& metadata, const KLV::Key& key)
{
    Descriptor* descriptor = dynamic_cast<Descriptor*>(metadata.createMetadataSet(key));
    VELMORA_ASSERT(InvalidMetadataSet, descriptor != nullptr, "The dictionary makes no data descriptor of this class");
    return descriptor;
}

} // namespace

ANCPacketsAnalyzer::ANCPacketsAnalyzer(Templates::SharedPtr<DataIO::SliceSource> source, Rational<int> editRate)
    : S436MBaseAnalyzer(source, editRate)
{
}
ANCPacketsAnalyzer::~ANCPacketsAnalyzer() {}
Types::UniversalLabel ANCPacketsAnalyzer::universalLabel() { return Types::UniversalLabel(ancLabel); }
// Both analyzers share the item type 0x17 from the base class, so this number has to differ from
// the 1 of VBIDataAnalyzer.
unsigned char ANCPacketsAnalyzer::essenceElementType() const { return 2; }
Structural::GenericDataEssenceDescriptor* ANCPacketsAnalyzer::createMetadataSet(Metadata::PartitionMetadata& metadata)
{
    return create<Structural::ANCPacketsDescriptor>(metadata, Structural::StructuralMetadataKeys::ancPacketsDescriptor());
}

VBIDataAnalyzer::VBIDataAnalyzer(Templates::SharedPtr<DataIO::SliceSource> source, Rational<int> editRate)
    : S436MBaseAnalyzer(source, editRate)
{
}
VBIDataAnalyzer::~VBIDataAnalyzer() {}
Types::UniversalLabel VBIDataAnalyzer::universalLabel() { return Types::UniversalLabel(vbiLabel); }
unsigned char VBIDataAnalyzer::essenceElementType() const { return 1; }
Structural::GenericDataEssenceDescriptor* VBIDataAnalyzer::createMetadataSet(Metadata::PartitionMetadata& metadata)
{
    return create<Structural::VBIDataDescriptor>(metadata, Structural::StructuralMetadataKeys::vbiDataDescriptor());
}

} // namespace S436M
} // namespace GenericContainer
} // namespace Velmora
