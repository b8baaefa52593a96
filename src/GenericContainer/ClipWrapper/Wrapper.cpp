#include "GenericContainer/ClipWrapper/Wrapper.h"

#include "Exceptions/Exceptions.h"
#include "GenericContainer/ClipWrapper/Worker_impl.h"
#include "GenericContainer/ClipWrapper/Wrapper_impl.h"
#include "Metadata/Structural/ContentStorage.h"
#include "Metadata/Structural/GenericDescriptor.h"
#include "Metadata/Structural/Preface.h"
#include "Metadata/Structural/SourcePackage.h"
#include "Metadata/Structural/StructuralMetadataKeys.h"
#include "Platform/Portability.h"
#include "Types/Factories/TimeStamp.h"
#include "Types/Factories/UID.h"
#include "Types/Rational.h"
#include "Types/Timestamp.h"
#include "Types/UMID32.h"
#include "Types/UTF16String.h"

#include <limits>

namespace Velmora {
namespace GenericContainer {
namespace ClipWrapper {

using Templates::Rational;
namespace Structural = Metadata::Structural;

namespace {

unsigned long long gcd64(unsigned long long a, unsigned long long b)
{
    while (b != 0) {
        const unsigned long long r = a % b;
        a = b;
        b = r;
    }
    return a;
}

// The least common multiple; 0 on either side gives 0.
unsigned int lcmKAG(unsigned int a, unsigned int b)
{
    if (a == 0 || b == 0)
        return 0;
    const unsigned long long lcm = static_cast<unsigned long long>(a) / gcd64(a, b) * b;
    VELMORA_ASSERT(InvalidValue, lcm <= std::numeric_limits<unsigned int>::max(), "The KAG size does not fit 32 bits");
    return static_cast<unsigned int>(lcm);
}

// The first element number from `first` on that no analyzer of the list has.
unsigned char automaticNumber(const Wrapper_impl::PendingList& list, unsigned int first)
{
    unsigned char number = static_cast<unsigned char>(first);
    for (;;) {
        bool taken = false;
        for (const Wrapper_impl::Pending& p : list)
            if (p.elementNumber == number) {
                taken = true;
                break;
            }
        if (!taken)
            return number;
        ++number;
    }
}

} // namespace

Wrapper_impl::Wrapper_impl(Templates::SharedPtr<Metadata::PartitionMetadata> metadata,
                           Structural::SourcePackage* package, const Types::UniversalLabel& label,
                           const Rational<int>& rate, Templates::SharedPtr<DataIO::BufferSliceSource> buffer,
                           unsigned long long length)
    : ContainerData(metadata, rate, 1, label, package), bufferSource(buffer), clipLength(length)
{
    VELMORA_ASSERT(InvalidValue, rate.numerator() > 0 && rate.denominator() > 0,
                   "The content-package rate must be above 0");
}

unsigned int Wrapper_impl::analyzerCount() const
{
    return static_cast<unsigned int>(compound_.size() + picture_.size() + sound_.size() + data_.size());
}

void Wrapper_impl::add(Templates::SharedPtr<EssenceAnalyzer> analyzer, unsigned char elementNumber)
{
    VELMORA_ASSERT(InvalidValue, analyzer.get() != nullptr, "No analyzer given");
    while (usedTrackIDs.find(nextBaseTrackID_) != usedTrackIDs.end())
        nextBaseTrackID_ += 256;
    usedTrackIDs[nextBaseTrackID_] = 1;
    trackIDOfAnalyzer[analyzer.get()] = nextBaseTrackID_;

    EssenceAnalyzer* a = analyzer.get();
    PendingList* list = nullptr;
    if (dynamic_cast<SystemAnalyzer*>(a)) {
        VELMORA_THROW(InvalidElement, "Trying to add a SystemAnalyzer");
    } else if (dynamic_cast<CompoundAnalyzer*>(a)) {
        if (this -> compound_.size () > Wrapper::MAXIMUM_ITEM_COUNT)
            Exceptions::throwAssertionFailure<Exceptions::IndexOutOfBounds>(
                "this -> compound_.size () <= MAXIMUM_ITEM_COUNT", "Trying to add more CompoundAnalyzers than allowed",
                __FILE__, __LINE__);
        list = &compound_;
    } else if (dynamic_cast<PictureAnalyzer*>(a)) {
        if (this -> picture_.size () > Wrapper::MAXIMUM_ITEM_COUNT)
            Exceptions::throwAssertionFailure<Exceptions::IndexOutOfBounds>(
                "this -> picture_.size () <= MAXIMUM_ITEM_COUNT", "Trying to add more PictureAnalyzers than allowed",
                __FILE__, __LINE__);
        list = &picture_;
    } else if (dynamic_cast<SoundAnalyzer*>(a)) {
        if (this -> sound_.size () > Wrapper::MAXIMUM_ITEM_COUNT)
            Exceptions::throwAssertionFailure<Exceptions::IndexOutOfBounds>(
                "this -> sound_.size () <= MAXIMUM_ITEM_COUNT", "Trying to add more than SoundAnalyzers than allowed",
                __FILE__, __LINE__);
        list = &sound_;
    } else if (dynamic_cast<DataAnalyzer*>(a)) {
        if (this -> data_.size () > Wrapper::MAXIMUM_ITEM_COUNT)
            Exceptions::throwAssertionFailure<Exceptions::IndexOutOfBounds>(
                "this -> data_.size () <= MAXIMUM_ITEM_COUNT", "Trying to add more DataAnalyzers than allowed",
                __FILE__, __LINE__);
        list = &data_;
    }
    if (list) {
        if (firstAnalyzerPending) {
            timecodeAnalyzer = a;
            firstAnalyzerPending = false;
        }
        const unsigned char number =
            elementNumber < 128 ? elementNumber : automaticNumber(*list, static_cast<unsigned int>(list->size() % 256));
        list->push_back(Pending{analyzer, number});
    }
    kagSize = lcmKAG(kagSize, a->requiredKAGSize());
}

void Wrapper_impl::createPackage()
{
    Metadata::PartitionMetadata& metadata = *partitionMetadata;
    Structural::Preface* preface = nullptr;
    try {
        preface = Structural::findPreface(metadata);
    } catch (const Exceptions::NotFound&) {
    }
    Structural::ContentStorage* contentStorage = preface ? preface->contentStorage() : nullptr;
    VELMORA_ASSERT(InvalidFormat, contentStorage != 0, "Preface has no ContentStorage");

    unsigned int materialType = 0x0F;
    if (!compound_.empty() || (!picture_.empty() && !sound_.empty() && !data_.empty()))
        materialType = 0x0D;
    else if (!picture_.empty())
        materialType = picture_.size() == 1 ? 0x05 : 0x06;
    else if (!sound_.empty())
        materialType = sound_.size() == 1 ? 0x08 : 0x09;
    else if (!data_.empty())
        materialType = data_.size() == 1 ? 0x0B : 0x0C;

    auto* package = dynamic_cast<Structural::SourcePackage*>(
        metadata.createMetadataSet(Structural::StructuralMetadataKeys::sourcePackage()));
    VELMORA_ASSERT(InvalidMetadataSet, package != nullptr, "The dictionary makes no SourcePackage");
    namespace UID = Types::Factories::UID;
    const Types::UMID32 umid = UID::generateBasicUMID(static_cast<UID::MaterialType>(materialType), UID::MNMI_SMPTE,
                                                      UID::INMI_PSEUDO_RANDOM_24, UID::TIME_SNAP_VERSION_1, 0);
    package->packageUID(&umid);
    const Types::UTF16String name(Platform::stringToWstring("Source Package").c_str());
    package->packageName(&name);
    const Types::Timestamp now = Types::Factories::TimeStamp::getCurrentDate();
    package->packageCreationDate(&now);
    package->packageModifiedDate(&now);
    contentStorage->appendPackage(package);
    sourcePackage = package;

    if (analyzerCount() > 1) {
        descriptor = dynamic_cast<Structural::MultipleDescriptor*>(
            metadata.createMetadataSet(Structural::StructuralMetadataKeys::multipleDescriptor()));
        VELMORA_ASSERT(InvalidMetadataSet, descriptor != nullptr, "The dictionary makes no MultipleDescriptor");
        const Types::Rational sampleRate(rate_);
        descriptor->sampleRate(&sampleRate);
        descriptor->essenceContainer(&essenceContainerUL);
        package->descriptor(descriptor);
    }
}

void Wrapper_impl::setUpList(PendingList& list)
{
    const unsigned int n = static_cast<unsigned int>(list.size());
    const bool buffered = bufferSource.get() != nullptr;
    for (Pending& pending : list) {
        EssenceAnalyzer& analyzer = *pending.analyzer;
        analyzer.editRate(rate_);
        const bool isValid = analyzer.preload();
        VELMORA_ASSERT(InvalidFormat, isValid, "The essence format is invalid");
        if (analyzer.containsTemporalDependencies()) {
            if (temporalReordering)
                Exceptions::throwAssertionFailure<Exceptions::InvalidFormat>(
                    "temporalReordoring_ == false",
                    "Trying to set two sources with temporal reordoring to the same generic container. MXF only "
                    "allows for one source with temporal reordoring.",
                    __FILE__, __LINE__);
            if (!(analyzer.editRate() == rate_))
                Exceptions::throwAssertionFailure<Exceptions::InvalidFormat>(
                    "preEntry.analyzer -> editRate () == rate_",
                    "Trying to set an essence analyzer with temporal reordoring and with editRate different from "
                    "the content package.",
                    __FILE__, __LINE__);
            temporalReordering = true;
            extendedTable = true;
        }
        unsigned char bytes[16] = {0x06, 0x0E, 0x2B, 0x34, 0x01, 0x02, 0x01, 0x01,
                                   0x0D, 0x01, 0x03, 0x01, 0x00, 0x00, 0x00, 0x00};
        bytes[12] = buffered ? 0x17 : analyzer.itemTypeIdentifier();
        bytes[13] = static_cast<unsigned char>(n);
        bytes[14] = analyzer.essenceElementType();
        bytes[15] = buffered ? 0 : pending.elementNumber;
        const unsigned int trackNumber = (static_cast<unsigned int>(bytes[12]) << 24) |
                                         (static_cast<unsigned int>(bytes[13]) << 16) |
                                         (static_cast<unsigned int>(bytes[14]) << 8) | bytes[15];
        if (partitionMetadata.get()) {
            nextBaseTrackID_ = trackIDOfAnalyzer[pending.analyzer.get()];
            usedTrackIDs[nextBaseTrackID_] = 1;
            analyzer.setMetadata(*partitionMetadata, sourcePackage, trackNumber, nextBaseTrackID_);
            while (usedTrackIDs.find(nextBaseTrackID_) != usedTrackIDs.end())
                nextBaseTrackID_ += 256;
        }
        AnalyzerEntry entry;
        entry.analyzer = pending.analyzer;
        entry.key = analyzer.proposeKey(KLV::Key(bytes));
        const bool cbe = analyzer.isCBE();
        const unsigned int bounded = analyzer.boundedEditUnitSize();
        entry.entryByteCount = buffered || !cbe ? 0 : bounded;
        if (!buffered && (!cbe || bounded == 0))
            extendedTable = true;
        entries.push_back(entry);
    }
}

// ---- Wrapper ----------------------------------------------------------------

Wrapper::Wrapper(Templates::SharedPtr<Metadata::PartitionMetadata> metadata, const Types::UniversalLabel& essenceContainer,
                 const Rational<int>& rate, Templates::SharedPtr<DataIO::BufferSliceSource> bufferSource,
                 unsigned long long clipLength)
    : impl_(new Wrapper_impl(metadata, nullptr, essenceContainer, rate, bufferSource, clipLength))
{
}

Wrapper::Wrapper(Structural::SourcePackage* package, const Types::UniversalLabel& essenceContainer,
                 const Rational<int>& rate, Templates::SharedPtr<DataIO::BufferSliceSource> bufferSource,
                 unsigned long long clipLength)
    : impl_(new Wrapper_impl(Templates::SharedPtr<Metadata::PartitionMetadata>(), package, essenceContainer, rate,
                             bufferSource, clipLength))
{
}

Wrapper::~Wrapper() { delete impl_; }

void Wrapper::addAnalyzer(Templates::SharedPtr<EssenceAnalyzer> analyzer) { impl_->add(analyzer, 128); }

void Wrapper::addAnalyzer(Templates::SharedPtr<EssenceAnalyzer> analyzer, unsigned char elementNumber)
{
    impl_->add(analyzer, elementNumber);
}

void Wrapper::demultiplexerSource(Templates::SharedPtr<DataIO::SliceSource> source, unsigned int readSize)
{
    impl_->demultiplexerSource_ = source;
    impl_->demultiplexerReadSize = readSize;
}

void Wrapper::defaultStartTimecode(bool overrideSourceTimecode, unsigned char hours, unsigned char minutes,
                                   unsigned char seconds, unsigned char frames)
{
    impl_->ContainerData::defaultStartTimecode(overrideSourceTimecode, hours, minutes, seconds, frames);
}

void Wrapper::suppressTimecodeDiscontinuities(bool value) { impl_->ContainerData::suppressTimecodeDiscontinuities(value); }

void Wrapper::generateTimecodeTrack(bool value) { impl_->ContainerData::generateTimecodeTrack(value); }

void Wrapper::kagSize(unsigned int size) { impl_->kagSize = lcmKAG(impl_->kagSize, size); }

bool Wrapper::nextBaseTrackID(unsigned int trackID)
{
    if ((trackID & 0xFF) != 0 || impl_->usedTrackIDs.find(trackID) != impl_->usedTrackIDs.end())
        return false;
    impl_->nextBaseTrackID_ = trackID;
    return true;
}

unsigned int Wrapper::nextBaseTrackID() const { return impl_->nextBaseTrackID_; }

Templates::auto_ptr<Source> Wrapper::commit()
{
    Wrapper_impl& w = *impl_;
    VELMORA_ASSERT(InvalidState, !w.committed, "The clip wrapper was already committed");
    // Without a buffer, one given length cannot cover several clips.
    VELMORA_ASSERT(InvalidState, w.clipLength == 0 || w.analyzerCount() <= 1 || w.bufferSource.get() != nullptr,
                   "A clip length is given for one clip, and there are several analyzers");
    w.committed = true;
    if (w.partitionMetadata.get())
        w.createPackage();
    w.setUpList(w.compound_);
    w.setUpList(w.picture_);
    w.setUpList(w.sound_);
    w.setUpList(w.data_);
    Worker_impl* worker = new Worker_impl(w, w.bufferSource, w.clipLength);
    Templates::auto_ptr<Source> source(worker);
    if (w.demultiplexerSource_.get())
        worker->demultiplexerSource(w.demultiplexerSource_, w.demultiplexerReadSize);
    return source;
}

} // namespace ClipWrapper
} // namespace GenericContainer
} // namespace Velmora
