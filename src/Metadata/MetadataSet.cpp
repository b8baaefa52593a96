#include "Metadata/MetadataSet.h"

#include "ByteCoders/BER.h"
#include "DataIO/BoundedDataSource.h"
#include "DataIO/BoundedReading.h"
#include "DataIO/ReadUpTo_impl.h"
#include "Element_impl.h"
#include "KLV/Packet.h"
#include "KLV/Value.h"
#include "Metadata/ArrayElement.h"
#include "Metadata/ArrayReferenceElement.h"
#include "Metadata/BatchElement.h"
#include "Metadata/BatchReferenceElement.h"
#include "Metadata/ElementFactory.h"
#include "Metadata/PartitionDictionary.h"
#include "Metadata/ReferenceElement.h"
#include "Metadata/SimpleElement.h"
#include "Metadata/Visitors/ElementVisitor.h"
#include "Metadata/Visitors/MetadataSetVisitor.h"
#include "MetaMetadata/Dictionary.h"
#include "MetaMetadata/MetaAttribute.h"
#include "MetaMetadata/MetaMetadataSet.h"
#include "MetaMetadata/MisplacedAttribute.h"
#include "MetaMetadata/UnknownAttribute.h"
#include "MetaMetadata/Visitors/GetMetaElementVisitor.h"
#include "Packs/PrimerPack.h"
#include "Metadata/DMS1/DMS1MetadataULs.h"
#include "Metadata/MetadataSetFactory.h"
#include "Metadata/MetadataSetOwner.h"
#include "Metadata/MetadataULs.h"
#include "Types/Factories/UID.h"
#include "Types/Array.h"
#include "Types/Detail/ReadBytes.h"
#include "Types/Batch.h"
#include "Types/Factories/BaseTypeFactory.h"
#include "Types/LocalTag.h"
#include "Types/StrongReference.h"
#include "Types/UUID.h"
#include "Types/Unknown.h"
#include "Types/Visitors/GetVisitor.h"
#include "Types/Visitors/NonConstDelegateToBaseVisitor.h"
#include "Types/WeakReference.h"

#include <algorithm>
#include <cstring>

namespace Velmora {

// Builds an invalid element around a value just read: the value's class,
// and for collections the kind of the definition, choose the element class.
class CreateInvalidElementVisitor : public Types::Visitors::NonConstDelegateToBaseVisitor {
public:
    // The elements made report to the set's owner through the set.
    CreateInvalidElementVisitor(Templates::vector<Metadata::Element*>& invalid, Metadata::Element::Attribute attribute,
                                const MetaMetadata::MetaElement* definition, Metadata::MetadataSet& set,
                                Templates::auto_ptr<Types::BaseType>& value)
        : invalid_(invalid), attribute_(attribute), definition_(definition), set_(set), value_(value)
    {
    }

    using Types::Visitors::NonConstDelegateToBaseVisitor::visit;

    void visit(Types::Array&) override
    {
        Templates::auto_ptr<Types::Array> array(static_cast<Types::Array*>(value_.release()));
        if (Metadata::Detail::referenceHolderOf(definition_))
            add(new Metadata::ArrayReferenceElement(array, attribute_, set_));
        else
            add(new Metadata::ArrayElement(array, attribute_, set_));
    }
    void visit(Types::Batch&) override
    {
        Templates::auto_ptr<Types::Batch> batch(static_cast<Types::Batch*>(value_.release()));
        if (Metadata::Detail::referenceHolderOf(definition_))
            add(new Metadata::BatchReferenceElement(batch, attribute_, set_));
        else
            add(new Metadata::BatchElement(batch, attribute_, set_));
    }
    void visitReference(Types::Reference&) override
    {
        Templates::auto_ptr<Types::Reference> reference(static_cast<Types::Reference*>(value_.release()));
        add(new Metadata::ReferenceElement(reference, attribute_, set_));
    }
    void visitSimpleDataType(Types::SimpleDataType&) override
    {
        Templates::auto_ptr<Types::SimpleDataType> simple(static_cast<Types::SimpleDataType*>(value_.release()));
        add(new Metadata::SimpleElement(simple, attribute_, set_));
    }
    void visitCollection(Types::Collection&) override {}

private:
    void add(Metadata::Element* element) { invalid_.push_back(element); }

    Templates::vector<Metadata::Element*>& invalid_;
    Metadata::Element::Attribute attribute_;
    const MetaMetadata::MetaElement* definition_;
    Metadata::MetadataSet& set_;
    Templates::auto_ptr<Types::BaseType>& value_;
};

namespace Metadata {

namespace {

typedef MetaMetadata::UnknownAttribute::Reason Reason;

// A bounded source over bytes the caller keeps alive.
class BytesSource : public DataIO::BoundedDataSource {
public:
    BytesSource(const unsigned char* data, unsigned long long size) : data_(data), size_(size), position_(0) {}
    unsigned long long absoluteOffset() const override { return position_; }
    bool endOfStream() const override { return position_ >= size_; }
    unsigned long long read(unsigned char* buffer, unsigned long long howMuch) override
    {
        const unsigned long long n = std::min(howMuch, size_ - position_);
        if (n)
            std::memcpy(buffer, data_ + position_, n);
        position_ += n;
        return n;
    }
    unsigned long long skip(unsigned long long howMuch) override
    {
        const unsigned long long n = std::min(howMuch, size_ - position_);
        position_ += n;
        return n;
    }
    unsigned long long remaining() const override { return size_ - position_; }
    void discard() override { position_ = size_; }

private:
    const unsigned char* data_;
    unsigned long long size_;
    unsigned long long position_;
};

bool codingSupported(const KLV::Key& key)
{
    const unsigned char length = key.lengthFieldLength();
    return key.localTagFieldLength() == 2 && (length == 1 || length == 2 || length == 4);
}

bool berFieldHolds(unsigned long long value, unsigned char size)
{
    if (size == 1)
        return value < 0x80;
    if (size >= 9)
        return true;
    return (value >> (8 * (size - 1))) == 0;
}

// The property a tag stands for: its attribute and, unless it is unknown,
// its definition.
struct Resolution {
    Element::Attribute attribute;
    const MetaMetadata::MetaElement* definition;
};

Resolution unknown(const Types::LocalTag& tag, Reason reason)
{
    Resolution r;
    r.attribute = Element::Attribute(new MetaMetadata::UnknownAttribute(tag, reason), true);
    r.definition = nullptr;
    return r;
}

} // namespace

struct MetadataSet::Impl {
    VELMORA_CLASS_ALLOCATION

    Impl(MetadataSet& s, const KLV::Key& k, const MetaMetadata::MetaMetadataSet* d, MetadataSetOwner* o)
        : self(s), key(k), berLength(4), definition(d), owner(o)
    {
    }

    void destroyElements()
    {
        for (Elements::value_type& entry : elements) {
            delete entry.second;
            entry.second = nullptr;
        }
        for (Element*& element : invalid) {
            delete element;
            element = nullptr;
        }
    }

    Resolution fromLabel(const Types::UniversalLabel& label, const Types::LocalTag& tag,
                         const PartitionDictionary& dictionary) const;
    Resolution retry(const Types::LocalTag& tag, bool strict, const PartitionDictionary& dictionary,
                     Reason first) const;
    Resolution resolve(const Types::LocalTag& tag, bool strict, const PartitionDictionary& dictionary) const;

    void storeItem(const Types::LocalTag& tag, unsigned long long length, KLV::Value& value,
                   const PartitionDictionary& dictionary, bool strict);
    void keepWhole(const Types::LocalTag& tag, const Templates::vector<unsigned char>& bytes);
    void makeInvalid(Templates::auto_ptr<Types::BaseType> value, Element::Attribute attribute,
                     const MetaMetadata::MetaElement* definition);

    unsigned long long itemsLength(bool withInvalid) const;

    static MetadataSet* cloneTree(const MetadataSet& root, bool deep, MetadataSetOwner& target);
    unsigned char berSizeFor(unsigned long long length) const
    {
        if (berLength == 0 || berLength > 9 || berFieldHolds(length, berLength))
            return berLength;
        return ByteCoders::calculateBERSize(length);
    }

    MetadataSet& self;
    KLV::Key key;
    unsigned char berLength;
    Elements elements;
    Templates::vector<Element*> invalid;
    const MetaMetadata::MetaMetadataSet* definition;
    MetadataSetOwner* owner;
};

Resolution MetadataSet::Impl::fromLabel(const Types::UniversalLabel& label, const Types::LocalTag& tag,
                                        const PartitionDictionary& dictionary) const
{
    if (definition) {
        Templates::SharedPtr<MetaMetadata::MetaAttribute> attribute = definition->findMetaAttribute(label);
        if (attribute.get()) {
            Resolution r;
            r.attribute = attribute;
            r.definition = &attribute->metaElement();
            return r;
        }
    }
    if (const MetaMetadata::MetaElement* element = dictionary.dictionary()->findMetaElement(label)) {
        Resolution r;
        r.attribute = Element::Attribute(new MetaMetadata::MisplacedAttribute(*element), true);
        r.definition = element;
        return r;
    }
    return unknown(tag, MetaMetadata::UnknownAttribute::UNKNOWN_UNIVERSAL_LABEL);
}

// A strict failure tries the lenient look-up once; only a definition found
// that way counts, else the first failure is recorded.
Resolution MetadataSet::Impl::retry(const Types::LocalTag& tag, bool strict, const PartitionDictionary& dictionary,
                                    Reason first) const
{
    if (strict) {
        try {
            Resolution r = fromLabel(dictionary.find(tag, false), tag, dictionary);
            if (r.definition)
                return r;
        } catch (const Exceptions::NotFoundInPrimer&) {
        } catch (const Exceptions::LocalTagNotFound&) {
        } catch (const Exceptions::InvalidLocalTag&) {
        } catch (const Exceptions::UniversalLabelCollision&) {
        }
    }
    return unknown(tag, first);
}

Resolution MetadataSet::Impl::resolve(const Types::LocalTag& tag, bool strict,
                                      const PartitionDictionary& dictionary) const
{
    try {
        return fromLabel(dictionary.find(tag, strict), tag, dictionary);
    } catch (const Exceptions::NotFoundInPrimer&) {
        return retry(tag, strict, dictionary, MetaMetadata::UnknownAttribute::NOT_IN_PRIMER);
    } catch (const Exceptions::LocalTagNotFound&) {
        return retry(tag, strict, dictionary, MetaMetadata::UnknownAttribute::LOCAL_TAG_NOT_FOUND);
    } catch (const Exceptions::InvalidLocalTag&) {
        return unknown(tag, MetaMetadata::UnknownAttribute::INVALID_LOCAL_TAG);
    } catch (const Exceptions::UniversalLabelCollision&) {
        // Some writers put the packages of content storage under 19.01 with
        // another label.
        const unsigned char packagesTag[2] = {0x19, 0x01};
        if (tag == Types::LocalTag(packagesTag) && definition && dictionary.primer().find(tag)) {
            Templates::SharedPtr<MetaMetadata::MetaAttribute> attribute =
                definition->findMetaAttribute(MetadataULs::packages());
            if (attribute.get()) {
                Resolution r;
                r.attribute = attribute;
                r.definition = &attribute->metaElement();
                return r;
            }
        }
        return retry(tag, strict, dictionary, MetaMetadata::UnknownAttribute::UNIVERSAL_LABEL_COLLISION);
    }
}

void MetadataSet::Impl::makeInvalid(Templates::auto_ptr<Types::BaseType> value, Element::Attribute attribute,
                                    const MetaMetadata::MetaElement* definition)
{
    invalid.reserve(invalid.size() + 1);
    CreateInvalidElementVisitor visitor(invalid, attribute, definition, self, value);
    Types::BaseType* v = value.get();
    v->accept(visitor);
}

void MetadataSet::Impl::keepWhole(const Types::LocalTag& tag, const Templates::vector<unsigned char>& bytes)
{
    Templates::auto_ptr<Types::BaseType> value(
        new Types::Unknown(bytes.data(), static_cast<unsigned int>(bytes.size())));
    makeInvalid(value, unknown(tag, MetaMetadata::UnknownAttribute::INVALID_LENGTH).attribute, nullptr);
}

void MetadataSet::Impl::storeItem(const Types::LocalTag& tag, unsigned long long length, KLV::Value& value,
                                  const PartitionDictionary& dictionary, bool strict)
{
    // The item's bytes, as many as the packet really holds, read in bounded
    // steps: over a source that knows no end, the declared length says
    // nothing of what exists. An item that does not fit its value type is
    // kept whole.
    Templates::vector<unsigned char> bytes;
    {
        KLV::Value window(value, length);
        Types::Detail::readWhatExists(window, bytes);
    }

    const Resolution r = resolve(tag, strict, dictionary);
    if (bytes.size() != length) {
        keepWhole(tag, bytes);
        return;
    }
    const std::size_t itemSize = bytes.size();
    Elements::iterator defined = r.definition ? elements.find(r.definition->universalLabel()) : elements.end();
    if (defined != elements.end() && itemSize == 32 &&
        r.definition->universalLabel() == DMS1::DMS1MetadataULs::extendedClipID())
        bytes.resize(64, 0); // a 32-byte UMID widens to the 64-byte form

    Templates::auto_ptr<Types::BaseType> built;
    try {
        BytesSource source(bytes.data(), bytes.size());
        KLV::Value item(source, bytes.size());
        if (r.definition) {
            if (defined != elements.end()) {
                try {
                    defined->second->load(item);
                } catch (const Exceptions::InvalidMetaAttribute&) {
                }
                return;
            }
            Types::Factories::BaseTypeFactory& factory = Types::Factories::BaseTypeFactory::instance();
            MetaMetadata::Visitors::GetMetaElementVisitor<MetaMetadata::MetaCollectionElement> collection;
            r.definition->accept(collection);
            try {
                if (collection.result())
                    built.reset(factory
                                    .create(item, collection.result()->dataType(),
                                            collection.result()->dataSubType())
                                    .release());
                else
                    built.reset(factory.create(item, r.definition->dataType()).release());
                Detail::requireConsumed(item);
            } catch (const Exceptions::NoFactory&) {
                // No value class for the definition's type: keep the bytes.
                built.reset(new Types::Unknown(bytes.data(), static_cast<unsigned int>(itemSize)));
            }
        } else {
            built.reset(new Types::Unknown(item));
        }
    } catch (const Exceptions::InvalidLength&) {
        bytes.resize(itemSize);
        keepWhole(tag, bytes);
        return;
    }
    makeInvalid(built, r.attribute, r.definition);
}

unsigned long long MetadataSet::Impl::itemsLength(bool withInvalid) const
{
    const unsigned long long overhead = key.localTagFieldLength() + key.lengthFieldLength();
    unsigned long long total = 0;
    for (const Elements::value_type& entry : elements) {
        if (entry.second && !entry.second->empty())
            total += entry.second->totalLength() + overhead;
    }
    if (withInvalid) {
        for (const Element* element : invalid) {
            if (!element->empty())
                total += element->totalLength() + overhead;
        }
    }
    return total;
}

MetadataSet::MetadataSet(const KLV::Key& key, const MetaMetadata::MetaMetadataSet* definition,
                         MetadataSetOwner* owner)
    : impl_(new Impl(*this, key, definition, owner))
{
    if (!definition)
        return;
    try {
        if (!(definition->key() == key))
            VELMORA_THROW(InvalidMetadataSet, "MetadataSet Key and MetaMetadataSet do not agree");
        for (MetaMetadata::MetaMetadataSet::MetaAttributeIterator a = definition->metaAttributesBegin();
             a != definition->metaAttributesEnd(); ++a) {
            Templates::auto_ptr<Element> element(ElementFactory::create(a->second, *this));
            if (element.get()) {
                impl_->elements[a->second->metaElement().universalLabel()] = element.get();
                element.release();
            }
        }
    } catch (...) {
        impl_->destroyElements();
        delete impl_;
        throw;
    }
}

MetadataSet::~MetadataSet()
{
    impl_->destroyElements();
    delete impl_;
}

void MetadataSet::load(KLV::Packet& packet, const PartitionDictionary& dictionary, bool strict)
{
    impl_->berLength = packet.berLength();
    const KLV::Key& packetKey = packet.key();
    if (!codingSupported(packetKey))
        VELMORA_THROW(InvalidMetadataSet, "Invalid Metadata Set local field length or length field length");
    const unsigned int width = packetKey.lengthFieldLength();
    KLV::Value& value = packet.value();
    while (value.remaining() != 0) {
        const Types::LocalTag tag(value);
        unsigned char field[6] = {tag.rawBuffer()[0], tag.rawBuffer()[1], 0, 0, 0, 0};
        const unsigned long long got = DataIO::readUpTo(value, field + 2, width);
        if (got < width)
            throw Exceptions::InvalidLength(field, 2 + got,
                                            "Invalid data size in Value to create an element in the metadataSet.",
                                            __FILE__, __LINE__);
        unsigned long long length = 0;
        for (unsigned int i = 0; i < width; ++i)
            length = (length << 8) | field[2 + i];
        impl_->storeItem(tag, length, value, dictionary, strict);
    }
}

const MetaMetadata::MetaMetadataSet* MetadataSet::metaMetadataSet() const { return impl_->definition; }

const KLV::Key& MetadataSet::key() const { return impl_->key; }

const Types::UUID* MetadataSet::instanceUID() const
{
    const Types::UniversalLabel& label = MetadataULs::instanceUID();
    Elements::const_iterator defined = impl_->elements.find(label);
    if (defined != impl_->elements.end() && defined->second && !defined->second->empty()) {
        Visitors::GetElementVisitor<SimpleElement> simple;
        defined->second->accept(simple);
        if (!simple.result() || !simple.result()->value())
            return nullptr;
        Types::Visitors::GetVisitor<const Types::UUID> uuid;
        simple.result()->value()->accept(uuid);
        return uuid.result();
    }
    for (const Element* element : impl_->invalid) {
        const Detail::AttributeFacts facts = Detail::attributeFacts(element->metaAttribute().get());
        if (!facts.definition || !(facts.definition->universalLabel() == label))
            continue;
        Visitors::GetElementVisitor<SimpleElement> simple;
        element->accept(simple);
        if (!simple.result() || !simple.result()->value())
            return nullptr;
        Types::Visitors::GetVisitor<const Types::UUID> uuid;
        simple.result()->value()->accept(uuid);
        return uuid.result();
    }
    return nullptr;
}

namespace {

Templates::wstring notFoundMessage(const Types::UniversalLabel& label)
{
    Templates::wstring message = Detail::wide("No element with this Universal Label was found: ");
    message += label.toString(Types::DOTTED_HEX);
    return message;
}

} // namespace

const Element& MetadataSet::find(const Types::UniversalLabel& label) const
{
    Elements::const_iterator defined = impl_->elements.find(label);
    if (defined == impl_->elements.end())
        VELMORA_THROW(NotFound, notFoundMessage(label).c_str());
    return *defined->second;
}

Element& MetadataSet::find(const Types::UniversalLabel& label)
{
    Elements::iterator defined = impl_->elements.find(label);
    if (defined == impl_->elements.end())
        VELMORA_THROW(NotFound, notFoundMessage(label).c_str());
    return *defined->second;
}

unsigned long long MetadataSet::size() const { return impl_->elements.size(); }

void MetadataSet::serialize(DataIO::DataSink& sink, const PartitionDictionary& dictionary, bool withInvalid) const
{
    const KLV::Key& k = impl_->key;
    if (!codingSupported(k))
        VELMORA_THROW(InvalidMetadataSet, "Invalid Metadata Set local field length or length field length");
    const unsigned long long length = impl_->itemsLength(withInvalid);
    sink.write(k.rawBuffer(), 16);
    const unsigned char berSize = impl_->berSizeFor(length);
    unsigned char ber[9];
    ByteCoders::codeBER(length, berSize, ber);
    sink.write(ber, berSize);
    const int width = k.lengthFieldLength();
    for (const Elements::value_type& entry : impl_->elements) {
        if (entry.second)
            entry.second->serialize(sink, dictionary, width);
    }
    if (withInvalid) {
        for (const Element* element : impl_->invalid)
            element->serialize(sink, dictionary, width);
    }
}

unsigned long long MetadataSet::serializedSize(bool withInvalid) const
{
    const unsigned long long length = impl_->itemsLength(withInvalid);
    return 16 + impl_->berSizeFor(length) + length;
}

void MetadataSet::accept(Visitors::NonConstMetadataSetVisitor& visitor) { visitor.visit(*this); }

void MetadataSet::accept(Visitors::MetadataSetVisitor& visitor) const { visitor.visit(*this); }

unsigned char MetadataSet::berLength() const { return impl_->berLength; }

void MetadataSet::berLength(unsigned char size) { impl_->berLength = size; }

MetadataSetOwner* MetadataSet::owner() const { return impl_->owner; }

MetadataSet::iterator MetadataSet::begin() { return impl_->elements.begin(); }
MetadataSet::iterator MetadataSet::end() { return impl_->elements.end(); }
MetadataSet::const_iterator MetadataSet::begin() const { return impl_->elements.begin(); }
MetadataSet::const_iterator MetadataSet::end() const { return impl_->elements.end(); }

Element** MetadataSet::invalidBegin() { return impl_->invalid.data(); }
Element** MetadataSet::invalidEnd() { return impl_->invalid.data() + impl_->invalid.size(); }
Element* const* MetadataSet::invalidBegin() const { return impl_->invalid.data(); }
Element* const* MetadataSet::invalidEnd() const { return impl_->invalid.data() + impl_->invalid.size(); }
unsigned long long MetadataSet::invalidSize() const { return impl_->invalid.size(); }

Element* MetadataSet::createInvalidElement(
    Templates::SharedPtr<const MetaMetadata::AbstractMetaAttribute, Templates::LockedCounter> attribute)
{
    if (!attribute.get())
        VELMORA_THROW(InvalidMetaAttribute, "Cannot make an element for an empty attribute");
    impl_->invalid.reserve(impl_->invalid.size() + 1);
    Element* element = ElementFactory::create(attribute, *this);
    if (element)
        impl_->invalid.push_back(element);
    return element;
}

void MetadataSet::removedInvalidElement(const Element* element)
{
    Templates::vector<Element*>::iterator found = std::find(impl_->invalid.begin(), impl_->invalid.end(), element);
    if (found == impl_->invalid.end())
        VELMORA_THROW(NotFound, "Element not found in Invalid Element list!");
    Element* doomed = *found;
    impl_->invalid.erase(found);
    delete doomed;
}

namespace {

Templates::wstring circularMessage(const MetadataSet& set)
{
    Templates::wstring message = Detail::wide("Circular reference for this instanceUID: ");
    if (const Types::UUID* id = set.instanceUID())
        message += id->toString(Types::DOTTED_HEX);
    return message;
}

bool isStrong(const Types::Reference& reference)
{
    return dynamic_cast<const Types::StrongReference*>(&reference) != nullptr;
}

// The set a strong reference of source names, found through source's
// owner; null when there is none.
MetadataSet* targetOf(const MetadataSet& source, const Types::Reference& reference)
{
    MetadataSetOwner* owner = source.owner();
    if (!owner)
        return nullptr;
    const Templates::vector<MetadataSet*> found = owner->find(MetadataULs::instanceUID(), reference);
    return found.empty() ? nullptr : found.front();
}

Templates::auto_ptr<Types::Reference> strongTo(const Types::UUID& id)
{
    return Templates::auto_ptr<Types::Reference>(new Types::StrongReference(id));
}

} // namespace

MetadataSet* MetadataSet::clone(bool deep, MetadataSetOwner* newOwner) const
{
    MetadataSetOwner* target = newOwner ? newOwner : impl_->owner;
    if (!target)
        VELMORA_THROW(InvalidValue, "A set without owner needs a new owner to be cloned");
    return Impl::cloneTree(*this, deep, *target);
}

// A deep clone walks the strong references with an explicit stack (a chain
// of references from a file may be as long as the file has sets), in the
// order a recursive copy would: a referenced set is copied completely, when
// its reference is met, before the copy of the referring set goes on.
MetadataSet* MetadataSet::Impl::cloneTree(const MetadataSet& root, bool deep, MetadataSetOwner& target)
{
    // One property to copy; label is null for an invalid element.
    struct Item {
        const Types::UniversalLabel* label;
        const Element* element;
    };
    struct Frame {
        const MetadataSet* source;
        MetadataSet* copy;
        Templates::vector<Item> items;
        std::size_t next;                     // the item being copied
        CollectionReferenceElement* building; // the copy of a reference collection under way
        int nextEntry;                        // the next entry of that collection to copy
    };
    Templates::list<Frame> stack;
    Templates::set<const MetadataSet*> path; // the sources of the frames

    auto open = [&](const MetadataSet& source) {
        if (!path.insert(&source).second)
            VELMORA_THROW(InvalidFormat, circularMessage(source).c_str());
        const Impl& from = *source.impl_;
        const MetaMetadata::MetaMetadataSet* definition = from.definition;
        if (&target != from.owner)
            definition = target.partitionDictionary().dictionary()->find(from.key);
        MetadataSet* copy = MetadataSetFactory::instance().create(from.key, definition, &target);
        if (!copy)
            VELMORA_THROW(InvalidMetadataSet, "The set factory made no set");
        target.metadataSetCloned(source, *copy, deep);
        stack.push_back(Frame());
        Frame& frame = stack.back();
        frame.source = &source;
        frame.copy = copy;
        frame.next = 0;
        frame.building = nullptr;
        frame.nextEntry = 0;
        frame.items.reserve(from.elements.size() + from.invalid.size());
        for (const Elements::value_type& entry : from.elements) {
            if (entry.second)
                frame.items.push_back(Item{&entry.first, entry.second});
        }
        for (const Element* invalid : from.invalid)
            frame.items.push_back(Item{nullptr, invalid});
    };
    // The copy takes the place of the new set's empty element for the
    // label, or joins its invalid elements when it has none.
    auto place = [](Frame& frame, const Item& item, Templates::auto_ptr<Element> element) {
        Impl& to = *frame.copy->impl_;
        Elements::iterator slot = item.label ? to.elements.find(*item.label) : to.elements.end();
        if (slot == to.elements.end()) {
            to.invalid.reserve(to.invalid.size() + 1);
            to.invalid.push_back(element.release());
            return;
        }
        Element* empty = slot->second;
        slot->second = element.release();
        delete empty;
    };

    MetadataSet* finished = nullptr; // the copy a frame just completed
    try {
        open(root);
        while (!stack.empty()) {
            Frame& frame = stack.back();
            if (frame.next == frame.items.size()) {
                path.erase(frame.source);
                finished = frame.copy;
                stack.pop_back();
                continue;
            }
            const Item& item = frame.items[frame.next];
            const Element& element = *item.element;
            if (const ReferenceElement* single = dynamic_cast<const ReferenceElement*>(&element)) {
                if (finished) {
                    const Types::UUID* id = finished->instanceUID();
                    finished = nullptr;
                    if (id)
                        place(frame, item,
                              Templates::auto_ptr<Element>(
                                  new ReferenceElement(strongTo(*id), element.metaAttribute(), *frame.copy)));
                    ++frame.next;
                    continue;
                }
                const Types::Reference* reference = single->value();
                MetadataSet* child = deep && reference && isStrong(*reference) ? targetOf(*frame.source, *reference)
                                                                              : nullptr;
                if (child)
                    open(*child);
                else
                    ++frame.next;
                continue;
            }
            if (const CollectionReferenceElement* many = dynamic_cast<const CollectionReferenceElement*>(&element)) {
                if (!frame.building) {
                    if (!deep || many->size() <= 0 || !isStrong(many->at(0))) {
                        ++frame.next;
                        continue;
                    }
                    const int itemSize = Types::Identifiers::typeSize(Types::Identifiers::StrongReference);
                    if (dynamic_cast<const ArrayReferenceElement*>(many))
                        frame.building = new ArrayReferenceElement(
                            Templates::auto_ptr<Types::Array>(new Types::Array(itemSize)), element.metaAttribute(),
                            *frame.copy);
                    else
                        frame.building = new BatchReferenceElement(
                            Templates::auto_ptr<Types::Batch>(new Types::Batch(itemSize)), element.metaAttribute(),
                            *frame.copy);
                    frame.nextEntry = 0;
                }
                if (finished) {
                    const Types::UUID* id = finished->instanceUID();
                    finished = nullptr;
                    if (id)
                        frame.building->appendUnverifiedReference(strongTo(*id));
                }
                MetadataSet* child = nullptr;
                while (!child && frame.nextEntry < many->size())
                    child = targetOf(*frame.source, many->at(static_cast<unsigned int>(frame.nextEntry++)));
                if (child) {
                    open(*child);
                    continue;
                }
                Templates::auto_ptr<Element> built(frame.building);
                frame.building = nullptr;
                place(frame, item, built);
                ++frame.next;
                continue;
            }
            if (dynamic_cast<const SimpleElement*>(&element) || dynamic_cast<const CollectionElement*>(&element)) {
                const Detail::AttributeFacts facts = Detail::attributeFacts(element.metaAttribute().get());
                if (facts.definition && facts.definition->universalLabel() == MetadataULs::instanceUID()) {
                    Templates::auto_ptr<Types::SimpleDataType> id(new Types::UUID(
                        Types::Factories::UID::generateUUID(Types::Factories::UID::TIME_SNAP_VERSION_1)));
                    place(frame, item,
                          Templates::auto_ptr<Element>(new SimpleElement(id, element.metaAttribute(), *frame.copy)));
                } else {
                    place(frame, item, element.clone(*frame.copy));
                }
            }
            ++frame.next;
        }
    } catch (...) {
        for (Frame& frame : stack)
            delete frame.building;
        throw;
    }
    return finished;
}

} // namespace Metadata
} // namespace Velmora
