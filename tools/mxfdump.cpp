// mxfdump FILE: prints the header metadata of an MXF file as a tree: the
// preface, its identifications, the packages with their UIDs, their tracks
// with IDs, data definitions, origins, edit rates and durations, each
// package's duration in seconds and start timecode, the essence container
// label of each file-package track, the descriptors and their sub-descriptors
// by class (a register class with the library class it is read as) or key,
// with their file, picture and sound values, and the essence container data.
// Before it: the run-in, every partition pack, the RIP and the footer with
// how it was found. After it, per essence container: its label's kind and
// wrapping, edit rate, duration, indexed duration, EditUnitByteCount and the
// elements of each track; with --packets also each element's track, key
// offset and value length. The header metadata is that of the reader's first
// partition with final metadata, read with the standard dictionary.
#include "StandardDictionary.h"

#include "DataIO/File/FileDataSource.h"
#include "Exceptions/Exceptions.h"
#include "KLV/Key.h"
#include "KLV/Packet.h"
#include "KLV/Reader.h"
#include "KLV/Value.h"
#include "GenericContainer/RP224UniversalLabels.h"
#include "MXFIO/ContentStorageProfile.h"
#include "MXFIO/ContentStorageReader.h"
#include "MXFIO/EssenceReader.h"
#include "MXFIO/Partition.h"
#include "MXFIO/Reader2.h"
#include "Metadata/Element.h"
#include "Metadata/PartitionMetadata.h"
#include "Metadata/ReferenceElement.h"
#include "Metadata/Structural/ContentStorage.h"
#include "Metadata/Structural/DataDefinitionULs.h"
#include "Metadata/Structural/DataDescriptors.h"
#include "Metadata/Structural/EssenceContainerData.h"
#include "Metadata/Structural/GenericDescriptor.h"
#include "Metadata/Structural/GenericPackage.h"
#include "Metadata/Structural/Identification.h"
#include "Metadata/Structural/Locators.h"
#include "Metadata/Structural/PackageHelpers.h"
#include "Metadata/Structural/PictureDescriptors.h"
#include "Metadata/Structural/Preface.h"
#include "Metadata/Structural/Sequence.h"
#include "Metadata/Structural/SoundDescriptors.h"
#include "Metadata/Structural/StructuralMetadataKeys.h"
#include "Metadata/Structural/StructuralMetadataULs.h"
#include "Metadata/Structural/Track.h"
#include "Metadata/Visitors/ElementVisitor.h"
#include "MetaMetadata/MetaMetadataSet.h"
#include "Packs/PartitionPack.h"
#include "Packs/RandomIndexPack.h"
#include "Platform/Portability.h"
#include "Templates/WideText.h"
#include "Types/Reference.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace Velmora;
using namespace Velmora::Metadata::Structural;
using Metadata::MetadataSet;
using Metadata::PartitionMetadata;

namespace {

// Cleared by whatever the dump could not read: the exit status tells.
bool wholeFileRead = true;

// The converted text is a temporary that lives until the returned std::string has copied it, so
// the pointer from c_str() is still valid at that moment.
std::string narrow(const Templates::wstring& text)
{
    return Platform::wstringToString(text.c_str()).c_str();
}
std::string text(const Types::UTF16String* s)
{
    // A null pointer stands for a property the set does not have. This helper and the three after
    // it print "-" for it, so callers can pass an accessor's result without testing it.
    return s ? Platform::wstringToString(s->value()).c_str() : "-";
}
template <typename T> std::string hex(const T* value)
{
    return value ? narrow(value->toString(Types::DOTTED_HEX)) : "-";
}
template <typename T> std::string number(const T* value)
{
    // std::to_string has no overload for character types, so a byte-sized value is promoted to int
    // and prints as digits, not as a character.
    return value ? std::to_string(value->value()) : "-";
}
std::string rate(const Types::Rational* r)
{
    // The denominator is printed even when it is 1, so a whole rate of 25 shows as 25/1.
    return r ? std::to_string(r->numerator()) + "/" + std::to_string(r->denominator()) : "-";
}

// Each instantiation is a plain function, which lets the table in libraryClass hold its address.
// It is also true for objects of classes derived from T.
template <typename T> bool is(const MetadataSet& set) { return dynamic_cast<const T*>(&set) != nullptr; }

// One row of the table in libraryClass. key is a function, not a value, so the key is fetched only
// when className compares it with that of a set.
struct LibraryClass {
    bool (*is)(const MetadataSet&);
    const char* name;
    const KLV::Key& (*key)();
};

// The library class a set is read as, most derived first; null for a plain
// set or one of a class not listed.
const LibraryClass* libraryClass(const MetadataSet& set)
{
    namespace K = StructuralMetadataKeys;
    // The order matters because a dynamic_cast to a base class succeeds for derived objects too.
    // With GenericSoundEssenceDescriptor placed above the classes derived from it, their sets
    // would be reported under the generic name. A new class therefore goes above its bases.
    static const LibraryClass classes[] = {
        {&is<AES3AudioEssenceDescriptor>, "AES3AudioEssenceDescriptor", &K::aes3AudioEssenceDescriptor},
        {&is<WAVEAudioEssenceDescriptor>, "WAVEAudioEssenceDescriptor", &K::waveAudioEssenceDescriptor},
        {&is<GenericSoundEssenceDescriptor>, "GenericSoundEssenceDescriptor", &K::genericSoundEssenceDescriptor},
        {&is<MPEG2VideoDescriptor>, "MPEG2VideoDescriptor", &K::mpeg2VideoDescriptor},
        {&is<CDCIEssenceDescriptor>, "CDCIEssenceDescriptor", &K::cdciEssenceDescriptor},
        {&is<RGBAEssenceDescriptor>, "RGBAEssenceDescriptor", &K::rgbaEssenceDescriptor},
        {&is<GenericPictureEssenceDescriptor>, "GenericPictureEssenceDescriptor",
         &K::genericPictureEssenceDescriptor},
        {&is<ANCPacketsDescriptor>, "ANCPacketsDescriptor", &K::ancPacketsDescriptor},
        {&is<VBIDataDescriptor>, "VBIDataDescriptor", &K::vbiDataDescriptor},
        {&is<GenericDataEssenceDescriptor>, "GenericDataEssenceDescriptor", &K::genericDataEssenceDescriptor},
        {&is<SMPTE331MTimeDateItemDescriptor>, "SMPTE331MTimeDateItemDescriptor",
         &K::smpte331MTimeDateItemDescriptor},
        {&is<MultipleDescriptor>, "MultipleDescriptor", &K::multipleDescriptor},
        {&is<FileDescriptor>, "FileDescriptor", &K::fileDescriptor},
        {&is<WAVEAudioPhysicalDescriptor>, "WAVEAudioPhysicalDescriptor", &K::waveAudioPhysicalDescriptor},
        {&is<JPEG2000PictureSubDescriptor>, "JPEG2000PictureSubDescriptor", &K::jpeg2000PictureSubDescriptor},
        {&is<NetworkLocator>, "NetworkLocator", &K::networkLocator},
        {&is<TextLocator>, "TextLocator", &K::textLocator},
        {&is<UnknownChunkSet>, "UnknownChunkSet", &K::unknownChunkSet},
        {&is<DMSourceClip>, "DMSourceClip", &K::dmSourceClip},
        {&is<DMSegment>, "DMSegment", &K::dmSegment},
    };
    // The first match ends the search. The pointer returned leads into the static table, so it
    // stays valid and must not be freed.
    for (const LibraryClass& c : classes)
        if (c.is(set))
            return &c;
    return nullptr;
}

// The library class of a set under that class's own key; for another class
// of the dictionary its register name and the library class it is read as;
// else the key itself.
std::string className(const MetadataSet& set)
{
    const LibraryClass* library = libraryClass(set);
    // The C++ type alone is not enough: a set with a different key can be read as the same library
    // class. The short name is given only when the keys agree as well.
    if (library && set.key() == library->key())
        return library->name;
    std::string name;
    // A set may have no definition, and a definition may have no name. Both leave name empty and
    // lead to the key being printed below.
    if (const MetaMetadata::MetaMetadataSet* definition = set.metaMetadataSet()) {
        try {
            name = narrow(definition->getProperty(VELMORA_W("name")));
        } catch (const Exceptions::NotFound&) {
        }
    }
    if (name.empty())
        return "set " + hex(&set.key());
    // A set whose register name is X and whose object is a CDCIEssenceDescriptor gives "X, read as
    // CDCIEssenceDescriptor". Without a library class it gives just "X".
    return library ? name + ", read as " + library->name : name;
}

// The sets a reference property names, whatever their class: a single
// reference or a collection of them. Unresolved entries are left out.
std::vector<MetadataSet*> referencedSets(const MetadataSet& set, const Types::UniversalLabel& label)
{
    // This works in two steps: collect the UUIDs from the property, then look up the set for each
    // one. The order of the references is kept in the result.
    std::vector<Types::UUID> ids;
    // find throws NotFound when the set lacks the property. That is an ordinary case here: ids
    // stays empty and the caller's loop does nothing.
    try {
        const Metadata::Element& element = set.find(label);
        Metadata::Visitors::GetElementVisitor<Metadata::ReferenceElement> single;
        element.accept(single);
        // The visitor leaves a null result when the element is not a single reference, and such a
        // reference may itself hold no value, so both are tested before uuid() is asked for.
        if (single.result() && single.result()->value())
            ids.push_back(single.result()->value()->uuid());
        // A collection is recognised by its C++ type. An element that is neither a single
        // reference nor a collection adds no UUID.
        if (const auto* many = dynamic_cast<const Metadata::CollectionReferenceElement*>(&element))
            for (int i = 0; i < many->size(); ++i)
                ids.push_back(many->at(static_cast<unsigned>(i)).uuid());
    } catch (const Exceptions::NotFound&) {
    }
    std::vector<MetadataSet*> out;
    for (const Types::UUID& id : ids) {
        // The search runs over the sets of this set's owner, comparing their instance UIDs, so the
        // set must belong to a metadata object. If several sets carry the same UID, the first one
        // found is taken.
        Templates::vector<MetadataSet*> found = set.owner()->find(StructuralMetadataULs::instanceUID(), id);
        if (!found.empty())
            out.push_back(found.front());
    }
    return out;
}

void indent(int depth)
{
    // The width comes from the argument and the text is empty, so only padding is written: depth 3
    // gives six spaces and depth 0 gives none.
    std::printf("%*s", depth * 2, "");
}

// The essence container label and the picture or sound values of a file
// descriptor, on a line of their own.
void printDescriptorValues(const MetadataSet& set, int depth)
{
    // Descriptors that are not file descriptors have none of these values, so they get no line at
    // all rather than a line of dashes.
    const FileDescriptor* file = dynamic_cast<const FileDescriptor*>(&set);
    if (!file)
        return;
    indent(depth);
    std::printf("essence container %s", hex(file->essenceContainer()).c_str());
    // The picture and sound parts are tested separately and added to the line already begun. A
    // file descriptor that is neither ends its line after the label.
    if (const auto* picture = dynamic_cast<const GenericPictureEssenceDescriptor*>(file))
        std::printf("; picture stored %sx%s, display %sx%s, frame layout %s, aspect ratio %s",
                    number(picture->storedWidth()).c_str(), number(picture->storedHeight()).c_str(),
                    number(picture->displayWidth()).c_str(), number(picture->displayHeight()).c_str(),
                    number(picture->frameLayout()).c_str(), rate(picture->aspectRatio()).c_str());
    if (const auto* sound = dynamic_cast<const GenericSoundEssenceDescriptor*>(file))
        std::printf("; sound sampling rate %s, channels %s, quantization bits %s",
                    rate(sound->audioSamplingRate()).c_str(), number(sound->channelCount()).c_str(),
                    number(sound->quantizationBits()).c_str());
    std::printf("\n");
}

std::string timecodeText(const Utils::TimeCode& tc)
{
    // An undefined timecode prints as "-", the same text printPackageTimes uses for one that
    // cannot be read.
    if (!tc.isDefined())
        return "-";
    char out[48];
    // The separator before the frames shows the counting mode: ';' for drop frame, ':' otherwise.
    // Two frames past one hour in drop frame at 30 prints as "01:00:00;02 at 30".
    std::snprintf(out, sizeof out, "%02u:%02u:%02u%c%02u at %u", tc.hours(), tc.minutes(), tc.seconds(),
                  tc.dropFrame() ? ';' : ':', tc.frames(), tc.frameRate());
    return out;
}

// The package's duration in seconds (exact and decimal) and its start
// timecode; a timecode track the functions cannot read prints as "-".
void printPackageTimes(const GenericPackage& package, int depth)
{
    const Templates::Rational<long long> seconds = packageDurationInSeconds(package);
    std::string start;
    // Only InvalidFormat from the timecode is absorbed, so the duration is still printed. Other
    // exceptions leave this function and end the dump in main.
    try {
        start = timecodeText(startTimecode(package));
    } catch (const Exceptions::InvalidFormat&) {
        start = "-";
    }
    indent(depth);
    // A duration of -1 marks one that could not be determined and must be caught before the
    // fraction is printed. Otherwise 1001/100 prints as "1001/100 s (10.010 s)"; both parts are
    // converted to double first, because integer division would lose the decimals.
    if (seconds == Templates::Rational<long long>(-1))
        std::printf("duration unknown, start timecode %s\n", start.c_str());
    else
        std::printf("duration %lld/%lld s (%.3f s), start timecode %s\n", seconds.numerator(),
                    seconds.denominator(), double(seconds.numerator()) / double(seconds.denominator()),
                    start.c_str());
}

// path holds the descriptors above this one: a file whose descriptors refer
// to each other in a circle is printed once round. what is "descriptor", or
// "sub-descriptor" for a set that a SubDescriptors property names.
void printDescriptor(const MetadataSet& set, int depth, std::vector<const MetadataSet*>& path,
                     const char* what = "descriptor")
{
    indent(depth);
    // Sets are compared by address, and only with those on the way down to this one. If A refers
    // to B and B back to A, the output is A, B, then A marked as already listed, and the recursion
    // stops.
    if (std::find(path.begin(), path.end(), &set) != path.end()) {
        std::printf("%s %s (already listed above)\n", what, className(set).c_str());
        return;
    }
    // The set must be on the path before its sub-descriptors are visited, or a circle would not be
    // noticed.
    path.push_back(&set);
    std::printf("%s %s", what, className(set).c_str());
    if (const FileDescriptor* file = dynamic_cast<const FileDescriptor*>(&set))
        std::printf(", linked track %s, sample rate %s, container duration %s",
                    number(file->linkedTrack()).c_str(), rate(file->sampleRate()).c_str(),
                    number(file->containerDuration()).c_str());
    std::printf("\n");
    printDescriptorValues(set, depth + 1);
    // Two separate properties can name descriptors below this one. Both loops share the same path,
    // so a circle that passes through one property and returns through the other is stopped too.
    for (MetadataSet* sub : referencedSets(set, StructuralMetadataULs::subDescriptorUIDs()))
        printDescriptor(*sub, depth + 1, path);
    for (MetadataSet* sub : referencedSets(set, StructuralMetadataULs::subDescriptors()))
        printDescriptor(*sub, depth + 1, path, "sub-descriptor");
    // Taking the set off again keeps path limited to ancestors. A descriptor reached through two
    // separate branches is therefore printed in full under each.
    path.pop_back();
}

// Returns "-" when there is no label and "other" when the label is none of those tested, so the
// two cases stay distinguishable in the output. The three timecode labels share one name.
const char* kindOf(const Types::UniversalLabel* dataDefinition)
{
    if (!dataDefinition)
        return "-";
    if (*dataDefinition == DataDefinitionULs::picture())
        return "picture";
    if (*dataDefinition == DataDefinitionULs::audio())
        return "sound";
    if (*dataDefinition == DataDefinitionULs::timecode12MInactive() ||
        *dataDefinition == DataDefinitionULs::timecode12MActive() ||
        *dataDefinition == DataDefinitionULs::timecode309M())
        return "timecode";
    if (*dataDefinition == DataDefinitionULs::data())
        return "data";
    return "other";
}

void printComponent(const StructuralComponent& component, int depth)
{
    indent(depth);
    // The casts are tried in turn and the first that succeeds picks the line's form. Other
    // components are named through className, which falls back on the register name or the key.
    if (const SourceClip* clip = dynamic_cast<const SourceClip*>(&component))
        std::printf("source clip: package %s, track %s, start %s, duration %s\n",
                    hex(clip->sourcePackageUID()).c_str(), number(clip->sourceTrack()).c_str(),
                    number(clip->startPosition()).c_str(), number(clip->duration()).c_str());
    else if (const TimecodeComponent* tc = dynamic_cast<const TimecodeComponent*>(&component))
        std::printf("timecode: start %s, base %s, drop frame %s, duration %s\n",
                    number(tc->startTimecode()).c_str(), number(tc->roundedTimecodeBase()).c_str(),
                    number(tc->dropFrame()).c_str(), number(tc->duration()).c_str());
    else
        std::printf("component %s, duration %s\n", className(component).c_str(),
                    number(component.duration()).c_str());
}

// The data definition's label and the origin, for the track's line.
std::string trackDetails(const Track& track)
{
    // The label belongs to the sequence and the origin to a timeline track. Either can be missing,
    // and its place then holds "-".
    const Sequence* sequence = track.sequence();
    const TimelineTrack* timeline = dynamic_cast<const TimelineTrack*>(&track);
    // The text ends with a comma and a blank because printTrack puts "edit rate" directly after
    // it.
    return "data definition " + hex(sequence ? sequence->dataDefinition() : nullptr) + ", origin " +
           number(timeline ? timeline->origin() : nullptr) + ", ";
}

void printTrack(const Track& track, int depth)
{
    const Sequence* sequence = track.sequence();
    const TimelineTrack* timeline = dynamic_cast<const TimelineTrack*>(&track);
    indent(depth);
    // The array starts as "-" and keeps that when the track has no number. Otherwise it holds 0x
    // and eight hexadecimal digits, ten characters and the terminator, which fits in 16; the
    // number 1 prints as 0x00000001.
    char trackNumber[16] = "-";
    if (const Types::UInt32* n = track.trackNumber())
        std::snprintf(trackNumber, sizeof trackNumber, "0x%08x", n->value());
    std::printf("track %s (%s), number %s, %sedit rate %s, duration %s\n", number(track.trackID()).c_str(),
                kindOf(sequence ? sequence->dataDefinition() : nullptr), trackNumber, trackDetails(track).c_str(),
                rate(timeline ? timeline->editRate() : nullptr).c_str(),
                number(sequence ? sequence->duration() : nullptr).c_str());
    // A track without a sequence still gets its own line above, with dashes for data definition
    // and duration, but has no components to list.
    if (!sequence)
        return;
    // An entry that yields no component is passed over, so fewer lines may appear than the count
    // suggests.
    for (unsigned i = 0; i < sequence->structuralComponentsCount(); ++i)
        if (const StructuralComponent* component = sequence->structuralComponent(i))
            printComponent(*component, depth + 1);
}

void printPackage(const GenericPackage& package, int depth)
{
    indent(depth);
    // Only a MaterialPackage is told apart by type; a package of another class is printed as a
    // source package.
    std::printf("%s %s \"%s\"\n",
                dynamic_cast<const MaterialPackage*>(&package) ? "material package" : "source package",
                hex(package.packageUID()).c_str(), text(package.packageName()).c_str());
    printPackageTimes(package, depth + 1);
    const SourcePackage* source = dynamic_cast<const SourcePackage*>(&package);
    for (unsigned i = 0; i < package.tracksCount(); ++i) {
        // The count covers the references, and one of them may give no track. Skipping it lets the
        // remaining tracks be printed.
        const Track* track = package.track(i);
        if (!track)
            continue;
        printTrack(*track, depth + 1);
        const TimelineTrack* timeline = dynamic_cast<const TimelineTrack*>(track);
        // The label lookup needs a source package with a descriptor and a track that carries
        // essence. The tests run from left to right, so source is known to be non-null before its
        // descriptor is asked for.
        if (source && source->descriptor() && isEssenceTrack(timeline)) {
            indent(depth + 2);
            std::printf("essence container %s\n", hex(essenceULOfTrack(*source, timeline)).c_str());
        }
    }
    // Each package starts with an empty path, so a descriptor printed under one package is never
    // reported as already listed under another. The descriptor is found through its reference,
    // which also shows sets that are not of the class descriptor() returns.
    std::vector<const MetadataSet*> path;
    for (MetadataSet* descriptor : referencedSets(package, StructuralMetadataULs::descriptor()))
        printDescriptor(*descriptor, depth + 1, path);
}

void printIdentification(const Identification& id, int depth)
{
    indent(depth);
    std::printf("identification: %s, %s %s, %s; product %s, generation %s\n", text(id.companyName()).c_str(),
                text(id.productName()).c_str(), text(id.versionString()).c_str(), text(id.platform()).c_str(),
                hex(id.productUID()).c_str(), hex(id.thisGenerationUID()).c_str());
}

void printContentStorage(const ContentStorage& storage, int depth)
{
    indent(depth);
    std::printf("content storage\n");
    for (unsigned i = 0; i < storage.packagesCount(); ++i)
        if (const GenericPackage* package = storage.package(i))
            printPackage(*package, depth + 1);
    for (unsigned i = 0; i < storage.essenceContainerDataCount(); ++i) {
        const EssenceContainerData* data = storage.essenceContainerData(i);
        if (!data)
            continue;
        // The package may be missing although the essence container data exists. Its UID is then
        // "-", and the stream numbers are still printed.
        const GenericPackage* linked = data->linkedPackage();
        indent(depth + 1);
        std::printf("essence container data: package %s, body SID %s, index SID %s\n",
                    linked ? hex(linked->packageUID()).c_str() : "-", number(data->bodySID()).c_str(),
                    number(data->indexSID()).c_str());
    }
}

void printPreface(const Preface& preface)
{
    std::printf("preface: operational pattern %s\n", hex(preface.operationalPattern()).c_str());
    for (unsigned i = 0; i < preface.essenceContainersCount(); ++i)
        std::printf("  essence container %s\n", hex(preface.essenceContainer(i)).c_str());
    for (unsigned i = 0; i < preface.identificationsCount(); ++i)
        if (const Identification* id = preface.identification(i))
            printIdentification(*id, 1);
    // The primary package is printed only when the preface gives one. Its absence leaves no line,
    // unlike the properties shown as "-".
    const GenericPackage* primary = preface.primaryPackage();
    if (primary)
        std::printf("  primary package %s\n", hex(primary->packageUID()).c_str());
    if (const ContentStorage* storage = preface.contentStorage())
        printContentStorage(*storage, 1);
}

const char* partitionName(int kind)
{
    // These are the numbers that klvdump tests in key[13] for the partition packs: 2 for header, 3
    // for body and 4 for footer.
    return kind == 2 ? "header" : kind == 3 ? "body" : kind == 4 ? "footer" : "other";
}

// The file's structure as the reader finds it.

void printRunIn(const MXFIO::Reader& reader)
{
    if (const KLV::Value* runIn = reader.runIn())
        std::printf("run-in: %llu bytes\n", runIn->totalLength());
    else
        std::printf("run-in: none\n");
}

void printPartition(const MXFIO::Partition& partition)
{
    const Packs::PartitionPack& pack = partition.partitionPack();
    // The offset after "at" counts from the first byte of the file. The offsets stored in the pack
    // count from the header partition, so they are smaller by the length of the run-in: after a
    // run-in of 100 bytes, a partition at 5100 has "this 5000".
    std::printf("partition %s at %llu, %s %s: this %llu, previous %llu, footer %llu, body SID %u, index SID %u, "
                "header bytes %llu, index bytes %llu, body offset %llu, KAG %u\n",
                partitionName(pack.partitionKind()), partition.partitionAbsoluteOffset(),
                pack.isOpen() ? "open" : "closed", pack.isComplete() ? "complete" : "incomplete",
                pack.thisPartition(), pack.previousPartition(), pack.footerPartition(), pack.bodySID(),
                pack.indexSID(), pack.headerByteCount(), pack.indexByteCount(), pack.bodyOffset(), pack.kagSize());
}

unsigned long long fileSize(const DataIO::RandomAccessDataSource& source)
{
    // The sum is the same wherever the source stands, so the size is found without moving it: at
    // offset 300 with 700 bytes remaining it is 1000.
    return source.absoluteOffset() + source.remaining();
}

// The triplets from the last partition found to the file's end: one that
// the end cuts short shows a file cut (a cut partition pack ends the walk
// without a word).
void reportCutEnd(MXFIO::Reader& reader, const MXFIO::Partition& last)
{
    DataIO::RandomAccessDataSource& source = reader.source();
    // The scan below moves the source that the MXF reader also uses. The position is kept here and
    // put back at the end, so the reader continues from where it was.
    const unsigned long long resume = source.absoluteOffset();
    // Starting at the last partition avoids walking the triplets of the partitions before it, and
    // the KLV reader is created once the source stands on that key.
    source.seek(last.partitionAbsoluteOffset());
    KLV::Reader klv(source);
    const unsigned long long size = fileSize(source);
    unsigned long long at = source.absoluteOffset();
    bool cut = false;
    try {
        while (!cut && source.remaining() != 0) {
            // The offset is noted before the triplet is read. If nextKLV throws part-way through a
            // key or length, at still names where that triplet began.
            at = source.absoluteOffset();
            unsigned long long skipped = 0;
            Templates::auto_ptr<KLV::Packet> packet = klv.nextKLV(skipped, 0);
            // The source now stands at the start of the value. In a file of 1000 bytes, a triplet
            // at 900 with a 20-byte head and a length of 500 has only 80 bytes left, so it is
            // reported as cut after 100 of its bytes.
            cut = packet->length() > source.remaining();
        }
    } catch (const Exceptions::NotEnoughData&) {
        // The end of the file fell inside the key or the length. Handlers are tried in order, so
        // this one has to stand before the one for BaseException to be reached.
        cut = true;
    } catch (const Exceptions::BaseException&) {
        // Bytes that are no triplet: the readers report what they meet there.
    }
    if (cut) {
        std::printf("partial: the file ends inside the triplet at %llu, after %llu of its bytes\n", at, size - at);
        wholeFileRead = false;
    }
    source.seek(resume);
}

// Every partition from the header on; a damaged link ends the walk with a
// note, the partitions before it printed.
void printPartitions(MXFIO::Reader& reader)
{
    MXFIO::Partition* partition = reader.headerPartition();
    // last trails the loop variable, which is null once the walk ends normally. It is needed
    // afterwards as the starting point for reportCutEnd.
    MXFIO::Partition* last = partition;
    try {
        for (; partition != nullptr; partition = reader.nextPartition(partition)) {
            printPartition(*partition);
            last = partition;
        }
    } catch (const Exceptions::BaseException& e) {
        // The failure is recorded and the dump goes on to the RIP and footer. The check for a cut
        // end is left out, since the last partition reached need not be the last in the file.
        std::printf("partition walk stopped: %s\n", Platform::wstringToString(e.what()).c_str());
        wholeFileRead = false;
        return;
    }
    if (last != nullptr)
        reportCutEnd(reader, *last);
}

void printRIP(MXFIO::Reader& reader)
{
    // Loading comes first, and rip() is read only after it succeeded. printFooter later uses the
    // same pack through rip() without loading it again.
    if (!reader.loadRIP()) {
        std::printf("RIP: none\n");
        return;
    }
    Templates::SharedPtr<const Packs::RandomIndexPack> rip = reader.rip();
    std::printf("RIP: %u entries\n", rip->size());
    // The entries are indexed by offset, so first is the offset and second the body SID, the
    // reverse of the order in which they are printed.
    for (auto i = rip->offsetIndexedBegin(); i != rip->offsetIndexedEnd(); ++i)
        std::printf("  body SID %u at %llu\n", i->second, i->first);
}

// The footer and which of the reader's ways names it: the header's
// FooterPartition, the RIP's last entry, else the scan of the file's end.
void printFooter(MXFIO::Reader2& reader)
{
    const MXFIO::Partition* header = reader.headerPartition();
    const MXFIO::Partition* footer = reader.footerPartition();
    if (footer == nullptr) {
        std::printf("footer: none\n");
        // A footer the header names beyond the last byte: the file was cut.
        const unsigned long long named = header != nullptr ? header->partitionPack().footerPartition() : 0;
        const unsigned long long size = fileSize(reader.source());
        const unsigned long long runIn = reader.runIn() != nullptr ? reader.runIn()->totalLength() : 0;
        // The named offset leaves out the run-in, so its length is added before comparing with the
        // file's size. Equality counts as past the end: in a file of 1000 bytes the last offset is
        // 999, so a footer named at 1000 cannot be there.
        if (named != 0 && named + runIn >= size) {
            std::printf("partial: the header names the footer at %llu, past the file's %llu bytes\n", named, size);
            wholeFileRead = false;
        }
        return;
    }
    // The pack's own offset is used for the comparisons because the header's FooterPartition and
    // the RIP entries count from the same origin. The line printed at the end shows the absolute
    // offset instead.
    const unsigned long long at = footer->partitionPack().thisPartition();
    // The way is worked out afterwards by comparing offsets, not reported by the reader. The scan
    // is what remains when neither the header nor the RIP gives this offset.
    const char* how = "a backward scan of the file's end";
    Templates::SharedPtr<const Packs::RandomIndexPack> rip = reader.rip();
    // The header is tested before the RIP, so it gets the credit when both name the same footer.
    // An offset of 0 is excluded because a FooterPartition of 0 names nothing. The size test
    // guards the step back from the end, which needs at least one entry.
    if (header != nullptr && header->partitionPack().footerPartition() == at && at != 0)
        how = "the header's FooterPartition";
    else if (rip.get() != nullptr && rip->size() > 0 && (--rip->offsetIndexedEnd())->first == at)
        how = "the RIP";
    std::printf("footer: at %llu, found through %s\n", footer->partitionAbsoluteOffset(), how);
}

void printStructure(MXFIO::Reader2& reader)
{
    reader.headerPartition();
    printRunIn(reader);
    printPartitions(reader);
    // The RIP has to be printed before the footer, because this call loads the pack that
    // printFooter compares with.
    printRIP(reader);
    printFooter(reader);
}

const char* kindName(GenericContainer::RP224UniversalLabels::EssenceContainerKind kind)
{
    // The enum value is the index, so the names must stay in the enum's order, starting at 0. A
    // kind added to the enum needs its name at the same place here.
    static const char* const names[] = {"EC_UNKNOWN", "EC_AES3", "EC_AVC_BYTE_STREAM", "EC_AVC_NAL_UNITS", "EC_BWF",
                                        "EC_D10", "EC_DV_DIF", "EC_MPEG_ES", "EC_MPEG_PS", "EC_MPEG_TS",
                                        "EC_UNCOMPRESSED", "EC_ALAW", "EC_JPEG2000", "EC_MPEG_PICTURE_CODING"};
    // As an unsigned number a negative value becomes very large, so the single comparison below
    // rejects values on both sides of the range. With fourteen names, 13 is the last valid index
    // and 14 gives "?".
    const unsigned int k = static_cast<unsigned int>(kind);
    return k < sizeof names / sizeof names[0] ? names[k] : "?";
}

const char* wrappingName(GenericContainer::RP224UniversalLabels::WrappingKind wrapping)
{
    using namespace GenericContainer::RP224UniversalLabels;
    return wrapping == FRAME_WRAPPED ? "FRAME_WRAPPED" : wrapping == CLIP_WRAPPED ? "CLIP_WRAPPED" : "CUSTOM_WRAPPED";
}

std::string failureText(const Exceptions::BaseException& e) { return Platform::wstringToString(e.what()).c_str(); }

// The label of the container's file package descriptor.
void printLabel(const EssenceContainerData& data)
{
    // Each step passes a null on: no linked package, a package of another class, or a descriptor
    // that is no file descriptor all end as "label: none".
    const SourcePackage* package = dynamic_cast<const SourcePackage*>(data.linkedPackage());
    const FileDescriptor* descriptor =
        package != nullptr ? dynamic_cast<const FileDescriptor*>(package->descriptor()) : nullptr;
    const Types::UniversalLabel* label = descriptor != nullptr ? descriptor->essenceContainer() : nullptr;
    if (label == nullptr) {
        std::printf("  label: none\n");
        return;
    }
    try {
        const auto info = GenericContainer::RP224UniversalLabels::essenceContainerInfo(*label);
        std::printf("  label %s: kind %s, wrapping %s\n", hex(label).c_str(), kindName(info.kind),
                    wrappingName(info.wrapping));
    } catch (const Exceptions::BaseException& e) {
        // A label that cannot be interpreted is printed with the reason, but wholeFileRead is left
        // alone: this by itself does not change the exit status.
        std::printf("  label %s: %s\n", hex(label).c_str(), failureText(e).c_str());
    }
}

// Every element of the file package, counted per track.
void printElements(MXFIO::Reader& reader, const Preface& preface, const GenericPackage& package, bool packets)
{
    MXFIO::EssenceReader essence(reader, preface, package, false, true,
                                 Templates::SharedPtr<MXFIO::ContentStorageProfile>());
    std::map<unsigned int, unsigned long long> counts;
    // Every essence track is entered with 0 first, so a track without a single element still shows
    // up in the totals.
    for (unsigned int id : essence.essenceTrackIDs())
        counts[id] = 0;
    MXFIO::EssenceReader::ElementEditUnit unit;
    for (;;) {
        essence.nextElementEditUnit(4096, unit);
        // An empty packet marks the end of the elements. It must be tested before the unit is
        // counted or its packet is used.
        if (unit.packet.get() == nullptr)
            break;
        // A track ID that was not entered above gets its own count, starting from 0. The map also
        // keeps the totals in order of track ID.
        ++counts[unit.trackID];
        if (packets)
            std::printf("  element: track %u, key at %llu, value %llu bytes\n", unit.trackID,
                        unit.packet->keyAbsoluteOffset(), unit.packet->length());
    }
    for (const auto& c : counts)
        std::printf("  track %u: %llu elements\n", c.first, c.second);
}

void printEssence(MXFIO::Reader& reader, const Preface& preface, bool packets)
{
    const ContentStorage* storage = preface.contentStorage();
    if (storage == nullptr)
        return;
    for (unsigned int i = 0; i < storage->essenceContainerDataCount(); ++i) {
        EssenceContainerData* data = storage->essenceContainerData(i);
        if (data == nullptr)
            continue;
        std::printf("essence container: body SID %s, index SID %s\n", number(data->bodySID()).c_str(),
                    number(data->indexSID()).c_str());
        printLabel(*data);
        // The try block lies inside the loop, so a container that fails does not keep the next one
        // from being listed. Lines already printed for it stay, followed by the reason, and the
        // exit status becomes 1.
        try {
            MXFIO::ContentStorageReader container(reader, *data, true, true,
                                                  Templates::SharedPtr<MXFIO::ContentStorageProfile>());
            // The rate is kept in a variable because the helper takes a pointer, and the pointer
            // must remain valid during the call.
            const Types::Rational editRate = container.editRate();
            std::printf("  edit rate %s, duration %lld, indexed duration %llu, edit unit byte count %u\n",
                        rate(&editRate).c_str(), container.duration(), container.indexableDuration(),
                        container.editUnitByteCount());
            // The elements are counted by a separate reader made in printElements. An exception
            // thrown there is caught below as well and reported as "not readable" for this
            // container.
            if (const GenericPackage* package = data->linkedPackage())
                printElements(reader, preface, *package, packets);
        } catch (const Exceptions::BaseException& e) {
            std::printf("  not readable: %s\n", failureText(e).c_str());
            wholeFileRead = false;
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    // The option is recognised only as the first of two arguments. A single argument is taken as
    // the file name, even if it is "--packets", and a file name followed by the option gives the
    // usage text and status 2.
    const bool packets = argc == 3 && std::strcmp(argv[1], "--packets") == 0;
    if (argc != 2 && !packets) {
        std::fprintf(stderr, "usage: %s [--packets] FILE\n", argv[0]);
        return 2;
    }
    // In both accepted forms the file is the last argument.
    const char* path = argv[argc - 1];
    try {
        Templates::wstring wide = Platform::stringToWstring(path);
        DataIO::File::FileDataSource source(wide.c_str(), 1 << 16);
        MXFIO::Reader2 reader(source, VelmoraDictionary::standardDictionary(), 65536);
        // The structure is printed before the metadata is looked for, so a file without usable
        // metadata still shows its partitions, RIP and footer.
        printStructure(reader);
        MXFIO::Partition* chosen = reader.firstPartitionWithFinalMetadata();
        Templates::SharedPtr<PartitionMetadata> metadata = chosen->metadata();
        // Without header metadata there is neither a tree nor a list of essence containers to
        // print, so the program stops here with status 1.
        if (metadata.get() == nullptr) {
            std::fprintf(stderr, "%s: no partition holds header metadata\n", path);
            return 1;
        }
        const Packs::PartitionPack& pack = chosen->partitionPack();
        std::printf("header metadata of the %s partition at %llu (%s): %llu sets\n",
                    partitionName(pack.partitionKind()), chosen->partitionAbsoluteOffset(),
                    pack.isOpen() ? "open" : "closed", metadata->size());
        // Both the metadata tree and the essence listing start from the preface, so its absence
        // also ends the dump.
        const Preface* preface = findPreface(*metadata);
        if (!preface) {
            std::fprintf(stderr, "%s: the preface set is no Preface\n", path);
            return 1;
        }
        printPreface(*preface);
        printEssence(reader, *preface, packets);
    } catch (const Exceptions::BaseException& e) {
        // Failures not handled closer to their source arrive here, such as a file that cannot be
        // opened. What was already written to standard output remains.
        std::fprintf(stderr, "%s: %s\n", path, Platform::wstringToString(e.what()).c_str());
        return 1;
    }
    // Reached when the dump ran to its end although a part was noted as unreadable or cut. The
    // details are in the output above; the status tells a calling script that the listing is not
    // complete.
    if (!wholeFileRead) {
        std::fprintf(stderr, "%s: read only in part\n", path);
        return 1;
    }
    return 0;
}
