/*
 * Keeps an index from a property label and value to the sets that hold that value, updated from
 * element events and read through find. Each event is first filtered by isIndexed, which
 * DefaultMetadataIndexListener answers from a fixed set of labels; a visitor then turns the value
 * into an insert or an erase. The index stores bare set pointers, so a set's elements must be
 * reported as removed before the set is destroyed.
 */
#include "Metadata/Listeners/BaseMetadataIndexListener.h"
#include "Metadata/Listeners/DefaultMetadataIndexListener.h"
#include "Metadata/Listeners/NullMetadataListener.h"

#include "../Element_impl.h"
#include "Metadata/Structural/StructuralMetadataULs.h"
#include "MetaMetadata/MetaElement.h"
#include "Types/Visitors/DelegateToBaseVisitor.h"

#include <cstring>

namespace Velmora {
namespace Metadata {

PartitionMetadataListener::~PartitionMetadataListener() {}

namespace Listeners {

CommitableListener::~CommitableListener() {}
MetadataIndexListener::~MetadataIndexListener() {}
NullMetadataListener::~NullMetadataListener() {}
NullCommitableListener::~NullCommitableListener() {}

namespace {

// An index key holds copies: the property's label and the value's bytes.
struct IndexKey {
    Types::UniversalLabel label;
    Templates::vector<unsigned char> bytes;
};

// The bytes are copied because the value may be changed or destroyed while its entry stays in the
// index. An empty value or one without a buffer gives an empty key, so such values under one label
// compare equal. The type takes no part: values of different types with the same bytes match.
IndexKey keyOf(const Types::UniversalLabel& label, const Types::SimpleDataType& value)
{
    IndexKey key = {label, Templates::vector<unsigned char>()};
    const unsigned long long size = Detail::trueSize(value);
    const unsigned char* raw = value.rawBuffer();
    if (size && raw)
        key.bytes.assign(raw, raw + size);
    return key;
}

// Label first, then the shorter value, then the bytes as unsigned numbers.
struct IndexOrder {
    // A shorter value sorts first whatever its bytes: 02 comes before 01 00, and 01 00 before 01
    // 01. memcmp needs equal sizes, which the test above it ensures, and the empty check spares it
    // a null pointer.
    bool operator()(const IndexKey& a, const IndexKey& b) const
    {
        if (a.label < b.label)
            return true;
        if (b.label < a.label)
            return false;
        if (a.bytes.size() != b.bytes.size())
            return a.bytes.size() < b.bytes.size();
        return !a.bytes.empty() && std::memcmp(a.bytes.data(), b.bytes.data(), a.bytes.size()) < 0;
    }
};

// A multimap, as several sets may hold the same value under one label.
typedef Templates::multimap<IndexKey, MetadataSet*, IndexOrder> Index;

} // namespace

struct BaseMetadataIndexListener::Impl {
    VELMORA_CLASS_ALLOCATION
    Index index;

    void insert(const Types::UniversalLabel& label, const Types::SimpleDataType& value, MetadataSet* set)
    {
        index.insert(Index::value_type(keyOf(label, value), set));
    }
    void erase(const Types::UniversalLabel& label, const Types::SimpleDataType& value, MetadataSet* set)
    {
        // Other sets with the same value share the range, so the pointer decides. The next
        // iterator is taken from erase, because the erased one is no longer valid. Entries this
        // set has more than once under the key all go.
        std::pair<Index::iterator, Index::iterator> range = index.equal_range(keyOf(label, value));
        for (Index::iterator i = range.first; i != range.second;) {
            if (i->second == set)
                i = index.erase(i);
            else
                ++i;
        }
    }
};

// Puts a simple value or reference into the index; collections are skipped.
class LoadToMetadataElementMapVisitor : public Types::Visitors::DelegateToBaseVisitor {
public:
    LoadToMetadataElementMapVisitor(const Types::UniversalLabel& label, BaseMetadataIndexListener::Impl& index,
                                    MetadataSet& set)
        : label_(label), index_(index), set_(set)
    {
    }
    using Types::Visitors::DelegateToBaseVisitor::visit;
    void visitSimpleDataType(const Types::SimpleDataType& value) override { index_.insert(label_, value, &set_); }
    void visitCollection(const Types::Collection&) override {}

private:
    // Held by reference, so the visitor must not outlive the event call that makes it.
    const Types::UniversalLabel& label_;
    BaseMetadataIndexListener::Impl& index_;
    MetadataSet& set_;
};

// Takes the entries of a simple value or reference of the set out of the index.
class RemoveFromMetadataElementMapVisitor : public Types::Visitors::DelegateToBaseVisitor {
public:
    RemoveFromMetadataElementMapVisitor(const Types::UniversalLabel& label, BaseMetadataIndexListener::Impl& index,
                                        MetadataSet& set)
        : label_(label), index_(index), set_(set)
    {
    }
    using Types::Visitors::DelegateToBaseVisitor::visit;
    void visitSimpleDataType(const Types::SimpleDataType& value) override { index_.erase(label_, value, &set_); }
    void visitCollection(const Types::Collection&) override {}

private:
    const Types::UniversalLabel& label_;
    BaseMetadataIndexListener::Impl& index_;
    MetadataSet& set_;
};

BaseMetadataIndexListener::BaseMetadataIndexListener() : impl_(new Impl) {}

BaseMetadataIndexListener::~BaseMetadataIndexListener() { delete impl_; }

void BaseMetadataIndexListener::addedElement(MetadataSet& set, const MetaMetadata::MetaElement* definition,
                                             Element&, const Types::BaseType& value)
{
    // Values under labels that are not indexed stop here, before a key is built.
    if (!definition || !isIndexed(definition->universalLabel()))
        return;
    LoadToMetadataElementMapVisitor load(definition->universalLabel(), *impl_, set);
    value.accept(load);
}

void BaseMetadataIndexListener::updatedElement(MetadataSet& set, const MetaMetadata::MetaElement* definition,
                                               Element&, const Types::SimpleDataType& oldValue,
                                               const Types::SimpleDataType& newValue)
{
    if (!definition || !isIndexed(definition->universalLabel()))
        return;
    // The old value goes first. erase takes every matching entry of the set, so with equal old and
    // new values, say 5 and 5, loading first would leave the set with no entry at all.
    RemoveFromMetadataElementMapVisitor remove(definition->universalLabel(), *impl_, set);
    oldValue.accept(remove);
    LoadToMetadataElementMapVisitor load(definition->universalLabel(), *impl_, set);
    newValue.accept(load);
}

void BaseMetadataIndexListener::removedElement(MetadataSet& set, const MetaMetadata::MetaElement* definition,
                                               Element&, const Types::BaseType& value)
{
    if (!definition || !isIndexed(definition->universalLabel()))
        return;
    RemoveFromMetadataElementMapVisitor remove(definition->universalLabel(), *impl_, set);
    value.accept(remove);
}

// A label that is not indexed gives an empty list, as does a value no set holds. The result is a
// copy, so it can still be walked while the caller's edits change the index; the sets are not
// owned.
Templates::vector<MetadataSet*> BaseMetadataIndexListener::find(const Types::UniversalLabel& label,
                                                                const Types::SimpleDataType& value)
{
    Templates::vector<MetadataSet*> found;
    std::pair<Index::const_iterator, Index::const_iterator> range = impl_->index.equal_range(keyOf(label, value));
    for (Index::const_iterator i = range.first; i != range.second; ++i)
        found.push_back(i->second);
    return found;
}

struct DefaultMetadataIndexListener::Labels {
    VELMORA_CLASS_ALLOCATION
    Templates::set<Types::UniversalLabel> labels;
};

DefaultMetadataIndexListener::DefaultMetadataIndexListener() : labels_(new Labels)
{
    try {
        labels_->labels.insert(Structural::StructuralMetadataULs::instanceUID());
        labels_->labels.insert(Structural::StructuralMetadataULs::thisGenerationUID());
        labels_->labels.insert(Structural::StructuralMetadataULs::linkedPackageUID());
        labels_->labels.insert(Structural::StructuralMetadataULs::trackID());
        labels_->labels.insert(Structural::StructuralMetadataULs::packageUID());
    } catch (...) {
        // The destructor does not run when the constructor throws, so labels_ is freed here by
        // hand before the exception goes on.
        delete labels_;
        throw;
    }
}

DefaultMetadataIndexListener::~DefaultMetadataIndexListener() { delete labels_; }

bool DefaultMetadataIndexListener::isIndexed(const Types::UniversalLabel& label)
{
    return labels_->labels.count(label) != 0;
}

} // namespace Listeners
} // namespace Metadata
} // namespace Velmora
