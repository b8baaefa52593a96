// The set queries and the partition status built on them; the set factory.
#include "DictionaryBuilder.h"
#include "HeaderMetadataTesting.h"
#include "StandardDictionary.h"

#include "Metadata/Element.h"
#include "Metadata/MetadataSetFactory.h"
#include "Metadata/MetadataULs.h"
#include "Metadata/PartitionDictionary.h"
#include "Metadata/PartitionMetadataUtilities.h"
#include "Metadata/ReferenceElement.h"
#include "Metadata/Structural/StructuralMetadataKeys.h"
#include "Metadata/Visitors/ElementVisitor.h"
#include "MetaMetadata/MetaAttribute.h"
#include "MetaMetadata/MetaMetadataSet.h"
#include "Templates/WideText.h"
#include "Types/Integers.h"
#include "Types/StrongReference.h"
#include "Types/UUID.h"

#include <gtest/gtest.h>

using namespace Velmora;
using namespace HeaderMetadataTesting;
using Metadata::MetadataSet;
using Metadata::PartitionMetadata;
using MetaMetadata::AttributeRequiredStatus;

namespace {

const char* const INSTANCE_UID = "06.0e.2b.34.01.01.01.01.01.01.15.02.00.00.00.00";
const char* const NUMBER = "06.0e.2b.34.01.01.01.01.0e.7f.01.00.00.00.00.00";
const char* const LINK = "06.0e.2b.34.01.01.01.01.0e.7f.02.00.00.00.00.00";
const char* const SET = "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.7f.00.00";

// One property under test in a set of its own, beside the InstanceUID.
struct Case {
    const char* name;
    AttributeRequiredStatus::Status status;
    const char* semantics;
    // For a reference the number fills the sixteen bytes of a UUID: 9 means sixteen bytes 0x09.
    int distinguished; // -1: none
    int value;         // -1: empty
    bool reference;
    // Position q belongs to query q of listedBy, and a dot means that it found nothing: ".I...."
    // is an element that incompleteElements alone returns.
    const char* listed; // open, incomplete, possibly open / incomplete / forbidden, semantics validation
};

// The InstanceUID is required too but adds no mark, because a created set holds one. A best effort
// number equal to its distinguished value counts as not given: 7 at 7 is incomplete, 8 at 7 is
// not. The last row shows that a reference at its distinguished value is not treated that way. In
// the rows with semantics the certain lists stay empty and the possible ones take over.
const Case CASES[] = {
    {"empty Req", AttributeRequiredStatus::REQUIRED, "", -1, -1, false, "O....."},
    {"empty E/req", AttributeRequiredStatus::ENCODER_REQUIRED, "", -1, -1, false, "O....."},
    {"empty D/req", AttributeRequiredStatus::DECODER_REQUIRED, "", -1, -1, false, "......"},
    {"empty Opt", AttributeRequiredStatus::OPTIONAL, "", -1, -1, false, "......"},
    {"held Req", AttributeRequiredStatus::REQUIRED, "", -1, 1, false, "......"},
    {"empty B.Effort", AttributeRequiredStatus::BEST_EFFORT, "", -1, -1, false, ".I...."},
    {"B.Effort at its value", AttributeRequiredStatus::BEST_EFFORT, "", 7, 7, false, ".I...."},
    {"B.Effort at another", AttributeRequiredStatus::BEST_EFFORT, "", 7, 8, false, "......"},
    {"semantics, empty", AttributeRequiredStatus::OPTIONAL, "x", -1, -1, false, "..P..S"},
    {"semantics, held", AttributeRequiredStatus::REQUIRED, "x", -1, 5, false, "....F."},
    {"semantics at its value", AttributeRequiredStatus::OPTIONAL, "x", 7, 7, false, "...IFS"},
    {"reference at its value", AttributeRequiredStatus::BEST_EFFORT, "", 9, 9, true, "......"},
};

// Declares both elements but lets the case's set use one of them. buildDictionary is given no
// sets, because the status, the distinguished value and the semantics text come from the case; the
// set is built by hand and added afterwards.
Templates::SharedPtr<MetaMetadata::Dictionary> caseDictionary(const Case& c)
{
    using VelmoraTest::Kind;
    using namespace Types::Identifiers;
    Templates::SharedPtr<MetaMetadata::Dictionary> d = VelmoraTest::buildDictionary(
        {{INSTANCE_UID, UUID, Kind::Simple, UUID, "3c.0a", AttributeRequiredStatus::REQUIRED},
         {NUMBER, UInt16, Kind::Simple, UInt16, nullptr, AttributeRequiredStatus::OPTIONAL},
         {LINK, StrongReference, Kind::Reference, UUID, nullptr, AttributeRequiredStatus::OPTIONAL, {SET}}},
        {});
    MetaMetadata::MetaMetadataSet set(VelmoraTest::key(SET));
    for (const char* label : {INSTANCE_UID, c.reference ? LINK : NUMBER}) {
        // Compares pointers, not texts, which works because the loop runs over the constants
        // themselves.
        const bool tested = label != INSTANCE_UID;
        // Stays null for the InstanceUID and for cases with -1, which means no distinguished
        // value; 0 would be a real one.
        Templates::auto_ptr<const Types::BaseType> distinguished;
        if (tested && c.distinguished >= 0) {
            if (c.reference)
                distinguished.reset(new Types::StrongReference(Types::UUID(Bytes(16, c.distinguished).data())));
            else
                distinguished.reset(new Types::UInt16(static_cast<unsigned short>(c.distinguished)));
        }
        Templates::SharedPtr<MetaMetadata::MetaAttribute> attribute(
            new MetaMetadata::MetaAttribute(*d->findMetaElement(VelmoraTest::label(label)),
                                            tested ? c.status : AttributeRequiredStatus::REQUIRED, distinguished,
                                            nullptr),
            true);
        // Both attributes get the property, with an empty text where no semantics apply: the
        // queries throw NotFound for an attribute that lacks it.
        attribute->addProperty(VELMORA_W("RequiresSemanticsValidation"),
                               VelmoraTest::W(tested ? c.semantics : "").c_str());
        set.addMetaAttribute(attribute);
    }
    d->add(set.key(), set);
    return d;
}

std::string listedBy(const MetadataSet& set)
{
    const char* marks = "OIPIFS";
    std::string out;
    for (int q = 0; q < 6; ++q) {
        // A fresh list per query: they append, so a shared list would mark each query after the
        // first hit.
        Templates::vector<Metadata::Element*> found;
        switch (q) {
        case 0: set.openElements(found); break;
        case 1: set.incompleteElements(found); break;
        case 2: set.possiblyOpenElements(found); break;
        case 3: set.possiblyIncompleteElements(found); break;
        case 4: set.possiblyForbiddenElements(found); break;
        default: set.getSemanticsValidationElements(found); break;
        }
        out += found.empty() ? '.' : marks[q];
    }
    return out;
}

TEST(Queries, StatusSemanticsEmptinessAndDistinguishedValues)
{
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<PartitionMetadata> m = emptyMetadata(caseDictionary(c));
        MetadataSet* set = m->createMetadataSet(VelmoraTest::key(SET));
        // The set has LINK or NUMBER, not both, so this branch must follow the same flag as
        // caseDictionary; the other label is not in the set.
        if (c.value >= 0 && c.reference) {
            // The visitor hands out the element as its concrete type. The reference is set
            // unverified because the metadata has no set with this made-up UUID.
            Metadata::Visitors::GetNonConstElementVisitor<Metadata::ReferenceElement> ref;
            set->find(VelmoraTest::label(LINK)).accept(ref);
            ref.result()->setUnverifiedReference(Templates::auto_ptr<Types::Reference>(
                new Types::StrongReference(Types::UUID(Bytes(16, c.value).data()))));
        } else if (c.value >= 0) {
            setValue(*set, VelmoraTest::label(NUMBER),
                     Templates::auto_ptr<Types::SimpleDataType>(new Types::UInt16(static_cast<unsigned short>(c.value))));
        }
        EXPECT_EQ(c.listed, listedBy(*set));

        // The partition status: complete without incomplete elements, closed
        // when closing without open ones.
        const bool open = c.listed[0] == 'O', incomplete = c.listed[1] == 'I';
        // Without closing, open elements do not change the answer: an empty required property
        // still gives OPEN_COMPLETE.
        EXPECT_EQ(incomplete ? Packs::PartitionPack::OPEN_INCOMPLETE : Packs::PartitionPack::OPEN_COMPLETE,
                  Metadata::verifyPartitionMetadataStatus(*m, false));
        // The status as a number: 1 open incomplete, 2 closed incomplete, 3 open complete, 4
        // closed complete. "B.Effort at its value" gives 1 + 1 = 2, "empty Req" 3 + 0 = 3, "held
        // Req" 3 + 1 = 4.
        const int closed = (incomplete ? 1 : 3) + (open ? 0 : 1);
        EXPECT_EQ(closed, Metadata::verifyPartitionMetadataStatus(*m, true));

        // The queries append.
        Templates::vector<Metadata::Element*> twice;
        m->openElements(twice);
        m->openElements(twice);
        // The one set has at most one open element, so two calls leave 2 entries or none.
        EXPECT_EQ(open ? 2u : 0u, twice.size());
    }
}

TEST(Queries, AnAttributeWithoutTheSemanticsPropertyStopsThem)
{
    Templates::SharedPtr<MetaMetadata::Dictionary> d = caseDictionary(CASES[0]);
    // A second definition under the same key, kept out of the dictionary, whose one attribute gets
    // no RequiresSemanticsValidation property.
    MetaMetadata::MetaMetadataSet set(VelmoraTest::key(SET));
    set.addMetaAttribute(Templates::SharedPtr<MetaMetadata::MetaAttribute>(
        new MetaMetadata::MetaAttribute(*d->findMetaElement(VelmoraTest::label(NUMBER)),
                                        AttributeRequiredStatus::REQUIRED, Templates::auto_ptr<const Types::BaseType>(),
                                        nullptr),
        true));
    // Built directly, without an owner, and declared after the definition whose address it is
    // given, so it is destroyed first.
    MetadataSet plain(set.key(), &set, nullptr);
    Templates::vector<Metadata::Element*> found;
    try {
        plain.openElements(found);
        FAIL();
    } catch (const Exceptions::NotFound& e) {
        EXPECT_EQ("Property not found: RequiresSemanticsValidation", messageOf(e));
    }
}

// A set class of a host.
class HostSet : public MetadataSet {
public:
    // Adds nothing to its base: the tests need its dynamic type alone, which dynamic_cast can tell
    // from a plain set.
    HostSet(const KLV::Key& key, const MetaMetadata::MetaMetadataSet* definition, Metadata::MetadataSetOwner* owner)
        : MetadataSet(key, definition, owner)
    {
    }
};

// The creator registered with the factory by address. It returns a new set that the caller of
// create must delete, as the unique_ptrs below do.
MetadataSet* makeHostSet(const KLV::Key& key, const MetaMetadata::MetaMetadataSet* definition,
                         Metadata::MetadataSetOwner* owner)
{
    return new HostSet(key, definition, owner);
}

// The factory is one shared instance, so a registration lasts beyond the test. The null creator
// registered near the end therefore also puts the factory back for tests that run later.
TEST(SetFactory, CreatorsByKey)
{
    Metadata::MetadataSetFactory& factory = Metadata::MetadataSetFactory::instance();
    EXPECT_EQ(&factory, &Metadata::MetadataSetFactory::instance());
    const KLV::Key hostKey = VelmoraTest::key(SET);
    std::unique_ptr<MetadataSet> plain(factory.create(hostKey, nullptr, nullptr));
    EXPECT_EQ(nullptr, dynamic_cast<HostSet*>(plain.get()));

    EXPECT_TRUE(factory.registerCreator(hostKey, &makeHostSet));
    EXPECT_TRUE(factory.registerCreator(hostKey, &makeHostSet));
    std::unique_ptr<MetadataSet> host(factory.create(hostKey, nullptr, nullptr));
    EXPECT_NE(nullptr, dynamic_cast<HostSet*>(host.get()));
    EXPECT_EQ(0u, host->size());

    // Header metadata makes its sets through the factory.
    std::unique_ptr<PartitionMetadata> m = emptyMetadata(caseDictionary(CASES[0]));
    // The metadata keeps this set, so it goes into no unique_ptr.
    EXPECT_NE(nullptr, dynamic_cast<HostSet*>(m->createMetadataSet(hostKey)));

    // A null creator counts as none.
    EXPECT_TRUE(factory.registerCreator(hostKey, nullptr));
    std::unique_ptr<MetadataSet> again(factory.create(hostKey, nullptr, nullptr));
    EXPECT_EQ(nullptr, dynamic_cast<HostSet*>(again.get()));

    const Templates::SharedPtr<MetaMetadata::Dictionary> standard = VelmoraDictionary::standardDictionary();
    try {
        // The key is that of SET but the definition is the preface's; the mismatch throws, so no
        // set comes back to delete.
        factory.create(hostKey, standard->find(Metadata::Structural::StructuralMetadataKeys::preface()), nullptr);
        FAIL();
    } catch (const Exceptions::InvalidMetadataSet& e) {
        EXPECT_EQ("MetadataSet Key and MetaMetadataSet do not agree", messageOf(e));
    }
}

TEST(SetFactory, AnInstanceUIDThatIsNoSimpleValueIsNotFound)
{
    using VelmoraTest::Kind;
    using namespace Types::Identifiers;
    // The InstanceUID is declared as a reference, so the set has the property but not as the
    // simple value a UID needs.
    Templates::SharedPtr<MetaMetadata::Dictionary> d = VelmoraTest::buildDictionary(
        {{INSTANCE_UID, StrongReference, Kind::Reference, UUID, "3c.0a", AttributeRequiredStatus::REQUIRED, {SET}}},
        {{SET, {INSTANCE_UID}}});
    std::unique_ptr<PartitionMetadata> m = emptyMetadata(d);
    try {
        m->createMetadataSet(VelmoraTest::key(SET));
        FAIL();
    } catch (const Exceptions::NotFound& e) {
        EXPECT_EQ(std::string("InstanceUID not found in Metadata Set with key ") + SET + " Check Metadata Set builder.",
                  messageOf(e));
    }
    // The failed set is not left behind in the metadata.
    EXPECT_EQ(0u, m->size());
}

} // namespace
