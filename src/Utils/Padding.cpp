#include "Utils/Padding.h"

#include "ByteCoders/BER.h"
#include "DataIO/DataSink.h"
#include "Exceptions/Exceptions.h"
#include "KLV/Key.h"

namespace Velmora {
namespace Utils {

namespace {

const unsigned long long zeroBlockSize = 65536;

// Shared source of fill values; read-only, so any number of threads may use it.
const unsigned char* zeroBlock()
{
    static const unsigned char zeros[zeroBlockSize] = {};
    return zeros;
}

} // namespace

void writeFillKLV(DataIO::DataSink& sink, unsigned long long length, unsigned char berSize)
{
    if (berSize == 0 || length < 16ULL + berSize)
        VELMORA_THROW(InvalidValue,
                      "Is not possible to make a KLV Fill item which is less than 17 bytes in length");

    const unsigned long long valueLength = length - berSize - 16;
    // The length field is coded before anything goes to the sink: the coder
    // refuses a size that cannot hold it, and the sink stays untouched.
    unsigned char ber[9];
    ByteCoders::codeBER(valueLength, berSize, ber);

    sink.write(KLV::fillItemKey().rawBuffer(), 16);
    sink.write(ber, berSize);
    for (unsigned long long remaining = valueLength; remaining > 0;) {
        const unsigned long long piece = remaining < zeroBlockSize ? remaining : zeroBlockSize;
        sink.write(zeroBlock(), piece);
        remaining -= piece;
    }
}

unsigned long long alignBytes(unsigned int kag, unsigned long long position,
                              unsigned int minimumFill)
{
    const unsigned long long k = kag == 0 ? 1 : kag;
    const unsigned long long gap = k - position % k;
    if (gap == k)
        return 0;
    if (gap >= minimumFill)
        return gap;
    return gap + (k + minimumFill - 1) / k * k;
}

void kagAlign(DataIO::DataSink& sink, unsigned int kag, unsigned char berSize)
{
    const unsigned long long fill = alignBytes(kag, sink.absoluteOffset(), 16U + berSize);
    if (fill != 0)
        writeFillKLV(sink, fill, berSize);
}

} // namespace Utils
} // namespace Velmora
