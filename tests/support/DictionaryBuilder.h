// Builds a meta-dictionary from a compact table of properties and sets.
#pragma once

#include "KLV/Key.h"
#include "MetaMetadata/AttributeRequiredStatus.h"
#include "MetaMetadata/Dictionary.h"
#include "MetaMetadata/MetaElement.h"
#include "Templates/SharedPtr.h"
#include "Templates/auto_ptr.h"
#include "Types/LocalTag.h"
#include "Types/TypeIdentifiers.h"
#include "Types/UniversalLabel.h"

#include <vector>

namespace VelmoraTest {

// Which element class a property gets.
enum class Kind { Simple, Collection, Reference, ReferenceCollection };

// One property: its element type, and the attribute it becomes in every set
// that lists it. Texts are dotted hexadecimal ("06.0e.2b.34...", "3c.0a").
struct PropertyRow {
    const char* label;
    Velmora::Types::Identifiers::Identifier type; // Array / Batch for the collection kinds
    Kind kind;
    Velmora::Types::Identifiers::Identifier subType; // item type of collections, else ignored
    const char* staticTag;                           // nullptr: the tag is dynamic
    Velmora::MetaMetadata::AttributeRequiredStatus::Status status;
    std::vector<const char*> allowedKeys = {}; // keys of the sets a reference may point to
    const char* semanticsValidation = "";      // the attribute's "RequiresSemanticsValidation"
};

// One set definition and the labels of its properties, which must be rows.
struct SetRow {
    const char* key;
    std::vector<const char*> properties;
};

Velmora::Types::UniversalLabel label(const char* dottedHex);
Velmora::Types::LocalTag tag(const char* dottedHex);
Velmora::KLV::Key key(const char* dottedHex);

// The element type of a row, with default collection limits.
Velmora::Templates::auto_ptr<Velmora::MetaMetadata::MetaElement> makeElement(const PropertyRow& row);

// One element per row (its static tag added too), then one definition per set
// row. Throws std::invalid_argument for a set listing a label without a row.
Velmora::Templates::SharedPtr<Velmora::MetaMetadata::Dictionary>
buildDictionary(const std::vector<PropertyRow>& properties, const std::vector<SetRow>& sets);

// Limits the Tracks of the sets with that key to `tracks`, so that a
// package refuses every further track.
void limitTracks(Velmora::MetaMetadata::Dictionary& dictionary, const Velmora::KLV::Key& packageKey,
                 unsigned int tracks);

// Drops the property label from the definition of the sets with that key, as
// a host dictionary may lack it.
void dropProperty(Velmora::MetaMetadata::Dictionary& dictionary, const Velmora::KLV::Key& setKey,
                  const Velmora::Types::UniversalLabel& label);

} // namespace VelmoraTest
