// Arbitrary bytes as a partition's header metadata read with the standard
// dictionary, then the whole-graph operations: deep clones of its sets into
// fresh header metadata refer only to sets there, each under an identifier
// of its own; a cascading deletion from the Preface leaves no reference to a
// removed identifier; the commit listeners stamp what is left, and commit
// again harmlessly once the header metadata is gone.
#include "../MetadataFuzzing.h"
#include "StandardDictionary.h"

#include "DataIO/Memory/MemoryDataSink.h"
#include "Exceptions/Exceptions.h"
#include "Metadata/Element.h"
#include "Metadata/Listeners/GenerationUIDWriterListener.h"
#include "Metadata/Listeners/LastModifiedDateUpdaterListener.h"
#include "Metadata/Listeners/MetadataSetRelationshipManager.h"
#include "Metadata/MetadataSet.h"
#include "Metadata/MetadataKeys.h"
#include "Metadata/PartitionDictionary.h"
#include "Metadata/PartitionMetadata.h"
#include "Metadata/ReferenceElement.h"
#include "Packs/PrimerPack.h"
#include "Types/StrongReference.h"
#include "Types/UUID.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <vector>

using namespace Velmora;
using Metadata::Element;
using Metadata::MetadataSet;
using Metadata::PartitionMetadata;

namespace {

// Every reference an element holds (strong only when strongOnly).
void referencesOf(const Element& element, bool strongOnly, std::vector<Types::UUID>& out)
{
    // An element is either a single reference or a collection of them; an element of neither kind
    // adds nothing to out.
    if (const Metadata::ReferenceElement* one = dynamic_cast<const Metadata::ReferenceElement*>(&element)) {
        // A single reference may have no value, so it is tested before its type and identifier are
        // read.
        if (one->value() && (!strongOnly || dynamic_cast<const Types::StrongReference*>(one->value())))
            out.push_back(one->value()->uuid());
    } else if (const Metadata::CollectionReferenceElement* many =
                   dynamic_cast<const Metadata::CollectionReferenceElement*>(&element)) {
        for (int i = 0; i < many->size(); ++i) {
            const Types::Reference& r = many->at(static_cast<unsigned int>(i));
            if (!strongOnly || dynamic_cast<const Types::StrongReference*>(&r))
                out.push_back(r.uuid());
        }
    }
}

void referencesOf(const MetadataSet& set, bool strongOnly, std::vector<Types::UUID>& out)
{
    // An entry can map to a null element, which is skipped.
    for (MetadataSet::const_iterator e = set.begin(); e != set.end(); ++e) {
        if (e->second)
            referencesOf(*e->second, strongOnly, out);
    }
    // Invalid elements sit in a range of their own, so without this second walk their references
    // would escape both checks.
    for (Element* const* e = set.invalidBegin(); e != set.invalidEnd(); ++e)
        referencesOf(**e, strongOnly, out);
}

// How many sets hold each identifier.
std::map<Types::UUID, int> identifiers(const PartitionMetadata& m)
{
    std::map<Types::UUID, int> ids;
    for (PartitionMetadata::const_iterator i = m.begin(); i != m.end(); ++i) {
        // Sets without an instance identifier are left out, so the map can total fewer than the
        // sets in m. A count of 2 means two sets share one identifier.
        if (const Types::UUID* id = i->second->instanceUID())
            ++ids[*id];
    }
    return ids;
}

void checkClones(PartitionMetadata& m)
{
    // The target starts with its own dictionary and an empty primer pack, so the sets found in it
    // later come from the clones below.
    Templates::auto_ptr<Metadata::PartitionDictionary> dictionary(new Metadata::PartitionDictionary(
        VelmoraDictionary::standardDictionary(), Templates::auto_ptr<Packs::PrimerPack>(new Packs::PrimerPack())));
    PartitionMetadata target(dictionary);
    std::vector<const MetadataSet*> sources;
    // At most 16 sets are cloned, which bounds the work, since each deep clone can bring along the
    // sets it refers to.
    for (PartitionMetadata::const_iterator i = m.begin(); i != m.end() && sources.size() < 16; ++i)
        sources.push_back(i->second);
    for (const MetadataSet* source : sources) {
        try {
            // Sources may refer to one another, so a set can be cloned more than once into the
            // same target; each copy still needs a distinct identifier. A clone that throws does
            // not stop the others, and whatever it left in the target is checked too.
            source->clone(true, &target);
        } catch (const Exceptions::BaseException&) {
        }
    }
    const std::map<Types::UUID, int> ids = identifiers(target);
    for (const auto& id : ids) {
        if (id.second != 1)
            std::abort();
    }
    for (PartitionMetadata::const_iterator i = target.begin(); i != target.end(); ++i) {
        std::vector<Types::UUID> strong;
        // Only strong references must resolve within the target; a weak one that points elsewhere
        // is accepted.
        referencesOf(*i->second, true, strong);
        for (const Types::UUID& id : strong) {
            if (!ids.count(id))
                std::abort();
        }
    }
}

void checkCascade(PartitionMetadata& m)
{
    // The manager is built on m and registered with it before the deletion that it carries out.
    Templates::SharedPtr<Metadata::Listeners::MetadataSetRelationshipManager> manager(
        new Metadata::Listeners::MetadataSetRelationshipManager(&m), true);
    m.addMetadataListener(manager, true);
    const Templates::vector<MetadataSet*> prefaces = m.find(Metadata::MetadataKeys::preface());
    if (prefaces.empty())
        return;
    // Taken before the deletion because arbitrary input may already hold references to sets that
    // never existed. If the identifiers were A, B, C and only C remains, a reference from C to B
    // aborts, while one to an unknown D passes.
    const std::map<Types::UUID, int> before = identifiers(m);
    try {
        manager->cascadeDelete(prefaces.front());
    } catch (const Exceptions::BaseException&) {
        // A cascade that throws may have stopped halfway, so the graph is not held to the rule
        // below.
        return;
    }
    const std::map<Types::UUID, int> after = identifiers(m);
    for (PartitionMetadata::const_iterator i = m.begin(); i != m.end(); ++i) {
        std::vector<Types::UUID> all;
        // Weak references count here as well, unlike in the clone check.
        referencesOf(*i->second, false, all);
        for (const Types::UUID& id : all) {
            if (before.count(id) && !after.count(id))
                std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Input that yields no header metadata ends the run here, before anything dereferences it.
    Templates::auto_ptr<PartitionMetadata> m = MetadataFuzzing::loadHeaderMetadata(data, size);
    if (!m.get())
        return 0;
    // Runs first, while the graph is still whole; the cascade later removes sets from it.
    checkClones(*m);
    // These local shared pointers keep both listeners alive after m is destroyed, which the last
    // two commits rely on.
    Templates::SharedPtr<Metadata::Listeners::GenerationUIDWriterListener> generation(
        new Metadata::Listeners::GenerationUIDWriterListener, true);
    Templates::SharedPtr<Metadata::Listeners::LastModifiedDateUpdaterListener> dates(
        new Metadata::Listeners::LastModifiedDateUpdaterListener, true);
    m->addMetadataListener(generation, false);
    m->addMetadataListener(dates, false);
    checkCascade(*m);
    try {
        // If this commit throws, the next one is skipped, but serialization is still tried.
        dates->commit();
        generation->commit();
    } catch (const Exceptions::BaseException&) {
    }
    try {
        // The size is computed before writing and must equal the number of bytes the sink then
        // receives; an exception from either call skips the comparison.
        const unsigned long long expected = m->serializedSize(true, true);
        DataIO::Memory::MemoryDataSink sink;
        m->serialize(sink, true, PartitionMetadata::FORWARD_REFERENCES_DEPTH_FIRST, true);
        if (sink.serializedSize() != expected)
            std::abort();
    } catch (const Exceptions::BaseException&) {
    }
    // Destroys the metadata while the listeners live on. The commits that follow stand outside any
    // try block, so an exception from them would end the run as a failure.
    m.reset();
    dates->commit();
    generation->commit();
    return 0;
}
