/*
 * Turns table rows of dotted hexadecimal text into a meta-dictionary and makes changed versions of
 * single set definitions in it. Text passes through a length check into labels, tags and keys.
 * buildDictionary() registers the elements before the sets, because each attribute is built on an
 * element looked up in the dictionary. limitTracks() and dropProperty() work on a finished
 * dictionary: they copy the attributes of one set into a fresh definition and add that under the
 * same key.
 */
#include "DictionaryBuilder.h"

#include "MetaMetadata/MetaAttribute.h"
#include "MetaMetadata/MetaCollection.h"
#include "MetaMetadata/MetaMetadataSet.h"
#include "MetaMetadata/MetaReferenceCollection.h"
#include "MetaMetadata/MetaReferenceElement.h"
#include "MetaMetadata/MetaSimpleElement.h"
#include "Metadata/Structural/StructuralMetadataULs.h"
#include "Templates/WideText.h"
#include "TestSupport.h"

#include <stdexcept>
#include <string>

namespace VelmoraTest {

using namespace Velmora;

namespace {

// The label, tag and key constructors get a bare pointer without a length, so the size is checked
// here. "3c.0a" passes for size 2 and throws for size 16.
std::vector<unsigned char> bytesOf(const char* text, size_t size)
{
    std::vector<unsigned char> bytes = hex(text);
    if (bytes.size() != size)
        throw std::invalid_argument(std::string("expected ") + std::to_string(size) + " bytes: " + text);
    return bytes;
}

// Compares parsed labels, not texts or pointers. The first match wins if two rows share a label,
// and the result refers into `rows`, so it lives no longer than that vector.
const PropertyRow& rowOf(const std::vector<PropertyRow>& rows, const char* text)
{
    const Types::UniversalLabel wanted = label(text);
    for (const PropertyRow& row : rows) {
        if (label(row.label) == wanted)
            return row;
    }
    throw std::invalid_argument(std::string("no property row for ") + text);
}

} // namespace

Types::UniversalLabel label(const char* dottedHex)
{
    return Types::UniversalLabel(bytesOf(dottedHex, 16).data());
}

Types::LocalTag tag(const char* dottedHex)
{
    return Types::LocalTag(bytesOf(dottedHex, 2).data());
}

KLV::Key key(const char* dottedHex)
{
    return KLV::Key(bytesOf(dottedHex, 16).data());
}

Templates::auto_ptr<MetaMetadata::MetaElement> makeElement(const PropertyRow& row)
{
    using namespace MetaMetadata;
    // Only the two reference kinds use these keys; for the others the list is built and dropped.
    MetaReferenceHolder::AllowedSets allowed;
    for (const char* k : row.allowedKeys)
        allowed.push_back(key(k));
    const Types::UniversalLabel ul = label(row.label);
    const MetaCollectionElement::CollectionSizeLimits limits;
    switch (row.kind) {
    case Kind::Simple:
        return Templates::auto_ptr<MetaElement>(new MetaSimpleElement(ul, row.type));
    case Kind::Collection:
        return Templates::auto_ptr<MetaElement>(new MetaCollection(ul, limits, row.type, row.subType));
    case Kind::Reference:
        return Templates::auto_ptr<MetaElement>(new MetaReferenceElement(ul, allowed, row.type));
    case Kind::ReferenceCollection:
        return Templates::auto_ptr<MetaElement>(
            new MetaReferenceCollection(ul, limits, allowed, row.type, row.subType));
    }
    // Reached only by a value outside the four enumerators, for instance one made by a cast.
    throw std::invalid_argument("unknown element kind");
}

Templates::SharedPtr<MetaMetadata::Dictionary> buildDictionary(const std::vector<PropertyRow>& properties,
                                                               const std::vector<SetRow>& sets)
{
    using namespace MetaMetadata;
    Templates::SharedPtr<Dictionary> dictionary(new Dictionary, true);
    // All elements must be in before the first set is built, since the loop below looks them up.
    for (const PropertyRow& row : properties) {
        dictionary->add(label(row.label), makeElement(row));
        if (row.staticTag)
            dictionary->add(tag(row.staticTag), label(row.label));
    }
    for (const SetRow& setRow : sets) {
        MetaMetadataSet set(key(setRow.key));
        for (const char* property : setRow.properties) {
            // An unknown label throws here, before the element lookup is dereferenced.
            const PropertyRow& row = rowOf(properties, property);
            const MetaElement* element = dictionary->findMetaElement(label(row.label));
            // tag() needs a text to parse, so a row without one parses 00.00; the attribute then
            // gets a null pointer and this tag goes unused.
            const Types::LocalTag staticTag = tag(row.staticTag ? row.staticTag : "00.00");
            Templates::SharedPtr<MetaAttribute> attribute(
                new MetaAttribute(*element, row.status, Templates::auto_ptr<const Types::BaseType>(),
                                  row.staticTag ? &staticTag : nullptr),
                true);
            attribute->addProperty(VELMORA_W("RequiresSemanticsValidation"),
                                   W(row.semanticsValidation).c_str());
            set.addMetaAttribute(attribute);
        }
        dictionary->add(set.key(), set);
    }
    return dictionary;
}

// Attributes other than Tracks are carried over as they are. The set must already be defined in
// the dictionary.
void limitTracks(MetaMetadata::Dictionary& dictionary, const KLV::Key& packageKey, unsigned int tracks)
{
    using namespace MetaMetadata;
    const MetaMetadataSet* original = dictionary.find(packageKey);
    MetaMetadataSet limited(packageKey);
    for (auto it = original->metaAttributesBegin(); it != original->metaAttributesEnd(); ++it) {
        if (it->first != Metadata::Structural::StructuralMetadataULs::tracks()) {
            limited.addMetaAttribute(it->second);
            continue;
        }
        // Casting to a reference throws std::bad_cast if Tracks is not a reference collection.
        const MetaReferenceCollection& collection = dynamic_cast<const MetaReferenceCollection&>(it->second->metaElement());
        // Added before the lookup below, so that the new attribute is built on what the dictionary
        // then holds for this label. With tracks = 2 the limits are 0 to 2.
        dictionary.add(it->first, Templates::auto_ptr<MetaElement>(new MetaReferenceCollection(
                                      it->first, MetaCollectionElement::CollectionSizeLimits(0, tracks),
                                      collection.allowedMetadataSets(), collection.dataType(), collection.dataSubType())));
        limited.addMetaAttribute(Templates::SharedPtr<MetaAttribute>(
            new MetaAttribute(*dictionary.findMetaElement(it->first), it->second->requiredStatus(),
                              Templates::auto_ptr<const Types::BaseType>(), it->second->staticLocalTag()),
            true));
    }
    // Added only after the loop, which still walks the old definition.
    dictionary.add(packageKey, limited);
}

// Only the set definition changes; the element stays registered. If the set does not list the
// label, the new definition has the same attributes as before.
void dropProperty(MetaMetadata::Dictionary& dictionary, const KLV::Key& setKey, const Types::UniversalLabel& label)
{
    const MetaMetadata::MetaMetadataSet* original = dictionary.find(setKey);
    MetaMetadata::MetaMetadataSet without(setKey);
    for (auto it = original->metaAttributesBegin(); it != original->metaAttributesEnd(); ++it) {
        if (it->first != label)
            without.addMetaAttribute(it->second);
    }
    dictionary.add(setKey, without);
}

} // namespace VelmoraTest
