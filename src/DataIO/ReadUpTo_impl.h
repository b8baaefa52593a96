// Reading a run of bytes that may end early.
#pragma once

#include "DataIO/DataSource.h"

namespace Velmora {
namespace DataIO {

// Reads until howMuch bytes are in buffer or the source delivers no more;
// the count read.
inline unsigned long long readUpTo(DataSource& source, unsigned char* buffer, unsigned long long howMuch)
{
    unsigned long long done = 0;
    while (done < howMuch) {
        const unsigned long long n = source.read(buffer + done, howMuch - done);
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

} // namespace DataIO
} // namespace Velmora
