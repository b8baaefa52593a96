// What the reading tests of real-file structures share: the patched
// fixtures of tests/data/reading, the essence of a package read in either
// index mode, and mxfdump's output with its exit status.
#pragma once

#include "EssenceReadingTesting.h"

#include <string>
#include <vector>

namespace ReadingTesting {

using EssenceReadingTesting::Bytes;
using EssenceReadingTesting::Delivery;

// tests/data/reading/<name>.mxf, made by tests/data/make_reading_fixtures.py.
std::string readingPath(const std::string& name);
Bytes readingFixture(const std::string& name);

// Every element of the package in the given mode, from the start.
std::vector<Delivery> readInMode(EssenceReadingTesting::OpenFile& file,
                                 const Velmora::Metadata::Structural::GenericPackage& package,
                                 Velmora::MXFIO::EssenceReader::IndexTableHandlingMode mode);

// Every package of the file, with the index and in file order, delivers
// ffprobe's packets of the fixture.
void expectProbedInBothModes(EssenceReadingTesting::OpenFile& file, const std::string& fixture);

struct Dump {
    int status;
    std::string output;
};
// mxfdump on a file, standard error with standard output.
Dump mxfdump(const std::string& path);

// Bytes with every occurrence of a 16-byte label replaced by another.
Bytes relabelled(const Bytes& file, const char* from, const char* to);

} // namespace ReadingTesting
