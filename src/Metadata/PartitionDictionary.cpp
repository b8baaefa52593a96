/*
 * Translates between the two-byte local tags used inside sets and the universal labels they stand
 * for, using a primer that it owns and a shared meta-dictionary. Reading goes from tag to label,
 * strictly or leniently, and writing goes from label to tag. The const lookups leave the primer as
 * it is; findOrGenerate adds missing entries to it, from the dictionary where possible and
 * otherwise from a running counter of dynamic tags. A label therefore has to pass through
 * findOrGenerate, or be in the primer already, before find can give its tag.
 */
#include "Metadata/PartitionDictionary.h"

#include "Exceptions/Exceptions.h"
#include "MetaMetadata/Dictionary.h"
#include "Packs/PrimerPack.h"
#include "Platform/Portability.h"
#include "Types/LocalTag.h"
#include "Types/UniversalLabel.h"

namespace Velmora {
namespace Metadata {

namespace {

unsigned int tagNumber(const Types::LocalTag& tag)
{
    const unsigned char* b = tag.rawBuffer();
    // The first byte is the high one: the bytes 3C 0A give 0x3C0A, which is 15370.
    return (static_cast<unsigned int>(b[0]) << 8) | b[1];
}

Types::LocalTag tagOf(unsigned int number)
{
    const unsigned char bytes[2] = {static_cast<unsigned char>(number >> 8), static_cast<unsigned char>(number)};
    return Types::LocalTag(bytes);
}

Templates::wstring tagMessage(const char* before, const Types::LocalTag& tag, const char* after)
{
    Templates::wstring message = Platform::stringToWstring(before);
    message += tag.toString(Types::DOTTED_HEX);
    message += Platform::stringToWstring(after);
    return message;
}

// Tags from 01.00 to 7F.FF are looked up as static and those from 80.00 up as dynamic. The tags
// 00.01 to 00.FF lie below both ranges and count as static in a lenient lookup only.
const unsigned int FIRST_STATIC = 0x0100;
const unsigned int FIRST_DYNAMIC = 0x8000;

} // namespace

struct PartitionDictionary::Impl {
    VELMORA_CLASS_ALLOCATION

    Impl(Templates::SharedPtr<MetaMetadata::Dictionary> d, Packs::PrimerPack* p)
        : dictionary(d), primer(p), nextDynamic(FIRST_DYNAMIC)
    {
    }
    ~Impl() { delete primer; }

    Templates::SharedPtr<MetaMetadata::Dictionary> dictionary;
    Packs::PrimerPack* primer;
    // The next candidate; 0 once FF.FF has been passed.
    unsigned int nextDynamic;
};

PartitionDictionary::PartitionDictionary(Templates::SharedPtr<MetaMetadata::Dictionary> dictionary,
                                         Templates::auto_ptr<Packs::PrimerPack> primer)
    : impl_(nullptr)
{
    if (!dictionary.get())
        VELMORA_THROW(InvalidValue, "A partition dictionary needs a meta-dictionary");
    if (!primer.get())
        VELMORA_THROW(InvalidValue, "A partition dictionary needs a primer pack");
    // The auto_ptr still owns the primer while Impl is allocated, so an exception there does not
    // leak it. Only after that does Impl become the owner, and its destructor deletes the primer.
    impl_ = new Impl(dictionary, primer.get());
    primer.release();
}

PartitionDictionary::~PartitionDictionary() { delete impl_; }

const Types::LocalTag& PartitionDictionary::find(const Types::UniversalLabel& label) const
{
    const Types::LocalTag* tag = impl_->primer->find(label);
    if (!tag)
        VELMORA_THROW(LocalTagNotFound, "No LocalTag defined for this UniversalLabel");
    // A primer that registered one tag for two labels keeps the tag for the
    // first: writing the second under it would make it read back as the
    // first. Under 00.00 it would not read back at all.
    const Types::UniversalLabel* back = impl_->primer->find(*tag);
    if (tagNumber(*tag) == 0 || !back || !(*back == label)) {
        Templates::wstring message = Platform::stringToWstring("The primer's tag ");
        message += tag->toString(Types::DOTTED_HEX);
        message += Platform::stringToWstring(" for UniversalLabel ");
        message += label.toString(Types::DOTTED_HEX);
        message += Platform::stringToWstring(tagNumber(*tag) == 0 ? " is the invalid tag"
                                                                   : " stands for another label");
        VELMORA_THROW(LocalTagNotFound, message.c_str());
    }
    return *tag;
}

// Strict lookup demands a primer entry and, for a static tag, that the dictionary agrees with it.
// Lenient lookup takes the primer's answer as it is and turns to the dictionary when there is
// none.
const Types::UniversalLabel& PartitionDictionary::find(const Types::LocalTag& tag, bool strict) const
{
    const unsigned int number = tagNumber(tag);
    if (number == 0)
        VELMORA_THROW(InvalidLocalTag, "Invalid Local Tag '00.00'");
    const Types::UniversalLabel* primerLabel = impl_->primer->find(tag);
    if (strict && !primerLabel)
        VELMORA_THROW(NotFoundInPrimer,
                      tagMessage("Could not resolve local tag ", tag, " to Universal Label using primer.").c_str());
    if (!strict && primerLabel)
        return *primerLabel;
    // For tag 00.50 a lenient call gives true and asks the dictionary, while a strict call gives
    // false and takes the primer's label further down.
    const bool isStatic = number < FIRST_DYNAMIC && (number >= FIRST_STATIC || !strict);
    if (isStatic) {
        const Types::UniversalLabel* dictionaryLabel = impl_->dictionary->find(tag);
        if (!dictionaryLabel)
            VELMORA_THROW(LocalTagNotFound, tagMessage("Dictionary does not contain static Local Tag ", tag, "").c_str());
        if (strict && !(*primerLabel == *dictionaryLabel))
            VELMORA_THROW(UniversalLabelCollision, "Primer redefines a static assigned tag!");
        return *dictionaryLabel;
    }
    // Only a strict call can return here, since a lenient one with a primer entry has returned
    // above.
    if (primerLabel)
        return *primerLabel;
    VELMORA_THROW(NotFoundInPrimer,
                  tagMessage("Could not resolve local tag ", tag,
                             " to Universal Label using either primer and the dictionary.")
                      .c_str());
}

const Types::LocalTag& PartitionDictionary::findOrGenerate(const Types::UniversalLabel& label)
{
    Packs::PrimerPack& primer = *impl_->primer;
    if (const Types::LocalTag* tag = primer.find(label))
        return *tag;
    // A tag assigned by the dictionary goes before a generated one, and it is entered in the
    // primer so that the written primer can resolve it.
    if (const Types::LocalTag* staticTag = impl_->dictionary->find(label)) {
        primer.add(*staticTag, label);
        return *staticTag;
    }
    while (impl_->nextDynamic != 0) {
        const Types::LocalTag candidate = tagOf(impl_->nextDynamic);
        // The counter moves on before the candidate is tested, so a tag in use is not tried again.
        // After FF.FF the mask turns 0x10000 into 0, which ends this loop and those of later
        // calls.
        impl_->nextDynamic = (impl_->nextDynamic + 1) & 0xFFFF;
        if (!primer.find(candidate) && !impl_->dictionary->find(candidate)) {
            primer.add(candidate, label);
            // The candidate is a local object, so the reference handed out has to come from the
            // primer's own entry.
            return *primer.find(label);
        }
    }
    VELMORA_THROW(InvalidLocalTag, "All LocalTags are used");
}

Packs::PrimerPack& PartitionDictionary::primer() const { return *impl_->primer; }

Templates::SharedPtr<MetaMetadata::Dictionary> PartitionDictionary::dictionary() const { return impl_->dictionary; }

} // namespace Metadata
} // namespace Velmora
