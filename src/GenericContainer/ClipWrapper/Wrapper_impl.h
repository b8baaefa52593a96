// The state of a clip wrapper: the container configuration and the
// analyzers waiting for commit.
#pragma once

#include "DataIO/BufferSliceSource.h"
#include "GenericContainer/ContainerData.h"
#include "Templates/Containers.h"
#include "Templates/SharedPtr.h"

namespace Velmora {
namespace Metadata {
namespace Structural {
class MultipleDescriptor;
}
} // namespace Metadata
namespace GenericContainer {
namespace ClipWrapper {

struct Wrapper_impl : public ContainerData {
    VELMORA_CLASS_ALLOCATION

    struct Pending {
        // Shared ownership keeps the analyzer alive for as long as its entry stays in a list.
        Templates::SharedPtr<EssenceAnalyzer> analyzer;
        // automaticElementNumber can search a list of these entries because this is the one field
        // it reads.
        unsigned char elementNumber;
    };
    using PendingList = Templates::list<Pending>;

    Wrapper_impl(Templates::SharedPtr<Metadata::PartitionMetadata> metadata, Metadata::Structural::SourcePackage* package,
                 const Types::UniversalLabel& label, const Templates::Rational<int>& rate,
                 Templates::SharedPtr<DataIO::BufferSliceSource> buffer, unsigned long long length);

    void add(Templates::SharedPtr<EssenceAnalyzer> analyzer, unsigned char elementNumber);
    void createPackage();
    // The four lists below share one type, so any of them can be passed; it comes by non-const
    // reference and may be changed.
    void setUpList(PendingList& list);
    // The constant bytes of one package period, 0 when they vary.
    unsigned int packageBytes(EssenceAnalyzer& analyzer, const Templates::Rational<int>& analyzerRate) const;
    unsigned int analyzerCount() const;

    // A plain pointer, null until set; no destructor is declared here to delete it.
    Metadata::Structural::MultipleDescriptor* descriptor = nullptr;
    bool firstAnalyzerPending = true;
    unsigned int nextBaseTrackID_ = 256;
    Templates::map<unsigned int, unsigned short> usedTrackIDs;
    // Keyed by address: two analyzer objects never share an entry, and the key alone does not keep
    // its analyzer alive.
    Templates::map<const EssenceAnalyzer*, unsigned int> trackIDOfAnalyzer;
    bool temporalReordering = false;
    Templates::SharedPtr<DataIO::BufferSliceSource> bufferSource;
    Templates::SharedPtr<DataIO::SliceSource> demultiplexerSource_;
    unsigned int demultiplexerReadSize = 0;
    // Unlike the other plain values here it has no initializer, so the constructor must set it.
    unsigned long long clipLength;
    PendingList compound_, picture_, sound_, data_;
    bool committed = false;
};

} // namespace ClipWrapper
} // namespace GenericContainer
} // namespace Velmora
