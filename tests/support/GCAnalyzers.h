// Analyzers for the generic-container tests: synthetic constant-size
// pictures and 16-bit PCM (with their tracks and descriptors), scriptable
// misbehaviour, and a log of every call the engine makes.
#pragma once

#include "GenericContainer/EditUnit.h"
#include "GenericContainer/EssenceAnalyzer.h"
#include "GenericContainer/NullEssenceProvider.h"
#include "Templates/Rational.h"
#include "Templates/SharedPtr.h"
#include "Types/UniversalLabel.h"
#include "Utils/SMPTETimeCode.h"

#include <string>
#include <vector>

namespace Velmora {
namespace Metadata {
namespace Structural {
class FileDescriptor;
class TimelineTrack;
} // namespace Structural
} // namespace Metadata
} // namespace Velmora

namespace GCTesting {

using Velmora::Templates::Rational;

// The byte at offset i of synthetic stream `seed`.
unsigned char syntheticByte(unsigned int seed, unsigned long long i);
std::vector<unsigned char> syntheticBytes(unsigned int seed, unsigned long long offset, unsigned long long n);

// Frame-wrapped essence-container labels the tests use.
const Velmora::Types::UniversalLabel& mpeg2FrameWrapped();
const Velmora::Types::UniversalLabel& pcmFrameWrapped();
const Velmora::Types::UniversalLabel& pcmClipWrapped();
const Velmora::Types::UniversalLabel& multipleWrappings();

struct Settings {
    // 0/1: the analyzer keeps the package rate it is given.
    Rational<int> ownRate;
    // Bytes of each edit unit (a picture) or of each sample (sound).
    unsigned int unitSize = 1000;
    // Edit units it delivers before it answers done.
    unsigned long long units = 10;
    // Samples per edit unit for sound analyzers.
    unsigned int samplesPerUnit = 1;
    bool cbe = true;
    // boundedEditUnitSize; 0 means unitSize.
    unsigned int bounded = 0;
    unsigned char itemType = 0x15;
    // 0: the kind's own (0x05, an MPEG-2 frame-wrapped picture; 0x01 otherwise).
    unsigned char elementType = 0;
    // The edit rate of the analyzer's track; 0/1: the package rate, which
    // every track of an interleaved file package shares, whatever rate the
    // analyzer keeps.
    Rational<int> trackRate;
    unsigned int requiredKAG = 1;
    Rational<int> precharge;
    // getDuration; -1/1 unknown.
    Rational<int> duration = Rational<int>(-1, 1);
    bool temporalDependencies = false;
    // Timecode of the first edit unit; undefined: none.
    Velmora::Utils::TimeCode startTimecode;
    // When not empty: the timecode of each edit unit in turn (and the start).
    std::vector<Velmora::Utils::TimeCode> timecodes;
    // Stops delivering after `units` yet never answers done.
    bool neverDone = false;
    // When not 0/1: the duration of every edit unit instead of 1/rate.
    Rational<int> unitDuration;
    bool useUnitDuration = false;
    // Sizes of the edit units in turn (variable size); empty: unitSize.
    std::vector<unsigned int> sizes;
    unsigned int seed = 1;
    // Shared by the analyzers of one test; every call is appended.
    std::vector<std::string>* log = nullptr;
    std::string name = "a";
    bool preloadResult = true;
    // Each edit unit is one KLV of its own (a system metadata pack), as the
    // system item delivers it.
    bool keyed = false;
    // Sound for a clip wrapper: the clip-wrapped label in its descriptor and
    // element type 0x02.
    bool clipWrapped = false;
};

// One analyzer class for every kind: the kind's own base, the scripted
// answers, null essence of the unit size.
template <typename Kind>
class Scripted : public Kind, public Velmora::GenericContainer::NullEssenceProvider {
public:
    VELMORA_CLASS_ALLOCATION

    explicit Scripted(const Settings& settings);
    ~Scripted() override;

    Rational<int> editRate() override;
    void editRate(const Rational<int>& rate) override;
    unsigned long long maximumToSkip() const override { return 0; }
    void maximumToSkip(unsigned long long) override {}
    bool preload() override;
    bool setMetadata(Velmora::Metadata::PartitionMetadata& metadata,
                     Velmora::Metadata::Structural::SourcePackage* package, unsigned int trackNumber,
                     unsigned int trackID) override;
    bool nextEditUnit(Velmora::GenericContainer::EditUnit& unit) override;
    bool finalize() override;
    Velmora::Types::UniversalLabel universalLabel() override;
    bool isCBE() const override;
    void boundedEditUnitSize(int) override {}
    unsigned int boundedEditUnitSize() const override;
    bool containsTemporalDependencies() const override;
    Velmora::Utils::TimeCode currentTimeCode() override;
    unsigned char itemTypeIdentifier() const override;
    unsigned char essenceElementType() const override;
    unsigned int requiredKAGSize() const override;
    bool done() override;
    Velmora::Templates::Rational<int> getDuration() const override;
    Velmora::Templates::Rational<int> getPreChargeDuration() const override;
    void setPreChargeDuration(const Rational<int>& duration) override;
    void fillNullEditUnit(Velmora::GenericContainer::EditUnit& unit) override;

    Settings settings;
    Rational<int> rate;
    unsigned long long delivered = 0;
    unsigned long long bytesDelivered = 0;
    unsigned long long nullUnits = 0;
    Rational<int> givenPrecharge = Rational<int>(-1, 1);
    unsigned int trackNumber = 0;
    unsigned int trackID = 0;
    Velmora::Metadata::Structural::TimelineTrack* track = nullptr;
    Velmora::Metadata::Structural::FileDescriptor* descriptor = nullptr;
    // Start of every block handed out, to check that no byte was copied.
    std::vector<const unsigned char*> blocks;

protected:
    void record(const char* call) const;
    virtual Velmora::Metadata::Structural::FileDescriptor*
    makeDescriptor(Velmora::Metadata::PartitionMetadata& metadata) = 0;
    virtual const Velmora::Types::UniversalLabel& dataDefinition() const = 0;
    virtual unsigned char defaultElementType() const { return 0x01; }

private:
    Rational<int> ownRate() const;
    Rational<int> trackRate() const;
    // The essence delivered so far in edit units of the track.
    long long trackUnits() const;
};

class PictureAnalyzer : public Scripted<Velmora::GenericContainer::PictureAnalyzer> {
public:
    explicit PictureAnalyzer(const Settings& settings);

protected:
    Velmora::Metadata::Structural::FileDescriptor* makeDescriptor(Velmora::Metadata::PartitionMetadata& m) override;
    const Velmora::Types::UniversalLabel& dataDefinition() const override;
    unsigned char defaultElementType() const override { return 0x05; }
};

// 16-bit PCM (BWF), one channel, in samples at 48 kHz.
class PCMAnalyzer : public Scripted<Velmora::GenericContainer::SoundAnalyzer> {
public:
    explicit PCMAnalyzer(Settings settings);
    void soundSlot26() override {}
    void soundSlot27() override {}

protected:
    Velmora::Metadata::Structural::FileDescriptor* makeDescriptor(Velmora::Metadata::PartitionMetadata& m) override;
    const Velmora::Types::UniversalLabel& dataDefinition() const override;
    unsigned char defaultElementType() const override { return settings.clipWrapped ? 0x02 : 0x01; }
};

class DataAnalyzer : public Scripted<Velmora::GenericContainer::DataAnalyzer> {
public:
    explicit DataAnalyzer(const Settings& settings);

protected:
    Velmora::Metadata::Structural::FileDescriptor* makeDescriptor(Velmora::Metadata::PartitionMetadata& m) override;
    const Velmora::Types::UniversalLabel& dataDefinition() const override;
};

class SystemAnalyzer : public Scripted<Velmora::GenericContainer::SystemAnalyzer> {
public:
    explicit SystemAnalyzer(const Settings& settings);

protected:
    Velmora::Metadata::Structural::FileDescriptor* makeDescriptor(Velmora::Metadata::PartitionMetadata&) override
    {
        return nullptr;
    }
    const Velmora::Types::UniversalLabel& dataDefinition() const override;
};

template <typename A>
Velmora::Templates::SharedPtr<Velmora::GenericContainer::EssenceAnalyzer> shared(A* analyzer)
{
    return Velmora::Templates::SharedPtr<Velmora::GenericContainer::EssenceAnalyzer>(analyzer, true);
}

} // namespace GCTesting

#include "DataIO/SliceSource.h"

namespace GCTesting {

// A slice source over a copy of the bytes, in pieces of at most `piece`.
class MemorySliceSource : public Velmora::DataIO::SliceSource {
public:
    VELMORA_CLASS_ALLOCATION
    MemorySliceSource(const std::vector<unsigned char>& bytes, unsigned long long piece = ~0ULL);
    ~MemorySliceSource() override;
    Velmora::Templates::auto_ptr<Velmora::DataIO::Slice> read(unsigned long long howMuch) override;
    unsigned long long absoluteOffset() const override { return offset_; }
    bool endOfStream() const override { return offset_ >= size_; }
    unsigned long long skip(unsigned long long howMuch) override;

private:
    Velmora::DataIO::Block* block_;
    unsigned long long size_;
    unsigned long long offset_ = 0;
    unsigned long long piece_;
};

inline Velmora::Templates::SharedPtr<Velmora::DataIO::SliceSource>
sliceSource(const std::vector<unsigned char>& bytes, unsigned long long piece = ~0ULL)
{
    return Velmora::Templates::SharedPtr<Velmora::DataIO::SliceSource>(new MemorySliceSource(bytes, piece), true);
}

} // namespace GCTesting
