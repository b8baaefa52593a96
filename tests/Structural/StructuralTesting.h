// What the structural tests share: value texts in the outside readers'
// spellings, what ffprobe and mediainfo read from a fixture, and the header
// metadata that a reader of the fixture would load.
#pragma once

#include "HeaderMetadataTesting.h"

#include "Metadata/PartitionMetadata.h"
#include "Metadata/Structural/GenericPackage.h"
#include "Metadata/Structural/StructuralComponent.h"
#include "Metadata/Structural/Track.h"
#include "Types/UMID32.h"
#include "Types/UTF16String.h"
#include "Types/UUID.h"
#include "Types/UniversalLabel.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace StructuralTesting {

// Upper-case hex without separators.
std::string hexOf(const unsigned char* bytes, unsigned n);
std::string hexOf(const Velmora::Types::UMID32* umid);
std::string hexOf(const Velmora::Types::UniversalLabel* label);
// ffprobe's spelling: lower-case 8-4-4-4-12.
std::string uuidText(const Velmora::Types::UUID* uuid);
std::string text(const Velmora::Types::UTF16String* s);

struct OutsideSet {
    std::string name;
    std::multimap<std::string, std::string> items;
    std::string item(const std::string& key) const;
};

struct PartitionSIDs {
    int kind;
    unsigned bodySID;
    unsigned indexSID;
};

// tests/data/outside/<fixture>.txt.
struct Outside {
    std::map<std::string, std::string> ffprobe;   // flat key without "ffprobe."
    std::map<std::string, std::string> mediainfo; // key without "mediainfo."
    std::vector<OutsideSet> sets;                 // mediainfo's header partition sets
    std::vector<PartitionSIDs> partitions;
    std::vector<const OutsideSet*> setsNamed(const std::string& name) const;
};
Outside outside(const std::string& fixture);

// The header partition's header metadata, or the last closed copy when the
// header's is open; the partition chosen as mxfdump chooses it.
std::unique_ptr<Velmora::Metadata::PartitionMetadata> readerHeaderMetadata(const std::string& fixture);

// A new set of class C with that key (a test failure when the dictionary
// makes another class).
template <typename C> C* make(Velmora::Metadata::PartitionMetadata& m, const Velmora::KLV::Key& key)
{
    C* set = dynamic_cast<C*>(m.createMetadataSet(key));
    EXPECT_NE(nullptr, set);
    return set;
}

// A timeline track at 25/1, origin 0, with a sequence of one component of
// duration 10, appended to package. Without a component, a timecode
// component (for a timecode kind) or a source clip is made after the
// sequence.
Velmora::Metadata::Structural::TimelineTrack*
addTimelineTrack(Velmora::Metadata::PartitionMetadata& m, Velmora::Metadata::Structural::GenericPackage& package,
                 unsigned id, unsigned number, const Velmora::Types::UniversalLabel& kind,
                 Velmora::Metadata::Structural::StructuralComponent* component);

} // namespace StructuralTesting
