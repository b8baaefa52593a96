// The SMPTE dictionary of every class of the metadata registers, for tests,
// fuzz targets, tools and samples: a host-side meta-dictionary built through
// the library's MetaMetadata interface from a table generated out of the
// RegXML registers. Building it also registers, with the process-wide set
// factory, a creator for every register class that derives from one of the
// library's concrete structural classes without being one: such a set is made
// as the nearest of them, under its own key and definition.
#pragma once

#include "MetaMetadata/Dictionary.h"
#include "Templates/SharedPtr.h"

namespace VelmoraDictionary {

// A new dictionary of its own, which the caller may change. Its sets share
// the attribute object of a property of one status, as copies of a
// definition do: to change one set's attribute, give that set a new one.
Velmora::Templates::SharedPtr<Velmora::MetaMetadata::Dictionary> buildStandardDictionary();

// One dictionary built on first use and shared by every caller; only read it.
Velmora::Templates::SharedPtr<Velmora::MetaMetadata::Dictionary> standardDictionary();

} // namespace VelmoraDictionary
