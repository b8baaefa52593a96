/*
 * Holds what elements of a metadata set have in common: the attribute an element belongs to, the
 * set around it, and the writing of an item as local tag, length and value. Attributes come in
 * three kinds, told apart by two visitors: one collects definition and required status for the
 * checks, the other picks the tag to write. The functions in Detail serve the setting of values
 * and references: they compare a new value with the definition, test a reference's target and
 * build the reference from the target's InstanceUID.
 */
#include "Metadata/Element.h"

#include "Element_impl.h"
#include "KLV/Value.h"
#include "Metadata/PartitionDictionary.h"
#include "MetaMetadata/MetaAttribute.h"
#include "MetaMetadata/MetaMetadataSet.h"
#include "MetaMetadata/MetaReferenceHolder.h"
#include "MetaMetadata/MisplacedAttribute.h"
#include "MetaMetadata/UnknownAttribute.h"
#include "MetaMetadata/Visitors/GetMetaElementVisitor.h"
#include "Templates/WideText.h"
#include "Types/LocalTag.h"
#include "Types/StrongReference.h"
#include "Types/UUID.h"
#include "Types/UniversalLabel.h"
#include "Types/Visitors/GetIdentifierVisitor.h"
#include "Types/WeakReference.h"

namespace Velmora {
namespace Metadata {

namespace {

// Starts from no definition and OPTIONAL, so whatever a visit leaves alone keeps those values. A
// misplaced attribute gains a definition but never a required status.
class MetaAttributeVisitor : public MetaMetadata::AbstractMetaAttributeVisitor {
public:
    MetaAttributeVisitor() : facts{nullptr, MetaMetadata::AttributeRequiredStatus::OPTIONAL, false} {}
    void visit(const MetaMetadata::UnknownAttribute&) override {}
    void visit(const MetaMetadata::MisplacedAttribute& attribute) override
    {
        facts.definition = &attribute.metaElement();
    }
    void visit(const MetaMetadata::MetaAttribute& attribute) override
    {
        facts.definition = &attribute.metaElement();
        facts.status = attribute.requiredStatus();
        facts.isMetaAttribute = true;
    }
    Detail::AttributeFacts facts;
};

// The tag an element is written with: the primer's for a defined or
// misplaced property, the one it was read with for an unknown one.
class GetLocalTagVisitor : public MetaMetadata::AbstractMetaAttributeVisitor {
public:
    explicit GetLocalTagVisitor(const PartitionDictionary& dictionary) : dictionary_(dictionary), tag(nullptr) {}
    void visit(const MetaMetadata::UnknownAttribute& attribute) override { tag = &attribute.localTag(); }
    void visit(const MetaMetadata::MisplacedAttribute& attribute) override
    {
        tag = &dictionary_.find(attribute.metaElement().universalLabel());
    }
    void visit(const MetaMetadata::MetaAttribute& attribute) override
    {
        tag = &dictionary_.find(attribute.metaElement().universalLabel());
    }

private:
    const PartitionDictionary& dictionary_;

public:
    // Points into the visited attribute or the dictionary, not to a copy, so both must outlive its
    // use.
    const Types::LocalTag* tag;
};

} // namespace

namespace Detail {

// A null attribute skips the visit and gives the same facts as an unknown one, so callers need no
// null test of their own.
AttributeFacts attributeFacts(const MetaMetadata::AbstractMetaAttribute* attribute)
{
    MetaAttributeVisitor visitor;
    if (attribute)
        attribute->accept(visitor);
    return visitor.facts;
}

Templates::wstring wide(const char* text) { return Platform::stringToWstring(text); }

Templates::wstring attributeName(const MetaMetadata::MetaElement* definition)
{
    if (definition) {
        try {
            return Templates::wstring(definition->getProperty(VELMORA_W("name")));
        } catch (const Exceptions::NotFound&) {
        }
    }
    return wide("<unknown>");
}

Templates::wstring typeName(Types::Identifiers::Identifier type)
{
    try {
        return Templates::wstring(Types::Identifiers::identifierToString(type));
    } catch (const Exceptions::InvalidType&) {
        return wide(std::to_string(static_cast<int>(type)).c_str());
    }
}

Types::Identifiers::Identifier identifierOf(const Types::BaseType& value)
{
    Types::Visitors::GetIdentifierVisitor visitor;
    value.accept(visitor);
    return visitor.identifier();
}

// When serializedSize() throws because the count does not fit in 16 bits, the value is serialized
// into a sink that only adds up lengths: a value of 70000 bytes yields 70000 and nothing is
// stored. Other exceptions pass through.
unsigned long long trueSize(const Types::SimpleDataType& value)
{
    try {
        return value.serializedSize();
    } catch (const Exceptions::InvalidLength&) {
        CountingSink counter;
        value.serialize(counter);
        return counter.count;
    }
}

unsigned long long trueSize(const Types::Collection& value)
{
    try {
        return value.serializedSize();
    } catch (const Exceptions::InvalidLength&) {
        CountingSink counter;
        value.serialize(counter);
        return counter.count;
    }
}

// Call it after a value was read from the item, since it tests what that read left over. With 10
// bytes in total and 2 remaining it throws, stating that 8 were read.
void requireConsumed(const KLV::Value& item)
{
    if (item.remaining() != 0)
        VELMORA_THROW(InvalidLength, (std::string("The item holds ") + std::to_string(item.totalLength()) +
                                      " bytes, of which its value type read only " +
                                      std::to_string(item.totalLength() - item.remaining()))
                                         .c_str());
}

// Both tests need a definition, so an unknown attribute takes a value of whichever type and may be
// emptied. A null value skips the type test and is refused only if the attribute is REQUIRED and
// allowEmpty is false; a misplaced attribute, whose status stays OPTIONAL, can be emptied either
// way.
void checkValue(const Types::SimpleDataType* value, bool allowEmpty, const AttributeFacts& facts)
{
    if (value && facts.definition) {
        const Types::Identifiers::Identifier type = identifierOf(*value);
        if (type != facts.definition->dataType()) {
            Templates::wstring message = wide("Setting value with an invalid type. Value Type of new value: ");
            message += typeName(type);
            message += wide(" Value type of element");
            message += typeName(facts.definition->dataType());
            VELMORA_THROW(InvalidChange, message.c_str());
        }
    }
    if (!value && !allowEmpty && facts.definition && facts.status == MetaMetadata::AttributeRequiredStatus::REQUIRED) {
        Templates::wstring message = wide("Value '");
        message += attributeName(facts.definition);
        message += wide("' is required according to Schema");
        VELMORA_THROW(InvalidChange, message.c_str());
    }
}

// Null comes back both for a null definition and for one that is no reference holder;
// checkReferenceTarget turns that null into an exception.
const MetaMetadata::MetaReferenceHolder* referenceHolderOf(const MetaMetadata::MetaElement* definition)
{
    if (!definition)
        return nullptr;
    MetaMetadata::Visitors::GetMetaElementVisitor<MetaMetadata::MetaReferenceHolder> visitor;
    definition->accept(visitor);
    return visitor.result();
}

// Returns normally only when the key of the target's definition is in the holder's list. The
// pointer tests come first because the later steps dereference target and holder.
void checkReferenceTarget(const MetaMetadata::MetaReferenceHolder* holder, const AttributeFacts& facts,
                          const MetadataSet* target)
{
    if (!target)
        VELMORA_THROW(InvalidValue, "Cannot refer to a null metadata set");
    if (!holder)
        VELMORA_THROW(InvalidMetaAttribute, "The reference property has no list of sets it may refer to");
    const MetaMetadata::MetaMetadataSet* targetDefinition = target->metaMetadataSet();
    Templates::wstring message = wide("ReferenceElement with UL ");
    if (facts.definition)
        message += facts.definition->universalLabel().toString(Types::DOTTED_HEX);
    if (!targetDefinition) {
        message += wide(" cannot reference a set without definition, with key '");
        message += target->key().toString(Types::DOTTED_HEX);
        message += wide("'");
        VELMORA_THROW(MetadataSetReferenceNotAllowed, message.c_str());
    }
    const KLV::Key& key = targetDefinition->key();
    const MetaMetadata::MetaReferenceHolder::AllowedSets allowed = holder->allowedMetadataSets();
    for (const KLV::Key& k : allowed) {
        if (k == key)
            return;
    }
    message += wide(" cannot reference set with key '");
    message += key.toString(Types::DOTTED_HEX);
    message += wide("'. Must reference one of: ");
    for (const KLV::Key& k : allowed) {
        message += wide("[");
        message += k.toString(Types::DOTTED_HEX);
        message += wide("]");
    }
    VELMORA_THROW(MetadataSetReferenceNotAllowed, message.c_str());
}

// Needs a non-null target, which checkReferenceTarget establishes when it runs first. The
// reference is built from the target's InstanceUID, not from its address, hence the exception for
// a set that lacks one.
Templates::auto_ptr<Types::Reference> makeReference(Types::Identifiers::Identifier type, const MetadataSet* target)
{
    if (type != Types::Identifiers::StrongReference && type != Types::Identifiers::WeakReference)
        VELMORA_THROW(InvalidMetaAttribute,
                      "Trying to set a value to a ReferenceElement that differs from its MetaAttribute information");
    const Types::UUID* uid = target->instanceUID();
    if (!uid)
        VELMORA_THROW(InvalidValue, "The metadata set to refer to has no InstanceUID");
    if (type == Types::Identifiers::StrongReference)
        return Templates::auto_ptr<Types::Reference>(new Types::StrongReference(*uid));
    return Templates::auto_ptr<Types::Reference>(new Types::WeakReference(*uid));
}

} // namespace Detail

struct Element::Impl {
    VELMORA_CLASS_ALLOCATION
    Impl(Attribute a, MetadataSet& s) : attribute(a), set(s) {}
    Attribute attribute;
    // Held by reference and not owned, so the set must outlive the element.
    MetadataSet& set;
};

Element::Element(Attribute attribute, MetadataSet& set) : impl_(new Impl(attribute, set)) {}

Element::~Element() { delete impl_; }

Element::Attribute Element::metaAttribute() const { return impl_->attribute; }

MetadataSet& Element::metadataSet() const { return impl_->set; }

// An empty element writes nothing, not even a tag, and returns before the width is looked at. A
// width other than 1, 2 or 4 is rejected before the first write.
void Element::serialize(DataIO::DataSink& sink, const PartitionDictionary& dictionary, int lengthFieldLength) const
{
    if (empty())
        return;
    if (lengthFieldLength != 1 && lengthFieldLength != 2 && lengthFieldLength != 4)
        VELMORA_THROW(InvalidFormat, (std::string("Item length fields of ") + std::to_string(lengthFieldLength) +
                                      " bytes are not supported")
                                         .c_str());
    GetLocalTagVisitor visitor(dictionary);
    if (impl_->attribute.get())
        impl_->attribute->accept(visitor);
    // Each kind of attribute sets a tag, so null here means the element has no attribute.
    if (!visitor.tag)
        VELMORA_THROW(InvalidMetaAttribute, "An element without attribute has no local tag");
    visitor.tag->serialize(sink);
    const unsigned long long length = totalLength();
    const unsigned int width = static_cast<unsigned int>(lengthFieldLength);
    // Refuses a length too big for the field instead of truncating it: with width 2, 65535 passes,
    // while 65536 shifted right by 16 leaves 1 and throws.
    if (width < 8 && (length >> (8 * width)) != 0)
        VELMORA_THROW(InvalidElementLength, "Type size exceeded");
    unsigned char field[4];
    // Most significant byte first: length 300 in 2 bytes becomes 01 2C.
    for (unsigned int i = 0; i < width; ++i)
        field[i] = static_cast<unsigned char>(length >> (8 * (width - 1 - i)));
    sink.write(field, width);
    serializeValue(sink);
}

} // namespace Metadata
} // namespace Velmora
