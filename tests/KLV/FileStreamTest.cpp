/*
 * Runs the file source, the file sink and FileImpl against real files and holds what they report
 * (absoluteOffset, remaining, the result of seek) against the bytes on disk. The last constructor
 * argument is a buffer size that decides where a failure shows: with a large buffer it waits for
 * flush, with 0 it comes out of write itself. Errors are provoked through the operating system, by
 * a missing path, /dev/full, a lowered file size limit or a directory opened as a file. The final
 * test replays random steps on a byte vector and expects identical results for seven buffer sizes.
 */
#include "DataIO/File/FileDataSink.h"
#include "DataIO/File/FileDataSource.h"
#include "DataIO/File/FileImpl.h"

#include "KlvTesting.h"

#include <csignal>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Velmora;
using namespace Velmora::DataIO::File;
using KlvTesting::Bytes;
using KlvTesting::messageOf;
using VelmoraTest::W;

TEST(FileStreams, MissingFilesFailToOpenWithTheirPath)
{
    VelmoraTest::TempDir dir;
    std::string path = dir.file("missing.mxf");
    std::string source = messageOf<Exceptions::IOError>([&] { FileDataSource s(W(path.c_str()).c_str(), -1); });
    // Calling rfind with start position 0 can match only at the very beginning, so a result of 0
    // means "starts with". The rest of the message comes from the system and is left open.
    EXPECT_EQ(source.rfind("file_ != 0: Error opening: '" + path + "'. ", 0), 0u) << source;
    EXPECT_GT(source.size(), path.size() + 30) << "the system's text follows";

    std::string sink = messageOf<Exceptions::IOError>([&] { FileDataSink s(W(path.c_str()).c_str(), true, -1); });
    EXPECT_EQ(sink.rfind("file_ != 0: Error opening: '" + path + "'. ", 0), 0u) << sink;
    EXPECT_NE(access(path.c_str(), F_OK), 0) << "append never creates";

    {
        // Without the append flag the missing file is created, and the offset starts at 0.
        FileDataSink created(W(path.c_str()).c_str(), false, -1);
        EXPECT_EQ(created.absoluteOffset(), 0u);
    }
    EXPECT_EQ(access(path.c_str(), F_OK), 0);
}

TEST(FileStreams, AppendStartsAtTheEndAndTruncateStartsEmpty)
{
    VelmoraTest::TempDir dir;
    std::string path = dir.file("existing.bin");
    Bytes first = KlvTesting::counting(1000);
    KlvTesting::writeFile(path, first);
    Bytes more = {1, 2, 3};
    {
        FileDataSink sink(W(path.c_str()).c_str(), true, 64);
        // The position is already the old length before anything is written, so offsets count from
        // the start of the file and not from the start of the appended part.
        EXPECT_EQ(sink.absoluteOffset(), 1000u);
        sink.write(more.data(), more.size());
        EXPECT_EQ(sink.absoluteOffset(), 1003u);
        // A seek past the end stops at the end and returns the position it reached. The end
        // includes the three new bytes, which still fit in the 64-byte buffer: 1003, not 1000.
        EXPECT_EQ(sink.seek(5000), 1003u);
        sink.flush();
    }
    Bytes expected = first;
    expected.insert(expected.end(), more.begin(), more.end());
    EXPECT_EQ(KlvTesting::readFile(path), expected);

    {
        // Reopening without append drops the 1003 bytes at once. The seek to 10 is cut back to 0,
        // so it leaves no gap of zeros and the file is still empty afterwards.
        FileDataSink sink(W(path.c_str()).c_str(), false, 64);
        EXPECT_EQ(sink.absoluteOffset(), 0u);
        EXPECT_EQ(sink.seek(10), 0u);
    }
    EXPECT_TRUE(KlvTesting::readFile(path).empty());
}

TEST(FileStreams, DestroyingASinkWritesOutItsBuffer)
{
    VelmoraTest::TempDir dir;
    std::string path = dir.file("buffered.bin");
    Bytes bytes = KlvTesting::counting(300);
    {
        // The 300 bytes fit in the 4096-byte buffer and flush is not called, so the destructor has
        // to deliver them.
        FileDataSink sink(W(path.c_str()).c_str(), false, 4096);
        sink.write(bytes.data(), bytes.size());
    }
    EXPECT_EQ(KlvTesting::readFile(path), bytes);
}

TEST(FileStreams, SourceLengthIsFixedAtOpening)
{
    VelmoraTest::TempDir dir;
    std::string path = dir.file("growing.bin");
    KlvTesting::writeFile(path, KlvTesting::counting(10));
    FileDataSource source(W(path.c_str()).c_str(), 0);
    // Rewrites the same path while the source has it open. The first ten bytes stay the same,
    // since counting derives a byte from its index alone; only the length grows.
    KlvTesting::writeFile(path, KlvTesting::counting(50));
    unsigned char buffer[50];
    // Asks for 50 bytes but gets the 10 that existed at opening, and the source then counts as
    // finished although the file holds 40 more.
    EXPECT_EQ(source.read(buffer, 50), 10u);
    EXPECT_TRUE(source.endOfStream());
}

TEST(FileStreams, FullDeviceIsReportedAndThePositionKept)
{
    // On Linux this device accepts an open for writing and fails each write with "no space left",
    // which gives a full disk without filling one.
    if (access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full";
    Bytes bytes(100, 0x11);
    {
        // Buffered: the write succeeds into the buffer, flush must report.
        FileDataSink sink(W("/dev/full").c_str(), false, 4096);
        sink.write(bytes.data(), bytes.size());
        // The sink leaves its scope right after this failed flush, so its destructor must cope
        // with the undelivered bytes without throwing.
        std::string message = messageOf<Exceptions::IOError>([&] { sink.flush(); });
        EXPECT_EQ(message.rfind("Error flushing file. ", 0), 0u) << message;
    }
    {
        // With no buffer the device's refusal reaches write directly. The offset must stay at 0,
        // because none of the 100 bytes was stored.
        FileDataSink sink(W("/dev/full").c_str(), false, 0);
        std::string message = messageOf<Exceptions::IOError>([&] { sink.write(bytes.data(), bytes.size()); });
        EXPECT_EQ(message.rfind("writeResult == howMuch: Error writing to file. ", 0), 0u) << message;
        EXPECT_EQ(sink.absoluteOffset(), 0u);
        // Still usable, and still honest.
        EXPECT_THROW(sink.write(bytes.data(), 1), Exceptions::IOError);
        EXPECT_EQ(sink.absoluteOffset(), 0u);
    }
}

namespace {

// Makes writes past limit bytes fail (EFBIG) while it lives.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit)
    {
        // The default action of SIGXFSZ ends the process. Ignoring it has to come before the limit
        // is lowered, so that a write past the limit returns an error instead.
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit lowered = old_;
        // Lowers just the soft limit. The hard limit stays as it was, so an unprivileged process
        // may raise the soft one again.
        lowered.rlim_cur = limit;
        active_ = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit()
    {
        // Undoes the steps in reverse order: the limit goes back up while the signal is still
        // ignored, then the old handler returns. The limit covers the whole process, so it must
        // not outlive the test that needs it.
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    bool active() const { return active_; }

private:
    rlimit old_;
    void (*oldHandler_)(int);
    bool active_;
};

} // namespace

TEST(FileStreams, FailedWriteLeavesTheStreamWhereTheObjectSaysItIs)
{
    VelmoraTest::TempDir dir;
    std::string path = dir.file("limited.bin");
    // Unbuffered, so the oversized write meets the limit inside write and not in a later flush.
    FileDataSink sink(W(path.c_str()).c_str(), false, 0);
    Bytes big(8192, 0x11);
    {
        // The inner scope ends the limit before the next write, which has to succeed.
        FileSizeLimit limit(4096);
        if (!limit.active())
            GTEST_SKIP() << "cannot lower the file size limit";
        // The runtime writes the first 4096 bytes, then fails.
        EXPECT_THROW(sink.write(big.data(), big.size()), Exceptions::IOError);
    }
    // Part of the data may have reached the disk, yet the write failed as a whole, so the object
    // still reports its starting position.
    EXPECT_EQ(sink.absoluteOffset(), 0u);
    Bytes mark(10, 0xab);
    sink.write(mark.data(), mark.size());
    EXPECT_EQ(sink.absoluteOffset(), 10u);
    // The largest possible target is cut back to the length the sink knows. It is 10, so the bytes
    // of the failed write are not counted.
    EXPECT_EQ(sink.seek(~0ull), 10u);
    sink.flush();
    Bytes onDisk = KlvTesting::readFile(path);
    // A lower bound only: bytes of 0x11 left by the failed write may still follow the ten marked
    // ones.
    ASSERT_GE(onDisk.size(), 10u);
    EXPECT_EQ(Bytes(onDisk.begin(), onDisk.begin() + 10), mark) << "the next write lands at absoluteOffset";
}

TEST(FileStreams, FailedReadKeepsThePosition)
{
    // A directory opens as a stream on Linux but cannot be read.
    VelmoraTest::TempDir dir;
    FileImpl* file = nullptr;
    try {
        file = new FileImpl(W(dir.path().c_str()).c_str(), W("rb").c_str(), -1);
    } catch (const Exceptions::IOError&) {
        GTEST_SKIP() << "directories do not open as streams here";
    }
    // Takes over the raw pointer, which is declared outside the try block so that only a failed
    // opening leads to the skip above.
    std::unique_ptr<FileImpl> owner(file);
    // With nothing remaining, a read has no reason to touch the directory and could not be
    // expected to fail.
    if (file->remaining() == 0)
        GTEST_SKIP() << "the directory reports no length";
    unsigned char buffer[16];
    std::string message = messageOf<Exceptions::IOError>([&] { file->read(buffer, sizeof buffer); });
    EXPECT_EQ(message.rfind("Error reading from file. ", 0), 0u) << message;
    EXPECT_EQ(file->absoluteOffset(), 0u);
}

TEST(FileStreams, ReadingAfterWritingThroughOneStream)
{
    VelmoraTest::TempDir dir;
    std::string path = dir.file("update.bin");
    KlvTesting::writeFile(path, KlvTesting::counting(64));
    // Mode "r+b" reads and writes through one stream. The C library requires a flush or a
    // positioning call between the two directions, so switching without one here tests that
    // FileImpl takes care of it.
    FileImpl file(W(path.c_str()).c_str(), W("r+b").c_str(), 32);
    unsigned char buffer[8];
    ASSERT_EQ(file.read(buffer, 8), 8u);
    Bytes patch(4, 0xee);
    file.write(patch.data(), patch.size());
    // Bytes 0 to 7 were read and 8 to 11 overwritten, so this read must deliver 12 to 15 and leave
    // the offset at 16 with 48 of 64 remaining.
    ASSERT_EQ(file.read(buffer, 4), 4u);
    Bytes expected = KlvTesting::counting(64);
    EXPECT_EQ(Bytes(buffer, buffer + 4), Bytes(expected.begin() + 12, expected.begin() + 16));
    EXPECT_EQ(file.absoluteOffset(), 16u);
    EXPECT_EQ(file.remaining(), 48u);
    // The file is still open here, so the patch must be pushed out before a separate reader can
    // see it.
    file.flush();
    std::copy(patch.begin(), patch.end(), expected.begin() + 8);
    EXPECT_EQ(KlvTesting::readFile(path), expected);
}

// Reads, writes, seeks and flushes in a mixed order, through every kind of
// buffer, against the same steps on bytes in memory: no read sees a stale
// byte, and the file holds every write at the end.
TEST(FileStreams, MixedTransfersAgreeWithMemoryForEveryBufferSize)
{
    for (int bufferSize : {0, 1, 7, 32, 512, 8192, -1}) {
        SCOPED_TRACE(bufferSize);
        VelmoraTest::TempDir dir;
        std::string path = dir.file("mixed.bin");
        Bytes model = KlvTesting::counting(3000);
        KlvTesting::writeFile(path, model);
        unsigned long long position = 0;
        // A fixed seed per buffer size lets a failure be repeated; adding 7 keeps it non-negative
        // for -1.
        std::mt19937 random(static_cast<unsigned int>(bufferSize + 7));
        {
            FileImpl file(W(path.c_str()).c_str(), W("r+b").c_str(), bufferSize);
            for (int step = 0; step < 600; ++step) {
                // Mixes tiny transfers with ones larger than the largest explicit buffer and often
                // larger than the whole file.
                static const unsigned int spans[] = {3, 40, 700, 70000};
                const unsigned long long n = random() % spans[random() % 4];
                switch (random() % 7) {
                case 0:
                case 1:
                case 2: {
                    Bytes got(n, 0xcd);
                    // Position never exceeds the model's size, so the subtraction cannot wrap. At
                    // 2990 of 3000 bytes, a request for 40 yields 10.
                    const unsigned long long expected = std::min<unsigned long long>(n, model.size() - position);
                    ASSERT_EQ(file.read(got.data(), n), expected) << "step " << step;
                    ASSERT_TRUE(std::equal(got.begin(), got.begin() + expected, model.begin() + position))
                        << "step " << step;
                    position += expected;
                    break;
                }
                case 3:
                case 4: {
                    // Keeps a write below 900 bytes; it may be empty.
                    Bytes bytes(n % 900);
                    for (unsigned char& b : bytes)
                        b = static_cast<unsigned char>(random());
                    file.write(bytes.data(), bytes.size());
                    if (position + bytes.size() > model.size())
                        model.resize(position + bytes.size());
                    std::copy(bytes.begin(), bytes.end(), model.begin() + position);
                    position += bytes.size();
                    break;
                }
                case 5: {
                    // Targets reach up to 99 bytes past the end, to exercise the cut back to the
                    // length.
                    const unsigned long long target = random() % (model.size() + 100);
                    position = std::min<unsigned long long>(target, model.size());
                    ASSERT_EQ(file.seek(target), position) << "step " << step;
                    break;
                }
                default:
                    file.flush();
                    break;
                }
                // Checked after each step, flushes included, so the first step that goes wrong is
                // the one reported.
                ASSERT_EQ(file.absoluteOffset(), position) << "step " << step;
                ASSERT_EQ(file.remaining(), model.size() - position) << "step " << step;
            }
        }
        EXPECT_EQ(KlvTesting::readFile(path), model) << "every write is in the file once it is closed";
    }
}
