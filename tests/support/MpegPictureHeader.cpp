/*
 * Scans an element value for its first picture start code, noting on the way whether a sequence
 * header went by. The Chain overload first joins its slices into one buffer, because a start code
 * may straddle two of them.
 */
#include "MpegPictureHeader.h"

#include "DataIO/Chain.h"
#include "DataIO/Slice.h"

#include <vector>

namespace VelmoraTest {

MpegPictureHeader readMpegPictureHeader(const unsigned char* data, std::size_t size)
{
    MpegPictureHeader header;
    bool sequenceHeader = false;
    // Start codes are 00 00 01 xx; the picture header's fields need two more bytes.
    for (std::size_t i = 0; i + 4 <= size; ++i) {
        if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1)
            continue;
        const unsigned char code = data[i + 3];
        if (code == 0xB3) {
            sequenceHeader = true;
        } else if (code == 0x00) {
            // A picture start code cut off before its field bytes gives the default header, even
            // if a sequence header was seen.
            if (i + 6 > size)
                return header;
            header.found = true;
            header.offset = i;
            // Bytes 00 8F give temporal reference (0 << 2) | 2 = 2 and coding type 17 & 7 = 1.
            header.temporalReference = (static_cast<unsigned int>(data[i + 4]) << 2) | (data[i + 5] >> 6);
            header.codingType = (data[i + 5] >> 3) & 0x07;
            header.sequenceHeader = sequenceHeader;
            return header;
        }
        i += 2;
    }
    return header;
}

MpegPictureHeader readMpegPictureHeader(const Velmora::DataIO::Chain& value)
{
    std::vector<unsigned char> bytes;
    bytes.reserve(value.data_size());
    for (const Velmora::DataIO::Slice* slice : value)
        bytes.insert(bytes.end(), slice->begin(), slice->end());
    return readMpegPictureHeader(bytes.data(), bytes.size());
}

} // namespace VelmoraTest
