/*
 * Builds the byte inputs of the parser tests and flattens results into values that compare easily.
 * Input starts as a fixture on disk or as bytes put together with concat, le32 and text, and
 * reaches a parser through a slice source. Small slices let items straddle slice borders, so a
 * parser that expects contiguous data is caught. Chains, CSV files and exception messages come
 * back as plain vectors and strings.
 */
#include "ParserTesting.h"

#include "DataIO/BufferSliceSource.h"
#include "DataIO/File/FileSliceSource.h"
#include "DataIO/Memory/MemoryBlockFactory.h"
#include "TestSupport.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

using namespace Velmora;

namespace ParserTesting {

std::string fixture(const std::string& name)
{
    return std::string(VELMORA_PARSER_DATA) + "/" + name;
}

SourcePtr fileSource(const std::string& path, unsigned long long blockSize)
{
    Templates::wstring wide = VelmoraTest::W(path.c_str());
    return SourcePtr(new DataIO::File::FileSliceSource(wide.c_str(), blockSize, blockSize), true);
}

SourcePtr memorySource(const Bytes& bytes, size_t piece)
{
    DataIO::BufferSliceSource* queue = new DataIO::BufferSliceSource();
    SourcePtr shared(queue, true);
    // Sixteen bytes with a piece of 7 become slices of 7, 7 and 2. The piece must be above zero or
    // the loop never advances; empty input queues nothing and just closes.
    for (size_t at = 0; at < bytes.size(); at += piece) {
        const size_t n = bytes.size() - at < piece ? bytes.size() - at : piece;
        DataIO::BlockHolder block(DataIO::Memory::MemoryBlockFactory::instance().create(n));
        std::memcpy(block.block()->data(), bytes.data() + at, n);
        queue->write(Templates::auto_ptr<DataIO::Slice>(new DataIO::Slice(block.block(), 0, n)));
    }
    queue->close();
    return shared;
}

Bytes bytesOf(const DataIO::Chain& chain)
{
    Bytes out;
    for (DataIO::Chain::const_iterator it = chain.begin(); it != chain.end(); ++it)
        out.insert(out.end(), (*it)->begin(), (*it)->end());
    return out;
}

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes le32(unsigned int value)
{
    // 0x01020304 becomes 04 03 02 01; each cast keeps the low eight bits.
    return Bytes{static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                 static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
}

Bytes text(const char* s)
{
    return Bytes(s, s + std::strlen(s));
}

std::vector<std::vector<std::string>> csv(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("cannot open " + path);
    std::vector<std::vector<std::string>> rows;
    for (std::string line; std::getline(in, line);) {
        if (line.empty())
            continue;
        std::vector<std::string> fields;
        std::stringstream fieldsIn(line);
        // An empty field between commas is kept, but one after a final comma is dropped: "a,,b"
        // gives three fields, "a,b," two.
        for (std::string field; std::getline(fieldsIn, field, ',');)
            fields.push_back(field);
        rows.push_back(fields);
    }
    return rows;
}

std::string messageOf(const Exceptions::BaseException& e)
{
    return VelmoraTest::N(e.message());
}

} // namespace ParserTesting
