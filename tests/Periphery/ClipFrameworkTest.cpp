// createClipFramework: on the material package of a loaded fixture over the
// standard dictionary, through a serialize-and-reload round trip, and over
// dictionaries that define the clip framework otherwise or not at all.
#include "DictionaryBuilder.h"
#include "HeaderMetadataTesting.h"
#include "StandardDictionary.h"

#include "MetaMetadata/MetaAttribute.h"
#include "MetaMetadata/MetaMetadataSet.h"
#include "Metadata/DMS1/ClipFramework.h"
#include "Metadata/DMS1/DMS1MetadataKeys.h"
#include "Metadata/DMS1/DMS1MetadataULs.h"
#include "Metadata/SimpleElement.h"
#include "Metadata/Structural/DMSegment.h"
#include "Metadata/Structural/DataDefinitionULs.h"
#include "Metadata/Structural/GenericPackage.h"
#include "Metadata/Structural/StructuralMetadataKeys.h"
#include "Metadata/Structural/TimelineTrack.h"
#include "Metadata/Visitors/ElementVisitor.h"
#include "Types/ISO7String.h"
#include "Types/StringRepresentationEncodingType.h"
#include "Types/UTF16String.h"
#include "Types/UUID.h"
#include "Types/Visitors/GetVisitor.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Velmora;
using namespace HeaderMetadataTesting;
using Metadata::MetadataSet;
using Metadata::PartitionMetadata;
using Metadata::Structural::DMSegment;
using Metadata::Structural::MaterialPackage;
using Metadata::Structural::Sequence;
using Metadata::Structural::TimelineTrack;

namespace {

namespace DMS1 = Metadata::DMS1;
namespace D1 = Metadata::DMS1::DMS1MetadataULs;
namespace Keys = Metadata::Structural::StructuralMetadataKeys;

// The tests that load this fixture rely on its first partition header holding a material package
// with a timeline track that has a TrackID and a sequence with at least one component.
const char* const FIXTURE = "op1a_mpeg2_pcm.mxf";

// Two visits lead to the typed value: the first narrows the element to a simple one, the second
// narrows its value to T. Null means that one of these steps did not fit. The pointer is borrowed,
// so the caller must not delete it or use it after the set is gone.
template <typename T> const T* valueOf(const MetadataSet& set, const Types::UniversalLabel& label)
{
    Metadata::Visitors::GetElementVisitor<Metadata::SimpleElement> element;
    set.find(label).accept(element);
    // A simple element can be there without a value, so both are checked before the value is
    // visited.
    if (!element.result() || !element.result()->value())
        return nullptr;
    Types::Visitors::GetVisitor<const T> value;
    element.result()->value()->accept(value);
    return value.result();
}

std::string languageCode(const MetadataSet& set)
{
    const Types::ISO7String* s = valueOf<Types::ISO7String>(set, D1::frameworkExtendedTextLanguageCode());
    return s ? s->value() : "<none>";
}

// Clip kind is held as UTF-16, unlike the ISO 7-bit language code, so it is narrowed with N before
// it can be compared with plain text.
std::string clipKind(const MetadataSet& set)
{
    const Types::UTF16String* s = valueOf<Types::UTF16String>(set, D1::clipKind());
    return s ? VelmoraTest::N(s->value()) : "<none>";
}

std::string uid(const MetadataSet* set)
{
    const Types::UUID* id = set ? set->instanceUID() : nullptr;
    return id ? VelmoraTest::N(id->toString(Types::DOTTED_HEX)) : "<none>";
}

// InstanceUIDs of the sequence's components, in order.
std::vector<std::string> components(const Sequence& sequence)
{
    // Identity is kept as text and not as pointers because reloaded metadata consists of other
    // objects, which can match the first ones only by InstanceUID.
    std::vector<std::string> out;
    for (unsigned i = 0; i < sequence.structuralComponentsCount(); ++i)
        out.push_back(uid(sequence.structuralComponent(i)));
    return out;
}

// The material package's timeline track with the given TrackID, or its first
// timeline track with a sequence when id is 0.
TimelineTrack* materialTrack(const PartitionMetadata& metadata, unsigned id)
{
    for (MetadataSet* set : metadata.find(Keys::materialPackage())) {
        // If the cast fails, package is null and the inner loop's condition ends it at once.
        MaterialPackage* package = dynamic_cast<MaterialPackage*>(set);
        for (unsigned i = 0; package && i < package->tracksCount(); ++i) {
            TimelineTrack* track = dynamic_cast<TimelineTrack*>(package->track(i));
            // A track without a sequence is passed over even when its TrackID matches, so callers
            // may dereference sequence() on whatever is returned.
            if (!track || !track->sequence())
                continue;
            // Since 0 stands for "whichever comes first", a track whose own TrackID is 0 cannot be
            // asked for by number.
            if (id == 0 || (track->trackID() && *track->trackID() == Types::UInt32(id)))
                return track;
        }
    }
    return nullptr;
}

// Each call parses the fixture again and hands over metadata of its own, so a test may change it
// without affecting another. Only the first partition header is read; a file without one gives
// null, which the tests catch with ASSERT_TRUE.
std::unique_ptr<PartitionMetadata> fixtureHeaderMetadata()
{
    const std::vector<PartitionHeader> headers = partitionHeaders(fixtureBytes(FIXTURE));
    if (headers.empty())
        return nullptr;
    return loadHeaderMetadata(headers.front().bytes, VelmoraDictionary::standardDictionary());
}

TEST(ClipFramework, GoesFirstInTheMaterialTracksSequenceAndSurvivesARoundTrip)
{
    std::unique_ptr<PartitionMetadata> metadata = fixtureHeaderMetadata();
    ASSERT_TRUE(metadata);
    TimelineTrack* track = materialTrack(*metadata, 0);
    ASSERT_NE(nullptr, track);
    ASSERT_NE(nullptr, track->trackID());
    const unsigned trackID = static_cast<unsigned>(track->trackID()->value());
    Sequence* sequence = track->sequence();
    std::vector<std::string> expected = components(*sequence);
    ASSERT_FALSE(expected.empty());
    // Taken before the first call, so that the growth checked later is due to the two calls alone.
    const unsigned long long setsBefore = metadata->size();

    // A second framework goes before the first: the components already there
    // keep their order after the new segment.
    MetadataSet* first = DMS1::createClipFramework(*metadata, track, "fr-CA", DMS1::STILL);
    // The new segment's InstanceUID is known only after the call, so it is read back from position
    // 0. With components [A] the list becomes [F, A], and after the second call [S, F, A]. Had a
    // segment been appended instead, position 0 would still be A, the list would hold A twice, and
    // the comparison below would fail.
    expected.insert(expected.begin(), uid(sequence->structuralComponent(0)));
    MetadataSet* second = DMS1::createClipFramework(*metadata, track, "en-US", DMS1::MOVING_PICTURES);
    expected.insert(expected.begin(), uid(sequence->structuralComponent(0)));
    EXPECT_EQ(expected, components(*sequence));
    // Each of the two calls adds a segment and a framework: 2 x 2 = 4 sets.
    EXPECT_EQ(setsBefore + 4, metadata->size());

    struct Hung {
        MetadataSet* framework;
        const char* language;
        const char* kind;
    };
    // Newest first, so that index i is also the position of the matching segment in the sequence.
    const Hung hung[] = {{second, "en-US", "Moving Pictures"}, {first, "fr-CA", "Still"}};
    for (unsigned i = 0; i < 2; ++i) {
        SCOPED_TRACE(hung[i].kind);
        ASSERT_NE(nullptr, hung[i].framework);
        EXPECT_EQ(DMS1::DMS1MetadataKeys::clipFramework(), hung[i].framework->key());
        DMSegment* segment = dynamic_cast<DMSegment*>(sequence->structuralComponent(i));
        ASSERT_NE(nullptr, segment);
        // Within one metadata object the reference must resolve to the very set that
        // createClipFramework returned, so pointers are compared here.
        EXPECT_EQ(hung[i].framework, segment->dmFramework());
        ASSERT_NE(nullptr, segment->dataDefinition());
        EXPECT_EQ(Metadata::Structural::DataDefinitionULs::descriptiveMetadata(), *segment->dataDefinition());
        // The segment is expected to leave duration, event start and track IDs unset; the next
        // three checks would notice a default value being written.
        EXPECT_EQ(nullptr, segment->duration());
        EXPECT_EQ(nullptr, segment->eventStartPosition());
        EXPECT_EQ(0u, segment->tracksCount());
        EXPECT_EQ(hung[i].language, languageCode(*hung[i].framework));
        EXPECT_EQ(hung[i].kind, clipKind(*hung[i].framework));
    }

    // Kept until the end of the test, where the reloaded metadata is written with the same
    // arguments and compared byte for byte.
    const Bytes written = write(*metadata, true, 0, true);
    std::unique_ptr<PartitionMetadata> loaded =
        loadHeaderMetadata(written, VelmoraDictionary::standardDictionary());
    EXPECT_EQ(metadata->size(), loaded->size());
    // Looked up by the TrackID noted at the start and not by position, so the check does not
    // depend on the order in which tracks are reloaded.
    TimelineTrack* again = materialTrack(*loaded, trackID);
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(expected, components(*again->sequence()));
    for (unsigned i = 0; i < 2; ++i) {
        SCOPED_TRACE(hung[i].kind);
        DMSegment* segment = dynamic_cast<DMSegment*>(again->sequence()->structuralComponent(i));
        ASSERT_NE(nullptr, segment);
        MetadataSet* framework = segment->dmFramework();
        ASSERT_NE(nullptr, framework);
        // The two frameworks live in different metadata objects, so they are matched by
        // InstanceUID. The original metadata has to stay alive until here because hung points into
        // it.
        EXPECT_EQ(uid(hung[i].framework), uid(framework));
        EXPECT_EQ(DMS1::DMS1MetadataKeys::clipFramework(), framework->key());
        EXPECT_EQ(hung[i].language, languageCode(*framework));
        EXPECT_EQ(hung[i].kind, clipKind(*framework));
    }
    // Equal bytes also cover the properties that were not compared one by one above.
    EXPECT_EQ(written, write(*loaded, true, 0, true));
}

TEST(ClipFramework, StoresTheTextOfTheKind)
{
    // The kind is a plain int, cast at the call, so that the table can hold numbers such as 9
    // whose expected text is the fallback "Unknown", the same as for 0.
    struct Case {
        int kind;
        const char* text;
    };
    const Case cases[] = {{0, "Unknown"}, {3, "Moving Pictures"}, {5, "Other"}, {9, "Unknown"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Metadata is loaded anew for each case; otherwise the frameworks of earlier cases would
        // pile up in the same sequence.
        std::unique_ptr<PartitionMetadata> metadata = fixtureHeaderMetadata();
        ASSERT_TRUE(metadata);
        MetadataSet* framework = DMS1::createClipFramework(*metadata, materialTrack(*metadata, 0), "",
                                                           static_cast<DMS1::ClipFrameworkClipKind>(c.kind));
        EXPECT_EQ(c.text, clipKind(*framework));
        EXPECT_EQ("", languageCode(*framework));
    }
}

// The standard dictionary with the clip framework's definition rebuilt by
// change (which gets a copy without attributes and the old definition).
Templates::SharedPtr<MetaMetadata::Dictionary>
changedClipFramework(std::function<void(MetaMetadata::Dictionary&, MetaMetadata::MetaMetadataSet&,
                                        const MetaMetadata::MetaMetadataSet&)>
                         change)
{
    Templates::SharedPtr<MetaMetadata::Dictionary> dictionary = VelmoraDictionary::buildStandardDictionary();
    // A copy, not a reference: the definition under this key is replaced below, while change still
    // has to read the old attributes.
    const MetaMetadata::MetaMetadataSet old = *dictionary->find(DMS1::DMS1MetadataKeys::clipFramework());
    MetaMetadata::MetaMetadataSet rebuilt(old.key());
    // The qualified call assigns the PropertyMap part alone, so the set's properties come over
    // while its attributes stay empty for change to fill.
    rebuilt.PropertyMap::operator=(old);
    change(*dictionary, rebuilt, old);
    // Added only after change has run, so the dictionary gets the finished set in place of the old
    // definition.
    dictionary->add(old.key(), rebuilt);
    return dictionary;
}

// The attribute objects are passed on as they are, not rebuilt. A label that from does not have
// leaves nothing out.
void copyAttributesBut(MetaMetadata::MetaMetadataSet& to, const MetaMetadata::MetaMetadataSet& from,
                       const Types::UniversalLabel& left)
{
    for (auto a = from.metaAttributesBegin(); a != from.metaAttributesEnd(); ++a)
        if (!(a->first == left))
            to.addMetaAttribute(a->second);
}

// ClipKind as a batch of UTF-16 strings.
Templates::SharedPtr<MetaMetadata::Dictionary> clipKindAsBatch()
{
    return changedClipFramework([](MetaMetadata::Dictionary& dictionary, MetaMetadata::MetaMetadataSet& set,
                                   const MetaMetadata::MetaMetadataSet& old) {
        // The old ClipKind is left out first, so the batch attribute added at the end is the only
        // one under that label.
        copyAttributesBut(set, old, D1::clipKind());
        // The row stores only the pointer from c_str(), so this string needs a name and must live
        // until makeElement has read the row.
        const std::string label = VelmoraTest::N(D1::clipKind().toString(Types::DOTTED_HEX));
        VelmoraTest::PropertyRow row = {label.c_str(),
                                        Types::Identifiers::Batch,
                                        VelmoraTest::Kind::Collection,
                                        Types::Identifiers::UTF16CharString,
                                        nullptr,
                                        MetaMetadata::AttributeRequiredStatus::OPTIONAL};
        Templates::auto_ptr<MetaMetadata::MetaElement> element = VelmoraTest::makeElement(row);
        // The reference is taken before add, because passing the auto_ptr hands the element over
        // and leaves element empty. The attribute below needs the object itself.
        const MetaMetadata::MetaElement& batch = *element;
        dictionary.add(D1::clipKind(), element);
        Templates::SharedPtr<MetaMetadata::MetaAttribute> attribute(
            new MetaMetadata::MetaAttribute(batch, MetaMetadata::AttributeRequiredStatus::OPTIONAL,
                                            Templates::auto_ptr<const Types::BaseType>(), nullptr),
            true);
        // Again only the properties are copied from the old attribute; the new one keeps its batch
        // element and its optional status.
        attribute->PropertyMap::operator=(*old.findMetaAttribute(D1::clipKind()));
        set.addMetaAttribute(attribute);
    });
}

Templates::SharedPtr<MetaMetadata::Dictionary> withoutAttribute(const Types::UniversalLabel& label)
{
    // Capturing label by reference is enough, since changedClipFramework runs the callback before
    // it returns.
    return changedClipFramework(
        [&label](MetaMetadata::Dictionary&, MetaMetadata::MetaMetadataSet& set,
                 const MetaMetadata::MetaMetadataSet& old) { copyAttributesBut(set, old, label); });
}

// The standard dictionary's sets and static tags but the clip framework.
// Its attributes refer to the element types of standard, which must outlive
// it.
Templates::SharedPtr<MetaMetadata::Dictionary>
withoutClipFramework(const Templates::SharedPtr<MetaMetadata::Dictionary>& standard)
{
    Templates::SharedPtr<MetaMetadata::Dictionary> dictionary(new MetaMetadata::Dictionary, true);
    for (auto s = standard->metaMetadataSetBegin(); s != standard->metaMetadataSetEnd(); ++s)
        if (!(s->first == DMS1::DMS1MetadataKeys::clipFramework()))
            dictionary->add(s->first, s->second);
    for (auto t = standard->localTag2ULBegin(); t != standard->localTag2ULEnd(); ++t)
        dictionary->add(t->first, t->second);
    return dictionary;
}

// Handlers are tried in order, so BaseException has to stay last: placed earlier, it would take
// the exceptions derived from it. The message is kept for InvalidMetaAttribute because the
// expected text there includes the property's label.
std::string outcome(const std::function<void()>& operation)
{
    try {
        operation();
        return "none";
    } catch (const Exceptions::InvalidValue&) {
        return "InvalidValue";
    } catch (const Exceptions::InvalidMetaAttribute& e) {
        return "InvalidMetaAttribute: " + messageOf(e);
    } catch (const Exceptions::NotFound&) {
        return "NotFound";
    } catch (const Exceptions::BaseException& e) {
        return "other: " + messageOf(e);
    }
}

// A timeline track with a sequence, and what a call left behind.
struct Built {
    explicit Built(Templates::SharedPtr<MetaMetadata::Dictionary> dictionary)
        : metadata(emptyMetadata(dictionary))
    {
        // Both sets are made by the metadata, and the sequence is then hung on the track, where
        // createClipFramework looks for it.
        track = dynamic_cast<TimelineTrack*>(metadata->createMetadataSet(Keys::timelineTrack()));
        sequence = dynamic_cast<Sequence*>(metadata->createMetadataSet(Keys::sequence()));
        track->sequence(sequence);
    }

    // Key count of the sets created after the track and the sequence, and
    // the sequence's first component.
    std::string left() const
    {
        std::string out = std::to_string(metadata->find(Keys::dmSegment()).size()) + " segment, " +
                          std::to_string(metadata->find(DMS1::DMS1MetadataKeys::clipFramework()).size()) +
                          " framework, " + std::to_string(sequence->structuralComponentsCount()) +
                          " component";
        // Without a component there is nothing to inspect, so the text ends here, as in "0
        // segment, 0 framework, 0 component".
        if (sequence->structuralComponentsCount() == 0)
            return out;
        // New segments go to the front, so component 0 is the one the call has just added.
        if (DMSegment* segment = dynamic_cast<DMSegment*>(sequence->structuralComponent(0)))
            out += segment->dmFramework() ? ", referenced" : ", unreferenced";
        return out;
    }

    // Owns the sets behind the two raw pointers below, which are valid only as long as this
    // object.
    std::unique_ptr<PartitionMetadata> metadata;
    TimelineTrack* track = nullptr;
    Sequence* sequence = nullptr;
};

// The expected leftovers show the order of work. A null track or missing sequence fails before
// anything is made. Without a framework definition, the segment is already in the sequence. With a
// missing or misfit property, the framework exists too, but the segment does not refer to it yet.
// Reordering the steps in createClipFramework changes these texts.
TEST(ClipFramework, FailsWithTheLibrarysExceptionsAndUndoesNothing)
{
    // Held for the whole test, as the dictionary from withoutClipFramework refers to its element
    // types.
    const Templates::SharedPtr<MetaMetadata::Dictionary> standard =
        VelmoraDictionary::buildStandardDictionary();
    const std::string clipKindLabel = VelmoraTest::N(D1::clipKind().toString(Types::DOTTED_HEX));
    struct Case {
        const char* name;
        Templates::SharedPtr<MetaMetadata::Dictionary> dictionary;
        // A function and not a pointer, because the track exists only once the case's Built does,
        // and a case may alter it first.
        std::function<TimelineTrack*(Built&)> track;
        std::string expected;
        std::string left;
    };
    const auto theTrack = [](Built& b) { return b.track; };
    const Case cases[] = {
        {"null track", standard, [](Built&) { return nullptr; }, "InvalidValue",
         "0 segment, 0 framework, 0 component"},
        {"track without a sequence", standard,
         [](Built& b) {
             b.track->sequence(nullptr);
             return b.track;
         },
         "InvalidValue", "0 segment, 0 framework, 0 component"},
        {"ClipKind as a batch", clipKindAsBatch(), theTrack,
         "InvalidMetaAttribute: The property is not a simple element: " + clipKindLabel,
         "1 segment, 1 framework, 1 component, unreferenced"},
        {"no clip framework", withoutClipFramework(standard), theTrack, "NotFound",
         "1 segment, 0 framework, 1 component, unreferenced"},
        {"no language code", withoutAttribute(D1::frameworkExtendedTextLanguageCode()), theTrack, "NotFound",
         "1 segment, 1 framework, 1 component, unreferenced"},
        {"no clip kind", withoutAttribute(D1::clipKind()), theTrack, "NotFound",
         "1 segment, 1 framework, 1 component, unreferenced"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Built b(c.dictionary);
        // Runs outside outcome, so the preparation is not mistaken for a failure of the call.
        // After track->sequence(nullptr), b.sequence still points at the set, so left() can count
        // its components.
        TimelineTrack* track = c.track(b);
        EXPECT_EQ(c.expected,
                  outcome([&] { DMS1::createClipFramework(*b.metadata, track, "en", DMS1::SOUND); }));
        EXPECT_EQ(c.left, b.left());
    }
}

} // namespace
