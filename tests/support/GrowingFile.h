// A file that a writer is still writing while readers follow it: the
// writer's sink appends (and at the end patches bytes in place), and the
// readers' sources see the file as it stood at the last publish, so that a
// patch is never seen half made. Publishing wakes readers that wait for
// more, so that a writer thread and a reader thread need no sleeps. Every
// operation takes the file's lock.
#pragma once

#include "DataIO/RandomAccessDataSink.h"
#include "DataIO/RandomAccessDataSource.h"
#include "DataIO/StreamingDataSource.h"

#include <condition_variable>
#include <mutex>
#include <vector>

namespace VelmoraTest {

class GrowingFile {
public:
    // Bytes at an offset, appended or overwritten.
    void write(unsigned long long offset, const unsigned char* bytes, unsigned long long n);
    unsigned long long written() const;
    // Readers see every byte written so far, patches included.
    void publish();
    // Published, and the final size is known: nothing more will come.
    void finish();

    unsigned long long published() const;
    bool finished() const;
    // Waits until more than `seen` bytes are published or the file is
    // finished; gives the bytes published.
    unsigned long long waitBeyond(unsigned long long seen) const;
    // Published bytes from offset, at most n; the count copied.
    unsigned long long read(unsigned long long offset, unsigned char* buffer, unsigned long long n) const;
    // Every byte written, published or not.
    std::vector<unsigned char> bytes() const;

private:
    // Copies what was written since the last publish; the lock is held.
    void showWritten();

    mutable std::mutex mutex_;
    mutable std::condition_variable grown_;
    std::vector<unsigned char> bytes_;
    std::vector<unsigned char> visible_;
    // The lowest offset written since the last publish.
    unsigned long long changedFrom_ = ~0ULL;
    bool finished_ = false;
};

class GrowingFileSink : public Velmora::DataIO::RandomAccessDataSink {
public:
    explicit GrowingFileSink(GrowingFile& file) : file_(file) {}
    void write(const unsigned char* buffer, unsigned long long howMuch) override;
    unsigned long long absoluteOffset() const override { return position_; }
    unsigned long long seek(unsigned long long position) override;

private:
    GrowingFile& file_;
    unsigned long long position_ = 0;
};

// The file's published bytes; its final size is known once it is finished.
class GrowingFileSource : public Velmora::DataIO::RandomAccessDataSource,
                          public Velmora::DataIO::StreamingDataSource {
public:
    explicit GrowingFileSource(const GrowingFile& file) : file_(file) {}
    unsigned long long absoluteOffset() const override { return position_; }
    bool endOfStream() const override { return remaining() == 0; }
    unsigned long long read(unsigned char* buffer, unsigned long long howMuch) override;
    unsigned long long skip(unsigned long long howMuch) override;
    unsigned long long remaining() const override;
    void discard() override;
    unsigned long long seek(unsigned long long position) override;
    bool finalSize(unsigned long long& size) override;

private:
    const GrowingFile& file_;
    unsigned long long position_ = 0;
};

} // namespace VelmoraTest
