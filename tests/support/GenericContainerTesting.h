// Header metadata for the generic-container tests: a preface with content
// storage over a given dictionary, and bare source packages.
#pragma once

#include "MetaMetadata/Dictionary.h"
#include "Metadata/PartitionMetadata.h"
#include "Metadata/Structural/GenericPackage.h"
#include "Templates/SharedPtr.h"

#include <vector>

namespace GenericContainerTesting {

using MetadataPtr = Velmora::Templates::SharedPtr<Velmora::Metadata::PartitionMetadata>;

// Over an empty primer; withPreface adds a Preface holding a ContentStorage.
MetadataPtr headerMetadata(Velmora::Templates::SharedPtr<Velmora::MetaMetadata::Dictionary> dictionary,
                           bool withPreface = true);
// A source package that no content storage holds.
Velmora::Metadata::Structural::SourcePackage* sourcePackage(Velmora::Metadata::PartitionMetadata& metadata);

// One KLV of written bytes.
struct KLVElement {
    std::vector<unsigned char> key;
    unsigned long long offset; // of the key
    unsigned long long length; // of the value
    unsigned long long klvLength;
    unsigned char berLength;
    bool fill;
    std::vector<unsigned char> value;
};
// Every KLV of the bytes with its value; a gap or a truncated packet fails
// the test.
std::vector<KLVElement> walk(const std::vector<unsigned char>& bytes);

} // namespace GenericContainerTesting
