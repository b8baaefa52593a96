// Turns a byte stream into KLV packets, skipping bytes that cannot start a
// key up to a limit. Reads forward only.
#pragma once

#include "DataIO/DataSource.h"
#include "KLV/Key.h"
#include "KLV/Packet.h"
#include "Templates/auto_ptr.h"

namespace Velmora {
namespace KLV {

class Reader {
public:
    VELMORA_CLASS_ALLOCATION

    enum PEEK_KIND {
        ANY_KEY = 0, // 06 0e 2b 34
        KLV_KEY = 1  // 06 0e 2b 34 with category 0, 1, 2, 3 or 5
    };

    // The source is not owned and must outlive the reader and its packets.
    explicit Reader(DataIO::DataSource& source);
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // The next triplet, its value at the source's position. skipped tells the
    // bytes passed over before the key; more than maxSkip of them throw
    // Exceptions::KeyNotFound. The previous packet must be consumed or
    // destroyed first.
    Templates::auto_ptr<Packet> nextKLV(unsigned long long& skipped, unsigned long long maxSkip);

    // The next key, kept for the calling thread's next nextKLV as long as
    // nothing is read from the source in between. The reference stays valid
    // while the reader lives; the calling thread's next peek or nextKLV
    // changes the key it refers to.
    const Key& peekNextKey(unsigned long long& skipped, PEEK_KIND kind, unsigned long long maxSkip);
    const Key& peekNextKey(unsigned long long& skipped, unsigned long long maxSkip);

    DataIO::DataSource& source();

private:
    struct Impl;
    Impl* impl_;
};

} // namespace KLV
} // namespace Velmora
