/*
 * Provides the lookups behind the structural accessors and the generation link that trackable sets
 * have to an Identification. Such links are stored as plain values, so following one means asking
 * the set's owner for a set that holds the same value. Absence is mostly reported as null, whereas
 * a property of the wrong element kind and a missing preface throw.
 */
#include "Metadata/Structural/TrackableMetadataSet.h"

#include "Accessors_impl.h"
#include "Metadata/Element_impl.h"
#include "Metadata/PartitionMetadata.h"
#include "Metadata/Structural/Identification.h"
#include "Metadata/Structural/Preface.h"
#include "Metadata/Structural/StructuralMetadataKeys.h"

namespace Velmora {
namespace Metadata {
namespace Structural {

namespace Accessors {

// Turns the exception for a missing property into null, so callers can test for presence. The
// element remains part of the set.
const Element* elementOf(const MetadataSet& set, const Types::UniversalLabel& label)
{
    try {
        return &set.find(label);
    } catch (const Exceptions::NotFound&) {
        return nullptr;
    }
}

void throwWrongKind(const Types::UniversalLabel& label)
{
    // The label is added in dotted hex so the message tells which property was affected.
    Templates::wstring message =
        Detail::wide("The property is held in another element kind than its accessor reads: ");
    message += label.toString(Types::DOTTED_HEX);
    VELMORA_THROW(InvalidMetaAttribute, message.c_str());
}

// A set without an owner has nothing to search and yields null. If several sets hold the value,
// the first one the owner returns is used.
MetadataSet* firstSet(const MetadataSet& set, const Types::UniversalLabel& label,
                      const Types::SimpleDataType& value)
{
    MetadataSetOwner* owner = set.owner();
    if (!owner)
        return nullptr;
    const Templates::vector<MetadataSet*> found = owner->find(label, value);
    return found.empty() ? nullptr : found.front();
}

// A null target is skipped and adds no empty entry; insertReference() does the same for arrays.
void appendReference(MetadataSet& set, const Types::UniversalLabel& label, MetadataSet* target)
{
    if (target)
        viewForChange<BatchReferenceElement>(set, label).append(target);
}

void insertReference(MetadataSet& set, const Types::UniversalLabel& label, unsigned int index,
                     MetadataSet* target)
{
    if (target)
        viewForChange<ArrayReferenceElement>(set, label).insertAt(index, target);
}

} // namespace Accessors

TrackableMetadataSet::TrackableMetadataSet(const KLV::Key& key,
                                           const MetaMetadata::MetaMetadataSet* definition,
                                           MetadataSetOwner* owner)
    : MetadataSet(key, definition, owner)
{
}

VELMORA_STRUCTURAL_VISITED(TrackableMetadataSet)

Identification* TrackableMetadataSet::generation() const
{
    // Null stands for two cases: the set has no generation UID, or no Identification with that UID
    // was found.
    const Types::UUID* uid = Accessors::value<Types::UUID>(*this, StructuralMetadataULs::generationUID());
    return uid ? Accessors::resolve<Identification>(*this, StructuralMetadataULs::thisGenerationUID(), *uid)
               : nullptr;
}

// Only the UID is handed over, so the identification needs its thisGenerationUID before this call.
void TrackableMetadataSet::generation(const Identification* identification)
{
    Accessors::setValue<Types::UUID>(*this, StructuralMetadataULs::generationUID(),
                                     identification ? identification->thisGenerationUID() : nullptr);
}

void setReferencedMetadataSet(MetadataSet* set, const Types::UniversalLabel& label, const MetadataSet* target)
{
    // Changes an existing reference only; a property the set does not have is not created.
    if (!set || !Accessors::elementOf(*set, label))
        return;
    Accessors::viewForChange<ReferenceElement>(*set, label).set(target);
}

Preface* findPreface(const PartitionMetadata& metadata)
{
    const Templates::vector<MetadataSet*> prefaces = metadata.find(StructuralMetadataKeys::preface());
    if (prefaces.empty())
        VELMORA_THROW(NotFound, "Didn't find MetadataSet with specified key.");
    // Throws if there is no preface set, but returns null if the first one found is not a Preface
    // object, so callers have to check the result.
    return dynamic_cast<Preface*>(prefaces.front());
}

} // namespace Structural
} // namespace Metadata
} // namespace Velmora
