// Marker segments of a JPEG 2000 codestream main header (ISO/IEC 15444-1)
// as the MXF picture sub-descriptor needs them. Numbers are big-endian in the
// codestream and held here as host integers. Each record but the SOT one
// collects the raw bytes of its segment while it is decoded.
#pragma once

#include "DataIO/Chain.h"
#include "DataIO/Slice.h"
#include "DataIO/SliceReader.h"
#include "Exceptions/Exceptions.h"
#include "Platform/Memory.h"
#include "Templates/Containers.h"
#include "Templates/WideText.h"

namespace Velmora {
namespace Essence {
namespace JPEG2000 {

// Where a parse stands in the codestream.
enum JPEG2k_STATE {
    J2K_BEFORE_SOC = 0,
    J2K_SIZ_EXPECTED = 1,
    J2K_MAIN_HEADER = 2,
    J2K_FIRST_TILE_PART_HEADER = 3,
    // Tile-part data after SOD, or the end of the codestream.
    J2K_TILE_PART_DATA = 4,
    J2K_LATER_TILE_PART_HEADER = 5,
    J2K_LATER_TILE_PART_DATA = 6
};

const unsigned short MINIMUM_CODINGSTYLEDEFAULT_SPCOD_SIZE = 5;
const unsigned short MINIMUM_QUANTISATIONDEFAULT_SPGCD_SIZE = 1;

struct ComponentSize {
    VELMORA_CLASS_ALLOCATION

    unsigned char ssiz;
    unsigned char xrsiz;
    unsigned char yrsiz;
};

struct ImageTileSize {
    VELMORA_CLASS_ALLOCATION

    ImageTileSize() = default;
    ImageTileSize(const ImageTileSize&) = delete;
    ImageTileSize& operator=(const ImageTileSize&) = delete;

    DataIO::Chain raw;
    unsigned short marker = 0;
    unsigned short lsiz = 0;
    unsigned short rsiz = 0;
    unsigned int xsiz = 0;
    unsigned int ysiz = 0;
    unsigned int xosiz = 0;
    unsigned int yosiz = 0;
    unsigned int xtsiz = 0;
    unsigned int ytsiz = 0;
    unsigned int xtosiz = 0;
    unsigned int ytosiz = 0;
    unsigned short csiz = 0;
    Templates::vector<ComponentSize> components;
};

struct CodingStyleDefault {
    VELMORA_CLASS_ALLOCATION

    CodingStyleDefault() = default;
    CodingStyleDefault(const CodingStyleDefault&) = delete;
    CodingStyleDefault& operator=(const CodingStyleDefault&) = delete;

    DataIO::Chain raw;
    unsigned short marker = 0;
    unsigned short lcod = 0;
    unsigned char scod = 0;
    // The four bytes of SGcod, big-endian.
    unsigned int sGcod = 0;
    // Lcod - 7 bytes, sharing the block of the raw bytes.
    DataIO::Slice spcod;

    // Reads the segment at the reader (its marker first) into the record and
    // its raw chain.
    void read(DataIO::SliceReader& reader);
};

struct QuantisationDefault {
    VELMORA_CLASS_ALLOCATION

    QuantisationDefault() = default;
    QuantisationDefault(const QuantisationDefault&) = delete;
    QuantisationDefault& operator=(const QuantisationDefault&) = delete;

    DataIO::Chain raw;
    unsigned short marker = 0;
    unsigned short lqcd = 0;
    unsigned char sqcd = 0;
    // Lqcd - 3 bytes, sharing the block of the raw bytes.
    DataIO::Slice spqcd;

    void read(DataIO::SliceReader& reader);
};

struct ComponentOffset {
    VELMORA_CLASS_ALLOCATION

    unsigned short xcrg;
    unsigned short ycrg;
};

struct ComponentRegistration {
    VELMORA_CLASS_ALLOCATION

    ComponentRegistration() = default;
    ComponentRegistration(const ComponentRegistration&) = delete;
    ComponentRegistration& operator=(const ComponentRegistration&) = delete;

    DataIO::Chain raw;
    unsigned short marker = 0;
    unsigned short lcrg = 0;
    Templates::vector<ComponentOffset> offsets;
};

struct StartOfTilePart {
    VELMORA_CLASS_ALLOCATION

    unsigned short marker = 0;
    unsigned short lsot = 0;
    unsigned short isot = 0;
    unsigned int psot = 0;
    unsigned char tpsot = 0;
    unsigned char tnsot = 0;
};

// Which optional marker kinds a parse met; a parse only sets them.
struct MarkersFlags {
    VELMORA_CLASS_ALLOCATION

    bool ppt = false;
    bool plt = false;
    // Announced by COD: Scod bit 0x02 (SOP) and 0x04 (EPH).
    bool sop = false;
    bool eph = false;
};

namespace Detail {

inline unsigned short be16(const unsigned char* p)
{
    return static_cast<unsigned short>(p[0] << 8 | p[1]);
}

inline unsigned int be32(const unsigned char* p)
{
    return static_cast<unsigned int>(p[0]) << 24 | static_cast<unsigned int>(p[1]) << 16 |
           static_cast<unsigned int>(p[2]) << 8 | p[3];
}

} // namespace Detail

inline void CodingStyleDefault::read(DataIO::SliceReader& reader)
{
    raw.clear(); // what a failed parse left
    Templates::auto_ptr<DataIO::Slice> head = reader.readAligned(9);
    const unsigned char* p = head->begin();
    marker = Detail::be16(p);
    lcod = Detail::be16(p + 2);
    scod = p[4];
    sGcod = Detail::be32(p + 5);
    raw.push_back(head);
    // The condition's text is part of the message.
    // clang-format off
    VELMORA_ASSERT(InvalidFormat, lcod > (sizeof (lcod) + sizeof (scod) + sizeof (sGcod)),
                   VELMORA_W("Coding Style Default has an invalid SPcod value."));
    // clang-format on
    const unsigned int spcodSize = lcod - 7u;
    VELMORA_ASSERT(InvalidFormat, spcodSize >= MINIMUM_CODINGSTYLEDEFAULT_SPCOD_SIZE,
                   VELMORA_W("Coding Style Default has an invalid SPcod value."));
    Templates::auto_ptr<DataIO::Slice> body = reader.readAligned(spcodSize);
    spcod = *body;
    raw.push_back(body);
}

inline void QuantisationDefault::read(DataIO::SliceReader& reader)
{
    raw.clear(); // what a failed parse left
    Templates::auto_ptr<DataIO::Slice> head = reader.readAligned(5);
    const unsigned char* p = head->begin();
    marker = Detail::be16(p);
    lqcd = Detail::be16(p + 2);
    sqcd = p[4];
    raw.push_back(head);
    // The condition's text is part of the message.
    // clang-format off
    VELMORA_ASSERT(InvalidFormat, lqcd > (sizeof (lqcd) + sizeof (sqcd)),
                   VELMORA_W("Quantisation Default has an invalid SPgcd value."));
    // clang-format on
    const unsigned int sPgcdSize = lqcd - 3u;
    VELMORA_ASSERT(InvalidFormat, sPgcdSize >= MINIMUM_QUANTISATIONDEFAULT_SPGCD_SIZE,
                   VELMORA_W("Quantisation Default has an invalid SPgcd value."));
    Templates::auto_ptr<DataIO::Slice> body = reader.readAligned(sPgcdSize);
    spqcd = *body;
    raw.push_back(body);
}

} // namespace JPEG2000
} // namespace Essence
} // namespace Velmora
