// An OP1a file written with the library's own writers, as a host writes one:
// a generic builder's header metadata with a material package over the file
// package of one generic-container source, the push creator on a file sink,
// the deferred updates applied, then the header and footer partitions
// rewritten with the final durations and status.
#pragma once

#include "GenericContainer/Source.h"
#include "MetaMetadata/Dictionary.h"
#include "OPBuilders/GenericOPBuilder.h"
#include "Templates/Rational.h"
#include "Templates/SharedPtr.h"
#include "Templates/auto_ptr.h"

#include <memory>
#include <string>

namespace VelmoraTest {

// A builder identified as "Velmora Tests" with the product name given.
std::unique_ptr<Velmora::OPBuilders::GenericOPBuilder>
op1aBuilder(Velmora::Templates::SharedPtr<Velmora::MetaMetadata::Dictionary> dictionary, const char* product);

struct WrittenFile {
    std::string path;
    // Offset of the footer partition pack.
    unsigned long long footer = 0;
};

// Writes the file of builder's header metadata and source at path; the file
// package is the source's. With rewrite false the partitions stay as first
// written, before the durations were known.
WrittenFile writeOp1a(Velmora::OPBuilders::GenericOPBuilder& builder,
                      Velmora::Templates::auto_ptr<Velmora::GenericContainer::Source> source,
                      const Velmora::Templates::Rational<int>& rate, const std::string& path, bool rewrite = true);

} // namespace VelmoraTest
