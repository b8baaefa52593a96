// Double dispatch over the structural set classes: the typed visitor
// interfaces, the visitor that hands every class on to its base, and the
// checked downcast of a set to a structural class.
#pragma once

#include "Metadata/Visitors/MetadataSetVisitor.h"

namespace Velmora {
namespace Metadata {
namespace Structural {

// Lets code act on a set according to its class without a chain of casts. A set's accept calls the
// visit overload for its class; the two interfaces list those overloads, the delegate passes a set
// upward from class to base class, and GetMetadataSetVisitor stops that climb at T and keeps the
// pointer. The set classes are only declared here, so a visitor body that uses a set's members
// needs that class's header. A new structural class needs an overload in both interfaces and in
// the delegate.
class AES3AudioEssenceDescriptor;
class ANCPacketsDescriptor;
class CDCIEssenceDescriptor;
class ContentStorage;
class DMSegment;
class DMSourceClip;
class EssenceContainerData;
class EventTrack;
class FileDescriptor;
class GenericDataEssenceDescriptor;
class GenericDescriptor;
class GenericPackage;
class GenericPictureEssenceDescriptor;
class GenericSoundEssenceDescriptor;
class Identification;
class JPEG2000PictureSubDescriptor;
class Locator;
class MPEG2VideoDescriptor;
class MaterialPackage;
class MultipleDescriptor;
class NetworkLocator;
class PhysicalDescriptor;
class Preface;
class RGBAEssenceDescriptor;
class SMPTE331MTimeDateItemDescriptor;
class Sequence;
class SourceClip;
class SourcePackage;
class StaticTrack;
class StructuralComponent;
class SubDescriptor;
class TextLocator;
class TimecodeComponent;
class TimelineTrack;
class Track;
class TrackableMetadataSet;
class UnknownChunkSet;
class VBIDataDescriptor;
class WAVEAudioEssenceDescriptor;
class WAVEAudioPhysicalDescriptor;

namespace Visitors {

// Bears the same name as its base in Metadata::Visitors, hence the qualified names below. The
// accept methods take the base type, not this one.
class NonConstMetadataSetVisitor : public Metadata::Visitors::NonConstMetadataSetVisitor {
public:
    VELMORA_CLASS_ALLOCATION
    NonConstMetadataSetVisitor() {}
    NonConstMetadataSetVisitor(const NonConstMetadataSetVisitor& other)
        : Metadata::Visitors::NonConstMetadataSetVisitor(other)
    {
    }
    // Copies nothing, as the interface has no data; a derived visitor with state has to assign its
    // own members.
    NonConstMetadataSetVisitor& operator=(const NonConstMetadataSetVisitor&) { return *this; }
    ~NonConstMetadataSetVisitor() override;
    using Metadata::Visitors::NonConstMetadataSetVisitor::visit;
    // The overloads are pure, so a visitor that misses one stays abstract and cannot be created.
    // Their order fixes the layout of the virtual table: after moving, adding or removing one,
    // rebuild everything that calls or implements them.
    virtual void visit(JPEG2000PictureSubDescriptor& set) = 0;
    virtual void visit(SubDescriptor& set) = 0;
    virtual void visit(UnknownChunkSet& set) = 0;
    virtual void visit(TextLocator& set) = 0;
    virtual void visit(NetworkLocator& set) = 0;
    virtual void visit(Locator& set) = 0;
    virtual void visit(MultipleDescriptor& set) = 0;
    virtual void visit(WAVEAudioPhysicalDescriptor& set) = 0;
    virtual void visit(PhysicalDescriptor& set) = 0;
    virtual void visit(WAVEAudioEssenceDescriptor& set) = 0;
    virtual void visit(SMPTE331MTimeDateItemDescriptor& set) = 0;
    virtual void visit(AES3AudioEssenceDescriptor& set) = 0;
    virtual void visit(MPEG2VideoDescriptor& set) = 0;
    virtual void visit(GenericDataEssenceDescriptor& set) = 0;
    virtual void visit(GenericSoundEssenceDescriptor& set) = 0;
    virtual void visit(RGBAEssenceDescriptor& set) = 0;
    virtual void visit(CDCIEssenceDescriptor& set) = 0;
    virtual void visit(GenericPictureEssenceDescriptor& set) = 0;
    virtual void visit(FileDescriptor& set) = 0;
    virtual void visit(GenericDescriptor& set) = 0;
    virtual void visit(DMSourceClip& set) = 0;
    virtual void visit(DMSegment& set) = 0;
    virtual void visit(TimecodeComponent& set) = 0;
    virtual void visit(SourceClip& set) = 0;
    virtual void visit(Sequence& set) = 0;
    virtual void visit(StructuralComponent& set) = 0;
    virtual void visit(StaticTrack& set) = 0;
    virtual void visit(EventTrack& set) = 0;
    virtual void visit(TimelineTrack& set) = 0;
    virtual void visit(Track& set) = 0;
    virtual void visit(SourcePackage& set) = 0;
    virtual void visit(MaterialPackage& set) = 0;
    virtual void visit(GenericPackage& set) = 0;
    virtual void visit(EssenceContainerData& set) = 0;
    virtual void visit(ContentStorage& set) = 0;
    virtual void visit(Identification& set) = 0;
    virtual void visit(Preface& set) = 0;
    virtual void visit(TrackableMetadataSet& set) = 0;
};

// The const twin; its slot order differs in two places.
class MetadataSetVisitor : public Metadata::Visitors::MetadataSetVisitor {
public:
    VELMORA_CLASS_ALLOCATION
    MetadataSetVisitor() {}
    MetadataSetVisitor(const MetadataSetVisitor& other) : Metadata::Visitors::MetadataSetVisitor(other) {}
    MetadataSetVisitor& operator=(const MetadataSetVisitor&) { return *this; }
    ~MetadataSetVisitor() override;
    using Metadata::Visitors::MetadataSetVisitor::visit;
    virtual void visit(const JPEG2000PictureSubDescriptor& set) = 0;
    virtual void visit(const SubDescriptor& set) = 0;
    virtual void visit(const UnknownChunkSet& set) = 0;
    virtual void visit(const TextLocator& set) = 0;
    virtual void visit(const NetworkLocator& set) = 0;
    virtual void visit(const Locator& set) = 0;
    virtual void visit(const MultipleDescriptor& set) = 0;
    virtual void visit(const WAVEAudioPhysicalDescriptor& set) = 0;
    virtual void visit(const PhysicalDescriptor& set) = 0;
    // Here the AES3 overload comes before the WAVE and SMPTE 331M ones; in the non-const interface
    // it follows them.
    virtual void visit(const AES3AudioEssenceDescriptor& set) = 0;
    virtual void visit(const WAVEAudioEssenceDescriptor& set) = 0;
    virtual void visit(const SMPTE331MTimeDateItemDescriptor& set) = 0;
    virtual void visit(const MPEG2VideoDescriptor& set) = 0;
    virtual void visit(const GenericDataEssenceDescriptor& set) = 0;
    virtual void visit(const GenericSoundEssenceDescriptor& set) = 0;
    virtual void visit(const RGBAEssenceDescriptor& set) = 0;
    virtual void visit(const CDCIEssenceDescriptor& set) = 0;
    virtual void visit(const GenericPictureEssenceDescriptor& set) = 0;
    virtual void visit(const FileDescriptor& set) = 0;
    virtual void visit(const GenericDescriptor& set) = 0;
    virtual void visit(const DMSourceClip& set) = 0;
    virtual void visit(const DMSegment& set) = 0;
    virtual void visit(const TimecodeComponent& set) = 0;
    virtual void visit(const SourceClip& set) = 0;
    // Here StructuralComponent comes before Sequence, the reverse of the non-const interface.
    virtual void visit(const StructuralComponent& set) = 0;
    virtual void visit(const Sequence& set) = 0;
    virtual void visit(const StaticTrack& set) = 0;
    virtual void visit(const EventTrack& set) = 0;
    virtual void visit(const TimelineTrack& set) = 0;
    virtual void visit(const Track& set) = 0;
    virtual void visit(const SourcePackage& set) = 0;
    virtual void visit(const MaterialPackage& set) = 0;
    virtual void visit(const GenericPackage& set) = 0;
    virtual void visit(const EssenceContainerData& set) = 0;
    virtual void visit(const ContentStorage& set) = 0;
    virtual void visit(const Identification& set) = 0;
    virtual void visit(const Preface& set) = 0;
    virtual void visit(const TrackableMetadataSet& set) = 0;
};

// Every typed visit calls the visit of the class's nearest base (a
// DMSourceClip goes to StructuralComponent); visit(MetadataSet&) does nothing.
class NonConstDelegateMetadataSetVisitor : public NonConstMetadataSetVisitor {
public:
    VELMORA_CLASS_ALLOCATION
    NonConstDelegateMetadataSetVisitor() {}
    NonConstDelegateMetadataSetVisitor(const NonConstDelegateMetadataSetVisitor& other)
        : NonConstMetadataSetVisitor(other)
    {
    }
    // Leaves the target unchanged, since the delegate has no state to copy.
    NonConstDelegateMetadataSetVisitor& operator=(const NonConstDelegateMetadataSetVisitor&) { return *this; }
    ~NonConstDelegateMetadataSetVisitor() override;
    // The end of the climb: a set whose classes no override has caught arrives here. Override this
    // one to treat such sets.
    void visit(MetadataSet& set) override;
    // To handle a class and those below it, override the visit of that class alone; the more
    // derived sets arrive through delegation. An override ends the climb, so it has to call the
    // base class's visit itself if the set should go on.
    void visit(JPEG2000PictureSubDescriptor& set) override;
    void visit(SubDescriptor& set) override;
    void visit(UnknownChunkSet& set) override;
    void visit(TextLocator& set) override;
    void visit(NetworkLocator& set) override;
    void visit(Locator& set) override;
    void visit(MultipleDescriptor& set) override;
    void visit(WAVEAudioPhysicalDescriptor& set) override;
    void visit(PhysicalDescriptor& set) override;
    void visit(WAVEAudioEssenceDescriptor& set) override;
    void visit(SMPTE331MTimeDateItemDescriptor& set) override;
    // Climbs through WAVEAudioEssenceDescriptor and GenericSoundEssenceDescriptor to
    // FileDescriptor, so an override at one of these levels catches AES3 sets too.
    void visit(AES3AudioEssenceDescriptor& set) override;
    // Takes the steps CDCIEssenceDescriptor, GenericPictureEssenceDescriptor and FileDescriptor,
    // in that order.
    void visit(MPEG2VideoDescriptor& set) override;
    void visit(GenericDataEssenceDescriptor& set) override;
    void visit(GenericSoundEssenceDescriptor& set) override;
    void visit(RGBAEssenceDescriptor& set) override;
    void visit(CDCIEssenceDescriptor& set) override;
    void visit(GenericPictureEssenceDescriptor& set) override;
    void visit(FileDescriptor& set) override;
    void visit(GenericDescriptor& set) override;
    void visit(DMSourceClip& set) override;
    void visit(DMSegment& set) override;
    void visit(TimecodeComponent& set) override;
    void visit(SourceClip& set) override;
    void visit(Sequence& set) override;
    void visit(StructuralComponent& set) override;
    void visit(StaticTrack& set) override;
    void visit(EventTrack& set) override;
    void visit(TimelineTrack& set) override;
    // Timeline, event and static tracks meet here, which lets one override serve the three kinds.
    void visit(Track& set) override;
    void visit(SourcePackage& set) override;
    void visit(MaterialPackage& set) override;
    void visit(GenericPackage& set) override;
    void visit(EssenceContainerData& set) override;
    void visit(ContentStorage& set) override;
    void visit(Identification& set) override;
    void visit(Preface& set) override;
    // Last typed step; from here a set goes to visit(MetadataSet&).
    void visit(TrackableMetadataSet& set) override;
    // Both go to visit(GenericDataEssenceDescriptor&); accept never calls them.
    virtual void visit(ANCPacketsDescriptor& set);
    // Introduced by this class, as the interface above declares neither overload.
    virtual void visit(VBIDataDescriptor& set);
};

// Checked downcast: after accept, result() is the set as a T when it is a T
// or of a class derived from it, else null.
template <typename T> class GetMetadataSetVisitor : public NonConstDelegateMetadataSetVisitor {
public:
    // Starts at null, so a set that never reaches visit(T&) leaves null as the answer.
    GetMetadataSetVisitor() : result_(nullptr) {}
    // Copies the pointer and not the set, so both visitors then refer to the same object.
    GetMetadataSetVisitor(const GetMetadataSetVisitor& other)
        : NonConstDelegateMetadataSetVisitor(other), result_(other.result_)
    {
    }
    // Only result_ needs copying; the base assignment does nothing and is not called.
    GetMetadataSetVisitor& operator=(const GetMetadataSetVisitor& other)
    {
        result_ = other.result_;
        return *this;
    }
    ~GetMetadataSetVisitor() override {}

    using NonConstDelegateMetadataSetVisitor::visit;
    // The override compiles only for a T that has a virtual visit in the base. It is never reset:
    // with T as Track, visiting a Track and then a Sequence leaves the Track in result_, so use a
    // fresh visitor for each set. The using declaration above keeps the other overloads visible,
    // which this one would hide.
    void visit(T& set) override { result_ = &set; }
    // The visitor does not own the set, so the pointer is good only while the set lives.
    virtual T* result() const { return result_; }

private:
    T* result_;
};

// Keeps files that include this header from instantiating these classes again; each line needs one
// matching explicit instantiation in a source file, or linking can fail. For a T not listed, the
// compiler instantiates the template where it is used. With MetadataSet as T, result() is filled
// at the end of the climb.
extern template class GetMetadataSetVisitor<MetadataSet>;
extern template class GetMetadataSetVisitor<Preface>;
extern template class GetMetadataSetVisitor<Identification>;
extern template class GetMetadataSetVisitor<ContentStorage>;
extern template class GetMetadataSetVisitor<EssenceContainerData>;
extern template class GetMetadataSetVisitor<GenericPackage>;
extern template class GetMetadataSetVisitor<Track>;
extern template class GetMetadataSetVisitor<Sequence>;
// Matches timecode components, source clips and descriptive metadata segments, as their visits
// lead to this class.
extern template class GetMetadataSetVisitor<StructuralComponent>;
extern template class GetMetadataSetVisitor<SourceClip>;
extern template class GetMetadataSetVisitor<GenericDescriptor>;
// Matches the picture and sound descriptors as well, since their base classes lead to
// FileDescriptor.
extern template class GetMetadataSetVisitor<FileDescriptor>;
// A JPEG2000PictureSubDescriptor is found through this one.
extern template class GetMetadataSetVisitor<SubDescriptor>;
extern template class GetMetadataSetVisitor<Locator>;
extern template class GetMetadataSetVisitor<UnknownChunkSet>;

} // namespace Visitors
} // namespace Structural
} // namespace Metadata
} // namespace Velmora
