// What the writing tests share: chains as bytes, header metadata of an exact
// serialized size, and a listener that records what a creator reports.
#pragma once

#include "MXFLayoutChecker.h"
#include "ScriptedSources.h"

#include "DataIO/Chain.h"
#include "MXFIO/CreatorListener.h"
#include "MXFIO/PullCreator.h"
#include "Packs/PartitionPack.h"

#include <vector>

namespace WriterTesting {

typedef std::vector<unsigned char> Bytes;

// Appends the chain's bytes to out.
void appendChain(const Velmora::DataIO::Chain& chain, Bytes& out);
Bytes chainBytes(const Velmora::DataIO::Chain& chain);

struct WriterMetadata {
    Velmora::Templates::SharedPtr<Velmora::Metadata::PartitionMetadata> metadata;
    std::vector<Velmora::Metadata::Structural::SourcePackage*> packages;
};
WriterMetadata writerMetadata(unsigned packages);
// Header metadata whose serialized size (dark sets and primer) is exactly
// size; the test fails when it cannot be reached.
WriterMetadata metadataOfSize(unsigned long long size);

class RecordingListener : public Velmora::MXFIO::CreatorListener {
public:
    void partitionPackWritten(unsigned long long position,
                              Velmora::Templates::SharedPtr<Velmora::Packs::PartitionPack> pack,
                              unsigned long long byteCount) override;
    void futureUpdaterCreated(unsigned long long position,
                              Velmora::Templates::SharedPtr<Velmora::MXFIO::FutureUpdater> updater) override;

    std::vector<VelmoraTest::ReportedPack> packs;
    std::vector<Velmora::Templates::SharedPtr<Velmora::Packs::PartitionPack>> packObjects;
    std::vector<unsigned long long> updaterPositions;
};

// Pulls until state 4 (or a bound of calls), keeping each call's state.
struct PullResult {
    Bytes bytes;
    std::vector<int> states;
};
PullResult pullAll(Velmora::MXFIO::PullCreator& creator, bool closingForm = false, bool closing = true,
                   unsigned maximumCalls = 1000000);

} // namespace WriterTesting
