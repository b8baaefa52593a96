// The rules every byte source and sink keeps, run against each of the
// library's implementations.
#include "DataIO/File/FileDataSink.h"
#include "DataIO/File/FileDataSource.h"
#include "DataIO/Memory/MemoryDataSink.h"
#include "DataIO/Memory/MemoryDataSource.h"
#include "KLV/Value.h"

#include "KlvTesting.h"

#include <memory>

using namespace Velmora;
using KlvTesting::Bytes;
using VelmoraTest::W;

namespace {

// Common handle for the tests. The pointers are borrowed from an object the derived class holds,
// and the destructor is virtual because the fixture deletes through this type.
struct SourceUnderTest {
    virtual ~SourceUnderTest() {}
    DataIO::BoundedDataSource* source = nullptr;
    DataIO::RandomAccessible* seeker = nullptr; // null when the source cannot seek
    unsigned long long base = 0;                // offset of the first byte
};

struct MemorySource : SourceUnderTest {
    explicit MemorySource(const Bytes& b) : memory(b.data(), b.size())
    {
        source = &memory;
        seeker = &memory;
    }
    DataIO::Memory::MemoryDataSource memory;
};

struct FileSource : SourceUnderTest {
    FileSource(const Bytes& b, int bufferSize)
    {
        KlvTesting::writeFile(dir.file("source.bin"), b);
        file.reset(new DataIO::File::FileDataSource(W(dir.file("source.bin").c_str()).c_str(), bufferSize));
        source = file.get();
        seeker = file.get();
    }
    // Declared before the file, so the file object is destroyed before the directory object.
    VelmoraTest::TempDir dir;
    std::unique_ptr<DataIO::File::FileDataSource> file;
};

// A value window in the middle of a larger source: offsets are the outer ones.
struct ValueSource : SourceUnderTest {
    // Puts 5 foreign bytes before the content and 9 behind it, the 14 extra bytes of the
    // constructor below, so that reading outside the window is noticed.
    static Bytes framed(const Bytes& b)
    {
        Bytes all(5, 0xa5);
        all.insert(all.end(), b.begin(), b.end());
        all.insert(all.end(), 9, 0x5a);
        return all;
    }
    explicit ValueSource(const Bytes& b) : outer(framed(b).data(), b.size() + 14)
    {
        // Must come before the Value is made, which starts where the outer source stands. The
        // seeker stays null, so the seek test is skipped for this kind.
        outer.skip(5);
        value.reset(new KLV::Value(outer, b.size()));
        source = value.get();
        base = 5;
    }
    // Declared before the value that reads from it, so it is destroyed after it.
    DataIO::Memory::MemoryDataSource outer;
    std::unique_ptr<KLV::Value> value;
};

struct SourceKind {
    const char* name;
    std::function<SourceUnderTest*(const Bytes&)> make;
};

// The names become part of the test names, so they must be unique and without spaces. A buffer of
// 7 does not divide the 100 bytes: 14 fills give 98 and the last one brings 2.
const SourceKind sourceKinds[] = {
    {"Memory", [](const Bytes& b) { return new MemorySource(b); }},
    {"FileUnbuffered", [](const Bytes& b) { return new FileSource(b, 0); }},
    {"FileBuffered7", [](const Bytes& b) { return new FileSource(b, 7); }},
    {"FileDefaultBuffer", [](const Bytes& b) { return new FileSource(b, -1); }},
    {"Value", [](const Bytes& b) { return new ValueSource(b); }},
};

// Found by the test library through the argument's namespace; failures then show the name instead
// of raw bytes.
void PrintTo(const SourceKind& kind, std::ostream* os)
{
    *os << kind.name;
}

class SourceContract : public testing::TestWithParam<SourceKind> {
protected:
    // Each test starts with a new source of 100 bytes, standing at its first byte.
    void SetUp() override
    {
        content = KlvTesting::counting(100);
        subject.reset(GetParam().make(content));
        s = subject->source;
    }
    Bytes content;
    std::unique_ptr<SourceUnderTest> subject;
    DataIO::BoundedDataSource* s = nullptr;
};

} // namespace

TEST_P(SourceContract, ReadsEveryByteInOrderThenReportsTheEnd)
{
    Bytes got;
    unsigned char buffer[64];
    // The asks grow by one, so reads cross buffer borders at different places. When each is
    // filled, 13 reads give 91 bytes, the 14th gets the last 9 and the 15th returns 0, well within
    // the buffer of 64.
    for (unsigned long long ask = 1;; ++ask) {
        unsigned long long n = s->read(buffer, ask);
        ASSERT_LE(n, ask);
        if (n == 0)
            break;
        got.insert(got.end(), buffer, buffer + n);
        EXPECT_EQ(s->absoluteOffset(), subject->base + got.size());
        EXPECT_EQ(s->remaining(), content.size() - got.size());
    }
    EXPECT_EQ(got, content);
    EXPECT_TRUE(s->endOfStream());
    EXPECT_EQ(s->read(buffer, 10), 0u);
    EXPECT_EQ(s->skip(10), 0u);
}

TEST_P(SourceContract, ShortReadAtTheEndIsNoError)
{
    ASSERT_EQ(s->skip(70), 70u);
    unsigned char buffer[100];
    ASSERT_EQ(s->read(buffer, 100), 30u);
    EXPECT_EQ(Bytes(buffer, buffer + 30), Bytes(content.begin() + 70, content.end()));
    EXPECT_EQ(s->read(buffer, 100), 0u);
    EXPECT_TRUE(s->endOfStream());
    EXPECT_EQ(s->remaining(), 0u);
}

TEST_P(SourceContract, ZeroCountsAndSkipsPastTheEnd)
{
    unsigned char buffer[1];
    // A read or skip of nothing returns 0 like one at the end, but endOfStream must stay false.
    EXPECT_EQ(s->read(buffer, 0), 0u);
    EXPECT_EQ(s->skip(0), 0u);
    EXPECT_EQ(s->absoluteOffset(), subject->base);
    EXPECT_FALSE(s->endOfStream());

    EXPECT_EQ(s->skip(40), 40u);
    // The largest count would overflow if added to the offset; the source must still skip just the
    // 60 bytes left.
    EXPECT_EQ(s->skip(~0ull), 60u);
    EXPECT_EQ(s->absoluteOffset(), subject->base + 100);
    EXPECT_TRUE(s->endOfStream());
}

TEST_P(SourceContract, DiscardMovesToTheEnd)
{
    unsigned char buffer[10];
    ASSERT_EQ(s->read(buffer, 10), 10u);
    // Bytes passed over count in the offset just as read ones do.
    s->discard();
    EXPECT_EQ(s->remaining(), 0u);
    EXPECT_TRUE(s->endOfStream());
    EXPECT_EQ(s->read(buffer, 10), 0u);
    EXPECT_EQ(s->absoluteOffset(), subject->base + 100);
}

TEST_P(SourceContract, SeekClampsAndRereads)
{
    if (!subject->seeker)
        GTEST_SKIP() << "not random access";
    DataIO::RandomAccessible* r = subject->seeker;
    unsigned char buffer[100];
    // A target past the end stops at the end, and seek returns the offset reached.
    EXPECT_EQ(r->seek(200), 100u);
    EXPECT_EQ(r->seek(~0ull), 100u);
    EXPECT_EQ(s->read(buffer, 1), 0u);
    // Reading 0 at the end is not final: after seeking back, the bytes are there again.
    EXPECT_EQ(r->seek(0), 0u);
    ASSERT_EQ(s->read(buffer, 100), 100u);
    EXPECT_EQ(Bytes(buffer, buffer + 100), content);
    EXPECT_EQ(r->seek(42), 42u);
    ASSERT_EQ(s->read(buffer, 3), 3u);
    EXPECT_EQ(Bytes(buffer, buffer + 3), Bytes(content.begin() + 42, content.begin() + 45));
    EXPECT_EQ(s->remaining(), 55u);
}

TEST_P(SourceContract, EmptyStreamEndsAtOnce)
{
    // Replaces the source made by SetUp; s must be fetched again, as it pointed into the old one.
    // For the Value kind, foreign bytes still follow the empty window and must stay out of reach.
    subject.reset(GetParam().make(Bytes()));
    s = subject->source;
    unsigned char buffer[4];
    EXPECT_TRUE(s->endOfStream());
    EXPECT_EQ(s->remaining(), 0u);
    EXPECT_EQ(s->read(buffer, 4), 0u);
    EXPECT_EQ(s->skip(4), 0u);
    if (subject->seeker) {
        EXPECT_EQ(subject->seeker->seek(10), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, SourceContract, testing::ValuesIn(sourceKinds),
                         [](const testing::TestParamInfo<SourceKind>& info) { return info.param.name; });

namespace {

struct SinkUnderTest {
    virtual ~SinkUnderTest() {}
    virtual Bytes contents() = 0;
    DataIO::DataSink* sink = nullptr;
    DataIO::RandomAccessible* seeker = nullptr;
};

struct MemorySink : SinkUnderTest {
    MemorySink() { sink = &memory; }
    Bytes contents() override
    {
        // The buffer pointer may be null, and then no range is formed from it.
        const unsigned char* p = memory.rawBuffer();
        return p ? Bytes(p, p + memory.serializedSize()) : Bytes();
    }
    DataIO::Memory::MemoryDataSink memory;
};

struct FileSink : SinkUnderTest {
    // The initialiser uses dir, which works because dir is declared before file.
    explicit FileSink(int bufferSize)
        : file(new DataIO::File::FileDataSink(W(dir.file("sink.bin").c_str()).c_str(), false, bufferSize))
    {
        sink = file.get();
        seeker = file.get();
    }
    Bytes contents() override
    {
        // Buffered bytes must be in the file before it is read back by its path.
        file->flush();
        return KlvTesting::readFile(dir.file("sink.bin"));
    }
    VelmoraTest::TempDir dir;
    std::unique_ptr<DataIO::File::FileDataSink> file;
};

struct SinkKind {
    const char* name;
    std::function<SinkUnderTest*()> make;
};

// With a buffer of 16, the pieces 3, 0 and 5 of the offset test fit and the 1000 does not.
const SinkKind sinkKinds[] = {
    {"Memory", [] { return new MemorySink; }},
    {"FileUnbuffered", [] { return new FileSink(0); }},
    {"FileBuffered16", [] { return new FileSink(16); }},
    {"FileDefaultBuffer", [] { return new FileSink(-1); }},
};

void PrintTo(const SinkKind& kind, std::ostream* os)
{
    *os << kind.name;
}

class SinkContract : public testing::TestWithParam<SinkKind> {
protected:
    void SetUp() override { subject.reset(GetParam().make()); }
    std::unique_ptr<SinkUnderTest> subject;
};

} // namespace

TEST_P(SinkContract, OffsetIsTheSumOfTheWrites)
{
    DataIO::DataSink& sink = *subject->sink;
    // 1009 is the sum of the pieces 3 + 0 + 5 + 1000 + 1, among them an empty write that must not
    // move the offset.
    Bytes all = KlvTesting::counting(1009);
    EXPECT_EQ(sink.absoluteOffset(), 0u);
    unsigned long long offset = 0;
    for (unsigned long long piece : {3ull, 0ull, 5ull, 1000ull, 1ull}) {
        sink.write(all.data() + offset, piece);
        offset += piece;
        EXPECT_EQ(sink.absoluteOffset(), offset);
    }
    EXPECT_EQ(subject->contents(), all);
}

TEST_P(SinkContract, OverwriteInPlaceKeepsTheLength)
{
    if (!subject->seeker)
        GTEST_SKIP() << "not random access";
    DataIO::DataSink& sink = *subject->sink;
    DataIO::RandomAccessible& seeker = *subject->seeker;
    Bytes expected = KlvTesting::counting(500);
    sink.write(expected.data(), 500);
    // A seek past the end leaves no gap: it stops at 500, the length so far.
    EXPECT_EQ(seeker.seek(800), 500u);
    EXPECT_EQ(seeker.seek(0), 0u);
    Bytes patch(10, 0xcc);
    sink.write(patch.data(), 10);
    std::copy(patch.begin(), patch.end(), expected.begin());
    EXPECT_EQ(sink.absoluteOffset(), 10u);
    // An overwrite is no extension: the end stays at 500.
    EXPECT_EQ(seeker.seek(1000), 500u);
    Bytes tail(20, 0xdd);
    // Written at 500, where the last seek stopped, so the length grows to 520.
    sink.write(tail.data(), 20);
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(seeker.seek(~0ull), 520u);
    EXPECT_EQ(subject->contents(), expected);
}

// The memory sink has no seeker and skips the overwrite test.
INSTANTIATE_TEST_SUITE_P(Sinks, SinkContract, testing::ValuesIn(sinkKinds),
                         [](const testing::TestParamInfo<SinkKind>& info) { return info.param.name; });
