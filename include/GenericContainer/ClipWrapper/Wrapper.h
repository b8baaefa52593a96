// The builder of a clip-wrapped generic container: the whole essence of each
// stream is the value of one KLV with an 8-byte BER length. The length is
// patched at the end through a deferred updater, given up front, or the clip
// comes from a buffer the host fills while the analyzers supply only the
// metadata and the index entries.
#pragma once

#include "DataIO/BufferSliceSource.h"
#include "GenericContainer/EssenceAnalyzer.h"
#include "GenericContainer/Source.h"
#include "Metadata/PartitionMetadata.h"
#include "Platform/Memory.h"
#include "Templates/Rational.h"
#include "Templates/SharedPtr.h"
#include "Templates/auto_ptr.h"
#include "Types/UniversalLabel.h"

namespace Velmora {
namespace Metadata {
namespace Structural {
class SourcePackage;
}
} // namespace Metadata
namespace GenericContainer {
namespace ClipWrapper {

struct Wrapper_impl;

class Wrapper {
public:
    VELMORA_CLASS_ALLOCATION

    static const unsigned int MAXIMUM_ITEM_COUNT = 127;

    // The file package is created in the header metadata at commit. The
    // buffer source may be null; a clip length of 0 means not given. A rate
    // not above 0 throws InvalidValue.
    Wrapper(Templates::SharedPtr<Metadata::PartitionMetadata> metadata, const Types::UniversalLabel& essenceContainer,
            const Templates::Rational<int>& rate, Templates::SharedPtr<DataIO::BufferSliceSource> bufferSource,
            unsigned long long clipLength);
    // Essence of an existing package: no package, descriptor or track IDs
    // are made and the analyzers get no setMetadata.
    Wrapper(Metadata::Structural::SourcePackage* package, const Types::UniversalLabel& essenceContainer,
            const Templates::Rational<int>& rate, Templates::SharedPtr<DataIO::BufferSliceSource> bufferSource,
            unsigned long long clipLength);
    ~Wrapper();
    Wrapper(const Wrapper&) = delete;
    Wrapper& operator=(const Wrapper&) = delete;

    // System analyzers are refused (InvalidElement).
    void addAnalyzer(Templates::SharedPtr<EssenceAnalyzer> analyzer);
    // An element number of 128 or more lets the wrapper choose it.
    void addAnalyzer(Templates::SharedPtr<EssenceAnalyzer> analyzer, unsigned char elementNumber);
    // Read by the worker in pieces of readSize while it drains the buffer.
    void demultiplexerSource(Templates::SharedPtr<DataIO::SliceSource> source, unsigned int readSize);
    void defaultStartTimecode(bool overrideSourceTimecode, unsigned char hours, unsigned char minutes,
                              unsigned char seconds, unsigned char frames);
    void suppressTimecodeDiscontinuities(bool value);
    void generateTimecodeTrack(bool value);
    // The least common multiple with the current KAG size (0 on either side
    // gives 0).
    void kagSize(unsigned int size);
    // False when the low 8 bits are not 0 or the ID is used.
    bool nextBaseTrackID(unsigned int trackID);
    unsigned int nextBaseTrackID() const;
    // Once only. A clip length given for more than one analyzer without a
    // buffer source throws InvalidState.
    Templates::auto_ptr<Source> commit();

private:
    Wrapper_impl* impl_;
};

} // namespace ClipWrapper
} // namespace GenericContainer
} // namespace Velmora
