// Header metadata for the generic-container tests: a preface with content
// storage over a given dictionary, and bare source packages.
#pragma once

#include "MetaMetadata/Dictionary.h"
#include "Metadata/PartitionMetadata.h"
#include "Metadata/Structural/GenericPackage.h"
#include "Templates/SharedPtr.h"

namespace GenericContainerTesting {

using MetadataPtr = Velmora::Templates::SharedPtr<Velmora::Metadata::PartitionMetadata>;

// Over an empty primer; withPreface adds a Preface holding a ContentStorage.
MetadataPtr headerMetadata(Velmora::Templates::SharedPtr<Velmora::MetaMetadata::Dictionary> dictionary,
                           bool withPreface = true);
// A source package that no content storage holds.
Velmora::Metadata::Structural::SourcePackage* sourcePackage(Velmora::Metadata::PartitionMetadata& metadata);

} // namespace GenericContainerTesting
