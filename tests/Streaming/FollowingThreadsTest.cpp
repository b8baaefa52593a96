// A writer thread writes a file and a reader thread follows it, woken by
// the file as bytes are published (no sleeps); under ThreadSanitizer in the
// threads build.
#include "StreamingTesting.h"

#include "DataIO/Memory/MemoryDataSource.h"

#include <gtest/gtest.h>

#include <thread>

using namespace StreamingTesting;
using namespace Velmora;

namespace {

TEST(FollowingThreads, AReaderThreadFollowsAWriterThread)
{
    for (Essence essence : {Essence::LONG_GOP_PCM, Essence::CLIP_PCM}) {
        SCOPED_TRACE(name(essence));
        VelmoraTest::GrowingFile file;
        FileWriter writer(Writer::PUSH, essence, 2, file);
        writer.step();
        file.publish();
        std::thread writing([&] {
            while (writer.step())
                file.publish();
        });
        std::vector<Delivery> got;
        std::thread reading([&] {
            VelmoraTest::GrowingFileSource source(file);
            OpenReader follower(source, false);
            for (;;) {
                const bool finished = file.finished();
                const unsigned long long seen = file.published();
                follower.essence->refreshSource();
                readAvailable(*follower.essence, got);
                if (finished)
                    return;
                file.waitBeyond(seen);
            }
        });
        writing.join();
        reading.join();

        const Bytes whole = file.bytes();
        DataIO::Memory::MemoryDataSource memory(whole.data(), whole.size());
        OpenReader finished(memory, true);
        std::vector<Delivery> expected;
        readAvailable(*finished.essence, expected);
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(expected, got);
    }
}

} // namespace
