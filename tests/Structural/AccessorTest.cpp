// The accessor kinds on one class: a preface over a dictionary whose
// definition lacks some properties and holds others in another value type
// or element kind; then the same kinds over the standard dictionary, track
// by ID, references without an owner and findPreface.
#include "StructuralTesting.h"

#include "DictionaryBuilder.h"
#include "StandardDictionary.h"
#include "TestSupport.h"

#include "MetaMetadata/MetaMetadataSet.h"
#include "Metadata/ArrayReferenceElement.h"
#include "Metadata/ReferenceElement.h"
#include "Metadata/Structural/ContentStorage.h"
#include "Metadata/Structural/EssenceContainerData.h"
#include "Metadata/Structural/GenericDescriptor.h"
#include "Metadata/Structural/GenericPackage.h"
#include "Metadata/Structural/Identification.h"
#include "Metadata/Structural/Preface.h"
#include "Metadata/Structural/Sequence.h"
#include "Metadata/Structural/StructuralMetadataKeys.h"
#include "Metadata/Structural/StructuralMetadataULs.h"
#include "Metadata/Structural/Track.h"
#include "Metadata/Visitors/ElementVisitor.h"
#include "Types/StrongReference.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Velmora;
using namespace Velmora::Metadata::Structural;
using namespace HeaderMetadataTesting;
using namespace StructuralTesting;
using Metadata::MetadataSet;
using Metadata::PartitionMetadata;
namespace Keys = StructuralMetadataKeys;
namespace ULs = StructuralMetadataULs;

namespace {

// Rows of the test dictionary and the expected error texts both get their labels from here, so a
// label is spelled alike wherever the two are compared.
std::string dotted(const Types::UniversalLabel& label)
{
    return VelmoraTest::N(label.toString(Types::DOTTED_HEX));
}

// What an operation did: its text, or the exception's class and message.
std::string outcome(const std::function<std::string()>& operation)
{
    // Handlers are tried in order, so the general BaseException has to stay last; placed earlier
    // it would take the derived exceptions too, and the class prefixes the cases expect would be
    // lost. The classes returned without a message are compared by name alone.
    try {
        return operation();
    } catch (const Exceptions::NotFound& e) {
        return "NotFound: " + messageOf(e);
    } catch (const Exceptions::InvalidChange&) {
        return "InvalidChange";
    } catch (const Exceptions::InvalidMetaAttribute& e) {
        return "InvalidMetaAttribute: " + messageOf(e);
    } catch (const Exceptions::IndexOutOfBounds& e) {
        return "IndexOutOfBounds: " + messageOf(e);
    } catch (const Exceptions::MetadataSetReferenceNotAllowed&) {
        return "MetadataSetReferenceNotAllowed";
    } catch (const Exceptions::BaseException& e) {
        // No expected text starts with this prefix, so an unforeseen library exception shows up as
        // a mismatch that still carries its message.
        return "other: " + messageOf(e);
    }
}

// Turns a pointer into text, so that getters can be compared with the expected strings without an
// address that changes from run to run.
std::string ptr(const void* p)
{
    return p ? "set" : "null";
}

// Preface: lastModifiedDate as a UInt16, contentStorage and dmSchemes as
// simple values, no version or objectModelVersion; the rest as the standard
// dictionary has them.
struct OddPreface {
    OddPreface()
    {
        using VelmoraTest::Kind;
        using namespace Types::Identifiers;
        typedef MetaMetadata::AttributeRequiredStatus S;
        const std::string preface = dotted(Types::UniversalLabel(Keys::preface().rawBuffer()));
        const std::string identification = dotted(Types::UniversalLabel(Keys::identification().rawBuffer()));
        const std::string storage = dotted(Types::UniversalLabel(Keys::contentStorage().rawBuffer()));
        const std::string data = dotted(Types::UniversalLabel(Keys::essenceContainerData().rawBuffer()));
        // The order matters: the rows and set definitions below pick labels and keys by index, so
        // an entry added in the middle shifts every later use.
        labels = {dotted(ULs::instanceUID()),       dotted(ULs::lastModifiedDate()),
                  dotted(ULs::contentStorage()),    dotted(ULs::identificationList()),
                  dotted(ULs::essenceContainers()), dotted(ULs::dmSchemes()),
                  dotted(ULs::primaryPackage()),    dotted(ULs::operationalPattern())};
        keys = {preface, identification, storage, data};
        // The rows take c_str() pointers into labels and keys, so both vectors are complete before
        // this point and must not change while the rows are in use. Content storage is named as a
        // target of the identification list and of the primary package, which lets the mistyped
        // reference cases store one there.
        std::vector<VelmoraTest::PropertyRow> rows = {
            {labels[0].c_str(), UUID, Kind::Simple, UUID, "3c.0a", S::REQUIRED},
            {labels[1].c_str(), UInt16, Kind::Simple, UInt16, nullptr, S::OPTIONAL},
            {labels[2].c_str(), UUID, Kind::Simple, UUID, nullptr, S::OPTIONAL},
            {labels[3].c_str(),
             Array,
             Kind::ReferenceCollection,
             StrongReference,
             nullptr,
             S::OPTIONAL,
             {keys[1].c_str(), keys[2].c_str()}},
            {labels[4].c_str(), Batch, Kind::Collection, UL, nullptr, S::OPTIONAL},
            {labels[5].c_str(), UL, Kind::Simple, UL, nullptr, S::OPTIONAL},
            {labels[6].c_str(),
             WeakReference,
             Kind::Reference,
             UUID,
             nullptr,
             S::OPTIONAL,
             {keys[2].c_str()}},
            {labels[7].c_str(), UL, Kind::Simple, UL, nullptr, S::OPTIONAL},
        };
        // The preface gets all eight properties, the other sets only the instance UID. A content
        // storage made from this dictionary therefore has neither packages nor essence container
        // data, which is what the absent count, entry, append and remove cases rely on.
        dictionary = VelmoraTest::buildDictionary(
            rows, {{keys[0].c_str(),
                    {labels[0].c_str(), labels[1].c_str(), labels[2].c_str(), labels[3].c_str(),
                     labels[4].c_str(), labels[5].c_str(), labels[6].c_str(), labels[7].c_str()}},
                   {keys[1].c_str(), {labels[0].c_str()}},
                   {keys[2].c_str(), {labels[0].c_str()}},
                   {keys[3].c_str(), {labels[0].c_str()}}});
        metadata = emptyMetadata(dictionary);
        // The cast gives null if the created set is of another class. The constructor doesn't
        // check this; the test body asserts it before running an operation.
        set = dynamic_cast<Preface*>(metadata->createMetadataSet(Keys::preface()));
        identificationSet =
            dynamic_cast<Identification*>(metadata->createMetadataSet(Keys::identification()));
        storageSet = metadata->createMetadataSet(Keys::contentStorage());
    }

    // The set is kept as a plain MetadataSet because several cases pass it as a reference target
    // of the wrong class; this gives the typed view for the accessor calls.
    ContentStorage* storage() const { return dynamic_cast<ContentStorage*>(storageSet); }

    std::vector<std::string> labels, keys;
    // Members are destroyed in reverse order of declaration, so the metadata goes before the
    // dictionary it was built on. Keep the dictionary declared first.
    Templates::SharedPtr<MetaMetadata::Dictionary> dictionary;
    std::unique_ptr<PartitionMetadata> metadata;
    // The raw pointers refer to sets created through metadata and are not deleted here. The
    // dangling entry case removes the identification set, after which its pointer must not be
    // used.
    Preface* set = nullptr;
    Identification* identificationSet = nullptr;
    MetadataSet* storageSet = nullptr;
};

// One row of the parameterised test: the operation runs on a fresh OddPreface, and what outcome()
// makes of it must equal the expected text, whether that is a returned string or an exception.
struct KindCase {
    const char* name;
    std::function<std::string(OddPreface&)> operation;
    std::string expected;
};

// The prefix is the one outcome() adds and the rest is the exception's own message, so a change of
// wording in the library breaks these cases.
std::string notFound(const Types::UniversalLabel& label)
{
    return "NotFound: No element with this Universal Label was found: " + dotted(label);
}

// Built like notFound(): the prefix from outcome(), then the library's message ending in the
// dotted label.
std::string wrongKind(const Types::UniversalLabel& label)
{
    return "InvalidMetaAttribute: The property is held in another element kind than its accessor reads: " +
           dotted(label);
}

// At namespace scope the lambdas can use it without a capture, and its address stays fixed, which
// the copy case needs for its pointer comparison.
const Types::UniversalLabel someLabel(VelmoraTest::label("06.0e.2b.34.04.01.01.01.0d.01.02.01.01.01.09.00"));

std::vector<KindCase> kindCases()
{
    // The operations run after this function has returned, so the lambdas capture these two by
    // value; a reference capture would dangle.
    const Types::VersionType v(1, 3);
    const Types::Timestamp t(2026, 1, 2, 3, 4, 5, static_cast<unsigned short>(0));
    return {
        // Empty properties.
        {"empty value getter", [](OddPreface& p) { return ptr(p.set->operationalPattern()); }, "null"},
        {"empty reference getter", [](OddPreface& p) { return ptr(p.set->primaryPackage()); }, "null"},
        {"empty count", [](OddPreface& p) { return std::to_string(p.set->identificationsCount()); }, "0"},
        {"empty reference entry", [](OddPreface& p) { return ptr(p.set->identification(0)); },
         "IndexOutOfBounds: Trying to access a element beyond the end of data"},
        {"empty value entry", [](OddPreface& p) { return ptr(p.set->essenceContainer(0)); },
         "IndexOutOfBounds: Trying to access a element beyond the end of data"},
        {"empty remove",
         [](OddPreface& p) {
             // Removing and reading at a bad index both throw IndexOutOfBounds but with different
             // messages, so the expected texts are not interchangeable.
             p.set->removeEssenceContainer(0);
             return std::string("done");
         },
         "IndexOutOfBounds: Index out of bounds"},
        // Absent from the definition.
        {"absent value getter", [](OddPreface& p) { return ptr(p.set->version()); }, "null"},
        {"absent value setter",
         [v](OddPreface& p) {
             p.set->version(&v);
             return std::string("done");
         },
         notFound(ULs::version())},
        {"absent null setter",
         [](OddPreface& p) {
             // Clearing a value whose property the definition lacks still throws; a null argument
             // is no shortcut here, unlike the null append further down.
             p.set->objectModelVersion(nullptr);
             return std::string("done");
         },
         notFound(ULs::objectModelVersion())},
        {"absent reference setter",
         [](OddPreface& p) {
             // Setting a reference on an absent property is passed over silently, whereas the
             // value setters above throw NotFound. The version label serves because this preface's
             // definition lacks it.
             setReferencedMetadataSet(p.set, ULs::version(), p.storageSet);
             return std::string("done");
         },
         "done"},
        {"absent count", [](OddPreface& p) { return std::to_string(p.storage()->packagesCount()); }, "0"},
        {"absent reference entry", [](OddPreface& p) { return ptr(p.storage()->package(0)); }, "null"},
        {"absent append",
         [](OddPreface& p) {
             // A real set is passed so that the append gets as far as looking for the property.
             // With a null argument it can end earlier, as the next case shows.
             p.storage()->appendEssenceContainerData(dynamic_cast<EssenceContainerData*>(
                 p.metadata->createMetadataSet(Keys::essenceContainerData())));
             return std::string("done");
         },
         notFound(ULs::essenceContainerData())},
        {"absent null append",
         [](OddPreface& p) {
             p.storage()->appendPackage(nullptr);
             return std::string("done");
         },
         "done"},
        {"absent remove",
         [](OddPreface& p) {
             // The missing property is reported before the index is judged: the result is
             // NotFound, not IndexOutOfBounds, although there is no entry 0.
             p.storage()->removePackage(0);
             return std::string("done");
         },
         notFound(ULs::packages())},
        // Another value type.
        {"wrong value type getter",
         [](OddPreface& p) {
             // Stores a UInt16 through the generic setValue(), which fits this dictionary's odd
             // definition. The typed getter then finds a value that is no timestamp and returns
             // null instead of throwing.
             Types::UInt16 held(7);
             setValue(*p.set, ULs::lastModifiedDate(),
                      Templates::auto_ptr<Types::SimpleDataType>(held.clone()));
             return ptr(p.set->lastModifiedDate());
         },
         "null"},
        {"wrong value type setter",
         [t](OddPreface& p) {
             p.set->lastModifiedDate(&t);
             return std::string("done");
         },
         "InvalidChange"},
        // Another element kind.
        {"wrong kind reference getter", [](OddPreface& p) { return ptr(p.set->contentStorage()); }, "null"},
        {"wrong kind reference setter",
         [](OddPreface& p) {
             // The cast gives the null a pointer type. Even a null reference meets the element
             // kind check, so the setter throws where the getter in the case before only returns
             // null.
             p.set->contentStorage(static_cast<ContentStorage*>(nullptr));
             return std::string("done");
         },
         wrongKind(ULs::contentStorage())},
        {"wrong kind count", [](OddPreface& p) { return std::to_string(p.set->dmSchemesCount()); }, "0"},
        {"wrong kind value entry", [](OddPreface& p) { return ptr(p.set->dmScheme(0)); }, "null"},
        {"wrong kind append",
         [](OddPreface& p) {
             p.set->appendDMScheme(someLabel);
             return std::string("done");
         },
         wrongKind(ULs::dmSchemes())},
        {"wrong kind remove",
         [](OddPreface& p) {
             // The kind is checked before the index: the count reads 0, yet removing entry 0
             // reports the wrong kind and not an index error.
             p.set->removeDMScheme(0);
             return std::string("done");
         },
         wrongKind(ULs::dmSchemes())},
        // Null arguments.
        {"null insert",
         [](OddPreface& p) {
             // A null set is ignored and not stored as an empty entry, hence the count of 0.
             p.set->addIdentification(0, nullptr);
             return std::to_string(p.set->identificationsCount());
         },
         "0"},
        {"null clears",
         [](OddPreface& p) {
             // The value is set first so that the null read at the end proves the clearing; on a
             // fresh preface the getter would return null anyway.
             p.set->operationalPattern(&someLabel);
             p.set->operationalPattern(nullptr);
             return ptr(p.set->operationalPattern());
         },
         "null"},
        // Index at the count.
        {"entry at the count",
         [](OddPreface& p) {
             // With one entry the valid index is 0, so 1, equal to the count, is already out of
             // range for reading. Insertion differs: there the count itself is allowed.
             p.set->addIdentification(0, p.identificationSet);
             return ptr(p.set->identification(1));
         },
         "IndexOutOfBounds: Trying to access a element beyond the end of data"},
        {"remove at the count",
         [](OddPreface& p) {
             p.set->addIdentification(0, p.identificationSet);
             p.set->removeIdentification(1);
             return std::string("done");
         },
         "IndexOutOfBounds: Index out of bounds"},
        {"insert at the count appends",
         [](OddPreface& p) {
             // Index 0 on the empty list and index 1 on a list of one both equal the count and
             // append. The same set goes in twice, so the list doesn't reject duplicates.
             p.set->addIdentification(0, p.identificationSet);
             p.set->addIdentification(1, p.identificationSet);
             return std::to_string(p.set->identificationsCount()) + " " + ptr(p.set->identification(1));
         },
         "2 set"},
        // Unresolved and mistyped references.
        {"mistyped entry",
         [](OddPreface& p) {
             // The typed method takes only an Identification, so the content storage goes in
             // through the array element itself. The entry exists, but the getter's class check
             // turns it into null.
             Metadata::Visitors::GetNonConstElementVisitor<Metadata::ArrayReferenceElement> get;
             p.set->find(ULs::identificationList()).accept(get);
             get.result()->insertAt(0, p.storageSet);
             return ptr(p.set->identification(0));
         },
         "null"},
        {"dangling entry",
         [](OddPreface& p) {
             p.set->addIdentification(0, p.identificationSet);
             // The UID is copied before the removal because the original belongs to the set being
             // removed. The list keeps its entry, so the count stays 1 while the entry resolves to
             // null.
             const Types::UUID id = *p.identificationSet->instanceUID();
             p.metadata->removeMetadataSet(id);
             return std::to_string(p.set->identificationsCount()) + " " + ptr(p.set->identification(0));
         },
         "1 null"},
        {"mistyped weak reference",
         [](OddPreface& p) {
             Metadata::Visitors::GetNonConstElementVisitor<Metadata::ReferenceElement> get;
             p.set->find(ULs::primaryPackage()).accept(get);
             get.result()->set(p.storageSet);
             return ptr(p.set->primaryPackage());
         },
         "null"},
        {"reference to a set not allowed",
         [](OddPreface& p) {
             // The other metadata uses the standard dictionary because the odd one defines no
             // material package. It has to live until the setter has been called with its set.
             std::unique_ptr<PartitionMetadata> other =
                 emptyMetadata(VelmoraDictionary::standardDictionary());
             p.set->primaryPackage(
                 dynamic_cast<GenericPackage*>(other->createMetadataSet(Keys::materialPackage())));
             return std::string("done");
         },
         "MetadataSetReferenceNotAllowed"},
        {"value setter copies",
         [](OddPreface& p) {
             p.set->appendEssenceContainer(someLabel);
             const Types::UniversalLabel* held = p.set->essenceContainer(0);
             // Both halves must hold for "copy": another address and an equal value. A wrong value
             // would also come out as "same".
             return std::string(held != &someLabel && *held == someLabel ? "copy" : "same");
         },
         "copy"},
    };
}

// GoogleTest finds this by argument-dependent lookup and prints the case's name on a failure
// instead of the bytes of the struct.
void PrintTo(const KindCase& c, std::ostream* os)
{
    *os << c.name;
}

class AccessorKinds : public testing::TestWithParam<KindCase> {};

TEST_P(AccessorKinds, OnAPreface)
{
    // A new preface for each case, so that what one operation inserts or removes can't affect
    // another. The asserts come first because the operations dereference these pointers unchecked.
    OddPreface p;
    ASSERT_NE(nullptr, p.set);
    ASSERT_NE(nullptr, p.identificationSet);
    EXPECT_EQ(GetParam().expected, outcome([&] { return GetParam().operation(p); }));
}

INSTANTIATE_TEST_SUITE_P(Cases, AccessorKinds, testing::ValuesIn(kindCases()),
                         [](const testing::TestParamInfo<KindCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores here, so
                             // "empty value getter" becomes "empty_value_getter". Names must stay
                             // unique after this replacement. The cast to unsigned char matters
                             // because isalnum is undefined for negative values.
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

// Sets of the standard dictionary.
class StandardSets : public testing::Test {
protected:
    // Gives null when the key's set is not a C, so key and template argument have to match; the
    // tests use the result without a check.
    template <typename C> C* make(const KLV::Key& key)
    {
        return dynamic_cast<C*>(metadata->createMetadataSet(key));
    }
    std::unique_ptr<PartitionMetadata> metadata = emptyMetadata(VelmoraDictionary::standardDictionary());
};

// The list ends up as sequence, gone, unnamed, first, twin at indexes 0 to 4. Looking up ID 2 must
// pass the sequence, the removed track and the one without an ID, then stop at index 3 before
// reaching the twin.
TEST_F(StandardSets, TrackByIDPassesOverDanglingEntriesAndTakesTheFirstOfTwins)
{
    SourcePackage* package = make<SourcePackage>(Keys::sourcePackage());
    TimelineTrack* gone = make<TimelineTrack>(Keys::timelineTrack());
    TimelineTrack* unnamed = make<TimelineTrack>(Keys::timelineTrack());
    TimelineTrack* first = make<TimelineTrack>(Keys::timelineTrack());
    TimelineTrack* twin = make<TimelineTrack>(Keys::timelineTrack());
    const Types::UInt32 one(1), two(2);
    gone->trackID(&two);
    first->trackID(&two);
    twin->trackID(&two);
    for (Track* t : {static_cast<Track*>(gone), static_cast<Track*>(unnamed), static_cast<Track*>(first),
                     static_cast<Track*>(twin)})
        package->addTrack(package->tracksCount(), t);
    // A sequence is no track.
    Sequence* sequence = make<Sequence>(Keys::sequence());
    Metadata::Visitors::GetNonConstElementVisitor<Metadata::ArrayReferenceElement> get;
    package->find(ULs::tracks()).accept(get);
    // Inserting at 0 moves the four tracks up by one. The reference is built from the instance
    // UID, so the typed addTrack(), which wouldn't take a sequence, is not involved.
    get.result()->insertUnverifiedReferenceAt(
        0, Templates::auto_ptr<Types::Reference>(new Types::StrongReference(*sequence->instanceUID())));
    ASSERT_TRUE(metadata->removeMetadataSet(*gone->instanceUID()));

    ASSERT_EQ(5u, package->tracksCount());
    // The argument type picks the overload: an unsigned integer is an index, a Types::UInt32 is a
    // track ID. Index 0 is the sequence and index 1 the removed track, so both give null.
    EXPECT_EQ(nullptr, package->track(0u));
    EXPECT_EQ(nullptr, package->track(1u));
    EXPECT_EQ(first, package->track(two));
    EXPECT_EQ(nullptr, package->track(one));
    // Five entries make 4 the last index. An index out of range throws, while an ID that no track
    // has gives null, even on a package without tracks.
    EXPECT_THROW(package->track(5u), Exceptions::IndexOutOfBounds);
    EXPECT_EQ(nullptr, make<MaterialPackage>(Keys::materialPackage())->track(two));
}

TEST_F(StandardSets, IdentifierCopiesAndTheNullUMID)
{
    SourceClip* clip = make<SourceClip>(Keys::sourceClip());
    SourcePackage* package = make<SourcePackage>(Keys::sourcePackage());
    TimelineTrack* track = make<TimelineTrack>(Keys::timelineTrack());
    // A package or track without its identifier clears the value; the
    // dictionary marks SourceTrackID required.
    clip->sourcePackage(package);
    // The track has no ID yet, so the call amounts to clearing SourceTrackID, which is refused.
    EXPECT_EQ("InvalidChange", outcome([&] {
                  clip->sourceTrack(track);
                  return std::string("done");
              }));
    EXPECT_EQ(nullptr, clip->sourcePackageUID());
    // A null pointer means something else than a package without an identifier: it stores an
    // all-zero UMID, 32 bytes or 64 hex digits, and track ID 0. The package getter then finds
    // nothing.
    clip->sourcePackage(nullptr);
    clip->sourceTrack(nullptr);
    EXPECT_EQ(std::string(64, '0'), hexOf(clip->sourcePackageUID()));
    EXPECT_EQ(0u, clip->sourceTrack()->value());
    EXPECT_EQ(nullptr, clip->sourcePackage());

    unsigned char b[32] = {1};
    const Types::UMID32 uid(b);
    // The clip holds only the UMID and looks for the package on reading. It resolves to null until
    // the package carries the same UMID, without the clip being touched again.
    clip->sourcePackageUID(&uid);
    EXPECT_EQ(nullptr, clip->sourcePackage()); // names no package
    package->packageUID(&uid);
    EXPECT_EQ(package, clip->sourcePackage());

    const Types::UInt32 three(3), four(4);
    track->trackID(&three);
    FileDescriptor* file = make<FileDescriptor>(Keys::fileDescriptor());
    // The track ID is copied at the time of the call: renumbering the track from 3 to 4 afterwards
    // leaves the descriptor at 3.
    file->linkedTrack(track);
    track->trackID(&four);
    EXPECT_EQ(3u, file->linkedTrack()->value());
    file->linkedTrack(nullptr);
    EXPECT_EQ(nullptr, file->linkedTrack());

    DMSegment* segment = make<DMSegment>(Keys::dmSegment());
    // A track without an ID gives nothing to copy, so no entry is added. The next append stores 4,
    // the ID the other track has by now.
    segment->appendTrack(*make<TimelineTrack>(Keys::timelineTrack()));
    EXPECT_EQ(0u, segment->tracksCount());
    segment->appendTrack(*track);
    ASSERT_EQ(1u, segment->tracksCount());
    EXPECT_EQ(4u, segment->tracks(0)->value());

    EssenceContainerData* data = make<EssenceContainerData>(Keys::essenceContainerData());
    data->linkedPackage(package);
    EXPECT_EQ(package, data->linkedPackage());
    // The dictionary marks LinkedPackageUID required: clearing it fails and
    // changes nothing.
    EXPECT_EQ("InvalidChange", outcome([&] {
                  data->linkedPackage(nullptr);
                  return std::string("done");
              }));
    EXPECT_EQ(package, data->linkedPackage());
}

// The sequence records the identification's ThisGenerationUID, so that UID must be set before
// generation() is called. The first call comes too early and leaves nothing to resolve, which is
// why it is repeated once the UID is there.
TEST_F(StandardSets, GenerationResolvesByThisGenerationUID)
{
    Identification* id = make<Identification>(Keys::identification());
    Sequence* sequence = make<Sequence>(Keys::sequence());
    sequence->generation(id); // without a ThisGenerationUID: cleared
    EXPECT_EQ(nullptr, sequence->generation());
    unsigned char b[16] = {9};
    const Types::UUID generation(b);
    id->thisGenerationUID(&generation);
    sequence->generation(id);
    EXPECT_EQ(id, sequence->generation());
    sequence->generation(nullptr);
    EXPECT_EQ(nullptr, sequence->generation());
}

TEST_F(StandardSets, LocatorsThroughEitherClassAndInsertPastTheEnd)
{
    MultipleDescriptor* multiple = make<MultipleDescriptor>(Keys::multipleDescriptor());
    FileDescriptor* file = make<FileDescriptor>(Keys::fileDescriptor());
    EXPECT_EQ(0u, file->locatorsCount());
    // The cast makes the call go through the base class, so both ways of reaching the locators are
    // checked on one object.
    EXPECT_EQ(0u, static_cast<GenericDescriptor*>(file)->locatorsCount());
    multiple->addSubDescriptor(0, file);
    multiple->addSubDescriptor(1, multiple); // a multiple descriptor is a file descriptor too
    EXPECT_EQ(file, multiple->subDescriptor(0));
    EXPECT_EQ(multiple, multiple->subDescriptor(1));
    // With two entries, index 2 would still append; 3 would leave a gap and throws.
    EXPECT_EQ("IndexOutOfBounds: Trying to insert an element past the end of the data", outcome([&] {
                  multiple->addSubDescriptor(3, file);
                  return std::string("done");
              }));
}

// The descriptor is built directly with a null owner. Adding a reference works and counts as 1,
// but resolving it needs the owner's sets to search, so the entry reads as null although the file
// descriptor still exists in m.
TEST(StructuralSets, WithoutAnOwnerEveryReferenceResolvesToNull)
{
    const MetaMetadata::MetaMetadataSet* definition =
        VelmoraDictionary::standardDictionary()->find(Keys::multipleDescriptor());
    ASSERT_NE(nullptr, definition);
    std::unique_ptr<PartitionMetadata> m = emptyMetadata(VelmoraDictionary::standardDictionary());
    FileDescriptor* file = dynamic_cast<FileDescriptor*>(m->createMetadataSet(Keys::fileDescriptor()));
    MultipleDescriptor alone(definition, nullptr);
    alone.addSubDescriptor(0, file);
    EXPECT_EQ(1u, alone.subDescriptorsCount());
    EXPECT_EQ(nullptr, alone.subDescriptor(0));
}

// The assert on the definition makes sure that the exception comes from the mismatch, a sequence's
// definition given to a Preface, and not from a null definition.
TEST(StructuralSets, AConstructorRefusesAnotherKeysDefinition)
{
    const MetaMetadata::MetaMetadataSet* definition =
        VelmoraDictionary::standardDictionary()->find(Keys::sequence());
    ASSERT_NE(nullptr, definition);
    EXPECT_THROW(Preface(definition, nullptr), Exceptions::InvalidMetadataSet);
}

// With no preface in the metadata findPreface() throws instead of returning null, so callers can't
// rely on a null check. Once one is created, it returns that very set.
TEST(StructuralSets, FindPreface)
{
    std::unique_ptr<PartitionMetadata> m = emptyMetadata(VelmoraDictionary::standardDictionary());
    EXPECT_EQ("NotFound: Didn't find MetadataSet with specified key.",
              outcome([&] { return ptr(findPreface(*m)); }));
    MetadataSet* preface = m->createMetadataSet(Keys::preface());
    EXPECT_EQ(preface, findPreface(*m));
}

} // namespace
