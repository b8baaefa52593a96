// Reads the picture header of an MPEG-2 video element value (one coded
// picture as MPEG-2 long-GOP elements carry it): temporal_reference, the
// picture coding type, and whether a sequence header comes before it.
#pragma once

#include <cstddef>

namespace Velmora {
namespace DataIO {
class Chain;
}
}

namespace VelmoraTest {

struct MpegPictureHeader {
    // A complete picture header was found.
    bool found = false;
    // Offset of the picture start code 00 00 01 00 in the value.
    std::size_t offset = 0;
    // The picture's position in display order within its GOP (10 bits).
    unsigned int temporalReference = 0;
    // 1 intra, 2 predictive, 3 bidirectionally predictive.
    unsigned int codingType = 0;
    // A sequence header (00 00 01 B3) precedes the picture header.
    bool sequenceHeader = false;
};

// The first picture header of the bytes; found is false when no start code
// is followed by the two bytes that hold the fields.
MpegPictureHeader readMpegPictureHeader(const unsigned char* data, std::size_t size);
MpegPictureHeader readMpegPictureHeader(const Velmora::DataIO::Chain& value);

} // namespace VelmoraTest
