// The SMPTE dictionary of the structural, cryptographic and DMS-1 sets, for
// tests, fuzz targets and samples: a host-side meta-dictionary built through
// the library's MetaMetadata interface from a table generated out of the
// RegXML registers.
#pragma once

#include "MetaMetadata/Dictionary.h"
#include "Templates/SharedPtr.h"

namespace VelmoraDictionary {

// A new dictionary of its own, which the caller may change.
Velmora::Templates::SharedPtr<Velmora::MetaMetadata::Dictionary> buildStandardDictionary();

// One dictionary built on first use and shared by every caller; only read it.
Velmora::Templates::SharedPtr<Velmora::MetaMetadata::Dictionary> standardDictionary();

} // namespace VelmoraDictionary
