// The structural visitors: dispatch by class, the delegate's forwarding
// chain, the checked downcast over every concrete class, and the virtual
// slot orders of the visitor interfaces and the classes with virtual
// accessors.
#include "Metadata/Structural/ContentStorage.h"
#include "Metadata/Structural/DataDescriptors.h"
#include "Metadata/Structural/EssenceContainerData.h"
#include "Metadata/Structural/GenericDescriptor.h"
#include "Metadata/Structural/GenericPackage.h"
#include "Metadata/Structural/Identification.h"
#include "Metadata/Structural/Locators.h"
#include "Metadata/Structural/PictureDescriptors.h"
#include "Metadata/Structural/Preface.h"
#include "Metadata/Structural/Sequence.h"
#include "Metadata/Structural/SoundDescriptors.h"
#include "Metadata/Structural/StructuralMetadataKeys.h"
#include "Metadata/Structural/Track.h"
#include "Metadata/Structural/Visitors/MetadataSetVisitor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace Velmora;
using namespace Velmora::Metadata::Structural;
using Metadata::MetadataSet;
using Visitors::GetMetadataSetVisitor;

namespace {

// Gives the constructors of different classes one function type, so that a table can hold them.
// The caller owns the new set.
template <typename C> MetadataSet* make()
{
    return new C(nullptr, nullptr);
}

// Asks for the set as a T through a fresh visitor and reports one character: '.' when the visitor
// found no T, 'x' when it found this very set, and '?' when the result points to some other
// object.
template <typename T> char casts(MetadataSet& set)
{
    GetMetadataSetVisitor<T> get;
    set.accept(get);
    if (!get.result())
        return '.';
    return static_cast<MetadataSet*>(get.result()) == &set ? 'x' : '?';
}

// One concrete class with the casts it must allow. The name doubles as the failure message and, in
// the const accept test, as the expected visit.
struct CastRow {
    const char* name;
    // Makes a new set per call, so the tests share the table but no objects.
    MetadataSet* (*make)();
    const char* expected; // one column per T below
};

// Columns: MetadataSet, Preface, Identification, ContentStorage,
// EssenceContainerData, GenericPackage, Track, Sequence,
// StructuralComponent, SourceClip, GenericDescriptor, FileDescriptor,
// SubDescriptor, Locator, UnknownChunkSet.
const CastRow castRows[] = {
    {"Preface", &make<Preface>, "xx............."},
    {"Identification", &make<Identification>, "x.x............"},
    {"ContentStorage", &make<ContentStorage>, "x..x..........."},
    {"EssenceContainerData", &make<EssenceContainerData>, "x...x.........."},
    {"MaterialPackage", &make<MaterialPackage>, "x....x........."},
    {"SourcePackage", &make<SourcePackage>, "x....x........."},
    {"TimelineTrack", &make<TimelineTrack>, "x.....x........"},
    {"EventTrack", &make<EventTrack>, "x.....x........"},
    {"StaticTrack", &make<StaticTrack>, "x.....x........"},
    {"Sequence", &make<Sequence>, "x......x......."},
    {"SourceClip", &make<SourceClip>, "x.......xx....."},
    {"DMSourceClip", &make<DMSourceClip>, "x.......x......"},
    {"TimecodeComponent", &make<TimecodeComponent>, "x.......x......"},
    {"DMSegment", &make<DMSegment>, "x.......x......"},
    {"FileDescriptor", &make<FileDescriptor>, "x.........xx..."},
    {"MultipleDescriptor", &make<MultipleDescriptor>, "x.........xx..."},
    {"GenericPictureEssenceDescriptor", &make<GenericPictureEssenceDescriptor>, "x.........xx..."},
    {"CDCIEssenceDescriptor", &make<CDCIEssenceDescriptor>, "x.........xx..."},
    {"RGBAEssenceDescriptor", &make<RGBAEssenceDescriptor>, "x.........xx..."},
    {"MPEG2VideoDescriptor", &make<MPEG2VideoDescriptor>, "x.........xx..."},
    {"GenericSoundEssenceDescriptor", &make<GenericSoundEssenceDescriptor>, "x.........xx..."},
    {"WAVEAudioEssenceDescriptor", &make<WAVEAudioEssenceDescriptor>, "x.........xx..."},
    {"AES3AudioEssenceDescriptor", &make<AES3AudioEssenceDescriptor>, "x.........xx..."},
    {"GenericDataEssenceDescriptor", &make<GenericDataEssenceDescriptor>, "x.........xx..."},
    {"ANCPacketsDescriptor", &make<ANCPacketsDescriptor>, "x.........xx..."},
    {"VBIDataDescriptor", &make<VBIDataDescriptor>, "x.........xx..."},
    {"SMPTE331MTimeDateItemDescriptor", &make<SMPTE331MTimeDateItemDescriptor>, "x.........xx..."},
    {"WAVEAudioPhysicalDescriptor", &make<WAVEAudioPhysicalDescriptor>, "x.........x...."},
    {"JPEG2000PictureSubDescriptor", &make<JPEG2000PictureSubDescriptor>, "x...........x.."},
    {"NetworkLocator", &make<NetworkLocator>, "x............x."},
    {"TextLocator", &make<TextLocator>, "x............x."},
    {"UnknownChunkSet", &make<UnknownChunkSet>, "x.............x"},
};

// Builds the 15-character row that is compared with CastRow::expected. The order of the calls must
// match the column list above the table: a SourceClip, for example, gives 'x' at columns 0, 8 and
// 9, for MetadataSet, StructuralComponent and SourceClip. A new column needs a call here and a
// character in each row.
std::string castsOf(MetadataSet& set)
{
    return {casts<MetadataSet>(set),
            casts<Preface>(set),
            casts<Identification>(set),
            casts<ContentStorage>(set),
            casts<EssenceContainerData>(set),
            casts<GenericPackage>(set),
            casts<Track>(set),
            casts<Sequence>(set),
            casts<StructuralComponent>(set),
            casts<SourceClip>(set),
            casts<GenericDescriptor>(set),
            casts<FileDescriptor>(set),
            casts<SubDescriptor>(set),
            casts<Locator>(set),
            casts<UnknownChunkSet>(set)};
}

// Checks both directions of the cast: bases of a class must be found, and unrelated or sibling
// classes must be refused. A MaterialPackage, for instance, must answer to GenericPackage but not
// to Track.
TEST(StructuralVisitors, CastMatrix)
{
    for (const CastRow& row : castRows) {
        std::unique_ptr<MetadataSet> set(row.make());
        // The right side is a std::string, so this compares characters and not pointers. The
        // position of the first difference in the failure output names the column.
        EXPECT_EQ(row.expected, castsOf(*set)) << row.name;
    }
    // An object of the base class itself, with a key but no structural class, must match the first
    // column alone. This covers accept as MetadataSet implements it, which no row of the table
    // does.
    MetadataSet plain(StructuralMetadataKeys::cryptographicContext(), nullptr, nullptr);
    EXPECT_EQ("x..............", castsOf(plain));
}

// Records the visit it receives; derives from the generic interface only.
struct GenericOnly : Metadata::Visitors::NonConstMetadataSetVisitor {
    // The generic interface offers this one visit to override, so a structural set has to fall
    // back to it when the visitor does not know the structural classes.
    void visit(MetadataSet&) override { ++visits; }
    int visits = 0;
};

// Guards the fallback for visitors that implement just the generic interface: accept must neither
// skip them nor call them twice.
TEST(StructuralVisitors, AGenericVisitorReceivesEverySetAsAMetadataSet)
{
    for (const CastRow& row : castRows) {
        std::unique_ptr<MetadataSet> set(row.make());
        // A new visitor per row keeps the count at one set, so a missed call in one row cannot be
        // hidden by a double call in another.
        GenericOnly v;
        set->accept(v);
        EXPECT_EQ(1, v.visits) << row.name;
    }
}

// Forwarding makes virtual calls: an override of one base visit hears
// every class below it.
struct FileDescriptors : Visitors::NonConstDelegateMetadataSetVisitor {
    using NonConstDelegateMetadataSetVisitor::visit;
    // Without the using declaration above, the overloads declared here would hide the inherited
    // visits for the other classes from name lookup. This override does not forward, so a
    // descriptor is counted once and its path ends here.
    void visit(FileDescriptor&) override { ++files; }
    // This visit and the next are virtual functions that the delegate adds to the inherited
    // interface. They count into own, which must stay at zero.
    void visit(ANCPacketsDescriptor&) override { ++own; }
    void visit(VBIDataDescriptor&) override { ++own; }
    // Sits in the middle of the chain: it hears the generic data descriptor and the classes
    // forwarded or dispatched as one, then passes them on.
    void visit(GenericDataEssenceDescriptor& set) override
    {
        // Counting alone would end the chain here, and files would miss these sets. The qualified
        // call runs the delegate's own version, which makes a virtual call for the base class and
        // so reaches the FileDescriptor override; an unqualified call would come back to this
        // function without end.
        ++data;
        NonConstDelegateMetadataSetVisitor::visit(set);
    }
    int files = 0, data = 0, own = 0;
};

// Drives one visitor through the whole table and checks the totals, so a class that drops out of
// the chain lowers a count and a class that enters it wrongly raises one.
TEST(StructuralVisitors, ForwardingReachesOverriddenBases)
{
    // Declared outside the loop because the expectations are sums over all rows.
    FileDescriptors v;
    for (const CastRow& row : castRows) {
        std::unique_ptr<MetadataSet> set(row.make());
        set->accept(v);
    }
    // Ten of the 13 arrive without passing the data visit, and the other three come through it.
    // WAVEAudioPhysicalDescriptor is a GenericDescriptor but no FileDescriptor, so it must not be
    // counted. A new file descriptor row in the table raises this number.
    EXPECT_EQ(13, v.files); // every file descriptor class
    EXPECT_EQ(3, v.data);   // generic data, ANC and VBI
    EXPECT_EQ(0, v.own);    // accept never calls the two added visits
}

// The const interface's order, as a host implementing it sees it.
struct ConstNames : Visitors::MetadataSetVisitor {
    // Holds the name of the latest visit and starts empty, so an accept that calls nothing fails
    // the comparison too.
    std::string last;
    // Base classes such as this one write names that no table row has. A set delivered as its base
    // is therefore told apart from one delivered as its own class.
    void visit(const MetadataSet&) override { last = "MetadataSet"; }
    void visit(const JPEG2000PictureSubDescriptor&) override { last = "JPEG2000PictureSubDescriptor"; }
    void visit(const SubDescriptor&) override { last = "SubDescriptor"; }
    void visit(const UnknownChunkSet&) override { last = "UnknownChunkSet"; }
    void visit(const TextLocator&) override { last = "TextLocator"; }
    void visit(const NetworkLocator&) override { last = "NetworkLocator"; }
    void visit(const Locator&) override { last = "Locator"; }
    void visit(const MultipleDescriptor&) override { last = "MultipleDescriptor"; }
    void visit(const WAVEAudioPhysicalDescriptor&) override { last = "WAVEAudioPhysicalDescriptor"; }
    void visit(const PhysicalDescriptor&) override { last = "PhysicalDescriptor"; }
    // In this interface AES3 comes before WAVE and SMPTE 331M; in the non-const interface it comes
    // after both.
    void visit(const AES3AudioEssenceDescriptor&) override { last = "AES3AudioEssenceDescriptor"; }
    void visit(const WAVEAudioEssenceDescriptor&) override { last = "WAVEAudioEssenceDescriptor"; }
    void visit(const SMPTE331MTimeDateItemDescriptor&) override { last = "SMPTE331MTimeDateItemDescriptor"; }
    void visit(const MPEG2VideoDescriptor&) override { last = "MPEG2VideoDescriptor"; }
    void visit(const GenericDataEssenceDescriptor&) override { last = "GenericDataEssenceDescriptor"; }
    void visit(const GenericSoundEssenceDescriptor&) override { last = "GenericSoundEssenceDescriptor"; }
    void visit(const RGBAEssenceDescriptor&) override { last = "RGBAEssenceDescriptor"; }
    void visit(const CDCIEssenceDescriptor&) override { last = "CDCIEssenceDescriptor"; }
    void visit(const GenericPictureEssenceDescriptor&) override { last = "GenericPictureEssenceDescriptor"; }
    void visit(const FileDescriptor&) override { last = "FileDescriptor"; }
    void visit(const GenericDescriptor&) override { last = "GenericDescriptor"; }
    void visit(const DMSourceClip&) override { last = "DMSourceClip"; }
    void visit(const DMSegment&) override { last = "DMSegment"; }
    void visit(const TimecodeComponent&) override { last = "TimecodeComponent"; }
    void visit(const SourceClip&) override { last = "SourceClip"; }
    // StructuralComponent precedes Sequence here, the reverse of the non-const interface.
    void visit(const StructuralComponent&) override { last = "StructuralComponent"; }
    void visit(const Sequence&) override { last = "Sequence"; }
    void visit(const StaticTrack&) override { last = "StaticTrack"; }
    void visit(const EventTrack&) override { last = "EventTrack"; }
    void visit(const TimelineTrack&) override { last = "TimelineTrack"; }
    void visit(const Track&) override { last = "Track"; }
    void visit(const SourcePackage&) override { last = "SourcePackage"; }
    void visit(const MaterialPackage&) override { last = "MaterialPackage"; }
    void visit(const GenericPackage&) override { last = "GenericPackage"; }
    void visit(const EssenceContainerData&) override { last = "EssenceContainerData"; }
    void visit(const ContentStorage&) override { last = "ContentStorage"; }
    void visit(const Identification&) override { last = "Identification"; }
    void visit(const Preface&) override { last = "Preface"; }
    void visit(const TrackableMetadataSet&) override { last = "TrackableMetadataSet"; }
};

// Checks the const path separately, since const accept is an overload of its own with its own
// visitor interface. The visitor does no forwarding, so what it records is the first visit that
// accept chose.
TEST(StructuralVisitors, ConstAcceptCallsTheVisitOfTheOwnClass)
{
    for (const CastRow& row : castRows) {
        // The pointer to const makes the call below pick the const overload of accept.
        std::unique_ptr<const MetadataSet> set(row.make());
        ConstNames v;
        set->accept(v);
        // The interface has no visit for the ANC and VBI descriptors, so these two must arrive as
        // their base class. The names are turned into std::string because comparing two char
        // pointers would compare addresses.
        const std::string expected =
            row.name == std::string("ANCPacketsDescriptor") || row.name == std::string("VBIDataDescriptor")
                ? "GenericDataEssenceDescriptor"
                : row.name;
        EXPECT_EQ(expected, v.last);
    }
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
// Itanium C++ ABI: a pointer to a virtual member function holds one more
// than the function's byte offset in the virtual table.
template <typename P> long slot(P p)
{
    // The two words are the function word, read below, and the adjustment of the this pointer,
    // which is not needed here. Another layout must stop the build, because the copy into raw
    // relies on this size.
    static_assert(sizeof(P) == 2 * sizeof(std::uintptr_t), "Itanium member pointer");
    std::uintptr_t raw[2];
    // A member pointer cannot be cast to an integer, so its bytes are copied instead.
    std::memcpy(raw, &p, sizeof p);
    // The added one makes the word odd for a virtual function. An even word would be the address
    // of a non-virtual function, and the division below would then give a meaningless slot.
    EXPECT_EQ(1u, raw[0] & 1u);
    // With 8-byte pointers a word of 17 means byte offset 16 and so slot 2; with 4-byte pointers
    // slot 2 is the word 9.
    return static_cast<long>((raw[0] - 1) / sizeof(void*));
}

// Picks one overload of visit by its parameter type, which the cast needs because &V::visit alone
// is ambiguous. For the const interface C is given with its const, so that C& matches the
// parameter. A visit that V lacks does not compile.
template <typename V, typename C> long visitSlot()
{
    return slot(static_cast<void (V::*)(C&)>(&V::visit));
}

// Pins the order in which the visitor interfaces declare their visits. Compiled callers reach a
// virtual function by its slot number, so moving or inserting a visit would send them to a
// different function although the sources still build.
TEST(StructuralVisitors, SlotOrders)
{
    typedef Visitors::NonConstMetadataSetVisitor N;
    typedef Visitors::MetadataSetVisitor K;
    // The list is written in the expected order and filled with the measured slots, so a correct
    // interface gives a run of consecutive numbers. A visit that moved shows up as a break in the
    // run.
    const std::vector<long> nonConst = {visitSlot<N, MetadataSet>(),
                                        visitSlot<N, JPEG2000PictureSubDescriptor>(),
                                        visitSlot<N, SubDescriptor>(),
                                        visitSlot<N, UnknownChunkSet>(),
                                        visitSlot<N, TextLocator>(),
                                        visitSlot<N, NetworkLocator>(),
                                        visitSlot<N, Locator>(),
                                        visitSlot<N, MultipleDescriptor>(),
                                        visitSlot<N, WAVEAudioPhysicalDescriptor>(),
                                        visitSlot<N, PhysicalDescriptor>(),
                                        visitSlot<N, WAVEAudioEssenceDescriptor>(),
                                        visitSlot<N, SMPTE331MTimeDateItemDescriptor>(),
                                        visitSlot<N, AES3AudioEssenceDescriptor>(),
                                        visitSlot<N, MPEG2VideoDescriptor>(),
                                        visitSlot<N, GenericDataEssenceDescriptor>(),
                                        visitSlot<N, GenericSoundEssenceDescriptor>(),
                                        visitSlot<N, RGBAEssenceDescriptor>(),
                                        visitSlot<N, CDCIEssenceDescriptor>(),
                                        visitSlot<N, GenericPictureEssenceDescriptor>(),
                                        visitSlot<N, FileDescriptor>(),
                                        visitSlot<N, GenericDescriptor>(),
                                        visitSlot<N, DMSourceClip>(),
                                        visitSlot<N, DMSegment>(),
                                        visitSlot<N, TimecodeComponent>(),
                                        visitSlot<N, SourceClip>(),
                                        visitSlot<N, Sequence>(),
                                        visitSlot<N, StructuralComponent>(),
                                        visitSlot<N, StaticTrack>(),
                                        visitSlot<N, EventTrack>(),
                                        visitSlot<N, TimelineTrack>(),
                                        visitSlot<N, Track>(),
                                        visitSlot<N, SourcePackage>(),
                                        visitSlot<N, MaterialPackage>(),
                                        visitSlot<N, GenericPackage>(),
                                        visitSlot<N, EssenceContainerData>(),
                                        visitSlot<N, ContentStorage>(),
                                        visitSlot<N, Identification>(),
                                        visitSlot<N, Preface>(),
                                        visitSlot<N, TrackableMetadataSet>()};
    // Not a copy of the list above: AES3AudioEssenceDescriptor stands before the WAVE and SMPTE
    // 331M descriptors, and StructuralComponent before Sequence. The two interfaces have to be
    // kept in order separately.
    const std::vector<long> constOrder = {visitSlot<K, const MetadataSet>(),
                                          visitSlot<K, const JPEG2000PictureSubDescriptor>(),
                                          visitSlot<K, const SubDescriptor>(),
                                          visitSlot<K, const UnknownChunkSet>(),
                                          visitSlot<K, const TextLocator>(),
                                          visitSlot<K, const NetworkLocator>(),
                                          visitSlot<K, const Locator>(),
                                          visitSlot<K, const MultipleDescriptor>(),
                                          visitSlot<K, const WAVEAudioPhysicalDescriptor>(),
                                          visitSlot<K, const PhysicalDescriptor>(),
                                          visitSlot<K, const AES3AudioEssenceDescriptor>(),
                                          visitSlot<K, const WAVEAudioEssenceDescriptor>(),
                                          visitSlot<K, const SMPTE331MTimeDateItemDescriptor>(),
                                          visitSlot<K, const MPEG2VideoDescriptor>(),
                                          visitSlot<K, const GenericDataEssenceDescriptor>(),
                                          visitSlot<K, const GenericSoundEssenceDescriptor>(),
                                          visitSlot<K, const RGBAEssenceDescriptor>(),
                                          visitSlot<K, const CDCIEssenceDescriptor>(),
                                          visitSlot<K, const GenericPictureEssenceDescriptor>(),
                                          visitSlot<K, const FileDescriptor>(),
                                          visitSlot<K, const GenericDescriptor>(),
                                          visitSlot<K, const DMSourceClip>(),
                                          visitSlot<K, const DMSegment>(),
                                          visitSlot<K, const TimecodeComponent>(),
                                          visitSlot<K, const SourceClip>(),
                                          visitSlot<K, const StructuralComponent>(),
                                          visitSlot<K, const Sequence>(),
                                          visitSlot<K, const StaticTrack>(),
                                          visitSlot<K, const EventTrack>(),
                                          visitSlot<K, const TimelineTrack>(),
                                          visitSlot<K, const Track>(),
                                          visitSlot<K, const SourcePackage>(),
                                          visitSlot<K, const MaterialPackage>(),
                                          visitSlot<K, const GenericPackage>(),
                                          visitSlot<K, const EssenceContainerData>(),
                                          visitSlot<K, const ContentStorage>(),
                                          visitSlot<K, const Identification>(),
                                          visitSlot<K, const Preface>(),
                                          visitSlot<K, const TrackableMetadataSet>()};
    for (const std::vector<long>* order : {&nonConst, &constOrder}) {
        // Stops the test when an entry was added to or dropped from just one list. A new visit in
        // both interfaces needs an entry in both lists and a new count here.
        ASSERT_EQ(39u, order->size());
        // Only neighbours are compared, so the slot of the first visit is left open and what
        // precedes it in the table does not matter. The index in the message is that of the later
        // entry of the pair.
        for (std::size_t i = 1; i < order->size(); ++i)
            EXPECT_EQ((*order)[i - 1] + 1, (*order)[i]) << i;
    }
    typedef Visitors::NonConstDelegateMetadataSetVisitor D;
    // The delegate's two added visits must follow the whole inherited interface. If the first
    // visit had slot 2, the 39th would have slot 40, the ANC and VBI visits 41 and 42, and result
    // 43.
    EXPECT_EQ(nonConst.back() + 1, (visitSlot<D, ANCPacketsDescriptor>()));
    EXPECT_EQ(nonConst.back() + 2, (visitSlot<D, VBIDataDescriptor>()));
    // No cast is needed to name result. Its slot comes right after the two added visits, so a
    // further virtual function in the delegate would push it back and fail here.
    EXPECT_EQ(nonConst.back() + 3, slot(&GetMetadataSetVisitor<Track>::result));
}

// Pins the accessor slots in the same way, but measured from a common anchor: generation, the slot
// after which packages, tracks and components start their own virtual functions.
TEST(StructuralClasses, VirtualSlotOrders)
{
    // The cast selects the const getter by its signature, and the slot found serves as the base
    // for the checks below.
    const long generation = slot(
        static_cast<Identification* (TrackableMetadataSet::*)() const>(&TrackableMetadataSet::generation));
    // Ties generation to the const accept, so a virtual function inserted between MetadataSet's
    // last one and generation is noticed.
    EXPECT_EQ(slot(static_cast<void (MetadataSet::*)(Metadata::Visitors::MetadataSetVisitor&) const>(
                  &MetadataSet::accept)) +
                  1,
              generation);
    typedef GenericPackage G;
    // For the four properties the setter comes before the getter, and the casts tell the two apart
    // by signature. The list ends with the two track lookups, where the UInt32 overload must
    // precede the plain unsigned one.
    const std::vector<long> package = {
        slot(static_cast<void (G::*)(const Types::UMID32*)>(&G::packageUID)),
        slot(static_cast<const Types::UMID32* (G::*)() const>(&G::packageUID)),
        slot(static_cast<void (G::*)(const Types::UTF16String*)>(&G::packageName)),
        slot(static_cast<const Types::UTF16String* (G::*)() const>(&G::packageName)),
        slot(static_cast<void (G::*)(const Types::Timestamp*)>(&G::packageCreationDate)),
        slot(static_cast<const Types::Timestamp* (G::*)() const>(&G::packageCreationDate)),
        slot(static_cast<void (G::*)(const Types::Timestamp*)>(&G::packageModifiedDate)),
        slot(static_cast<const Types::Timestamp* (G::*)() const>(&G::packageModifiedDate)),
        slot(&G::tracksCount),
        slot(static_cast<Track* (G::*)(const Types::UInt32&) const>(&G::track)),
        slot(static_cast<Track* (G::*)(unsigned int) const>(&G::track))};
    typedef Track T;
    // The first seven entries belong to Track and the last four to TimelineTrack, which must
    // continue Track's table without a gap. Only the getter of sequence is listed, so a virtual
    // setter placed right after it would shift editRate and fail the run.
    const std::vector<long> track = {
        slot(static_cast<void (T::*)(const Types::UInt32*)>(&T::trackID)),
        slot(static_cast<const Types::UInt32* (T::*)() const>(&T::trackID)),
        slot(static_cast<void (T::*)(const Types::UInt32*)>(&T::trackNumber)),
        slot(static_cast<const Types::UInt32* (T::*)() const>(&T::trackNumber)),
        slot(static_cast<void (T::*)(const Types::UTF16String*)>(&T::trackName)),
        slot(static_cast<const Types::UTF16String* (T::*)() const>(&T::trackName)),
        slot(static_cast<Sequence* (T::*)() const>(&T::sequence)),
        slot(static_cast<void (TimelineTrack::*)(const Types::Rational*)>(&TimelineTrack::editRate)),
        slot(static_cast<const Types::Rational* (TimelineTrack::*)() const>(&TimelineTrack::editRate)),
        slot(static_cast<void (TimelineTrack::*)(const Types::Position*)>(&TimelineTrack::origin)),
        slot(static_cast<const Types::Position* (TimelineTrack::*)() const>(&TimelineTrack::origin))};
    // Kept out of the common loop because these slots do not start right after generation but
    // after those of Track.
    const std::vector<long> event = {
        slot(static_cast<void (EventTrack::*)(const Types::Rational*)>(&EventTrack::eventEditRate)),
        slot(static_cast<const Types::Rational* (EventTrack::*)() const>(&EventTrack::eventEditRate)),
        slot(static_cast<void (EventTrack::*)(const Types::Position*)>(&EventTrack::eventOrigin)),
        slot(static_cast<const Types::Position* (EventTrack::*)() const>(&EventTrack::eventOrigin))};
    typedef StructuralComponent S;
    // Both properties again have the setter first, which gives four slots in a row after
    // generation.
    const std::vector<long> component = {
        slot(static_cast<void (S::*)(const Types::UniversalLabel*)>(&S::dataDefinition)),
        slot(static_cast<const Types::UniversalLabel* (S::*)() const>(&S::dataDefinition)),
        slot(static_cast<void (S::*)(const Types::Length*)>(&S::duration)),
        slot(static_cast<const Types::Length* (S::*)() const>(&S::duration))};
    // The three classes are separate branches below the same base, so their first accessors share
    // one slot number, generation + 1. Unlike the visitor test, entries are compared with the
    // front of the list, so one inserted function makes all later entries fail, and the first
    // failing index shows where it went in.
    for (const std::vector<long>* order : {&package, &track, &component}) {
        EXPECT_EQ(generation + 1, order->front());
        for (std::size_t i = 1; i < order->size(); ++i)
            EXPECT_EQ(order->front() + static_cast<long>(i), (*order)[i]) << i;
    }
    // Index 6 is the sequence getter, the last of Track's entries, at generation + 7. EventTrack's
    // first accessor must therefore have slot generation + 8, the same number that editRate has in
    // the sibling class TimelineTrack.
    EXPECT_EQ(track[6] + 1, event[0]);
    for (std::size_t i = 1; i < event.size(); ++i)
        EXPECT_EQ(event[0] + static_cast<long>(i), event[i]);
}
#endif

} // namespace
