// Joins the OP-Atom files of one clip: on commit every file's material
// package gets the same PackageUID, the essence tracks are numbered across
// the files, and each material package receives copies of the other files'
// material essence tracks.
#pragma once

#include "Platform/Memory.h"

namespace Velmora {
namespace OPBuilders {

class OPAtomBuilder;

class OPAtomAggregator {
public:
    VELMORA_CLASS_ALLOCATION

    OPAtomAggregator();
    OPAtomAggregator(const OPAtomAggregator&) = delete;
    OPAtomAggregator& operator=(const OPAtomAggregator&) = delete;
    ~OPAtomAggregator();

    // Not owned: the builder must live until commit has returned. Null is
    // ignored.
    void addOPAtomBuilder(OPAtomBuilder* builder);
    // After the builders' update and before any file is written.
    // Exceptions::OperationNotAllowed for fewer than two builders, and
    // Exceptions::InvalidStructure for a builder without what the join needs;
    // nothing is changed then.
    void commit();

private:
    struct Impl;
    Impl* impl_;
};

} // namespace OPBuilders
} // namespace Velmora
