#include "GenericContainer/Multiplexer/Mux.h"

#include "Exceptions/Exceptions.h"
#include "GenericContainer/ContainerData.h"
#include "GenericContainer/Multiplexer/FrameWorker_impl.h"
#include "GenericContainer/RateRatio.h"
#include "GenericContainer/S436M/ANCPacketsAnalyzer.h"
#include "GenericContainer/S436M/VBIDataAnalyzer.h"
#include "Metadata/Structural/ContentStorage.h"
#include "Metadata/Structural/GenericDescriptor.h"
#include "Metadata/Structural/Preface.h"
#include "Metadata/Structural/SourcePackage.h"
#include "Metadata/Structural/StructuralMetadataKeys.h"
#include "Platform/Portability.h"
#include "Templates/Containers.h"
#include "Types/Factories/TimeStamp.h"
#include "Types/Factories/UID.h"
#include "Types/Rational.h"
#include "Types/Timestamp.h"
#include "Types/UMID32.h"
#include "Types/UTF16String.h"
#include "Utils/Padding.h"

#include <limits>

namespace Velmora {
namespace GenericContainer {
namespace Multiplexer {

using Templates::Rational;
namespace Structural = Metadata::Structural;

namespace {

struct PendingEntry {
    Templates::SharedPtr<EssenceAnalyzer> analyzer;
    bool constantSize;
    Rational<long long> temporalOffset;
    unsigned char elementNumber;
    unsigned int trackID;
};

using PendingList = Templates::list<PendingEntry>;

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
    VELMORA_ASSERT(InvalidValue, lcm <= std::numeric_limits<unsigned int>::max(),
                   "The KAG size does not fit 32 bits");
    return static_cast<unsigned int>(lcm);
}

} // namespace

struct Mux::Impl {
    Impl(Templates::SharedPtr<Metadata::PartitionMetadata> metadata, Structural::SourcePackage* package,
         const Types::UniversalLabel& label, const Rational<int>& rate)
        : data(metadata, rate, 1, label, package)
    {
        VELMORA_ASSERT(InvalidValue, rate.numerator() > 0 && rate.denominator() > 0,
                       "The content-package rate must be above 0");
    }

    ContainerData data;
    Structural::MultipleDescriptor* multipleDescriptor = nullptr;
    bool firstAnalyzer = true;
    unsigned int nextBaseTrackID = 256;
    Templates::map<unsigned int, EssenceAnalyzer*> usedTrackIDs;
    bool systemConstantSize = false;
    bool temporalReordoring_ = false;
    PaddingKind paddingKind = PADD_ELEMENT;
    unsigned int paddingKL = 20;
    PendingList lists[ITEM_KINDS];
    bool useAnalyzerInputOrderToSortContainer = false;
    Templates::list<EssenceAnalyzer::EssenceAnalyzerType> kindOrder;
    Templates::set<int> kindsSeen;
    bool vbiDataAnalyzerExists_ = false;
    bool ancPacketsAnalyzerExists_ = false;
    bool committed = false;

    void addAnalyzer(Templates::SharedPtr<EssenceAnalyzer> analyzer, bool constantSize,
                     const Rational<long long>& temporalOffset, unsigned char elementNumber);
    unsigned char automaticNumber(const PendingList& list, unsigned int first) const;
    // Also gives the analyzer's rate ratio.
    unsigned int entryByteCount(EssenceAnalyzer& analyzer, bool& constantSize, unsigned int kl,
                                long long& ratio) const;
    void createPackage();
    void addSystemEntry();
    void addEssenceEntries(EssenceAnalyzer::EssenceAnalyzerType kind);
};

unsigned char Mux::Impl::automaticNumber(const PendingList& list, unsigned int first) const
{
    // Numbers already taken in the kind are passed over; the kind holds at
    // most 128 analyzers, so a free one is always found.
    unsigned char number = static_cast<unsigned char>(first);
    for (;;) {
        bool taken = false;
        for (const PendingEntry& e : list)
            if (e.elementNumber == number) {
                taken = true;
                break;
            }
        if (!taken)
            return number;
        ++number;
    }
}

void Mux::Impl::addAnalyzer(Templates::SharedPtr<EssenceAnalyzer> analyzer, bool constantSize,
                            const Rational<long long>& temporalOffset, unsigned char elementNumber)
{
    VELMORA_ASSERT(InvalidValue, analyzer.get() != nullptr, "No analyzer given");
    while (usedTrackIDs.find(nextBaseTrackID) != usedTrackIDs.end())
        nextBaseTrackID += 256;
    const unsigned int trackID = nextBaseTrackID;
    usedTrackIDs[trackID] = analyzer.get();

    const EssenceAnalyzer::EssenceAnalyzerType type = analyzer->essenceAnalyzerType();
    if (type == EssenceAnalyzer::ANALYZER_SYSTEM) {
        Templates::SharedPtr<EssenceAnalyzer>& system_ = data.system_;
        VELMORA_ASSERT(AlreadySet, system_.get () == 0, "Trying to add more than one SystemAnalyzer");
        system_ = analyzer;
        data.timecodeAnalyzer = analyzer.get();
        firstAnalyzer = false;
        systemConstantSize = constantSize;
    } else if (type >= EssenceAnalyzer::ANALYZER_COMPOUND && type <= EssenceAnalyzer::ANALYZER_DATA) {
        PendingList& list = lists[type];
        static const char* const conditions[ITEM_KINDS] = {
            "", "compound_.size () <= MAXIMUM_ITEM_COUNT", "picture_.size () <= MAXIMUM_ITEM_COUNT",
            "sound_.size () <= MAXIMUM_ITEM_COUNT", "data_.size () <= MAXIMUM_ITEM_COUNT"};
        static const char* const messages[ITEM_KINDS] = {
            "", "Trying to add more CompoundAnalyzers than allowed", "Trying to add more PictureAnalyzers than allowed",
            "Trying to add more than SoundAnalyzers than allowed", "Trying to add more than DataAnalyzers than allowed"};
        if (list.size() > MAXIMUM_ITEM_COUNT)
            Exceptions::throwAssertionFailure<Exceptions::IndexOutOfBounds>(conditions[type], messages[type],
                                                                            __FILE__, __LINE__);
        unsigned char number = elementNumber;
        if (number >= 128) {
            if (type != EssenceAnalyzer::ANALYZER_DATA) {
                number = automaticNumber(list, static_cast<unsigned int>(list.size() % 256));
            } else if (dynamic_cast<S436M::VBIDataAnalyzer*>(analyzer.get())) {
                VELMORA_ASSERT(InvalidFormat, !vbiDataAnalyzerExists_,
                               "There can be only one VBIDataAnalyzer per Content Package (S436M-4.2).");
                vbiDataAnalyzerExists_ = true;
                number = 1;
            } else if (dynamic_cast<S436M::ANCPacketsAnalyzer*>(analyzer.get())) {
                VELMORA_ASSERT(InvalidFormat, !ancPacketsAnalyzerExists_,
                               "There can be only one ANCPacketsAnalyzer per Content Package (S436M-4.2).");
                ancPacketsAnalyzerExists_ = true;
                number = 1;
            } else {
                number = automaticNumber(list, static_cast<unsigned int>((list.size() + 2) % 256));
            }
        }
        if (firstAnalyzer) {
            data.timecodeAnalyzer = analyzer.get();
            firstAnalyzer = false;
        }
        list.push_back(PendingEntry{analyzer, constantSize, temporalOffset, number, trackID});
    }
    if (kindsSeen.insert(static_cast<int>(type)).second)
        kindOrder.push_back(type);
    data.kagSize = lcmKAG(data.kagSize, analyzer->requiredKAGSize());
}

unsigned int Mux::Impl::entryByteCount(EssenceAnalyzer& analyzer, bool& constantSize, unsigned int kl,
                                       long long& ratio) const
{
    const bool cbe = analyzer.isCBE();
    const unsigned int bounded = analyzer.boundedEditUnitSize();
    ratio = rateRatio(analyzer.editRate(), data.rate_);
    if ((!constantSize && !cbe) || bounded == 0)
        return 0;
    unsigned long long size = static_cast<unsigned long long>(ratio) * bounded + kl;
    unsigned long long result = 0;
    if (paddingKind == PADD_ELEMENT) {
        if (!cbe)
            size += kl;
        // The system item gains no key and length, yet its fill needs room
        // for its own key and length.
        const unsigned long long fill = Utils::alignBytes(data.kagSize, size, paddingKL);
        if (ratio < 2 && fill == 0) {
            constantSize = false;
            result = size;
        } else {
            constantSize = true;
            result = size + fill;
        }
    } else {
        result = ratio > 1 ? 0 : size;
    }
    VELMORA_ASSERT(InvalidValue, result <= std::numeric_limits<unsigned int>::max(),
                   "An element's constant size does not fit 32 bits");
    return static_cast<unsigned int>(result);
}

void Mux::Impl::createPackage()
{
    Metadata::PartitionMetadata& metadata = *data.partitionMetadata;
    Structural::Preface* preface = nullptr;
    try {
        preface = Structural::findPreface(metadata);
    } catch (const Exceptions::NotFound&) {
    }
    Structural::ContentStorage* contentStorage = preface ? preface->contentStorage() : nullptr;
    VELMORA_ASSERT(InvalidFormat, contentStorage != 0, "Preface has no ContentStorage");

    unsigned int essenceAnalyzers = 0;
    unsigned int kindsUsed = 0;
    for (int kind = ITEM_PICTURE; kind <= ITEM_DATA; ++kind) {
        essenceAnalyzers += static_cast<unsigned int>(lists[kind].size());
        kindsUsed += lists[kind].empty() ? 0 : 1;
    }
    essenceAnalyzers += static_cast<unsigned int>(lists[ITEM_COMPOUND].size());
    unsigned int materialType = 0x0F;
    if (!lists[ITEM_COMPOUND].empty() || kindsUsed >= 2)
        materialType = 0x0D;
    else if (!lists[ITEM_PICTURE].empty())
        materialType = lists[ITEM_PICTURE].size() == 1 ? 0x05 : 0x06;
    else if (!lists[ITEM_SOUND].empty())
        materialType = lists[ITEM_SOUND].size() == 1 ? 0x08 : 0x09;
    else if (!lists[ITEM_DATA].empty())
        materialType = lists[ITEM_DATA].size() == 1 ? 0x0B : 0x0C;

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
    data.sourcePackage = package;

    if (essenceAnalyzers > 1) {
        multipleDescriptor = dynamic_cast<Structural::MultipleDescriptor*>(
            metadata.createMetadataSet(Structural::StructuralMetadataKeys::multipleDescriptor()));
        VELMORA_ASSERT(InvalidMetadataSet, multipleDescriptor != nullptr, "The dictionary makes no MultipleDescriptor");
        package->descriptor(multipleDescriptor);
        const Types::Rational sampleRate(data.rate_);
        multipleDescriptor->sampleRate(&sampleRate);
        multipleDescriptor->essenceContainer(&data.essenceContainerUL);
    }
}

void Mux::Impl::addSystemEntry()
{
    EssenceAnalyzer& system = *data.system_;
    system.editRate(data.rate_);
    const bool isValid = system.preload();
    VELMORA_ASSERT(InvalidFormat, isValid, "The essence format is invalid");
    AnalyzerEntry entry;
    entry.analyzer = data.system_;
    entry.systemItem = true;
    bool constantSize = systemConstantSize;
    long long ratio = 1;
    entry.entryByteCount = entryByteCount(system, constantSize, 0, ratio);
    if (ratio > 1) {
        entry.extendedEntry = true;
        data.extendedTable = true;
    }
    entry.fillFollows = constantSize;
    const int systemItemMaximumSize = data.itemPadding[ITEM_SYSTEM];
    if (systemItemMaximumSize > 0) {
        if (static_cast<long long>(entry.entryByteCount) > systemItemMaximumSize)
            Exceptions::throwAssertionFailure<Exceptions::InvalidFormat>(
                "static_cast <Platform::Int32> (entry.entryByteCount) <= systemItemMaximumSize",
                "Trying to force into the GC a system Item maximum value smaller then the system Item size. "
                "Please increate the system item maximum size",
                __FILE__, __LINE__);
        entry.entryByteCount = static_cast<unsigned int>(systemItemMaximumSize);
    }
    data.entries.push_back(entry);
}

void Mux::Impl::addEssenceEntries(EssenceAnalyzer::EssenceAnalyzerType kind)
{
    PendingList& list = lists[kind];
    int& p = data.itemPadding[kind];
    if (list.empty()) {
        p = 0;
        return;
    }
    const unsigned int n = static_cast<unsigned int>(list.size());
    unsigned int index = 0;
    for (PendingEntry& preEntry : list) {
        const bool last = ++index == n;
        bool constantSize = paddingKind != PADD_ELEMENT ? false : preEntry.constantSize;
        EssenceAnalyzer& analyzer = *preEntry.analyzer;
        analyzer.editRate(data.rate_);
        const bool isValid = analyzer.preload();
        VELMORA_ASSERT(InvalidFormat, isValid, "The essence format is invalid");
        if (analyzer.containsTemporalDependencies()) {
            VELMORA_ASSERT(InvalidFormat, temporalReordoring_ == false,
                           "Trying to set two sources with temporal reordoring to the same generic container. MXF "
                           "only allows for one source with temporal reordoring.");
            const Rational<int>& rate_ = data.rate_;
            VELMORA_ASSERT(InvalidFormat, preEntry.analyzer -> editRate () == rate_,
                           "Trying to set an essence analyzer with temporal reordoring and with editRate different "
                           "from the content package.");
            VELMORA_ASSERT(InvalidFormat, preEntry.temporalOffset.numerator () == 0,
                           "A source with temporal reordoring must start at offset zero to the essence container.");
            temporalReordoring_ = true;
        }
        unsigned char bytes[16] = {0x06, 0x0E, 0x2B, 0x34, 0x01, 0x02, 0x01, 0x01,
                                   0x0D, 0x01, 0x03, 0x01, 0x00, 0x00, 0x00, 0x00};
        bytes[12] = analyzer.itemTypeIdentifier();
        bytes[13] = static_cast<unsigned char>(n);
        bytes[14] = analyzer.essenceElementType();
        bytes[15] = preEntry.elementNumber;
        const unsigned int trackNumber = (static_cast<unsigned int>(bytes[12]) << 24) |
                                         (static_cast<unsigned int>(bytes[13]) << 16) |
                                         (static_cast<unsigned int>(bytes[14]) << 8) | bytes[15];
        if (data.partitionMetadata.get())
            analyzer.setMetadata(*data.partitionMetadata, data.sourcePackage, trackNumber, preEntry.trackID);
        AnalyzerEntry entry;
        entry.analyzer = preEntry.analyzer;
        entry.key = analyzer.proposeKey(KLV::Key(bytes));
        entry.temporalOffset = preEntry.temporalOffset;
        long long ratio = 1;
        entry.entryByteCount = entryByteCount(analyzer, constantSize, 20, ratio);
        if (preEntry.temporalOffset.numerator() != 0) {
            const Rational<long long> packages = preEntry.temporalOffset * data.rate_;
            if (packages.denominator() != 1) {
                entry.extendedEntry = true;
                data.extendedTable = true;
            }
            if (preEntry.temporalOffset < 0LL)
                entry.entryByteCount = 0;
        }
        if (ratio > 1) {
            entry.extendedEntry = true;
            data.extendedTable = true;
        }
        entry.padded = last && paddingKind != PADD_ELEMENT && p > 0;
        entry.fillFollows = entry.padded || constantSize;
        entry.itemPadSize = p > 0 ? static_cast<unsigned int>(p) : 0;
        data.entries.push_back(entry);
    }
}

Mux::Mux(Templates::SharedPtr<Metadata::PartitionMetadata> metadata, const Types::UniversalLabel& essenceContainer,
         const Rational<int>& rate)
    : impl_(new Impl(metadata, nullptr, essenceContainer, rate))
{
}

Mux::Mux(Structural::SourcePackage* package, const Types::UniversalLabel& essenceContainer, const Rational<int>& rate)
    : impl_(new Impl(Templates::SharedPtr<Metadata::PartitionMetadata>(), package, essenceContainer, rate))
{
    impl_->data.editUnitPadding = 0;
    for (int& padding : impl_->data.itemPadding)
        padding = 0;
}

Mux::~Mux() { delete impl_; }

void Mux::addAnalyzer(Templates::SharedPtr<EssenceAnalyzer> analyzer, bool constantSize,
                      const Rational<long long>& temporalOffset)
{
    impl_->addAnalyzer(analyzer, constantSize, temporalOffset, 128);
}

void Mux::addAnalyzer(Templates::SharedPtr<EssenceAnalyzer> analyzer, bool constantSize,
                      const Rational<long long>& temporalOffset, unsigned char elementNumber)
{
    impl_->addAnalyzer(analyzer, constantSize, temporalOffset, elementNumber);
}

Templates::auto_ptr<Source> Mux::commit()
{
    Impl& m = *impl_;
    VELMORA_ASSERT(InvalidState, !m.committed, "The multiplexer was already committed");
    m.committed = true;
    ContainerData& d = m.data;
    for (int& padding : d.itemPadding)
        if (padding > 0)
            padding += static_cast<int>(Utils::alignBytes(d.kagSize, static_cast<unsigned int>(padding), m.paddingKL));
    if (d.editUnitPadding > 0)
        d.editUnitPadding +=
            static_cast<int>(Utils::alignBytes(d.kagSize, static_cast<unsigned int>(d.editUnitPadding), m.paddingKL));

    if (d.partitionMetadata.get())
        m.createPackage();
    if (d.system_.get())
        m.addSystemEntry();
    if (m.useAnalyzerInputOrderToSortContainer) {
        for (EssenceAnalyzer::EssenceAnalyzerType kind : m.kindOrder)
            if (kind >= EssenceAnalyzer::ANALYZER_COMPOUND && kind <= EssenceAnalyzer::ANALYZER_DATA)
                m.addEssenceEntries(kind);
        for (int kind = ITEM_COMPOUND; kind <= ITEM_DATA; ++kind)
            if (m.lists[kind].empty())
                d.itemPadding[kind] = 0;
    } else {
        for (int kind = ITEM_COMPOUND; kind <= ITEM_DATA; ++kind)
            m.addEssenceEntries(static_cast<EssenceAnalyzer::EssenceAnalyzerType>(kind));
    }
    if (m.paddingKind == PADD_EDIT_UNIT && !d.entries.empty()) {
        d.entries.back().padded = true;
        d.entries.back().fillFollows = true;
    }
    return Templates::auto_ptr<Source>(new FrameWorker_impl(d));
}

void Mux::paddToElement()
{
    impl_->paddingKind = PADD_ELEMENT;
    impl_->data.editUnitPadding = -1;
    for (int& padding : impl_->data.itemPadding)
        padding = -1;
}

void Mux::paddToItem(int systemSize, int compoundSize, int pictureSize, int soundSize, int dataSize)
{
    impl_->paddingKind = PADD_ITEM;
    impl_->data.editUnitPadding = -1;
    const int sizes[ITEM_KINDS] = {systemSize, compoundSize, pictureSize, soundSize, dataSize};
    for (int i = 0; i < ITEM_KINDS; ++i)
        impl_->data.itemPadding[i] = sizes[i];
}

void Mux::paddToEditUnit(unsigned int size)
{
    impl_->paddingKind = PADD_EDIT_UNIT;
    VELMORA_ASSERT(InvalidValue, size <= static_cast<unsigned int>(std::numeric_limits<int>::max()),
                   "The padded content-package size does not fit 31 bits");
    impl_->data.editUnitPadding = static_cast<int>(size);
    for (int& padding : impl_->data.itemPadding)
        padding = -1;
}

Mux::PaddingKind Mux::paddingType() const { return impl_->paddingKind; }

void Mux::kagSize(unsigned int size) { impl_->data.kagSize = lcmKAG(impl_->data.kagSize, size); }

void Mux::indexFillPackets(bool value) { impl_->data.indexFillPackets = value; }

void Mux::multiplexAllEssence(bool value) { impl_->data.multiplexAllEssence = value; }

void Mux::suppressTimecodeDiscontinuities(bool value) { impl_->data.suppressTimecodeDiscontinuities(value); }

void Mux::defaultStartTimecode(bool overrideSourceTimecode, unsigned char hours, unsigned char minutes,
                               unsigned char seconds, unsigned char frames)
{
    impl_->data.defaultStartTimecode(overrideSourceTimecode, hours, minutes, seconds, frames);
}

void Mux::useAnalyzerInputOrderToSortContainer(bool value) { impl_->useAnalyzerInputOrderToSortContainer = value; }

bool Mux::useAnalyzerInputOrderToSortContainer() const { return impl_->useAnalyzerInputOrderToSortContainer; }

bool Mux::nextBaseTrackID(unsigned int trackID)
{
    if (impl_->usedTrackIDs.find(trackID) != impl_->usedTrackIDs.end())
        return false;
    impl_->nextBaseTrackID = trackID;
    return true;
}

unsigned int Mux::nextBaseTrackID() const { return impl_->nextBaseTrackID; }

} // namespace Multiplexer
} // namespace GenericContainer
} // namespace Velmora
