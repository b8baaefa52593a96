/*
 * Writes the current time into the packages and the Preface that lie at or above each changed set,
 * following strong references from child to parent. Events only record sets; commit runs act,
 * which takes a snapshot, builds the parent map in one pass and then walks upwards from each
 * recorded set. All walks of a commit share the map, one timestamp and the visited sets, so the
 * dates written in it are equal and no set is dated twice.
 */
#include "Metadata/Listeners/LastModifiedDateUpdaterListener.h"

#include "CommitableMetadataSetModificationListener_impl.h"
#include "Metadata/ReferenceElement.h"
#include "Metadata/PartitionMetadata.h"
#include "Metadata/Structural/GenericPackage.h"
#include "Metadata/Structural/Preface.h"
#include "Types/Factories/TimeStamp.h"
#include "Types/StrongReference.h"
#include "Types/Timestamp.h"
#include "Types/UUID.h"

namespace Velmora {
namespace Metadata {
namespace Listeners {

class LastModifiedDateUpdaterListener::Impl : public CommitableMetadataSetModificationListener_impl {
public:
    VELMORA_CLASS_ALLOCATION

private:
    typedef Templates::multimap<Types::UUID, MetadataSet*> Parents;

    void act() override;
    // Every set holding a strong reference, by the InstanceUID it names: one
    // pass over the header metadata instead of one per set walked.
    static void collectParents(PartitionMetadata& metadata, Parents& parents);
    void update(MetadataSet* start, const Parents& parents, const Types::Timestamp& now,
                Templates::set<MetadataSet*>& visited);
};

void LastModifiedDateUpdaterListener::Impl::collectParents(PartitionMetadata& metadata, Parents& parents)
{
    for (PartitionMetadata::iterator i = metadata.begin(); i != metadata.end(); ++i) {
        MetadataSet* set = i->second;
        for (MetadataSet::iterator e = set->begin(); e != set->end(); ++e) {
            if (const ReferenceElement* one = dynamic_cast<const ReferenceElement*>(e->second)) {
                // Weak references are left out, so a change does not date sets that merely point
                // at the changed one.
                if (one->value() && dynamic_cast<const Types::StrongReference*>(one->value()))
                    parents.insert(Parents::value_type(one->value()->uuid(), set));
            } else if (const CollectionReferenceElement* many =
                           dynamic_cast<const CollectionReferenceElement*>(e->second)) {
                // A set with several strong references is entered once for each: a set holding B
                // and C gives the pairs B to set and C to set.
                for (int n = 0; n < many->size(); ++n) {
                    const Types::Reference& reference = many->at(static_cast<unsigned int>(n));
                    if (dynamic_cast<const Types::StrongReference*>(&reference))
                        parents.insert(Parents::value_type(reference.uuid(), set));
                }
            }
        }
    }
}

// Dates the set and every set above it; each set once per commit, which also
// ends the walk on a reference cycle.
void LastModifiedDateUpdaterListener::Impl::update(MetadataSet* start, const Parents& parents,
                                                   const Types::Timestamp& now, Templates::set<MetadataSet*>& visited)
{
    // If C changed, B holds C and A holds B, pending goes from C to B to A. A later walk that
    // reaches B stops there, since the first one has already gone on to A.
    Templates::vector<MetadataSet*> pending(1, start);
    while (!pending.empty()) {
        MetadataSet* set = pending.back();
        pending.pop_back();
        if (!visited.insert(set).second)
            continue;
        // Other kinds of set get no date but are still walked through, so a change deep below a
        // package reaches it.
        if (Structural::GenericPackage* package = dynamic_cast<Structural::GenericPackage*>(set))
            package->packageModifiedDate(&now);
        if (Structural::Preface* preface = dynamic_cast<Structural::Preface*>(set))
            preface->lastModifiedDate(&now);
        const Types::UUID* id = set->instanceUID();
        // Without an InstanceUID no reference can name the set, so the walk ends at it.
        if (!id)
            continue;
        // A child named by several sets has several parents, and the walk follows them all.
        std::pair<Parents::const_iterator, Parents::const_iterator> range = parents.equal_range(*id);
        for (Parents::const_iterator p = range.first; p != range.second; ++p)
            pending.push_back(p->second);
    }
}

void LastModifiedDateUpdaterListener::Impl::act()
{
    // Creating or removing sets alone writes no date; an element event is needed.
    if (modified_.empty())
        return;
    PartitionMetadata* m = metadata();
    if (!m)
        return;
    snapshot();
    Parents parents;
    collectParents(*m, parents);
    const Types::Timestamp now = Types::Factories::TimeStamp::getCurrentDate();
    Templates::set<MetadataSet*> visited;
    for (MetadataSet* set : modified_) {
        if (holds(set))
            update(set, parents, now, visited);
    }
    for (MetadataSet* set : created_) {
        if (holds(set))
            update(set, parents, now, visited);
    }
}

LastModifiedDateUpdaterListener::LastModifiedDateUpdaterListener() : impl_(new Impl) {}

LastModifiedDateUpdaterListener::~LastModifiedDateUpdaterListener() { delete impl_; }

// With false the new set stays out of created_, so it counts only once an element event arrives.
// The call is still needed: it takes the address off removed_, without which events of a set built
// there would be ignored.
void LastModifiedDateUpdaterListener::createdMetadataSet(MetadataSet* set) { impl_->created(set, false); }

void LastModifiedDateUpdaterListener::removedMetadataSet(MetadataSet* set) { impl_->removed(set); }

void LastModifiedDateUpdaterListener::addedElement(MetadataSet& set, const MetaMetadata::MetaElement*, Element&,
                                                   const Types::BaseType&)
{
    impl_->modified(set);
}

void LastModifiedDateUpdaterListener::updatedElement(MetadataSet& set, const MetaMetadata::MetaElement*, Element&,
                                                     const Types::Collection&, const Types::Collection&)
{
    impl_->modified(set);
}

void LastModifiedDateUpdaterListener::updatedElement(MetadataSet& set, const MetaMetadata::MetaElement*, Element&,
                                                     const Types::SimpleDataType&, const Types::SimpleDataType&)
{
    impl_->modified(set);
}

void LastModifiedDateUpdaterListener::updatedElementCollection(MetadataSet& set, const MetaMetadata::MetaElement*,
                                                               Element&, const Types::Collection&, unsigned int,
                                                               const Types::BaseType*)
{
    impl_->modified(set);
}

void LastModifiedDateUpdaterListener::removedElement(MetadataSet& set, const MetaMetadata::MetaElement*, Element&,
                                                     const Types::BaseType&)
{
    impl_->modified(set);
}

void LastModifiedDateUpdaterListener::commit() { impl_->commit(); }

} // namespace Listeners
} // namespace Metadata
} // namespace Velmora
