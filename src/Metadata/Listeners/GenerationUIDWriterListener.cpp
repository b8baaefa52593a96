/*
 * Stamps the sets created or changed since the last commit with the generation UID of an
 * Identification. The event methods only record sets through the shared base; the work happens in
 * commit, which runs act: it takes a snapshot, settles the Identification and its UID, then stamps
 * each recorded set still held. The Identification stays in impl_ between commits while the
 * metadata holds it, until reset or setIdentification changes it: if the first commit makes one
 * with UID A, the second stamps A again.
 */
#include "Metadata/Listeners/GenerationUIDWriterListener.h"

#include "CommitableMetadataSetModificationListener_impl.h"
#include "Exceptions/Exceptions.h"
#include "Metadata/PartitionMetadata.h"
#include "Metadata/SimpleElement.h"
#include "Metadata/Structural/Identification.h"
#include "Metadata/Structural/Preface.h"
#include "Metadata/Structural/StructuralMetadataKeys.h"
#include "Metadata/Structural/StructuralMetadataULs.h"
#include "Metadata/Structural/TrackableMetadataSet.h"
#include "Types/Factories/UID.h"
#include "Types/UUID.h"

namespace Velmora {
namespace Metadata {
namespace Listeners {

class GenerationUIDWriterListener::Impl : public CommitableMetadataSetModificationListener_impl {
public:
    VELMORA_CLASS_ALLOCATION

    Impl() : identification(nullptr) {}

    // Not owned; generation checks it against the snapshot before it is used, since the metadata
    // may have destroyed the set.
    Structural::Identification* identification;

private:
    void act() override;
    // The identification to stamp with, made when there is none (or the
    // header metadata no longer holds it), and given a ThisGenerationUID
    // when it lacks one.
    const Types::UUID& generation(PartitionMetadata& metadata);
    void stamp(MetadataSet& set, const Types::UUID& generation);
};

namespace {

Types::UUID newGeneration()
{
    return Types::UUID(Types::Factories::UID::generateUUID(Types::Factories::UID::TIME_SNAP_VERSION_1));
}

} // namespace

const Types::UUID& GenerationUIDWriterListener::Impl::generation(PartitionMetadata& metadata)
{
    // Only the address is compared here, so a destroyed Identification is not read. This needs the
    // snapshot that act takes beforehand; with an empty one even a valid Identification would be
    // dropped and a second one made.
    if (identification && !holds(identification))
        identification = nullptr;
    if (!identification) {
        Structural::Preface* preface = Structural::findPreface(metadata);
        if (!preface)
            VELMORA_THROW(NotFound, "The set with the Preface key is no Preface");
        Structural::Identification* made = dynamic_cast<Structural::Identification*>(
            metadata.createMetadataSet(Structural::StructuralMetadataKeys::identification()));
        if (!made)
            VELMORA_THROW(InvalidMetadataSet, "The set made with the Identification key is no Identification");
        const Types::UUID uid = newGeneration();
        made->thisGenerationUID(&uid);
        // The count serves as the position: it is 2 when two Identifications exist, so the new one
        // follows them.
        preface->addIdentification(preface->identificationsCount(), made);
        // Kept at once: a later failure must not make a second one.
        identification = made;
        // Must follow the assignment above, because stamp hands the member to a trackable set. The
        // commit flag keeps the edit of the Preface out of modified_, so the Preface is stamped
        // here.
        stamp(*preface, uid);
    }
    // An Identification supplied through setIdentification may come without a UID; one that has a
    // UID keeps it.
    if (!identification->thisGenerationUID()) {
        const Types::UUID uid = newGeneration();
        identification->thisGenerationUID(&uid);
    }
    return *identification->thisGenerationUID();
}

void GenerationUIDWriterListener::Impl::stamp(MetadataSet& set, const Types::UUID& uid)
{
    // A definition without the property (a host dictionary may lack it, for
    // trackable sets too) leaves the set as it is.
    Element* element = nullptr;
    try {
        element = &set.find(Structural::StructuralMetadataULs::generationUID());
    } catch (const Exceptions::NotFound&) {
        return;
    }
    if (Structural::TrackableMetadataSet* trackable = dynamic_cast<Structural::TrackableMetadataSet*>(&set)) {
        // A trackable set takes the Identification itself; uid serves only the plain property
        // below.
        trackable->generation(identification);
        return;
    }
    if (SimpleElement* simple = dynamic_cast<SimpleElement*>(element))
        simple->set(Templates::auto_ptr<Types::SimpleDataType>(new Types::UUID(uid)), false);
}

void GenerationUIDWriterListener::Impl::act()
{
    // Removals alone make no new generation.
    if (created_.empty() && modified_.empty())
        return;
    PartitionMetadata* m = metadata();
    if (!m)
        return;
    snapshot();
    // A copy, so that edits made while stamping cannot change or free the value in use.
    const Types::UUID uid = generation(*m);
    // A set created and then edited is in both lists and is stamped twice, with the same UID each
    // time.
    for (MetadataSet* set : modified_) {
        if (holds(set))
            stamp(*set, uid);
    }
    for (MetadataSet* set : created_) {
        if (holds(set))
            stamp(*set, uid);
    }
}

GenerationUIDWriterListener::GenerationUIDWriterListener() : impl_(new Impl) {}

GenerationUIDWriterListener::~GenerationUIDWriterListener() { delete impl_; }

void GenerationUIDWriterListener::reset() { impl_->identification = nullptr; }

void GenerationUIDWriterListener::setIdentification(Structural::Identification* identification)
{
    impl_->identification = identification;
}

void GenerationUIDWriterListener::metadataSetKey(KLV::Key&) {}

// With true, new sets enter created_, so even a set without later element events gets stamped.
void GenerationUIDWriterListener::createdMetadataSet(MetadataSet* set) { impl_->created(set, true); }

void GenerationUIDWriterListener::removedMetadataSet(MetadataSet* set) { impl_->removed(set); }

void GenerationUIDWriterListener::addedElement(MetadataSet& set, const MetaMetadata::MetaElement*, Element&,
                                               const Types::BaseType&)
{
    impl_->modified(set);
}

void GenerationUIDWriterListener::updatedElement(MetadataSet& set, const MetaMetadata::MetaElement*, Element&,
                                                 const Types::Collection&, const Types::Collection&)
{
    impl_->modified(set);
}

void GenerationUIDWriterListener::updatedElement(MetadataSet& set, const MetaMetadata::MetaElement*, Element&,
                                                 const Types::SimpleDataType&, const Types::SimpleDataType&)
{
    impl_->modified(set);
}

void GenerationUIDWriterListener::updatedElementCollection(MetadataSet& set, const MetaMetadata::MetaElement*,
                                                           Element&, const Types::Collection&, unsigned int,
                                                           const Types::BaseType*)
{
    impl_->modified(set);
}

void GenerationUIDWriterListener::removedElement(MetadataSet& set, const MetaMetadata::MetaElement*, Element&,
                                                 const Types::BaseType&)
{
    impl_->modified(set);
}

void GenerationUIDWriterListener::commit() { impl_->commit(); }

} // namespace Listeners
} // namespace Metadata
} // namespace Velmora
