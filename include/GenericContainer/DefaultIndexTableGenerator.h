// The index table generator of every generic-container source: lays out the
// delta entries and constant fields of the container's index table
// segments, collects one index entry per content package, starts a new
// segment when one grows past 64,512 bytes or when the writer asks, and sizes
// and writes the segments of each partition by the two generation strategies.
#pragma once

#include "GenericContainer/GenericContainerIndexTableGenerator.h"
#include "Platform/Memory.h"

namespace Velmora {
namespace GenericContainer {

class DefaultIndexTableGenerator : public GenericContainerIndexTableGenerator {
public:
    VELMORA_CLASS_ALLOCATION

    DefaultIndexTableGenerator();
    DefaultIndexTableGenerator(const DefaultIndexTableGenerator&) = delete;
    DefaultIndexTableGenerator& operator=(const DefaultIndexTableGenerator&) = delete;
    ~DefaultIndexTableGenerator() override;

    void updateIndex() override;
    unsigned int rawIndexByteCount(bool finalPartition) const override;
    void writeIndexSegments(bool finalPartition, DataIO::DataSink& sink) override;
    void indexSID(unsigned int sid) override;
    void bodySID(unsigned int sid) override;
    void indexStrategies(MXFIO::IndexTableGeneration bodyPartitions, MXFIO::IndexTableGeneration finalPartition,
                         MXFIO::IndexTableSegmentType type) override;
    MXFIO::IndexTableSegmentType indexSegmentType() override;
    bool indexesAfterEndOfEssence() const override;

    // A second call throws Exceptions::InvalidState.
    void setupIndexSegments(const IndexSegmentInfo& info) override;
    void currentContentInfo(unsigned long long packageCount, unsigned long long streamOffset) override;
    unsigned char posTableCount() const override;
    unsigned char sliceCount() const override;
    void writeIndexEntry(const IndexTables::IndexEntry& entry) override;
    unsigned char sliceStarts(unsigned int element) const override;

protected:
    // The last segment has passed 64,512 bytes; asked before an entry is added.
    virtual bool isCurrentFull() const;

private:
    struct Impl;
    Impl* impl_;
};

} // namespace GenericContainer
} // namespace Velmora
