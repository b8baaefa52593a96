#include "KLV/Reader.h"

#include "ByteCoders/BER.h"
#include "Exceptions/Exceptions.h"
#include "Platform/Synchronization.h"
#include "Templates/Containers.h"
#include "Templates/SharedPtr.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <sys/syscall.h>
#include <unistd.h>

namespace Velmora {
namespace KLV {

namespace {

// Asked once per thread: a system call per packet costs more than the
// packet's own reading.
unsigned int currentThreadId()
{
    thread_local const unsigned int id = static_cast<unsigned int>(::syscall(SYS_gettid));
    return id;
}

// The peek state of one thread. The key is made once and overwritten in
// place, so that finding a key allocates nothing.
struct KeyBuffer {
    VELMORA_CLASS_ALLOCATION

    KeyBuffer() : key(smpteKeyStart16), held(false), keyEnd(0) {}
    KeyBuffer(const KeyBuffer&) = delete;
    KeyBuffer& operator=(const KeyBuffer&) = delete;

    static const unsigned char smpteKeyStart16[16];

    // The last key found; held while not yet handed out.
    Key key;
    bool held;
    // Source offset just after that key.
    unsigned long long keyEnd;
    unsigned char window[16];
};

const unsigned char KeyBuffer::smpteKeyStart16[16] = {0x06, 0x0e, 0x2b, 0x34};

// Each reader's number; never reused, so that a thread's remembered buffer
// can never stand for a later reader at the same address.
std::atomic<unsigned long long> readerCount(0);

// The buffer the calling thread used last, and its reader's number: most
// calls come from one thread on one reader and skip the lock and the map.
struct LastBuffer {
    unsigned long long reader;
    KeyBuffer* buffer;
};
thread_local LastBuffer lastBuffer = {0, nullptr};

const unsigned char smpteKeyStart[4] = {0x06, 0x0e, 0x2b, 0x34};

bool accepted(const unsigned char* window, Reader::PEEK_KIND kind)
{
    if (std::memcmp(window, smpteKeyStart, 4) != 0)
        return false;
    if (kind != Reader::KLV_KEY)
        return true;
    unsigned char category = window[4];
    return category <= 3 || category == 5;
}

} // namespace

struct Reader::Impl {
    VELMORA_CLASS_ALLOCATION

    explicit Impl(DataIO::DataSource& s) : source(s), number(++readerCount) {}

    DataIO::DataSource& source;
    const unsigned long long number;
    // Buffers live as long as the reader.
    Templates::map<unsigned int, Templates::SharedPtr<KeyBuffer>> keyBuffers;
    Platform::Synchronization::Mutex mutex;

    KeyBuffer& buffer()
    {
        LastBuffer& last = lastBuffer;
        if (last.reader == number)
            return *last.buffer;
        unsigned int thread = currentThreadId();
        Platform::Synchronization::ScopedLock lock(mutex);
        auto found = keyBuffers.find(thread);
        if (found == keyBuffers.end())
            found = keyBuffers.emplace(thread, Templates::SharedPtr<KeyBuffer>(new KeyBuffer, true)).first;
        last.reader = number;
        last.buffer = found->second.get();
        return *last.buffer;
    }

    bool current(const KeyBuffer& b) const { return b.held && b.keyEnd == source.absoluteOffset(); }

    void readExactly(unsigned char* buffer, unsigned long long howMuch)
    {
        if (source.read(buffer, howMuch) != howMuch)
            VELMORA_THROW(NotEnoughData, "Not enough data");
    }

    // Leaves the first five key bytes in b.window.
    void search(KeyBuffer& b, unsigned long long& skipped, PEEK_KIND kind, unsigned long long maxSkip)
    {
        skipped = 0;
        readExactly(b.window, 5);
        for (;;) {
            if (skipped > maxSkip)
                notFound(skipped);
            if (accepted(b.window, kind))
                return;
            std::memmove(b.window, b.window + 1, 4);
            readExactly(b.window + 4, 1);
            ++skipped;
        }
    }

    [[noreturn]] void notFound(unsigned long long skipped)
    {
        unsigned long long position = source.absoluteOffset();
        char message[200];
        std::snprintf(message, sizeof message,
                      "Exceeded maximum bytes to skip before finding a key. Started to search at 0x%llx Skipped "
                      "0x%llx current position: 0x%llx",
                      position - 5 - skipped, skipped, position);
        VELMORA_THROW(KeyNotFound, message);
    }

    void hold(KeyBuffer& b)
    {
        std::memcpy(&b.key[0], b.window, 16);
        b.held = true;
        b.keyEnd = source.absoluteOffset();
    }

    void complete(KeyBuffer& b)
    {
        b.held = false;
        readExactly(b.window + 5, 11);
        hold(b);
    }
};

Reader::Reader(DataIO::DataSource& source) : impl_(new Impl(source))
{
}

Reader::~Reader()
{
    delete impl_;
}

Templates::auto_ptr<Packet> Reader::nextKLV(unsigned long long& skipped, unsigned long long maxSkip)
{
    skipped = 0;
    KeyBuffer& b = impl_->buffer();
    if (!impl_->current(b)) {
        impl_->search(b, skipped, KLV_KEY, maxSkip);
        impl_->complete(b);
    }

    unsigned char field[9];
    impl_->readExactly(field, 1);
    unsigned char berLength = ByteCoders::decodeBERSize(field[0]);
    VELMORA_ASSERT(InvalidFormat, berLength <= 9,
                   "Invalid BER length. Please refer to S377M, heading 5.3.4 for more details.");
    impl_->readExactly(field + 1, berLength - 1u);
    unsigned long long length = 0;
    ByteCoders::decodeBER(field, berLength, length);

    Templates::auto_ptr<Packet> packet(new Packet(b.key, berLength, length, impl_->source, b.keyEnd - 16));
    b.held = false;
    return packet;
}

const Key& Reader::peekNextKey(unsigned long long& skipped, PEEK_KIND kind, unsigned long long maxSkip)
{
    KeyBuffer& b = impl_->buffer();
    if (impl_->current(b)) {
        skipped = 0;
    } else {
        impl_->search(b, skipped, kind, maxSkip);
        impl_->complete(b);
    }
    return b.key;
}

const Key& Reader::peekNextKey(unsigned long long& skipped, unsigned long long maxSkip)
{
    return peekNextKey(skipped, KLV_KEY, maxSkip);
}

DataIO::DataSource& Reader::source()
{
    return impl_->source;
}

} // namespace KLV
} // namespace Velmora
