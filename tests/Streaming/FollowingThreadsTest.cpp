// A writer thread writes a file and a reader thread follows it, woken by
// the file as bytes are published (no sleeps); under ThreadSanitizer in the
// threads build. The follower reads the open header before the writer goes
// on: the writer rewrites that header in place at the end, and a header
// read while it is rewritten is torn, as on any file.
#include "StreamingTesting.h"

#include "DataIO/Memory/MemoryDataSource.h"
#include "Exceptions/Exceptions.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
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
        std::promise<void> opened;
        std::thread writing([&] {
            opened.get_future().wait();
            while (writer.step())
                file.publish();
        });
        std::vector<Delivery> got;
        std::string failure;
        std::thread reading([&] {
            bool signalled = false;
            try {
                VelmoraTest::GrowingFileSource source(file);
                OpenReader follower(source, false);
                opened.set_value();
                signalled = true;
                for (;;) {
                    const bool finished = file.finished();
                    const unsigned long long seen = file.published();
                    follower.essence->refreshSource();
                    readAvailable(*follower.essence, got);
                    if (finished)
                        return;
                    file.waitBeyond(seen);
                }
            } catch (const Exceptions::BaseException& e) {
                failure = VelmoraTest::N(e.what());
            }
            if (!signalled)
                opened.set_value();
        });
        writing.join();
        reading.join();
        EXPECT_EQ("", failure);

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
