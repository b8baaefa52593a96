/*
 * Collects essence analyzers and turns them into the ordered entry list a frame-wrapping source
 * works from. addAnalyzer sorts each analyzer into a list for its kind, gives it a base track ID
 * and an element number, and widens the KAG; the padding calls record sizes. commit, which works
 * once, rounds the sizes, creates the source package when there is partition metadata, builds one
 * entry per analyzer and passes the data to FrameWorker_impl. Much is put off until commit because
 * element keys depend on the count of their kind and the paddings on the final KAG.
 */
#include "GenericContainer/Multiplexer/Mux.h"

#include "Exceptions/Exceptions.h"
#include "GenericContainer/ContainerData.h"
#include "GenericContainer/ContainerSetup.h"
#include "GenericContainer/Multiplexer/FrameWorker_impl.h"
#include "GenericContainer/RateRatio.h"
#include "GenericContainer/S436M/ANCPacketsAnalyzer.h"
#include "GenericContainer/S436M/VBIDataAnalyzer.h"
#include "Metadata/Structural/GenericDescriptor.h"
#include "Metadata/Structural/SourcePackage.h"
#include "Templates/Containers.h"
#include "Utils/Padding.h"

#include <limits>
#include <string>

namespace Velmora {
namespace GenericContainer {
namespace Multiplexer {

using Templates::Rational;
namespace Structural = Metadata::Structural;

namespace {

// What addAnalyzer settles for an essence analyzer and commit later turns into an AnalyzerEntry.
struct PendingEntry {
    Templates::SharedPtr<EssenceAnalyzer> analyzer;
    bool constantSize;
    Rational<long long> temporalOffset;
    unsigned char elementNumber;
    unsigned int trackID;
};

using PendingList = Templates::list<PendingEntry>;

// A padded size grown to the KAG grid, computed in 64 bits: a size near
// INT_MAX does not fit once rounded.
int kagRounded(unsigned int kag, int size, unsigned int kl)
{
    // size has to be positive, as commit makes sure: cast to unsigned, -1 would become a huge
    // number. 2147483647 with even one byte of fill throws.
    const unsigned long long rounded =
        static_cast<unsigned long long>(size) + Utils::alignBytes(kag, static_cast<unsigned long long>(size), kl);
    if (rounded > static_cast<unsigned long long>(std::numeric_limits<int>::max()))
        VELMORA_THROW(InvalidValue, ("The padded size " + std::to_string(size) + " rounded up to the KAG of " +
                                     std::to_string(kag) + " is " + std::to_string(rounded) +
                                     " bytes, more than 2147483647")
                                        .c_str());
    return static_cast<int>(rounded);
}

} // namespace

struct Mux::Impl {
    Impl(Templates::SharedPtr<Metadata::PartitionMetadata> metadata, Structural::SourcePackage* package,
         const Types::UniversalLabel& label, const Rational<int>& rate)
        : data(metadata, rate, 1, label, package)
    {
        checkPackageRate(rate);
    }

    ContainerData data;
    Structural::MultipleDescriptor* multipleDescriptor = nullptr;
    bool firstAnalyzer = true;
    // Default bases go up in steps of 256, which leaves each analyzer a range of track IDs.
    unsigned int nextBaseTrackID = 256;
    Templates::map<unsigned int, EssenceAnalyzer*> usedTrackIDs;
    bool systemConstantSize = false;
    bool temporalReordoring_ = false;
    PaddingKind paddingKind = PADD_ELEMENT;
    unsigned int paddingKL = 20;
    PendingList lists[ITEM_KINDS];
    bool useAnalyzerInputOrderToSortContainer = false;
    // Holds each kind once, in the order first added: sound, picture, sound gives sound, picture.
    Templates::list<EssenceAnalyzer::EssenceAnalyzerType> kindOrder;
    Templates::set<int> kindsSeen;
    bool vbiDataAnalyzerExists_ = false;
    bool ancPacketsAnalyzerExists_ = false;
    bool committed = false;

    void addAnalyzer(Templates::SharedPtr<EssenceAnalyzer> analyzer, bool constantSize,
                     const Rational<long long>& temporalOffset, unsigned char elementNumber);
    // Also gives the analyzer's rate ratio.
    unsigned int entryByteCount(EssenceAnalyzer& analyzer, bool& constantSize, unsigned int kl,
                                long long& ratio) const;
    void createPackage();
    void addSystemEntry();
    void addEssenceEntries(EssenceAnalyzer::EssenceAnalyzerType kind);
};

void Mux::Impl::addAnalyzer(Templates::SharedPtr<EssenceAnalyzer> analyzer, bool constantSize,
                            const Rational<long long>& temporalOffset, unsigned char elementNumber)
{
    VELMORA_ASSERT(InvalidValue, analyzer.get() != nullptr, "No analyzer given");
    // The ID is not moved on after use, so nextBaseTrackID() reports the one just taken until the
    // next add or a new value. With 256 taken, this loop moves to 512.
    while (usedTrackIDs.find(nextBaseTrackID) != usedTrackIDs.end())
        nextBaseTrackID += 256;
    const unsigned int trackID = nextBaseTrackID;
    usedTrackIDs[trackID] = analyzer.get();

    const EssenceAnalyzer::EssenceAnalyzerType type = analyzer->essenceAnalyzerType();
    if (type == EssenceAnalyzer::ANALYZER_SYSTEM) {
        Templates::SharedPtr<EssenceAnalyzer>& system_ = data.system_;
        VELMORA_ASSERT(AlreadySet, system_.get () == 0, "Trying to add more than one SystemAnalyzer");
        system_ = analyzer;
        // A system analyzer becomes the timecode source even if an essence analyzer held that
        // role, and clearing firstAnalyzer keeps later ones from taking it.
        data.timecodeAnalyzer = analyzer.get();
        firstAnalyzer = false;
        systemConstantSize = constantSize;
    } else if (type >= EssenceAnalyzer::ANALYZER_COMPOUND && type <= EssenceAnalyzer::ANALYZER_DATA) {
        // The analyzer kind doubles as the list index, and commit casts the other way, so the
        // ANALYZER_ and ITEM_ constants must keep matching values.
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
        // 128 and above ask for an automatic number; the three-argument addAnalyzer passes 128 for
        // this.
        if (number >= 128) {
            if (type != EssenceAnalyzer::ANALYZER_DATA) {
                number = automaticElementNumber(list, static_cast<unsigned int>(list.size() % 256));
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
                // With an empty list this passes 2, since 1 is what the VBI and ANC analyzers
                // above get.
                number = automaticElementNumber(list, static_cast<unsigned int>((list.size() + 2) % 256));
            }
        }
        // The first essence analyzer added supplies the timecode unless a system analyzer is added
        // too.
        if (firstAnalyzer) {
            data.timecodeAnalyzer = analyzer.get();
            firstAnalyzer = false;
        }
        list.push_back(PendingEntry{analyzer, constantSize, temporalOffset, number, trackID});
    }
    if (kindsSeen.insert(static_cast<int>(type)).second)
        kindOrder.push_back(type);
    // The KAG takes in each analyzer's requirement, so its final value is known at commit.
    data.kagSize = lcmKAG(data.kagSize, analyzer->requiredKAGSize());
}

// Works out the fixed size of an element in a content package, or 0 when there is none.
// constantSize is read as a wish and, under element padding, written back as whether a fill
// follows. ratio is set before the early return because callers need it even for a size of 0.
unsigned int Mux::Impl::entryByteCount(EssenceAnalyzer& analyzer, bool& constantSize, unsigned int kl,
                                       long long& ratio) const
{
    const bool cbe = analyzer.isCBE();
    const unsigned int bounded = analyzer.boundedEditUnitSize();
    ratio = rateRatio(analyzerRate(analyzer), data.rate_);
    if ((!constantSize && !cbe) || bounded == 0)
        return 0;
    // A rate ratio of 1920, a unit of 6 bytes and a kl of 20 make 11540; 64 bits keep a large
    // product from wrapping at 32.
    unsigned long long size = static_cast<unsigned long long>(ratio) * bounded + kl;
    unsigned long long result = 0;
    if (paddingKind == PADD_ELEMENT) {
        // An element that is not CBE counts kl twice: a bound of 1000 and a kl of 20 give 1040 at
        // ratio 1 before alignment.
        if (!cbe)
            size += kl;
        // The system item gains no key and length, yet its fill needs room
        // for its own key and length.
        const unsigned long long fill = Utils::alignBytes(data.kagSize, size, paddingKL);
        // A single unit that ends on the KAG needs no fill, so the caller's constantSize is turned
        // off; in the other case it is turned on, even if passed as false.
        if (ratio < 2 && fill == 0) {
            constantSize = false;
            result = size;
        } else {
            constantSize = true;
            result = size + fill;
        }
    } else {
        // Outside element padding the size is not aligned, and elements with several units per
        // package report 0.
        result = ratio > 1 ? 0 : size;
    }
    VELMORA_ASSERT(InvalidValue, result <= std::numeric_limits<unsigned int>::max(),
                   "An element's constant size does not fit 32 bits");
    return static_cast<unsigned int>(result);
}

void Mux::Impl::createPackage()
{
    Metadata::PartitionMetadata& metadata = *data.partitionMetadata;
    unsigned int essenceAnalyzers = 0;
    unsigned int kindsUsed = 0;
    // Compound is left out of kindsUsed because one compound analyzer settles the material type by
    // itself. Picture with sound counts two kinds and gives 0x0D; a lone sound analyzer gives
    // 0x08, two give 0x09.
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

    Structural::SourcePackage* package = createContainerSourcePackage(metadata, materialType);
    // Stored before the entries are built, since addEssenceEntries passes it to setMetadata.
    data.sourcePackage = package;

    if (essenceAnalyzers > 1)
        multipleDescriptor = createMultipleDescriptor(metadata, *package, data.rate_, data.essenceContainerUL);
}

void Mux::Impl::addSystemEntry()
{
    EssenceAnalyzer& system = *data.system_;
    setUpAnalyzerRate(system, data.rate_);
    AnalyzerEntry entry;
    entry.analyzer = data.system_;
    entry.systemItem = true;
    bool constantSize = systemConstantSize;
    long long ratio = 1;
    // kl is 0 here, so the size is the system item's bare units plus any fill.
    entry.entryByteCount = entryByteCount(system, constantSize, 0, ratio);
    if (ratio > 1) {
        entry.extendedEntry = true;
        data.extendedTable = true;
    }
    entry.fillFollows = constantSize;
    // A positive system padding is a fixed size: with 512, an item of 400 bytes is raised to 512,
    // while one of 600 throws.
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
    // A reference, so clearing it for an empty kind changes the shared container data.
    int& p = data.itemPadding[kind];
    if (list.empty()) {
        p = 0;
        return;
    }
    const unsigned int n = static_cast<unsigned int>(list.size());
    unsigned int index = 0;
    for (PendingEntry& preEntry : list) {
        const bool last = ++index == n;
        // Under item or edit-unit padding, single elements get no fill of their own, whatever
        // addAnalyzer was told.
        bool constantSize = paddingKind != PADD_ELEMENT ? false : preEntry.constantSize;
        EssenceAnalyzer& analyzer = *preEntry.analyzer;
        setUpAnalyzerRate(analyzer, data.rate_);
        if (analyzer.containsTemporalDependencies()) {
            // The check sees whether an earlier analyzer already reorders, so the flag is set
            // after it.
            checkReorderingAnalyzer(analyzer, data.rate_, temporalReordoring_);
            VELMORA_ASSERT(InvalidFormat, preEntry.temporalOffset.numerator () == 0,
                           "A source with temporal reordoring must start at offset zero to the essence container.");
            temporalReordoring_ = true;
        }
        const unsigned char itemType = analyzer.itemTypeIdentifier();
        const unsigned char elementType = analyzer.essenceElementType();
        unsigned int trackNumber = 0;
        // n, the number of elements of this kind, goes into the making of the key, which is why
        // keys wait until every analyzer is in.
        const KLV::Key key =
            essenceElementKey(itemType, static_cast<unsigned char>(n), elementType, preEntry.elementNumber, trackNumber);
        if (data.partitionMetadata.get())
            analyzer.setMetadata(*data.partitionMetadata, data.sourcePackage, trackNumber, preEntry.trackID);
        AnalyzerEntry entry;
        entry.analyzer = preEntry.analyzer;
        entry.key = analyzer.proposeKey(key);
        entry.temporalOffset = preEntry.temporalOffset;
        long long ratio = 1;
        entry.entryByteCount = entryByteCount(analyzer, constantSize, 20, ratio);
        if (preEntry.temporalOffset.numerator() != 0) {
            // An offset of 1/50 s at 25 packages per second is half a package and needs an
            // extended entry; 2/25 s is two whole packages and by itself does not.
            const Rational<long long> packages = preEntry.temporalOffset * data.rate_;
            if (packages.denominator() != 1) {
                entry.extendedEntry = true;
                data.extendedTable = true;
            }
            // A negative offset gives up the constant size.
            if (preEntry.temporalOffset < 0LL)
                entry.entryByteCount = 0;
        }
        if (ratio > 1) {
            entry.extendedEntry = true;
            data.extendedTable = true;
        }
        // Item padding goes to the last element of the kind; with edit-unit padding p is -1, so
        // this stays false and commit marks the last entry instead.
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
    // This form has no partition metadata, so commit neither creates a package nor calls
    // setMetadata, and its paddings start at 0.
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
    // Set before the work starts, so a commit that throws cannot be repeated.
    m.committed = true;
    ContainerData& d = m.data;
    // The system item never ends by itself: the container ends with an
    // essence stream.
    if (d.system_.get()) {
        bool essence = false;
        for (int kind = ITEM_COMPOUND; kind <= ITEM_DATA; ++kind)
            essence = essence || !m.lists[kind].empty();
        if (!essence)
            VELMORA_THROW(InvalidState, "A multiplexer needs an essence analyzer besides the system item, which "
                                        "never ends");
    }
    // Must come before the entries are built, which copy or compare these sizes. Values of 0 and
    // -1 mean no fixed size and are left as they are.
    for (int& padding : d.itemPadding)
        if (padding > 0)
            padding = kagRounded(d.kagSize, padding, m.paddingKL);
    if (d.editUnitPadding > 0)
        d.editUnitPadding = kagRounded(d.kagSize, d.editUnitPadding, m.paddingKL);

    if (d.partitionMetadata.get())
        m.createPackage();
    // The system entry goes in first, ahead of the essence in either sort order.
    if (d.system_.get())
        m.addSystemEntry();
    if (m.useAnalyzerInputOrderToSortContainer) {
        // kindOrder may also list the system kind, whose entry is already in.
        for (EssenceAnalyzer::EssenceAnalyzerType kind : m.kindOrder)
            if (kind >= EssenceAnalyzer::ANALYZER_COMPOUND && kind <= EssenceAnalyzer::ANALYZER_DATA)
                m.addEssenceEntries(kind);
        // Kinds never added are missing from kindOrder, so addEssenceEntries did not clear their
        // padding.
        for (int kind = ITEM_COMPOUND; kind <= ITEM_DATA; ++kind)
            if (m.lists[kind].empty())
                d.itemPadding[kind] = 0;
    } else {
        for (int kind = ITEM_COMPOUND; kind <= ITEM_DATA; ++kind)
            m.addEssenceEntries(static_cast<EssenceAnalyzer::EssenceAnalyzerType>(kind));
    }
    // The fill to the full package size comes after the last entry, whatever its kind.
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
    // Listed in the order of the ITEM_ constants, which index itemPadding.
    const int sizes[ITEM_KINDS] = {systemSize, compoundSize, pictureSize, soundSize, dataSize};
    for (int i = 0; i < ITEM_KINDS; ++i)
        impl_->data.itemPadding[i] = sizes[i];
}

void Mux::paddToEditUnit(unsigned int size)
{
    impl_->paddingKind = PADD_EDIT_UNIT;
    // The size is kept as a signed int, where -1 stands for none.
    VELMORA_ASSERT(InvalidValue, size <= static_cast<unsigned int>(std::numeric_limits<int>::max()),
                   "The padded content-package size does not fit 31 bits");
    impl_->data.editUnitPadding = static_cast<int>(size);
    for (int& padding : impl_->data.itemPadding)
        padding = -1;
}

Mux::PaddingKind Mux::paddingType() const { return impl_->paddingKind; }

// Combined with the value held so far, not put in its place, so requirements of analyzers already
// added stay in force.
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
    // An ID already given out is refused and the current base stays.
    if (impl_->usedTrackIDs.find(trackID) != impl_->usedTrackIDs.end())
        return false;
    impl_->nextBaseTrackID = trackID;
    return true;
}

unsigned int Mux::nextBaseTrackID() const { return impl_->nextBaseTrackID; }

} // namespace Multiplexer
} // namespace GenericContainer
} // namespace Velmora
