/*
 * Turns static tables of text rows into a metadata dictionary and registers creators for some of
 * its sets with the set factory. The build makes two passes: the first adds an element for each
 * property row, with its static tag if it has one, and the second builds the sets, whose
 * attributes look those elements up by label. The passes cannot be swapped, and a label without a
 * property row stops the build with a logic_error, as does malformed hexadecimal text. Creators
 * are registered last. One function builds a new dictionary on each call, while the other builds
 * one on first use and shares it.
 */
#include "StandardDictionary.h"

#include "KLV/Key.h"
#include "MetaMetadata/AttributeRequiredStatus.h"
#include "MetaMetadata/MetaAttribute.h"
#include "MetaMetadata/MetaCollection.h"
#include "MetaMetadata/MetaMetadataSet.h"
#include "MetaMetadata/MetaReferenceCollection.h"
#include "MetaMetadata/MetaReferenceElement.h"
#include "MetaMetadata/MetaSimpleElement.h"
#include "Metadata/MetadataSetFactory.h"
#include "Metadata/Structural/DataDescriptors.h"
#include "Metadata/Structural/GenericDescriptor.h"
#include "Metadata/Structural/PictureDescriptors.h"
#include "Metadata/Structural/Sequence.h"
#include "Metadata/Structural/SoundDescriptors.h"
#include "Templates/WideText.h"
#include "Templates/auto_ptr.h"
#include "Types/Integers.h"
#include "Types/LocalTag.h"
#include "Types/TypeIdentifiers.h"
#include "Types/UniversalLabel.h"

#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>

namespace VelmoraDictionary {

using namespace Velmora;

namespace {

namespace Id = Types::Identifiers;

// Chooses the element class in makeElement, and with it which of the row's other fields count.
enum class Kind { Simple, Collection, Reference, ReferenceCollection };

// One element type: its label, the register's symbol, its kind and types,
// its static tag (null: dynamic) and the keys a reference may point to.
struct PropertyRow {
    const char* label;
    const char* name;
    Kind kind;
    Id::Identifier type;
    // Read only for the two collection kinds.
    Id::Identifier subType;
    const char* staticTag;
    // Ends with a null entry; a null pointer stands for no targets. Only the two reference kinds
    // pass the list on.
    const char* const* targets;
};

const MetaMetadata::AttributeRequiredStatus::Status REQ = MetaMetadata::AttributeRequiredStatus::REQUIRED;
const MetaMetadata::AttributeRequiredStatus::Status OPT = MetaMetadata::AttributeRequiredStatus::OPTIONAL;
// Best effort, with the distinguished value -1 (unknown).
const MetaMetadata::AttributeRequiredStatus::Status BEST = MetaMetadata::AttributeRequiredStatus::BEST_EFFORT;

// The label must also appear in a property row, or the build throws.
struct AttributeRow {
    const char* label;
    MetaMetadata::AttributeRequiredStatus::Status status;
};

// A register class made as the nearest library class it derives from: the
// library class's accessors and visits, under the register class's own key
// and definition.
template <typename Library>
class AsLibraryClass : public Library {
public:
    AsLibraryClass(const KLV::Key& key, const MetaMetadata::MetaMetadataSet* definition,
                   Metadata::MetadataSetOwner* owner)
        : Library(key, definition, owner)
    {
    }
};

template <typename Library>
Metadata::MetadataSet* createAs(const KLV::Key& key, const MetaMetadata::MetaMetadataSet* definition,
                                Metadata::MetadataSetOwner* owner)
{
    // Handed out as a raw pointer from new, with nothing kept here to delete it.
    return new AsLibraryClass<Library>(key, definition, owner);
}

struct SetRow {
    const char* key;
    const char* name;
    const AttributeRow* attributes; // ends with a null label
    Metadata::MetadataSetCreator creator; // null: the factory's own choice
};

#include "StandardDictionaryTable.inc"

// Takes digits and lower-case letters only, so 'e' gives 14 while 'E' throws.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    throw std::logic_error(std::string("malformed table entry near ") + c);
}

// Bytes of dotted hexadecimal text ("06.0e.2b.34..."), of a label (16) or a
// local tag (2); built without allocating, since there are thousands.
struct Bytes {
    // A local tag fills only the first two bytes; the rest stay zero.
    unsigned char data[16];
};

// Size must not exceed 16, the room in Bytes. "06.0e" with size 2 gives 0 * 16 + 6 = 6 and 0 * 16
// + 14 = 14.
Bytes bytesOf(const char* dotted, size_t size)
{
    Bytes bytes{};
    size_t n = 0;
    const char* p = dotted;
    // Testing p[0] before p[1] keeps the read from passing the terminator. The dot between pairs
    // is optional.
    while (p[0] && p[1] && n < size) {
        bytes.data[n++] = static_cast<unsigned char>(hexDigit(p[0]) * 16 + hexDigit(p[1]));
        p += 2;
        if (*p == '.')
            ++p;
    }
    // Text left over means the entry is too long, and a low count means it is too short; both
    // throw.
    if (*p || n != size)
        throw std::logic_error(std::string("malformed table entry ") + dotted);
    return bytes;
}

Types::UniversalLabel labelOf(const char* dotted)
{
    // The temporary Bytes lives until the end of the full expression, so the pointer holds
    // throughout the constructor call.
    return Types::UniversalLabel(bytesOf(dotted, 16).data);
}

Templates::wstring wide(const char* ascii)
{
    Templates::wstring text;
    // Widens each character without decoding, so the names in the tables must be ASCII.
    for (const char* p = ascii; *p; ++p)
        text.push_back(static_cast<unsigned short>(*p));
    return text;
}

Templates::auto_ptr<MetaMetadata::MetaElement> makeElement(const PropertyRow& row)
{
    using namespace MetaMetadata;
    MetaReferenceHolder::AllowedSets allowed;
    for (const char* const* key = row.targets; key && *key; ++key)
        allowed.push_back(KLV::Key(bytesOf(*key, 16).data));
    const Types::UniversalLabel label = labelOf(row.label);
    const MetaCollectionElement::CollectionSizeLimits limits;
    Templates::auto_ptr<MetaElement> element;
    // There is no default case: a new Kind needs a case here, because the element is used straight
    // after the switch.
    switch (row.kind) {
    case Kind::Simple:
        element.reset(new MetaSimpleElement(label, row.type));
        break;
    case Kind::Collection:
        element.reset(new MetaCollection(label, limits, row.type, row.subType));
        break;
    case Kind::Reference:
        element.reset(new MetaReferenceElement(label, allowed, row.type));
        break;
    case Kind::ReferenceCollection:
        element.reset(new MetaReferenceCollection(label, limits, allowed, row.type, row.subType));
        break;
    }
    element->addProperty(VELMORA_W("name"), wide(row.name).c_str());
    return element;
}

// Once per process: the factory's registry is not guarded, and a host that
// registers a creator of its own later keeps it.
void registerCreators()
{
    static std::once_flag once;
    // If a creator throws on the way in, the flag stays unset and the next call runs the loop
    // again.
    std::call_once(once, [] {
        Metadata::MetadataSetFactory& factory = Metadata::MetadataSetFactory::instance();
        for (const SetRow& setRow : SETS)
            if (setRow.creator)
                factory.registerCreator(KLV::Key(bytesOf(setRow.key, 16).data), setRow.creator);
    });
}

} // namespace

Templates::SharedPtr<MetaMetadata::Dictionary> buildStandardDictionary()
{
    using namespace MetaMetadata;
    Templates::SharedPtr<Dictionary> dictionary(new Dictionary, true);
    // This pass must be complete before the sets are built, as they find their elements through
    // the dictionary.
    for (const PropertyRow& row : PROPERTIES) {
        const Types::UniversalLabel label = labelOf(row.label);
        dictionary->add(label, makeElement(row));
        if (row.staticTag)
            dictionary->add(Types::LocalTag(bytesOf(row.staticTag, 2).data), label);
    }
    // Sets share the attribute of a property of one status: its element,
    // static tag and properties are the same in every set.
    typedef std::pair<const MetaElement*, AttributeRequiredStatus::Status> AttributeKey;
    // Keyed by element and status together: a property required in two sets and optional in a
    // third makes two attributes for the three rows.
    std::map<AttributeKey, Templates::SharedPtr<MetaAttribute>> attributes;
    for (const SetRow& setRow : SETS) {
        MetaMetadataSet set(KLV::Key(bytesOf(setRow.key, 16).data));
        set.addProperty(VELMORA_W("name"), wide(setRow.name).c_str());
        for (const AttributeRow* a = setRow.attributes; a->label; ++a) {
            const Types::UniversalLabel label = labelOf(a->label);
            const MetaElement* element = dictionary->findMetaElement(label);
            if (!element)
                throw std::logic_error(std::string("no property row for ") + a->label);
            // A reference into the map: operator[] puts in an empty pointer for a new key, and the
            // assignment below fills that same slot for later sets.
            Templates::SharedPtr<MetaAttribute>& attribute = attributes[AttributeKey(element, a->status)];
            if (!attribute.get()) {
                // Stays empty for each status other than BEST.
                Templates::auto_ptr<const Types::BaseType> distinguished;
                if (a->status == BEST)
                    distinguished.reset(new Types::Length(-1));
                attribute = Templates::SharedPtr<MetaAttribute>(
                    new MetaAttribute(*element, a->status, distinguished, dictionary->find(label)), true);
                // Set only when the attribute is made, since later sets reuse the same object.
                attribute->addProperty(VELMORA_W("RequiresSemanticsValidation"), VELMORA_W(""));
            }
            set.addMetaAttribute(attribute);
        }
        // Added only once all its attributes are in, as the set is a local that ends with this
        // turn of the loop.
        dictionary->add(set.key(), set);
    }
    // Comes after both passes, so a table error throws before the process-wide factory is touched.
    registerCreators();
    return dictionary;
}

Templates::SharedPtr<MetaMetadata::Dictionary> standardDictionary()
{
    // The language makes this initialisation run once even when threads race for it, and tries
    // again on the next call if the build threw. All callers get the same dictionary, so a change
    // through one pointer shows through the others.
    static const Templates::SharedPtr<MetaMetadata::Dictionary> shared = buildStandardDictionary();
    return shared;
}

} // namespace VelmoraDictionary
