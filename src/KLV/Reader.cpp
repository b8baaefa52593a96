#include "KLV/Reader.h"

#include "ByteCoders/BER.h"
#include "Exceptions/Exceptions.h"
#include "Platform/Synchronization.h"
#include "Templates/Containers.h"
#include "Templates/SharedPtr.h"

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

// The peek state of one thread.
struct KeyBuffer {
    VELMORA_CLASS_ALLOCATION

    KeyBuffer() : key(nullptr), keyEnd(0) {}
    ~KeyBuffer() { delete key; }
    KeyBuffer(const KeyBuffer&) = delete;
    KeyBuffer& operator=(const KeyBuffer&) = delete;

    // The last key found and not yet handed out.
    Key* key;
    // Source offset just after that key.
    unsigned long long keyEnd;
    unsigned char window[16];
};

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

    explicit Impl(DataIO::DataSource& s) : source(s) {}

    DataIO::DataSource& source;
    Templates::map<unsigned int, Templates::SharedPtr<KeyBuffer>> keyBuffers;
    Platform::Synchronization::Mutex mutex;

    Templates::SharedPtr<KeyBuffer> buffer()
    {
        unsigned int thread = currentThreadId();
        Platform::Synchronization::ScopedLock lock(mutex);
        auto found = keyBuffers.find(thread);
        if (found == keyBuffers.end())
            found = keyBuffers.emplace(thread, Templates::SharedPtr<KeyBuffer>(new KeyBuffer, true)).first;
        return found->second;
    }

    bool current(const KeyBuffer& b) const { return b.key != nullptr && b.keyEnd == source.absoluteOffset(); }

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

    void complete(KeyBuffer& b)
    {
        delete b.key;
        b.key = nullptr;
        readExactly(b.window + 5, 11);
        b.key = new Key(b.window);
        b.keyEnd = source.absoluteOffset();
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
    Templates::SharedPtr<KeyBuffer> held = impl_->buffer();
    KeyBuffer& b = *held;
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

    Templates::auto_ptr<Packet> packet(new Packet(*b.key, berLength, length, impl_->source, b.keyEnd - 16));
    delete b.key;
    b.key = nullptr;
    return packet;
}

Key Reader::peekNextKey(unsigned long long& skipped, PEEK_KIND kind, unsigned long long maxSkip)
{
    Templates::SharedPtr<KeyBuffer> held = impl_->buffer();
    KeyBuffer& b = *held;
    if (impl_->current(b)) {
        skipped = 0;
    } else {
        impl_->search(b, skipped, kind, maxSkip);
        impl_->complete(b);
    }
    return *b.key;
}

Key Reader::peekNextKey(unsigned long long& skipped, unsigned long long maxSkip)
{
    return peekNextKey(skipped, KLV_KEY, maxSkip);
}

DataIO::DataSource& Reader::source()
{
    return impl_->source;
}

} // namespace KLV
} // namespace Velmora
