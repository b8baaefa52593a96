/*
 * Builds the metadata of an OP-Atom file and keeps its operational pattern label in step with the
 * tracks. The public class forwards to an Impl that it owns, and Impl builds on the preface,
 * content storage and metadata of the basic builder. Callers create the material package, may name
 * a file package as the primary one, and then call update(), which refreshes the proxy and derives
 * byte 13 of the label from the tracks. currentOP() therefore reflects the tracks as they were at
 * the last update().
 */
#include "OPBuilders/OPAtomBuilder.h"

#include "Metadata/Structural/ContentStorage.h"
#include "Metadata/Structural/GenericPackage.h"
#include "Metadata/Structural/PackageHelpers.h"
#include "Metadata/Structural/Preface.h"
#include "Metadata/Structural/Sequence.h"
#include "Metadata/Structural/TimelineTrack.h"
#include "OPBuilders/MaterialPackageProxy_impl.h"
#include "OPBuilders/OPAtomBuilder_impl.h"
#include "Templates/WideText.h"

namespace Velmora {
namespace OPBuilders {

namespace {
// Byte 13: a track of several components, and more than one essence track.
const unsigned char SEVERAL_COMPONENTS = 0x01;
const unsigned char SEVERAL_TRACKS = 0x02;
} // namespace

OPAtomBuilder::Impl::Impl(Templates::SharedPtr<MetaMetadata::Dictionary> dictionary,
                          const Templates::wstring& companyName, const Templates::wstring& productName,
                          const Templates::wstring& versionString, const Types::UUID& productUID,
                          const Types::ProductVersion* productVersion, const Types::Timestamp* timestamp)
    : BasicOPBuilder_impl(dictionary, companyName, productName, versionString, productUID, productVersion,
                          timestamp, false, false),
      materialPackage_(nullptr),
      opAtomLabel_(VELMORA_W("06.0E.2B.34.04.01.01.02.0D.01.02.01.10.00.00.00"), Types::DOTTED_HEX)
{
    // The preface gets the label at once, so it names a pattern even before the first update();
    // byte 13 is still 0 here.
    preface_->operationalPattern(&opAtomLabel_);
}

OPAtomBuilder::Impl::~Impl()
{
    delete materialPackage_;
}

MaterialPackageProxy* OPAtomBuilder::Impl::createMaterialPackage(const Utils::TimeCode& startTimecode,
                                                                 const Templates::Rational<int>& editRate)
{
    // The new proxy is complete before the old one is deleted, so a constructor that throws leaves
    // the previous proxy in place. The builder owns the proxy, so a pointer returned by an earlier
    // call is dead after this one.
    MaterialPackageProxy_impl* proxy = new MaterialPackageProxy_impl(
        ProxyBase(metadata_.get(), preface_, identification_, &label_), &timestamp_, startTimecode, editRate,
        nullptr);
    delete materialPackage_;
    materialPackage_ = proxy;
    return proxy;
}

// Picks the package whose tracks decide byte 13: the primary package if it is a material package,
// otherwise the first material package in the content storage, or null if there is none.
Metadata::Structural::MaterialPackage* OPAtomBuilder::Impl::judgedPackage() const
{
    // After topLevelFilePackage() the primary package is a source package, so this cast gives null
    // and the search goes on below.
    Metadata::Structural::MaterialPackage* primary =
        dynamic_cast<Metadata::Structural::MaterialPackage*>(preface_->primaryPackage());
    if (primary != nullptr)
        return primary;
    const unsigned int count = contentStorage_->packagesCount();
    for (unsigned int i = 0; i < count; ++i) {
        Metadata::Structural::MaterialPackage* package =
            dynamic_cast<Metadata::Structural::MaterialPackage*>(contentStorage_->package(i));
        if (package != nullptr)
            return package;
    }
    return nullptr;
}

// Two essence tracks with one component each give byte 13 the value 0x02; if one of them has two
// components it becomes 0x03. The bits are only ORed in, so a bit set by an earlier update() stays
// set.
void OPAtomBuilder::Impl::update()
{
    if (materialPackage_ != nullptr)
        materialPackage_->update();
    // Without a material package the bits stay as they are.
    const Metadata::Structural::MaterialPackage* package = judgedPackage();
    if (package != nullptr) {
        Templates::list<Metadata::Structural::TimelineTrack*> tracks;
        Metadata::Structural::getAllEssenceTracks(*package, tracks);
        for (Templates::list<Metadata::Structural::TimelineTrack*>::const_iterator it = tracks.begin();
             it != tracks.end(); ++it) {
            // A track without a sequence sets no component bit but still counts in tracks.size()
            // below.
            const Metadata::Structural::Sequence* sequence = (*it)->sequence();
            if (sequence != nullptr && sequence->structuralComponentsCount() > 1)
                opAtomLabel_[13] = static_cast<unsigned char>(opAtomLabel_[13] | SEVERAL_COMPONENTS);
        }
        if (tracks.size() > 1)
            opAtomLabel_[13] = static_cast<unsigned char>(opAtomLabel_[13] | SEVERAL_TRACKS);
    }
    preface_->operationalPattern(&opAtomLabel_);
    updateEssenceContainers();
}

OPAtomBuilder::OPAtomBuilder(Templates::SharedPtr<MetaMetadata::Dictionary> dictionary,
                             const Templates::wstring& companyName, const Templates::wstring& productName,
                             const Templates::wstring& versionString, const Types::UUID& productUID,
                             const Types::ProductVersion* productVersion, const Types::Timestamp* timestamp)
    : impl_(new Impl(dictionary, companyName, productName, versionString, productUID, productVersion, timestamp))
{
}

OPAtomBuilder::~OPAtomBuilder()
{
    delete impl_;
}

MaterialPackageProxy* OPAtomBuilder::createMaterialPackage(const Utils::TimeCode& startTimecode,
                                                           const Templates::Rational<int>& editRate)
{
    return impl_->createMaterialPackage(startTimecode, editRate);
}

void OPAtomBuilder::topLevelFilePackage(Metadata::Structural::SourcePackage& package)
{
    impl_->preface_->primaryPackage(&package);
}

Templates::SharedPtr<Metadata::PartitionMetadata> OPAtomBuilder::metadata() const
{
    // The caller shares ownership, so the metadata can outlive the builder.
    return impl_->metadata_;
}

void OPAtomBuilder::update()
{
    impl_->update();
}

const Types::UniversalLabel& OPAtomBuilder::currentOP() const
{
    return impl_->currentOP();
}

} // namespace OPBuilders
} // namespace Velmora
