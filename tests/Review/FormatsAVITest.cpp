// The AVI reader reads of the avih, strh and dmlh chunks only the fields it
// keeps: the rest of a long header chunk is skipped, not read into memory.
#include "TestSupport.h"

#include "DataIO/Block.h"
#include "DataIO/Memory/MemoryBlockFactory.h"
#include "DataIO/SliceReader.h"
#include "DataIO/SliceSource.h"
#include "Essence/AVI/AVIReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace Velmora;

namespace {

using Bytes = std::vector<unsigned char>;

// Bytes handed out in slices of at most 64 bytes, counting what is read
// and what is skipped.
class CountingSource : public DataIO::SliceSource {
public:
    explicit CountingSource(const Bytes& bytes) : bytes_(bytes) {}

    // Gives at most 64 bytes a call, however many are asked for: with 100 bytes left, read(1000)
    // gives 64, then 36, then an empty slice at the end.
    Templates::auto_ptr<DataIO::Slice> read(unsigned long long howMuch) override
    {
        const unsigned long long n = std::min<unsigned long long>({howMuch, 64, bytes_.size() - position_});
        if (n == 0)
            return Templates::auto_ptr<DataIO::Slice>(new DataIO::Slice());
        DataIO::BlockHolder block = DataIO::Memory::MemoryBlockFactory::instance().create(n);
        std::memcpy(block.block()->data(), bytes_.data() + position_, n);
        position_ += n;
        read_ += n;
        return Templates::auto_ptr<DataIO::Slice>(new DataIO::Slice(block.block(), 0, n));
    }
    unsigned long long absoluteOffset() const override { return position_; }
    bool endOfStream() const override { return position_ == bytes_.size(); }
    // Moves the position without adding to read_, which is what lets the test tell skipping from
    // reading. The step is cut to what is left, so position_ never passes the size and the
    // subtractions here and in read cannot wrap.
    unsigned long long skip(unsigned long long howMuch) override
    {
        const unsigned long long n = std::min<unsigned long long>(howMuch, bytes_.size() - position_);
        position_ += n;
        return n;
    }
    unsigned long long bytesRead() const { return read_; }

private:
    Bytes bytes_;
    unsigned long long position_ = 0;
    unsigned long long read_ = 0;
};

// Lowest byte first, as RIFF stores numbers: 0x01020304 becomes 04 03 02 01.
Bytes le32(unsigned int v)
{
    return {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v >> 16),
            static_cast<unsigned char>(v >> 24)};
}

Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Copies exactly four characters, so a shorter id needs its padding space, as in "AVI ".
Bytes fourCC(const char* id) { return Bytes(id, id + 4); }

Bytes chunk(const char* id, const Bytes& body)
{
    // The size field counts the body alone, without the 8 bytes of id and size or the pad byte
    // below. A body of 3 bytes states 3 and takes 12 bytes in all.
    Bytes out = fourCC(id) + le32(static_cast<unsigned int>(body.size())) + body;
    if (body.size() & 1)
        out.push_back(0);
    return out;
}

// The type is part of the body, so the stated size includes its 4 bytes.
Bytes list(const char* form, const char* type, const Bytes& body)
{
    return chunk(form, fourCC(type) + body);
}

// Leading fields counting 1, 2, 3 ... then `extra` bytes nobody keeps.
Bytes fields(unsigned int count, std::size_t extra)
{
    Bytes out;
    for (unsigned int i = 1; i <= count; ++i)
        out = out + le32(i);
    return out + Bytes(extra, 0x5a);
}

TEST(AVIHeaderChunks, OnlyTheKeptFieldsAreRead)
{
    const std::size_t extra = 200000;
    const Bytes strh = fourCC("vids") + fourCC("MJPG") + fields(12, extra);
    const Bytes file = list("RIFF", "AVI ",
                            list("LIST", "hdrl",
                                 chunk("avih", fields(14, extra)) +
                                     list("LIST", "strl", chunk("strh", strh) + chunk("strf", fields(10, 0))) +
                                     list("LIST", "odml", chunk("dmlh", fields(1, extra)))) +
                                list("LIST", "movi", chunk("00dc", fields(3, 0))));
    Templates::SharedPtr<DataIO::SliceSource> shared(new CountingSource(file), true);
    // The reader shares this source, so the count can still be looked up through the reference
    // after the reads.
    const CountingSource& counting = static_cast<const CountingSource&>(*shared);
    DataIO::SliceReader reader(shared);
    Essence::AVI::AVIReader avi(reader);
    const Essence::AVI::MainHeader* header = avi.initialize();
    ASSERT_NE(nullptr, header);
    // Each field holds its own place in the header, so a field read from the wrong offset shows up
    // as a wrong number.
    EXPECT_EQ(1u, header->microSecPerFrame);
    EXPECT_EQ(10u, header->height);
    EXPECT_EQ(14u, header->reserved[3]);
    unsigned int id = 0;
    DataIO::Chain data;
    ASSERT_TRUE(avi.read(id, data));
    // Three fields of 4 bytes in the movi chunk.
    EXPECT_EQ(12u, data.data_size());
    const Essence::AVI::STREAMInfo info = avi.info(0);
    EXPECT_EQ(0x73646976u, info.fccType); // "vids"
    EXPECT_EQ(40u, info.formatSize);
    // Far less than one of the long chunks: their tails were skipped.
    EXPECT_LT(counting.bytesRead(), 4096u);
    // Three chunks carry a long tail, so the file really holds over 600000 bytes that could have
    // been read.
    EXPECT_GT(file.size(), 3 * extra);
}

} // namespace
