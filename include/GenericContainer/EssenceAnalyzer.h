// The producer interface through which essence enters a generic container
// for writing: one analyzer per essence stream, implemented by the host (the
// library implements it for the system item and for ANC/VBI data). The
// builders ask it for its rate, keys, sizes and metadata at commit; the
// content-package engine pulls its edit units one EditUnit at a time.
#pragma once

#include "GenericContainer/EditUnit.h"
#include "KLV/Key.h"
#include "Platform/Memory.h"
#include "Templates/Rational.h"
#include "Types/UniversalLabel.h"
#include "Utils/SMPTETimeCode.h"

namespace Velmora {
namespace Metadata {
class PartitionMetadata;
namespace Structural {
class FileDescriptor;
class SourcePackage;
}
}
namespace GenericContainer {

class EssenceAnalyzer {
public:
    VELMORA_CLASS_ALLOCATION

    // The generic-container item an analyzer's elements belong to.
    enum EssenceAnalyzerType {
        ANALYZER_SYSTEM = 0,
        ANALYZER_COMPOUND = 1,
        ANALYZER_PICTURE = 2,
        ANALYZER_SOUND = 3,
        ANALYZER_DATA = 4
    };

    EssenceAnalyzer() {}
    EssenceAnalyzer(const EssenceAnalyzer&) {}
    EssenceAnalyzer& operator=(const EssenceAnalyzer&) { return *this; }
    virtual ~EssenceAnalyzer();

    // Set at commit to the content-package rate; an analyzer may keep a finer
    // rate of its own (samples) and report it here.
    virtual Templates::Rational<int> editRate() = 0;
    virtual void editRate(const Templates::Rational<int>& rate) = 0;
    virtual unsigned long long maximumToSkip() const = 0;
    virtual void maximumToSkip(unsigned long long bytes) = 0;
    // Reads what the analyzer needs to answer the questions of commit; false
    // makes the builder refuse it.
    virtual bool preload() = 0;
    // Adds the analyzer's track, sequence, source clip and descriptor to the
    // file package. The result is not used.
    virtual bool setMetadata(Metadata::PartitionMetadata& metadata, Metadata::Structural::SourcePackage* package,
                             unsigned int trackNumber, unsigned int trackID) = 0;
    // Fills the edit unit and sets its valid flag; an edit unit left invalid
    // means there is no more essence. The result is not used.
    virtual bool nextEditUnit(EditUnit& unit) = 0;
    virtual bool finalize() = 0;
    virtual Types::UniversalLabel universalLabel() = 0;
    // True when every element has the size boundedEditUnitSize gives (a size
    // of 0 makes the element variable).
    virtual bool isCBE() const = 0;
    virtual void boundedEditUnitSize(int size) = 0;
    virtual unsigned int boundedEditUnitSize() const = 0;
    // True for the one analyzer whose edit units are stored in coded order.
    virtual bool containsTemporalDependencies() const = 0;
    virtual Utils::TimeCode currentTimeCode() = 0;
    // Bytes 12 and 14 of the element key.
    virtual unsigned char itemTypeIdentifier() const = 0;
    virtual unsigned char essenceElementType() const = 0;
    virtual unsigned int requiredKAGSize() const = 0;
    virtual bool done() = 0;
    virtual EssenceAnalyzerType essenceAnalyzerType() = 0;

    // The key written before every element of this analyzer, given the key
    // the builder derived; by default that key.
    virtual KLV::Key proposeKey(const KLV::Key& key);
    // By default nothing.
    virtual void customizeDescriptor(Metadata::Structural::FileDescriptor& descriptor);
    // By default nothing.
    virtual void setDuration(const Templates::Rational<int>& duration);
    // Seconds; by default -1/1 (unknown).
    virtual Templates::Rational<int> getDuration() const;
    // By default nothing.
    virtual void setPreChargeDuration(const Templates::Rational<int>& duration);
    // Seconds of essence before the start; by default 0/1.
    virtual Templates::Rational<int> getPreChargeDuration() const;
};

// The five kinds: each fixes the item of its elements.
class SystemAnalyzer : public EssenceAnalyzer {
public:
    VELMORA_CLASS_ALLOCATION
    SystemAnalyzer() {}
    SystemAnalyzer(const SystemAnalyzer& other) : EssenceAnalyzer(other) {}
    SystemAnalyzer& operator=(const SystemAnalyzer&) { return *this; }
    ~SystemAnalyzer() override;
    EssenceAnalyzerType essenceAnalyzerType() override;
};

class CompoundAnalyzer : public EssenceAnalyzer {
public:
    VELMORA_CLASS_ALLOCATION
    CompoundAnalyzer() {}
    CompoundAnalyzer(const CompoundAnalyzer& other) : EssenceAnalyzer(other) {}
    CompoundAnalyzer& operator=(const CompoundAnalyzer&) { return *this; }
    ~CompoundAnalyzer() override;
    EssenceAnalyzerType essenceAnalyzerType() override;
};

class PictureAnalyzer : public EssenceAnalyzer {
public:
    VELMORA_CLASS_ALLOCATION
    PictureAnalyzer() {}
    PictureAnalyzer(const PictureAnalyzer& other) : EssenceAnalyzer(other) {}
    PictureAnalyzer& operator=(const PictureAnalyzer&) { return *this; }
    ~PictureAnalyzer() override;
    EssenceAnalyzerType essenceAnalyzerType() override;
};

class SoundAnalyzer : public EssenceAnalyzer {
public:
    VELMORA_CLASS_ALLOCATION
    SoundAnalyzer() {}
    SoundAnalyzer(const SoundAnalyzer& other) : EssenceAnalyzer(other) {}
    SoundAnalyzer& operator=(const SoundAnalyzer&) { return *this; }
    ~SoundAnalyzer() override;
    EssenceAnalyzerType essenceAnalyzerType() override;
    // Never called by the library; a host may implement them empty.
    virtual void soundSlot26() = 0;
    virtual void soundSlot27() = 0;
};

class DataAnalyzer : public EssenceAnalyzer {
public:
    VELMORA_CLASS_ALLOCATION
    DataAnalyzer() {}
    DataAnalyzer(const DataAnalyzer& other) : EssenceAnalyzer(other) {}
    DataAnalyzer& operator=(const DataAnalyzer&) { return *this; }
    ~DataAnalyzer() override;
    EssenceAnalyzerType essenceAnalyzerType() override;
};

} // namespace GenericContainer
} // namespace Velmora
