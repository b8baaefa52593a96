// KLV fill items and alignment to the KLV alignment grid (KAG).
#pragma once

namespace Velmora {
namespace DataIO {
class DataSink;
}

namespace Utils {

// Writes one fill item of exactly `length` bytes: the fill key, the value
// length coded as BER in `berSize` bytes, then zero bytes. Throws
// InvalidValue when berSize is 0 or length is below 16 + berSize, and
// InvalidFormat when the value length cannot be coded in berSize bytes;
// nothing is written then.
void writeFillKLV(DataIO::DataSink& sink, unsigned long long length, unsigned char berSize);

// Writes the fill item that brings the sink's offset to the next multiple of
// kag; nothing when it is already aligned (or kag is 0 or 1).
void kagAlign(DataIO::DataSink& sink, unsigned int kag, unsigned char berSize);

// Bytes from position to the next kag boundary (0 when aligned); a gap
// smaller than minimumFill grows by whole KAGs until it holds it.
unsigned long long alignBytes(unsigned int kag, unsigned long long position,
                              unsigned int minimumFill);

} // namespace Utils
} // namespace Velmora
