// Helpers of the generic-container tests.
#pragma once

#include "DataIO/Chain.h"
#include "DataIO/Slice.h"
#include "DataIO/SliceSource.h"
#include "Templates/SharedPtr.h"

#include <string>
#include <vector>

namespace VelmoraTest {

std::vector<unsigned char> bytesOf(const Velmora::DataIO::Slice& slice);
std::vector<unsigned char> bytesOf(const Velmora::DataIO::Chain& chain);
// A slice over a new block holding a copy of the bytes.
Velmora::Templates::auto_ptr<Velmora::DataIO::Slice> sliceOf(const std::vector<unsigned char>& bytes);
// A closed source that hands out the bytes as one slice.
Velmora::Templates::SharedPtr<Velmora::DataIO::SliceSource> readerOver(const std::vector<unsigned char>& bytes);
// Every 77-byte system metadata pack KLV of a file in tests/data, in file order.
std::vector<std::vector<unsigned char>> systemMetadataPacks(const std::string& fixture);

} // namespace VelmoraTest

#include "MetaMetadata/Dictionary.h"

namespace VelmoraTest {
// The standard dictionary with a source package's Tracks limited to one, so
// that a second track is refused.
Velmora::Templates::SharedPtr<Velmora::MetaMetadata::Dictionary> oneTrackDictionary();
} // namespace VelmoraTest
