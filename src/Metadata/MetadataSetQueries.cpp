// The six queries of a set about required properties and properties that
// need semantic validation.
#include "Metadata/MetadataSet.h"

#include "DataIO/Memory/MemoryDataSink.h"
#include "Metadata/ArrayElement.h"
#include "Metadata/BatchElement.h"
#include "Metadata/Element.h"
#include "Metadata/SimpleElement.h"
#include "Metadata/Visitors/ElementVisitor.h"
#include "MetaMetadata/MetaAttribute.h"
#include "Platform/Portability.h"
#include "Templates/WideText.h"
#include "Types/Collection.h"
#include "Types/SimpleDataType.h"

#include <cstring>

namespace Velmora {

// Compares an element's serialized value with reference bytes: true when it
// starts with them. Reference elements never match.
class ElementBaseTypeVisitor : public Metadata::Visitors::NullElementVisitor {
public:
    // Keeps a reference to the sink, not a copy, so the sink must outlive the visitor. The result
    // stays false when the visited element has no value or is of a kind without an override here.
    explicit ElementBaseTypeVisitor(const DataIO::Memory::MemoryDataSink& reference)
        : reference_(reference), result_(false)
    {
    }
    using Metadata::Visitors::NullElementVisitor::visit;
    void visit(const Metadata::SimpleElement& element) override
    {
        if (element.value())
            compare(*element.value());
    }
    void visit(const Metadata::ArrayElement& element) override
    {
        if (element.value())
            compare(*element.value());
    }
    void visit(const Metadata::BatchElement& element) override
    {
        if (element.value())
            compare(*element.value());
    }
    bool result() const { return result_; }

private:
    void compare(const Types::BaseType& value)
    {
        DataIO::Memory::MemoryDataSink mine;
        value.serialize(mine);
        const unsigned long long n = reference_.serializedSize();
        // A value shorter than the distinguished one cannot hold it.
        if (mine.serializedSize() < n)
            return;
        // With a reference of 00 01, the value 00 01 05 matches and 00 02 does not; the single
        // byte 00 has already returned above. An empty reference matches without a call to memcmp.
        result_ = n == 0 || std::memcmp(mine.rawBuffer(), reference_.rawBuffer(), static_cast<std::size_t>(n)) == 0;
    }

    const DataIO::Memory::MemoryDataSink& reference_;
    bool result_;
};

namespace Metadata {

namespace {

enum Query { OPEN, INCOMPLETE, POSSIBLY_OPEN, POSSIBLY_INCOMPLETE, POSSIBLY_FORBIDDEN, SEMANTICS_VALIDATION };

const unsigned short* semanticsValidationName()
{
    // Converted once, on the first call; being static, the text outlives the call and the returned
    // pointer stays usable.
    static const Templates::wstring name = Platform::stringToWstring("RequiresSemanticsValidation");
    return name.c_str();
}

bool holdsDistinguishedValue(const MetaMetadata::MetaAttribute& attribute, const Element& element)
{
    const Types::BaseType* distinguished = attribute.getDistinguishedValue();
    // Without a distinguished value in the definition there is nothing to hold, so the answer is
    // false. Otherwise both values are serialized and compared as bytes, which needs no knowledge
    // of their types.
    if (!distinguished)
        return false;
    DataIO::Memory::MemoryDataSink reference;
    distinguished->serialize(reference);
    ElementBaseTypeVisitor visitor(reference);
    element.accept(visitor);
    return visitor.result();
}

bool listed(Query query, const MetaMetadata::MetaAttribute& attribute, const Element& element)
{
    const unsigned short* text = attribute.getProperty(semanticsValidationName());
    // A property that is present but has empty text counts as absent. This flag splits the
    // queries: the first two need it false and go by the required status, the other four need it
    // true and ignore the status.
    const bool p = text && text[0] != 0;
    const MetaMetadata::AttributeRequiredStatus::Status s = attribute.requiredStatus();
    const bool e = element.empty();
    switch (query) {
    case OPEN:
        return !p && e &&
               (s == MetaMetadata::AttributeRequiredStatus::REQUIRED ||
                s == MetaMetadata::AttributeRequiredStatus::ENCODER_REQUIRED);
    // A best-effort property is listed when it is empty and also when it holds the distinguished
    // value; an empty required one belongs to OPEN.
    case INCOMPLETE:
        return !p && s == MetaMetadata::AttributeRequiredStatus::BEST_EFFORT &&
               (e || holdsDistinguishedValue(attribute, element));
    case POSSIBLY_OPEN:
        return p && e;
    // Testing for emptiness first keeps an empty element out of this list, so it appears under
    // POSSIBLY_OPEN alone of the two.
    case POSSIBLY_INCOMPLETE:
        return p && !e && holdsDistinguishedValue(attribute, element);
    case POSSIBLY_FORBIDDEN:
        return p && !e;
    // The union of POSSIBLY_OPEN and POSSIBLY_INCOMPLETE. An element with an ordinary value is
    // left out, though POSSIBLY_FORBIDDEN lists it.
    case SEMANTICS_VALIDATION:
        return p && (e || holdsDistinguishedValue(attribute, element));
    }
    return false;
}

// Appends to out without clearing it, so the results of several sets can gather in one vector, in
// the order of each set's elements.
void run(Query query, const MetadataSet& set, Templates::vector<Element*>& out)
{
    for (MetadataSet::const_iterator i = set.begin(); i != set.end(); ++i) {
        Element* element = i->second;
        if (!element)
            continue;
        const Element::Attribute attribute = element->metaAttribute();
        // The status and the properties tested by listed come from MetaAttribute, so an element
        // whose definition is absent or of another kind is passed over.
        const MetaMetadata::MetaAttribute* meta = dynamic_cast<const MetaMetadata::MetaAttribute*>(attribute.get());
        if (meta && listed(query, *meta, *element))
            out.push_back(element);
    }
}

} // namespace

void MetadataSet::openElements(Templates::vector<Element*>& elements) const { run(OPEN, *this, elements); }
void MetadataSet::incompleteElements(Templates::vector<Element*>& elements) const
{
    run(INCOMPLETE, *this, elements);
}
void MetadataSet::possiblyOpenElements(Templates::vector<Element*>& elements) const
{
    run(POSSIBLY_OPEN, *this, elements);
}
void MetadataSet::possiblyIncompleteElements(Templates::vector<Element*>& elements) const
{
    run(POSSIBLY_INCOMPLETE, *this, elements);
}
void MetadataSet::possiblyForbiddenElements(Templates::vector<Element*>& elements) const
{
    run(POSSIBLY_FORBIDDEN, *this, elements);
}
void MetadataSet::getSemanticsValidationElements(Templates::vector<Element*>& elements) const
{
    run(SEMANTICS_VALIDATION, *this, elements);
}

} // namespace Metadata
} // namespace Velmora
