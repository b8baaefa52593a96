/*
 * Stores metadata definitions in maps: local tags and labels in both directions, elements by label
 * and sets by key. Adding under a known key replaces the entry, and the find methods return
 * pointers to stored data, or null when there is none. Elements are handed over and owned as
 * pointers, while sets are copied in. The property searches go through a whole map and compare
 * text.
 */
#include "MetaMetadata/Dictionary.h"

#include "Exceptions/Exceptions.h"
#include "MetaMetadata/WideText_impl.h"

namespace Velmora {
namespace MetaMetadata {

struct Dictionary::Impl {
    VELMORA_CLASS_ALLOCATION
    LocalTags tags;
    // The reverse of tags, kept so that a tag can be found from its label without a search through
    // all entries.
    Templates::map<Types::UniversalLabel, Types::LocalTag> labelTags;
    // Raw owning pointers: the destructor of Dictionary deletes them, not this struct.
    MetaElements elements;
    MetaMetadataSets sets;
    // Elements replaced by a later add: attributes may still refer to them.
    Templates::vector<MetaElement*> replaced;
};

namespace {

// Whether the candidate binds name to exactly value; a candidate without the
// property does not match.
bool hasProperty(const PropertyMap& candidate, const Templates::wstring& name,
                 const Templates::wstring& value)
{
    const unsigned short* text;
    try {
        // The lookup reports a missing property by throwing, so the exception is an ordinary
        // outcome here.
        text = candidate.getProperty(name.c_str());
    } catch (const Exceptions::NotFound&) {
        return false;
    }
    return value == text;
}

} // namespace

Dictionary::Dictionary() : impl_(new Impl) {}

Dictionary::~Dictionary()
{
    // Current and replaced elements both live until here, so a pointer from findMetaElement is
    // valid as long as the dictionary. Deleting a null entry does nothing.
    for (MetaElements::value_type& entry : impl_->elements)
        delete entry.second;
    for (MetaElement* element : impl_->replaced)
        delete element;
    delete impl_;
}

void Dictionary::add(const Types::LocalTag& tag, const Types::UniversalLabel& label)
{
    // Insert what is missing first, so that a failure changes nothing.
    LocalTags::iterator t = impl_->tags.find(tag);
    const bool newTag = t == impl_->tags.end();
    if (newTag)
        t = impl_->tags.emplace(tag, label).first;
    auto l = impl_->labelTags.find(label);
    if (l == impl_->labelTags.end()) {
        try {
            l = impl_->labelTags.emplace(label, tag).first;
        } catch (...) {
            // Takes back the tag inserted above, or it would stay without its reverse entry. A tag
            // that was there before keeps its old label.
            if (newTag)
                impl_->tags.erase(t);
            throw;
        }
    }
    // Both entries exist by now; for those that were already there, these assignments put the new
    // pairing in place.
    t->second = label;
    l->second = tag;
}

const Types::LocalTag* Dictionary::find(const Types::UniversalLabel& label) const
{
    auto found = impl_->labelTags.find(label);
    return found == impl_->labelTags.end() ? nullptr : &found->second;
}

const Types::UniversalLabel* Dictionary::find(const Types::LocalTag& tag) const
{
    LocalTags::const_iterator found = impl_->tags.find(tag);
    return found == impl_->tags.end() ? nullptr : &found->second;
}

// Takes ownership of the element. The old one is kept aside instead of deleted, and only then does
// the new one take its place.
void Dictionary::add(const Types::UniversalLabel& label, Templates::auto_ptr<MetaElement> element)
{
    // Until the entry is in place the auto_ptr keeps the element, so a failed
    // allocation destroys it.
    MetaElements::iterator entry = impl_->elements.find(label);
    if (entry == impl_->elements.end()) {
        // The null placeholder makes room first, so that nothing can fail between release() and
        // storing the pointer.
        entry = impl_->elements.emplace(label, nullptr).first;
    } else if (entry->second && entry->second != element.get()) {
        // Not reached when the same element is added again under its label; listing it here as
        // well would delete it twice.
        impl_->replaced.push_back(entry->second);
    }
    entry->second = element.release();
}

const MetaElement* Dictionary::findMetaElement(const Types::UniversalLabel& label) const
{
    MetaElements::const_iterator found = impl_->elements.find(label);
    // Null can also mean that the label was added with a null element.
    return found == impl_->elements.end() ? nullptr : found->second;
}

// Stores a copy, so the caller's set may go away afterwards. A known key is assigned in place, and
// pointers from an earlier find then see the new definition.
void Dictionary::add(const KLV::Key& key, const MetaMetadataSet& set)
{
    MetaMetadataSets::iterator found = impl_->sets.find(key);
    if (found == impl_->sets.end())
        impl_->sets.emplace(key, set);
    else
        found->second = set; // copies before it lets go of the old definition
}

const MetaMetadataSet* Dictionary::find(const KLV::Key& key) const
{
    MetaMetadataSets::const_iterator found = impl_->sets.find(key);
    return found == impl_->sets.end() ? nullptr : &found->second;
}

Dictionary::LocalTag2ULIterator Dictionary::localTag2ULBegin() const
{
    return impl_->tags.begin();
}

Dictionary::LocalTag2ULIterator Dictionary::localTag2ULEnd() const
{
    return impl_->tags.end();
}

Dictionary::MetaElementIterator Dictionary::metaElementBegin() const
{
    return impl_->elements.begin();
}

Dictionary::MetaElementIterator Dictionary::metaElementEnd() const
{
    return impl_->elements.end();
}

Dictionary::MetaMetadataSetIterator Dictionary::metaMetadataSetBegin() const
{
    return impl_->sets.begin();
}

Dictionary::MetaMetadataSetIterator Dictionary::metaMetadataSetEnd() const
{
    return impl_->sets.end();
}

// Returns pointers to the stored sets, not copies, in the order of the map; the list is empty when
// nothing matches.
Dictionary::MetaMetadataSetList Dictionary::findMetaMetadataSetProperty(const unsigned short* name,
                                                                        const unsigned short* value) const
{
    const Templates::wstring n = Detail::wideText(name, "property name");
    const Templates::wstring v = Detail::wideText(value, "property value");
    MetaMetadataSetList result;
    for (const MetaMetadataSets::value_type& entry : impl_->sets) {
        if (hasProperty(entry.second, n, v))
            result.push_back(&entry.second);
    }
    return result;
}

Dictionary::MetaMetadataSetList
Dictionary::findMetaMetadataSetWithMetaAtributeProperty(const unsigned short* name,
                                                        const unsigned short* value) const
{
    const Templates::wstring n = Detail::wideText(name, "property name");
    const Templates::wstring v = Detail::wideText(value, "property value");
    MetaMetadataSetList result;
    for (const MetaMetadataSets::value_type& entry : impl_->sets) {
        const MetaMetadataSet& set = entry.second;
        // One matching attribute is enough to select the set that holds it.
        for (MetaMetadataSet::MetaAttributeIterator a = set.metaAttributesBegin();
             a != set.metaAttributesEnd(); ++a) {
            if (hasProperty(*a->second, n, v)) {
                result.push_back(&set); // each definition once
                break;
            }
        }
    }
    return result;
}

Dictionary::MetaElementList Dictionary::findMetaElementProperty(const unsigned short* name,
                                                                const unsigned short* value) const
{
    const Templates::wstring n = Detail::wideText(name, "property name");
    const Templates::wstring v = Detail::wideText(value, "property value");
    MetaElementList result;
    for (const MetaElements::value_type& entry : impl_->elements) {
        // An element may have been added as null, so it is tested before it is dereferenced.
        if (entry.second && hasProperty(*entry.second, n, v))
            result.push_back(entry.second);
    }
    return result;
}

} // namespace MetaMetadata
} // namespace Velmora
