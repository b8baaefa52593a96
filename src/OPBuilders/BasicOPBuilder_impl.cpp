/*
 * Builds the metadata every operational pattern starts from: a preface with one identification and
 * an empty content storage, all created in one PartitionMetadata. The constructor sets these up in
 * order of dependence, since the generation links need the identification's UID. Packages are
 * expected to be added to the content storage later, after which updateEssenceContainers() derives
 * the preface's label list from their descriptors. That list is a snapshot and must be refreshed
 * when packages or descriptors change.
 */
#include "OPBuilders/BasicOPBuilder_impl.h"

#include "Exceptions/Exceptions.h"
#include "Metadata/PartitionDictionary.h"
#include "Metadata/Structural/ContentStorage.h"
#include "Metadata/Structural/GenericDescriptor.h"
#include "Metadata/Structural/GenericPackage.h"
#include "Metadata/Structural/Identification.h"
#include "Metadata/Structural/Preface.h"
#include "Metadata/Structural/StructuralMetadataKeys.h"
#include "Metadata/Structural/StructuralMetadataULs.h"
#include "Packs/PrimerPack.h"
#include "Platform/Portability.h"
#include "Types/Factories/TimeStamp.h"
#include "Types/Factories/UID.h"
#include "Types/Integers.h"
#include "Types/ProductVersion.h"
#include "Types/UTF16String.h"
#include "Types/UUID.h"
#include "Types/VersionType.h"
#include "Utils/Version.h"

namespace Velmora {
namespace OPBuilders {

namespace Keys = Metadata::Structural::StructuralMetadataKeys;
using Metadata::Structural::FileDescriptor;
using Metadata::Structural::MultipleDescriptor;

namespace {

// A null timestamp means the current time, read once, so that all dates set from it agree.
Types::Timestamp takeTimestamp(const Types::Timestamp* timestamp)
{
    return timestamp != nullptr ? *timestamp : Types::Factories::TimeStamp::getCurrentDate();
}

template <typename S>
S* create(Metadata::PartitionMetadata& metadata, const KLV::Key& key)
{
    S* set = dynamic_cast<S*>(metadata.createMetadataSet(key));
    // The cast gives null for a set of another class as well as for no set, so one check covers
    // both.
    VELMORA_ASSERT(InvalidMetadataSet, set != nullptr, "The dictionary does not define a structural set of this key");
    return set;
}

bool allZero(const Types::ProductVersion& version)
{
    return version.major() == 0 && version.minor() == 0 && version.patch() == 0 && version.build() == 0 &&
           version.releaseVersion() == 0;
}

typedef Templates::set<Types::UniversalLabel> LabelSet;

// Sub-descriptors of sub-descriptors too; a descriptor met again (a loop in
// damaged metadata) is not walked twice.
void collectLabels(const FileDescriptor& descriptor, LabelSet& labels,
                   Templates::set<const FileDescriptor*>& visited)
{
    if (!visited.insert(&descriptor).second)
        return;
    // A MultipleDescriptor contributes its own label in addition to those of its sub-descriptors,
    // so the label is taken before the descent. Any descriptor without a label fails the check.
    const Types::UniversalLabel* ul = descriptor.essenceContainer();
    VELMORA_ASSERT(InvalidFormat, ul != 0, "FileDescriptor doesn't have a EssenceContainer UL");
    labels.insert(*ul);
    const MultipleDescriptor* multiple = dynamic_cast<const MultipleDescriptor*>(&descriptor);
    if (multiple == nullptr)
        return;
    const unsigned int count = multiple->subDescriptorsCount();
    for (unsigned int i = 0; i < count; ++i) {
        const FileDescriptor* sub = multiple->subDescriptor(i);
        // The same two sets go down through the recursion, so labels add up over the whole tree.
        if (sub != nullptr)
            collectLabels(*sub, labels, visited);
    }
}

} // namespace

BasicOPBuilder_impl::BasicOPBuilder_impl(Templates::SharedPtr<MetaMetadata::Dictionary> dictionary,
                                         const Templates::wstring& companyName,
                                         const Templates::wstring& productName,
                                         const Templates::wstring& versionString, const Types::UUID& productUID,
                                         const Types::ProductVersion* productVersion,
                                         const Types::Timestamp* timestamp, bool externalEssence, bool nonStream)
    : preface_(nullptr), contentStorage_(nullptr), timestamp_(takeTimestamp(timestamp)), identification_(nullptr),
      label_(externalEssence, nonStream), externalEssence_(externalEssence)
{
    // Built from the inside out: the primer goes into the partition dictionary and that into the
    // partition metadata, which then creates all sets below.
    Templates::auto_ptr<Packs::PrimerPack> primer(new Packs::PrimerPack());
    Templates::auto_ptr<Metadata::PartitionDictionary> partitionDictionary(
        new Metadata::PartitionDictionary(dictionary, primer));
    metadata_ = Templates::SharedPtr<Metadata::PartitionMetadata>(
        new Metadata::PartitionMetadata(partitionDictionary), true);

    preface_ = create<Metadata::Structural::Preface>(*metadata_, Keys::preface());
    preface_->lastModifiedDate(&timestamp_);
    const Types::UInt32 objectModelVersion(1);
    preface_->objectModelVersion(&objectModelVersion);

    identification_ = create<Metadata::Structural::Identification>(*metadata_, Keys::identification());
    // Each builder generates a fresh UID here. It must be set before generation() is called on any
    // set, because that function copies the link value from it.
    const Types::UUID generation =
        Types::Factories::UID::generateUUID(Types::Factories::UID::TIME_SNAP_VERSION_1);
    identification_->thisGenerationUID(&generation);
    const Types::UTF16String company(companyName.c_str());
    identification_->companyName(&company);
    const Types::UTF16String product(productName.c_str());
    identification_->productName(&product);
    // Without a product version, the toolkit version is left unset too.
    if (productVersion != nullptr) {
        identification_->productVersion(productVersion);
        // An all-zero product version is used as the toolkit version as well; any other gets the
        // library's own version. A product version of 1.0.0 thus leads to the numbers from
        // Version, while zeros in all five parts stay zeros in both properties.
        if (allZero(*productVersion))
            identification_->toolkitVersion(productVersion);
        else {
            const Types::ProductVersion library(Version::major(), Version::minor(), Version::patch(),
                                                Version::build(), Version::releaseVersion());
            identification_->toolkitVersion(&library);
        }
    }
    const Types::UTF16String version(versionString.c_str());
    identification_->versionString(&version);
    identification_->productUID(&productUID);
    identification_->modifiedDate(&timestamp_);
    const Templates::wstring platformName = Platform::platformName();
    const Types::UTF16String platform(platformName.c_str());
    identification_->platform(&platform);
    // The current count as index places the entry after the last one.
    preface_->addIdentification(preface_->identificationsCount(), identification_);
    preface_->generation(identification_);

    contentStorage_ = create<Metadata::Structural::ContentStorage>(*metadata_, Keys::contentStorage());
    contentStorage_->generation(identification_);
    preface_->contentStorage(contentStorage_);

    const Types::VersionType prefaceVersion(1, 2);
    preface_->version(&prefaceVersion);

    // The label is only a means: the count goes from 0 to 1 and back to 0, which leaves dmSchemes
    // as a batch with no entries.
    preface_->appendDMScheme(Metadata::Structural::StructuralMetadataULs::null());
    preface_->removeDMScheme(preface_->dmSchemesCount() - 1);
}

BasicOPBuilder_impl::~BasicOPBuilder_impl() {}

// Rebuilds the list from scratch, so repeated calls give the same result and labels of packages
// that are gone disappear. With external essence nothing is collected and the list ends up empty.
void BasicOPBuilder_impl::updateEssenceContainers()
{
    LabelSet labels;
    if (!externalEssence_) {
        // Shared by all packages, so a descriptor reachable from two of them is walked once.
        Templates::set<const FileDescriptor*> visited;
        const unsigned int count = contentStorage_->packagesCount();
        for (unsigned int i = 0; i < count; ++i) {
            // The cast gives null for material packages and for entries that do not resolve, and
            // both are skipped.
            const Metadata::Structural::SourcePackage* package =
                dynamic_cast<const Metadata::Structural::SourcePackage*>(contentStorage_->package(i));
            if (package == nullptr)
                continue;
            // Descriptors that are not file descriptors, such as physical ones, add no label.
            const FileDescriptor* descriptor = dynamic_cast<const FileDescriptor*>(package->descriptor());
            if (descriptor != nullptr)
                collectLabels(*descriptor, labels, visited);
        }
    }
    // Clearing starts only after all labels are collected, so a descriptor that fails its check
    // leaves the old list in place. Removing from the end keeps the index valid as the count
    // shrinks.
    while (preface_->essenceContainersCount() != 0)
        preface_->removeEssenceContainer(preface_->essenceContainersCount() - 1);
    // The set has already dropped duplicates: three descriptors with two different labels give two
    // entries, in the sort order of the labels and not in package order.
    for (LabelSet::const_iterator it = labels.begin(); it != labels.end(); ++it)
        preface_->appendEssenceContainer(*it);
}

} // namespace OPBuilders
} // namespace Velmora
