/*
 * Builds metadata whose operational pattern label is derived from what the packages contain.
 * Callers create material packages through the builder, fill them through the returned proxies,
 * and then call update(), which inspects the packages, adjusts the label, updates each proxy and
 * stores the label in the Preface. GenericOPBuilder itself holds no state beyond impl_ and
 * forwards to it. Because content is examined in update(), it has to run again after packages or
 * tracks change and before the metadata is used.
 */
#include "OPBuilders/GenericOPBuilder.h"

#include "Exceptions/Exceptions.h"
#include "Metadata/Structural/ContentStorage.h"
#include "Metadata/Structural/GenericPackage.h"
#include "Metadata/Structural/PackageHelpers.h"
#include "Metadata/Structural/Preface.h"
#include "Metadata/Structural/Sequence.h"
#include "Metadata/Structural/Track.h"
#include "Metadata/Structural/Wrappings.h"
#include "OPBuilders/ClipData.h"
#include "OPBuilders/GenericOPBuilder_impl.h"
#include "OPBuilders/MaterialPackageProxy_impl.h"
#include "OPBuilders/TrackProxy_impl.h"
#include "Types/UMID32.h"

namespace Velmora {
namespace OPBuilders {

GenericOPBuilder::Impl::Impl(Templates::SharedPtr<MetaMetadata::Dictionary> dictionary,
                             const Templates::wstring& companyName, const Templates::wstring& productName,
                             const Templates::wstring& versionString, const Types::UUID& productUID,
                             const Types::ProductVersion* productVersion, const Types::Timestamp* timestamp,
                             bool externalEssence, bool nonStream)
    : BasicOPBuilder_impl(dictionary, companyName, productName, versionString, productUID, productVersion,
                          timestamp, externalEssence, nonStream),
      externalEssence_(externalEssence), suppressMultipleWrappings_(false)
{
    // Gives the Preface a pattern from the start; update() stores the label again once the content
    // is known.
    preface_->operationalPattern(&label_.label());
}

GenericOPBuilder::Impl::~Impl()
{
    for (Templates::vector<MaterialPackageProxy_impl*>::iterator it = materialPackages_.begin();
         it != materialPackages_.end(); ++it)
        delete *it;
}

MaterialPackageProxy* GenericOPBuilder::Impl::createMaterialPackage(const Utils::TimeCode& startTimecode,
                                                                    const Templates::Rational<int>& editRate,
                                                                    const Types::UMID32* packageUID)
{
    checkEditRate(editRate);
    // The proxy is given the addresses of label_ and timestamp_, so it must not outlive this
    // object. The auto_ptr frees it if push_back throws; after release() the vector is the sole
    // owner.
    Templates::auto_ptr<MaterialPackageProxy_impl> proxy(new MaterialPackageProxy_impl(
        ProxyBase(metadata_.get(), preface_, identification_, &label_), &timestamp_, startTimecode, editRate,
        packageUID));
    materialPackages_.push_back(proxy.get());
    MaterialPackageProxy_impl* result = proxy.release();
    // From the second material package on, the package complexity is at least 3. This is not
    // undone later, since raising is the only change made to it.
    if (materialPackages_.size() > 1)
        label_.raisePackageComplexity(3);
    return result;
}

// True when a single source package holds two or more essence tracks. The count restarts for each
// package, so two packages with one essence track each give false.
bool GenericOPBuilder::Impl::hasMultiTrackSourcePackage() const
{
    bool multiTrack = false;
    const unsigned int packages = contentStorage_->packagesCount();
    for (unsigned int p = 0; p < packages; ++p) {
        const Metadata::Structural::SourcePackage* package =
            dynamic_cast<const Metadata::Structural::SourcePackage*>(contentStorage_->package(p));
        if (package == nullptr)
            continue;
        unsigned int essenceTracks = 0;
        const unsigned int tracks = package->tracksCount();
        for (unsigned int t = 0; t < tracks; ++t) {
            const Metadata::Structural::Track* track = package->track(t);
            VELMORA_ASSERT(InvalidFormat, track != 0, "Track is null");
            const Metadata::Structural::Sequence* seq = track->sequence();
            VELMORA_ASSERT(InvalidFormat, seq != 0, "Track has no sequence");
            const Types::UniversalLabel* definition = seq->dataDefinition();
            VELMORA_ASSERT(InvalidFormat, definition != 0, "Sequence has no Data Definition");
            if (Metadata::Structural::isEssenceDataDefinition(*definition))
                ++essenceTracks;
        }
        // The scan goes on after a hit, so the remaining packages still pass through the null
        // checks above.
        if (essenceTracks >= 2)
            multiTrack = true;
    }
    return multiTrack;
}

// Tells whether the tracks of the one material package draw on different source packages. It
// compares package UIDs, and for each track it looks at the first clip alone.
bool GenericOPBuilder::Impl::gangedSourcePackages() const
{
    // With several material packages the complexity is already 3, so a later raise to 2 would
    // change nothing; with none there are no tracks to compare.
    if (materialPackages_.size() != 1)
        return false;
    const Templates::vector<TrackProxy_impl*>& tracks = materialPackages_.front()->tracks();
    const Types::UMID32* first = nullptr;
    for (Templates::vector<TrackProxy_impl*>::const_iterator it = tracks.begin(); it != tracks.end(); ++it) {
        if ((*it)->clips().empty())
            continue;
        const Types::UMID32* uid = (*it)->clips().front()->sourcePackage()->packageUID();
        if (uid == nullptr)
            continue;
        // The first UID found is the reference for the rest: tracks using A, A, B return true at
        // the third. Tracks without clips or without a UID take no part.
        if (first == nullptr)
            first = uid;
        else if (!(*first == *uid))
            return true;
    }
    return false;
}

void GenericOPBuilder::Impl::update()
{
    // Both qualifier bits are set afresh on each call and can go back to clear, unlike the
    // complexities.
    label_.externalEssence(externalEssence_);
    label_.multiTrack(hasMultiTrackSourcePackage());
    if (gangedSourcePackages())
        label_.raisePackageComplexity(2);
    for (Templates::vector<MaterialPackageProxy_impl*>::iterator it = materialPackages_.begin();
         it != materialPackages_.end(); ++it)
        (*it)->update();
    // Has to come after every change to label_ above, so that the Preface gets the final label.
    preface_->operationalPattern(&label_.label());
    updateEssenceContainers();
    // Filtering follows updateEssenceContainers() so that an entry put in the list by that call is
    // caught too.
    if (suppressMultipleWrappings_) {
        const Types::UniversalLabel& multiple = Metadata::Structural::Wrappings::multipleWrapping();
        // Walks from the end so that a removal does not shift entries still to be visited. i is
        // one above the index because an unsigned index could not step below 0 to end the loop.
        for (unsigned int i = preface_->essenceContainersCount(); i > 0; --i) {
            const Types::UniversalLabel* label = preface_->essenceContainer(i - 1);
            if (label != nullptr && *label == multiple)
                preface_->removeEssenceContainer(i - 1);
        }
    }
}

GenericOPBuilder::GenericOPBuilder(Templates::SharedPtr<MetaMetadata::Dictionary> dictionary,
                                   const Templates::wstring& companyName, const Templates::wstring& productName,
                                   const Templates::wstring& versionString, const Types::UUID& productUID,
                                   const Types::ProductVersion* productVersion, const Types::Timestamp* timestamp,
                                   bool externalEssence, bool nonStream)
    : impl_(new Impl(dictionary, companyName, productName, versionString, productUID, productVersion, timestamp,
                     externalEssence, nonStream))
{
}

GenericOPBuilder::~GenericOPBuilder()
{
    delete impl_;
}

MaterialPackageProxy* GenericOPBuilder::createMaterialPackage(const Utils::TimeCode& startTimecode,
                                                              const Templates::Rational<int>& editRate)
{
    // A null UID makes the proxy generate one.
    return impl_->createMaterialPackage(startTimecode, editRate, nullptr);
}

MaterialPackageProxy* GenericOPBuilder::createMaterialPackage(const Utils::TimeCode& startTimecode,
                                                              const Templates::Rational<int>& editRate,
                                                              const Types::UMID32& packageUID)
{
    // The address is used during the call, so a temporary is acceptable as long as the package
    // does not keep the pointer itself.
    return impl_->createMaterialPackage(startTimecode, editRate, &packageUID);
}

Templates::SharedPtr<Metadata::PartitionMetadata> GenericOPBuilder::metadata() const
{
    return impl_->metadata_;
}

void GenericOPBuilder::update()
{
    impl_->update();
}

const Types::UniversalLabel& GenericOPBuilder::currentOP() const
{
    return impl_->currentOP();
}

void GenericOPBuilder::externalEssence(bool value)
{
    // Impl has a member of the same name that hides the base one, so both are written: update()
    // reads Impl's, and the base class has its own.
    impl_->BasicOPBuilder_impl::externalEssence_ = value;
    impl_->externalEssence_ = value;
}

void GenericOPBuilder::suppressMultipleWrappingsUL(bool value)
{
    impl_->suppressMultipleWrappings_ = value;
}

} // namespace OPBuilders
} // namespace Velmora
