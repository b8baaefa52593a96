/*
 * Builds the inputs for the essence tests and collects their output as plain byte vectors. Encoded
 * bytes come from fixture files or are put together in memory, then go out as a slice source,
 * either in one piece or cut into small ones so that readers have to join data across slices. The
 * draining helpers run a source to its end under a read limit, so a source that never finishes
 * fails a test instead of hanging it. The RIFF helpers nest: the number writers serve the chunk
 * builder, which in turn serves the WAVE builder.
 */
#include "EssenceTesting.h"

#include "Exceptions/Exceptions.h"

#include "DataIO/BufferSliceSource.h"
#include "DataIO/File/FileSliceSource.h"
#include "DataIO/Memory/MemoryBlockFactory.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace EssenceTest {

using namespace Velmora;

std::string fixture(const std::string& name)
{
    return std::string(VELMORA_AUDIO_DATA) + "/" + name;
}

// Lines are split at the first '=', so a value may contain more of them. Lines without one are
// skipped, and a repeated key keeps its last value. A file that cannot be opened gives an empty
// map.
std::map<std::string, std::string> probe(const std::string& name)
{
    std::map<std::string, std::string> values;
    std::ifstream in(fixture(name));
    for (std::string line; std::getline(in, line);) {
        std::string::size_type eq = line.find('=');
        if (eq != std::string::npos)
            values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return values;
}

namespace {

// A heap block that records the size of every block made from it.
class RecordingBlock : public DataIO::Block {
public:
    RecordingBlock(unsigned long long size, std::vector<unsigned long long>* created)
        : bytes_(size ? size : 1), size_(size), created_(created)
    {
    }
    const unsigned char* data() const override { return bytes_.data(); }
    unsigned char* data() override { return bytes_.data(); }
    unsigned long long size() const override { return size_; }
    int addRef() override { return ++count_; }
    int release() override
    {
        // The new count is kept in a local because the member is gone once the block has deleted
        // itself.
        const int count = --count_;
        if (count == 0)
            delete this;
        return count;
    }
    DataIO::BlockHolder create(unsigned long long size) override
    {
        // Only blocks made through create() are recorded, not the first ones built with new. The
        // list is passed on, so copies of copies are recorded as well.
        created_->push_back(size);
        return DataIO::BlockHolder(new RecordingBlock(size, created_));
    }

private:
    Bytes bytes_;
    unsigned long long size_;
    // Not owned: the caller's list must outlive every block that holds this pointer.
    std::vector<unsigned long long>* created_;
    // Starts at one, for the reference that whoever called new already holds.
    int count_ = 1;
};

} // namespace

SourcePtr sourceOf(const Bytes& bytes, unsigned long long pieceSize, std::vector<unsigned long long>* created)
{
    // The concrete pointer is kept for write() and close(), while the caller gets the queue as a
    // plain slice source.
    DataIO::BufferSliceSource* queue = new DataIO::BufferSliceSource();
    SourcePtr shared(queue, true);
    if (pieceSize == 0)
        pieceSize = bytes.size() ? bytes.size() : 1;
    for (size_t at = 0; at < bytes.size(); at += pieceSize) {
        // The last piece may be shorter: 9 bytes in pieces of 4 become 4, 4 and 1. Empty input
        // writes no slice at all.
        size_t n = bytes.size() - at < pieceSize ? bytes.size() - at : pieceSize;
        DataIO::BlockHolder block = created ? DataIO::BlockHolder(new RecordingBlock(n, created))
                                            : DataIO::Memory::MemoryBlockFactory::instance().create(n);
        std::memcpy(block.block()->data(), bytes.data() + at, n);
        queue->write(Templates::auto_ptr<DataIO::Slice>(new DataIO::Slice(block.block(), 0, n)));
    }
    queue->close();
    return shared;
}

SourcePtr fileSource(const std::string& name)
{
    std::string path = fixture(name);
    // Each char becomes one 16-bit unit, which is right for ASCII paths.
    std::basic_string<unsigned short> wide(path.begin(), path.end());
    return SourcePtr(new DataIO::File::FileSliceSource(wide.c_str(), 0, 0), true);
}

Bytes bytesOf(const DataIO::Slice& slice)
{
    return Bytes(slice.begin(), slice.end());
}

Bytes bytesOf(const DataIO::Chain& chain)
{
    Bytes out;
    for (DataIO::Chain::const_iterator it = chain.begin(); it != chain.end(); ++it)
        out.insert(out.end(), (*it)->begin(), (*it)->end());
    return out;
}

// Stops at the end of the stream, at a missing slice or at the read limit. An exception from the
// source passes through to the test.
Bytes drain(DataIO::SliceSource& source, unsigned long long howMuch)
{
    Bytes out;
    for (int guard = 0; !source.endOfStream() && guard < 1000000; ++guard) {
        Templates::auto_ptr<DataIO::Slice> slice = source.read(howMuch);
        if (!slice.get())
            break;
        out.insert(out.end(), slice->begin(), slice->end());
    }
    return out;
}

Bytes readUntilEnd(DataIO::SliceSource& source, int& failures)
{
    Bytes got;
    failures = 0;
    for (int guard = 0; !source.endOfStream() && guard < 100; ++guard) {
        try {
            Templates::auto_ptr<DataIO::Slice> slice = source.read(0);
            got.insert(got.end(), slice->begin(), slice->end());
        } catch (const Exceptions::NotEnoughData&) {
            // The loop goes on after a failed read, so the source itself must reach its end; one
            // that fails for ever shows up as 100 failures.
            ++failures;
        }
    }
    return got;
}

// Low byte first, as RIFF needs it: 0x1234 is written as 34 12. Higher bits are dropped.
void put16(Bytes& out, unsigned value)
{
    out.push_back(static_cast<unsigned char>(value));
    out.push_back(static_cast<unsigned char>(value >> 8));
}

void put32(Bytes& out, unsigned value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// The size field holds the body length without the padding. A 3-byte body gives size 3 but takes 4
// + 4 + 3 + 1 = 12 bytes, since chunks start on even offsets.
Bytes chunk(const char* id, const Bytes& body)
{
    Bytes out(id, id + 4);
    put32(out, static_cast<unsigned>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    if (body.size() % 2)
        out.push_back(0);
    return out;
}

// The extra parts are inserted as they are, so they must already be complete chunks. The RIFF size
// counts everything after itself, which is the file length minus 8.
Bytes wave(const Bytes& formatBody, const Bytes& data, const Bytes& before, const Bytes& after)
{
    Bytes body = {'W', 'A', 'V', 'E'};
    Bytes fmt = chunk("fmt ", formatBody);
    body.insert(body.end(), fmt.begin(), fmt.end());
    body.insert(body.end(), before.begin(), before.end());
    Bytes d = chunk("data", data);
    body.insert(body.end(), d.begin(), d.end());
    body.insert(body.end(), after.begin(), after.end());
    Bytes out = {'R', 'I', 'F', 'F'};
    put32(out, static_cast<unsigned>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes pcmFormat(unsigned tag, unsigned channels, unsigned rate, unsigned blockAlign, unsigned bits)
{
    Bytes out;
    put16(out, tag);
    put16(out, channels);
    put32(out, rate);
    // The average byte rate: 48000 frames of 6 bytes give 288000.
    put32(out, rate * blockAlign);
    put16(out, blockAlign);
    put16(out, bits);
    return out;
}

} // namespace EssenceTest
