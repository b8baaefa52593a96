// Sources, an index generator and header metadata for driving the writers
// from tests, fuzz targets and benchmarks: each source replays a script of
// content units. Header-only, so targets outside the test support library
// can use it; building header metadata needs the standard dictionary.
#pragma once

#include "DataIO/Chain.h"
#include "DataIO/ChainDataSinkAdapter.h"
#include "DataIO/DataSink.h"
#include "DataIO/Memory/MemoryBlockFactory.h"
#include "DataIO/Slice.h"
#include "Exceptions/Exceptions.h"
#include "GenericContainer/Source.h"
#include "GenericStream/Source.h"
#include "MXFIO/FutureUpdater.h"
#include "MXFIO/IndexTableGenerator.h"
#include "Metadata/PartitionDictionary.h"
#include "Metadata/PartitionMetadata.h"
#include "Metadata/Structural/ContentStorage.h"
#include "Metadata/Structural/GenericPackage.h"
#include "Metadata/Structural/Preface.h"
#include "Metadata/Structural/StructuralMetadataKeys.h"
#include "Packs/PrimerPack.h"
#include "Types/UMID32.h"
#include "Types/UniversalLabel.h"
#include "Utils/Padding.h"

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace VelmoraTest {

// One content unit of a script.
struct ScriptedUnit {
    // Value bytes of one element KLV (key + 4-byte length + value); -1 for a
    // unit with no bytes.
    long long valueSize = 100;
    bool more = true;        // what next returns
    bool splitAllowed = true;
    long long durationNum = 1; // seconds, as a fraction
    long long durationDen = 25;
    bool updater = false;
    bool throws = false; // next throws std::runtime_error-like library exception
};

// Counts what the writers do to a source, after the source is gone.
struct SourceLog {
    int nextCalls = 0;
    int finalizeCalls = 0;
    unsigned long long bytes = 0;
};

// Appends a frame-wrapped element KLV of valueSize bytes: its 20 leading
// bytes in a small block, the value as a slice of a shared payload block.
class ElementMaker {
public:
    explicit ElementMaker(unsigned char itemType = 0x15) : key_{0x06, 0x0e, 0x2b, 0x34, 0x01, 0x02, 0x01, 0x01,
                                                               0x0d, 0x01, 0x03, 0x01, itemType, 0x01, 0x05, 0x01}
    {
    }

    void append(Velmora::DataIO::Chain& chain, unsigned long long valueSize)
    {
        using namespace Velmora;
        DataIO::BlockHolder head = DataIO::Memory::MemoryBlockFactory::instance().create(20);
        unsigned char* h = head.block()->data();
        std::memcpy(h, key_, 16);
        h[16] = 0x83;
        h[17] = static_cast<unsigned char>(valueSize >> 16);
        h[18] = static_cast<unsigned char>(valueSize >> 8);
        h[19] = static_cast<unsigned char>(valueSize);
        chain.push_back(Templates::auto_ptr<DataIO::Slice>(new DataIO::Slice(head.block(), 0, 20)));
        if (valueSize == 0)
            return;
        if (payload_.block() == nullptr || payload_.block()->size() < valueSize) {
            payload_ = DataIO::Memory::MemoryBlockFactory::instance().create(valueSize);
            for (unsigned long long i = 0; i < valueSize; ++i)
                payload_.block()->data()[i] = static_cast<unsigned char>(i * 7 + 3);
        }
        chain.push_back(Templates::auto_ptr<DataIO::Slice>(new DataIO::Slice(payload_.block(), 0, valueSize)));
    }

private:
    unsigned char key_[16];
    Velmora::DataIO::BlockHolder payload_;
};

class RecordingUpdater : public Velmora::MXFIO::FutureUpdater {
public:
    void update(unsigned long long position, unsigned long long& patchPosition, Velmora::DataIO::Chain&) override
    {
        patchPosition = position;
    }
    bool ready() const override { return true; }
};

// Index segments as one KLV per partition: bodyBytes in every header and
// body partition, footerBytes in the final one (0: none). Or, when segment
// bytes are given, those bytes in the final partition.
class ScriptedIndexGenerator : public Velmora::MXFIO::IndexTableGenerator {
public:
    ScriptedIndexGenerator(unsigned bodyBytes, unsigned footerBytes) : body_(bodyBytes), footer_(footerBytes)
    {
        if ((body_ != 0 && body_ < 20) || (footer_ != 0 && footer_ < 20))
            throw std::invalid_argument("an index KLV needs 20 bytes");
    }
    explicit ScriptedIndexGenerator(const std::vector<unsigned char>& footerSegments)
        : body_(0), footer_(static_cast<unsigned>(footerSegments.size())), footerSegments_(footerSegments)
    {
    }

    void updateIndex() override { ++updates; }
    unsigned int rawIndexByteCount(bool finalPartition) const override { return finalPartition ? footer_ : body_; }
    void writeIndexSegments(bool finalPartition, Velmora::DataIO::DataSink& sink) override
    {
        if (finalPartition && !footerSegments_.empty()) {
            sink.write(footerSegments_.data(), footerSegments_.size());
            return;
        }
        const unsigned size = finalPartition ? footer_ : body_;
        std::vector<unsigned char> klv(size, 0);
        static const unsigned char key[16] = {0x06, 0x0e, 0x2b, 0x34, 0x02, 0x53, 0x01, 0x01,
                                              0x0d, 0x01, 0x02, 0x01, 0x01, 0x10, 0x01, 0x00};
        std::memcpy(klv.data(), key, 16);
        const unsigned value = size - 20;
        klv[16] = 0x83;
        klv[17] = static_cast<unsigned char>(value >> 16);
        klv[18] = static_cast<unsigned char>(value >> 8);
        klv[19] = static_cast<unsigned char>(value);
        sink.write(klv.data(), klv.size());
    }
    void indexSID(unsigned int sid) override { calls += "indexSID " + std::to_string(sid) + ";"; }
    void bodySID(unsigned int sid) override { calls += "bodySID " + std::to_string(sid) + ";"; }
    void indexStrategies(Velmora::MXFIO::IndexTableGeneration a, Velmora::MXFIO::IndexTableGeneration b,
                         Velmora::MXFIO::IndexTableSegmentType t) override
    {
        calls += "strategies " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(t) + ";";
    }
    Velmora::MXFIO::IndexTableSegmentType indexSegmentType() override
    {
        return Velmora::MXFIO::INDEX_SEGMENT_VARIABLE;
    }
    bool indexesAfterEndOfEssence() const override { return footer_ != 0; }

    std::string calls;
    int updates = 0;

private:
    unsigned body_;
    unsigned footer_;
    std::vector<unsigned char> footerSegments_;
};

// Plays a script for the scripted sources: one unit per call, its bytes,
// split flag and duration, counted in the log.
class ScriptPlayer {
public:
    ScriptPlayer(std::vector<ScriptedUnit> units, SourceLog* log, unsigned char itemType)
        : units_(std::move(units)), log_(log), maker_(itemType)
    {
    }

    // Null, with nothing written, once the script is over; throws for a unit
    // scripted to throw.
    const ScriptedUnit* play(Velmora::DataIO::Chain& output, bool& splitAllowed,
                             Velmora::Templates::Rational<long long>& duration)
    {
        if (log_)
            ++log_->nextCalls;
        if (next_ >= units_.size())
            return nullptr;
        const ScriptedUnit& unit = units_[next_++];
        if (unit.throws)
            VELMORA_THROW(InvalidValue, "scripted failure");
        if (unit.valueSize >= 0) {
            maker_.append(output, static_cast<unsigned long long>(unit.valueSize));
            if (log_)
                log_->bytes += 20 + static_cast<unsigned long long>(unit.valueSize);
        }
        splitAllowed = unit.splitAllowed;
        duration = Velmora::Templates::Rational<long long>(unit.durationNum, unit.durationDen);
        return &unit;
    }
    bool done() const { return next_ >= units_.size(); }
    void finalized()
    {
        if (log_)
            ++log_->finalizeCalls;
    }

private:
    std::vector<ScriptedUnit> units_;
    size_t next_ = 0;
    SourceLog* log_;
    ElementMaker maker_;
};

// Replays its script; after the script it answers false with no bytes.
// When the script says so, the units come with a recording updater.
class ScriptedEssenceSource : public Velmora::GenericContainer::Source {
public:
    ScriptedEssenceSource(std::vector<ScriptedUnit> units, Velmora::Metadata::Structural::SourcePackage* package,
                          unsigned kag, SourceLog* log = nullptr,
                          Velmora::MXFIO::IndexTableGenerator* generator = new ScriptedIndexGenerator(0, 0))
        : script_(std::move(units), log, 0x15), package_(package), kag_(kag), generator_(generator),
          label_(labelBytes()), rate_(25, 1)
    {
    }

    bool next(Velmora::DataIO::Chain& output, bool& splitAllowed,
              Velmora::Templates::SharedPtr<Velmora::MXFIO::FutureUpdater>& updater,
              Velmora::Templates::Rational<long long>& duration) override
    {
        updater.reset();
        const ScriptedUnit* unit = script_.play(output, splitAllowed, duration);
        if (!unit) {
            duration = 0;
            return false;
        }
        if (unit->updater)
            updater = Velmora::Templates::SharedPtr<Velmora::MXFIO::FutureUpdater>(new RecordingUpdater(), true);
        return unit->more;
    }
    bool done() const override { return script_.done(); }
    unsigned int kagSize() const override { return kag_; }
    void finalize() override { script_.finalized(); }
    Velmora::Metadata::Structural::SourcePackage& sourcePackage() override { return *package_; }
    const Velmora::Types::UniversalLabel& essenceContainerUL() const override { return label_; }
    const Velmora::Templates::Rational<int>& packageRate() const override { return rate_; }
    bool isCBE() const override { return false; }
    Velmora::MXFIO::IndexTableGenerator* indexTableGenerator() override { return generator_.get(); }
    void indexTableGenerator(Velmora::Templates::auto_ptr<Velmora::MXFIO::IndexTableGenerator> generator) override
    {
        generator_ = generator;
    }

private:
    static const unsigned char* labelBytes()
    {
        static const unsigned char b[16] = {0x06, 0x0e, 0x2b, 0x34, 0x04, 0x01, 0x01, 0x02,
                                            0x0d, 0x01, 0x03, 0x01, 0x02, 0x04, 0x60, 0x01};
        return b;
    }

    ScriptPlayer script_;
    Velmora::Metadata::Structural::SourcePackage* package_;
    unsigned kag_;
    Velmora::Templates::auto_ptr<Velmora::MXFIO::IndexTableGenerator> generator_;
    Velmora::Types::UniversalLabel label_;
    Velmora::Templates::Rational<int> rate_;
};

// A generic stream replaying its script (item type 0x17: data).
class ScriptedStreamSource : public Velmora::GenericStream::Source {
public:
    ScriptedStreamSource(std::vector<ScriptedUnit> units, unsigned kag, SourceLog* log = nullptr)
        : script_(std::move(units), log, 0x17), kag_(kag)
    {
    }

    bool next(Velmora::DataIO::Chain& output, bool& splitAllowed,
              Velmora::Templates::SharedPtr<Velmora::MXFIO::FutureUpdater>& updater,
              Velmora::Templates::Rational<long long>& duration) override
    {
        updater.reset();
        const ScriptedUnit* unit = script_.play(output, splitAllowed, duration);
        return unit && unit->more;
    }
    bool done() const override { return script_.done(); }
    unsigned int kagSize() const override { return kag_; }

private:
    ScriptPlayer script_;
    unsigned kag_;
};

// n frame-wrapped units of valueSize bytes, 1/25 s each.
inline std::vector<ScriptedUnit> frames(unsigned n, long long valueSize = 100)
{
    ScriptedUnit unit;
    unit.valueSize = valueSize;
    return std::vector<ScriptedUnit>(n, unit);
}

// Minimal header metadata for writing: a Preface with an operational
// pattern and one essence-container label, its content storage and
// `packages` source packages (returned through `out`).
inline Velmora::Templates::SharedPtr<Velmora::Metadata::PartitionMetadata>
writerMetadata(Velmora::Templates::SharedPtr<Velmora::MetaMetadata::Dictionary> dictionary, unsigned packages,
               std::vector<Velmora::Metadata::Structural::SourcePackage*>& out)
{
    using namespace Velmora;
    namespace Keys = Metadata::Structural::StructuralMetadataKeys;
    Templates::auto_ptr<Packs::PrimerPack> primer(new Packs::PrimerPack);
    Templates::auto_ptr<Metadata::PartitionDictionary> pd(new Metadata::PartitionDictionary(dictionary, primer));
    Templates::SharedPtr<Metadata::PartitionMetadata> m(new Metadata::PartitionMetadata(pd), true);
    Metadata::Structural::Preface* preface =
        dynamic_cast<Metadata::Structural::Preface*>(m->createMetadataSet(Keys::preface()));
    Metadata::Structural::ContentStorage* storage =
        dynamic_cast<Metadata::Structural::ContentStorage*>(m->createMetadataSet(Keys::contentStorage()));
    static const unsigned char op[16] = {0x06, 0x0e, 0x2b, 0x34, 0x04, 0x01, 0x01, 0x01,
                                         0x0d, 0x01, 0x02, 0x01, 0x01, 0x01, 0x09, 0x00};
    static const unsigned char container[16] = {0x06, 0x0e, 0x2b, 0x34, 0x04, 0x01, 0x01, 0x02,
                                                0x0d, 0x01, 0x03, 0x01, 0x02, 0x04, 0x60, 0x01};
    const Types::UniversalLabel opLabel(op);
    preface->operationalPattern(&opLabel);
    preface->appendEssenceContainer(Types::UniversalLabel(container));
    preface->contentStorage(storage);
    for (unsigned p = 0; p < packages; ++p) {
        Metadata::Structural::SourcePackage* package =
            dynamic_cast<Metadata::Structural::SourcePackage*>(m->createMetadataSet(Keys::sourcePackage()));
        unsigned char umid[32] = {0x06, 0x0a, 0x2b, 0x34, 0x01, 0x01, 0x01, 0x05, 0x01, 0x01, 0x0d, 0x20, 0x13};
        umid[31] = static_cast<unsigned char>(p + 1);
        const Types::UMID32 uid(umid);
        package->packageUID(&uid);
        storage->appendPackage(package);
        out.push_back(package);
    }
    return m;
}

} // namespace VelmoraTest
