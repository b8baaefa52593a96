// The source a clip wrapper commits: the content-package engine reading one
// analyzer's clip at a time (or draining the host's buffer), with the key and
// length of each clip KLV written before it and patched or checked at its end.
#pragma once

#include "DataIO/BufferSliceSource.h"
#include "GenericContainer/BaseWorkerImpl.h"
#include "Templates/Containers.h"
#include "Templates/SharedPtr.h"

namespace Velmora {
namespace GenericContainer {
namespace ClipWrapper {

class KLVLengthUpdater;

class Worker_impl : public BaseWorkerImpl {
public:
    VELMORA_CLASS_ALLOCATION

    Worker_impl(const ContainerData& data, Templates::SharedPtr<DataIO::BufferSliceSource> bufferSource,
                unsigned long long clipLength);
    ~Worker_impl() override;

    bool next(DataIO::Chain& output, bool& splitAllowed, Templates::SharedPtr<MXFIO::FutureUpdater>& updater,
              Templates::Rational<long long>& duration) override;
    // Every analyzer is done (or has stopped delivering) and the
    // demultiplexer source, if any, is at its end.
    bool done() const override;
    void finalize() override;

    void demultiplexerSource(Templates::SharedPtr<DataIO::SliceSource> source, unsigned int readSize);

protected:
    void doNextContentPackage(DataIO::Chain& output, Templates::Rational<long long>& duration) override;

private:
    using Entries = Templates::list<AnalyzerEntry>;

    bool entryFinished(unsigned int index) const;
    bool allFinished() const;
    // Reads the current analyzer's edit units of one package period (one
    // unit at the package rate, more at a finer one); false when none came.
    bool readEditUnit(AnalyzerEntry& entry, DataIO::Chain& output, Templates::Rational<long long>& duration);
    // The current entry's key with an 8-byte BER length.
    Templates::auto_ptr<DataIO::Slice> keyAndLength(unsigned long long length);
    // Counts bytes of a clip whose length was given; InvalidLength past it.
    void countKnownLength(unsigned long long bytes);
    void checkKnownLengthReached() const;
    // The pending updater gets its final length, and KAG fill follows.
    void closePendingClip(unsigned long long clipBytes, DataIO::Chain& output);
    void drainBuffer(DataIO::Chain& output);

    Templates::SharedPtr<DataIO::BufferSliceSource> bufferSource_;
    Templates::SharedPtr<DataIO::SliceSource> demultiplexerSource_;
    Templates::SharedPtr<MXFIO::FutureUpdater> lengthUpdater_;
    KLVLengthUpdater* pendingUpdater_;
    Entries::iterator currentEntry_;
    unsigned int currentIndex_;
    unsigned int demultiplexerReadSize_;
    unsigned long long clipLength_;
    bool klWritten_;
    // Value bytes written under a clip length given up front.
    unsigned long long knownLengthBytes_;
    // Per entry: its analyzer left an edit unit invalid.
    Templates::vector<char> ended_;
};

} // namespace ClipWrapper
} // namespace GenericContainer
} // namespace Velmora
