/*
 * Converts between plain byte vectors and the library's slices, chains and sources, so that tests
 * can feed in known bytes and compare results by value. The source helper builds on the slice
 * helper. Two further helpers supply test data: packs cut out of a fixture file and a dictionary
 * with a tightened track limit.
 */
#include "GCClipTesting.h"

#include "DataIO/BufferSliceSource.h"
#include "DataIO/Memory/MemoryBlockFactory.h"

#include "Metadata/Structural/StructuralMetadataKeys.h"

#include "DictionaryBuilder.h"
#include "StandardDictionary.h"
#include "TestSupport.h"

#include <algorithm>
#include <cstring>

using namespace Velmora;

namespace VelmoraTest {

std::vector<unsigned char> bytesOf(const DataIO::Slice& slice)
{
    return std::vector<unsigned char>(slice.begin(), slice.end());
}

std::vector<unsigned char> bytesOf(const DataIO::Chain& chain)
{
    std::vector<unsigned char> out;
    for (DataIO::Chain::const_iterator i = chain.begin(); i != chain.end(); ++i)
        out.insert(out.end(), (*i)->begin(), (*i)->end());
    return out;
}

Templates::auto_ptr<DataIO::Slice> sliceOf(const std::vector<unsigned char>& bytes)
{
    DataIO::BlockHolder block = DataIO::Memory::MemoryBlockFactory::instance().create(bytes.size());
    // An empty vector may have a null data pointer, which memcpy must not be given, so the copy is
    // skipped and the slice has size 0.
    if (!bytes.empty())
        std::memcpy(block.block()->data(), bytes.data(), bytes.size());
    return Templates::auto_ptr<DataIO::Slice>(new DataIO::Slice(block.block(), 0, bytes.size()));
}

Templates::SharedPtr<DataIO::SliceSource> readerOver(const std::vector<unsigned char>& bytes)
{
    // The plain pointer reaches write and close on the concrete type, while source owns the
    // object.
    DataIO::BufferSliceSource* buffer = new DataIO::BufferSliceSource;
    Templates::SharedPtr<DataIO::SliceSource> source(buffer, true);
    buffer->write(sliceOf(bytes));
    buffer->close();
    return source;
}

std::vector<std::vector<unsigned char>> systemMetadataPacks(const std::string& fixture)
{
    const std::vector<unsigned char> file = fixtureBytes(fixture);
    const std::vector<unsigned char> key = hex("06 0e 2b 34 02 05 01 01 0d 01 03 01 04 01 01 00");
    std::vector<std::vector<unsigned char>> packs;
    std::vector<unsigned char>::const_iterator at = file.begin();
    while ((at = std::search(at, file.end(), key.begin(), key.end())) != file.end()) {
        // A pack is a 16-byte key, a 4-byte length and a 57-byte value, 77 in all. A match with
        // fewer bytes left ends the search instead of reading past the end.
        if (file.end() - at < 77)
            break;
        packs.push_back(std::vector<unsigned char>(at, at + 77));
        // Resuming behind the whole pack keeps key-like bytes inside its value from counting as
        // another pack.
        at += 77;
    }
    return packs;
}

Templates::SharedPtr<MetaMetadata::Dictionary> oneTrackDictionary()
{
    Templates::SharedPtr<MetaMetadata::Dictionary> dictionary = VelmoraDictionary::buildStandardDictionary();
    limitTracks(*dictionary, Metadata::Structural::StructuralMetadataKeys::sourcePackage(), 1);
    return dictionary;
}

} // namespace VelmoraTest
