/*
 * Reads the header part of a JPEG 2000 codestream into structures while passing the bytes on to an
 * output chain in stream order. readHeader searches for one marker after another, checkMarker
 * decides by the current state whether it may stand there and moves the state on, and the small
 * readers take the marker segment. They begin at the marker itself, which the search leaves in the
 * reader. State, flags and structures belong to the caller. The loop ends once the state is past
 * the first tile-part header, or when a search or a marker fails.
 */
#include "Essence/JPEG2000/JPEG2000Parser.h"

#include "Exceptions/Exceptions.h"

namespace Velmora {
namespace Essence {
namespace JPEG2000 {

namespace {

const unsigned long long MARKER_SEARCH_LIMIT = 4096;

using Detail::be16;
using Detail::be32;

bool oneOf(unsigned char code, std::initializer_list<unsigned char> codes)
{
    for (unsigned char c : codes)
        if (c == code)
            return true;
    return false;
}

// SOT opens a later tile-part, EOC ends the codestream.
bool tail(JPEG2k_STATE& state, unsigned char code)
{
    if (code == 0x90) {
        state = J2K_LATER_TILE_PART_HEADER;
        return true;
    }
    // Back to the start, so that another codestream may follow.
    if (code == 0xD9) {
        state = J2K_BEFORE_SOC;
        return true;
    }
    return false;
}

// The chain is handed the slice that was read; the caller gets a Slice of its own to decode from.
Templates::auto_ptr<DataIO::Slice> take(DataIO::SliceReader& reader, unsigned long long n, DataIO::Chain& raw)
{
    Templates::auto_ptr<DataIO::Slice> bytes = reader.readAligned(n);
    Templates::auto_ptr<DataIO::Slice> copy(new DataIO::Slice(*bytes));
    raw.push_back(bytes);
    return copy;
}

void readSiz(DataIO::SliceReader& reader, ImageTileSize& siz, ImageTileSize& copy)
{
    siz.raw.clear(); // what a failed parse left
    // The marker's 2 bytes and 38 bytes that Lsiz counts. Three components make Lsiz 38 + 9 = 47,
    // and their triples are the 9 bytes read below.
    Templates::auto_ptr<DataIO::Slice> head = take(reader, 40, siz.raw);
    const unsigned char* p = head->begin();
    siz.marker = be16(p);
    siz.lsiz = be16(p + 2);
    siz.rsiz = be16(p + 4);
    siz.xsiz = be32(p + 6);
    siz.ysiz = be32(p + 10);
    siz.xosiz = be32(p + 14);
    siz.yosiz = be32(p + 18);
    siz.xtsiz = be32(p + 22);
    siz.ytsiz = be32(p + 26);
    siz.xtosiz = be32(p + 30);
    siz.ytosiz = be32(p + 34);
    siz.csiz = be16(p + 38);
    // A length that does not match Csiz leaves the triples in the stream;
    // no component list of an earlier SIZ survives beside the new Csiz.
    siz.components.clear();
    if (siz.lsiz == 38u + 3u * siz.csiz) {
        Templates::auto_ptr<DataIO::Slice> triples = take(reader, 3ull * siz.csiz, siz.raw);
        const unsigned char* t = triples->begin();
        siz.components.reserve(siz.csiz);
        for (unsigned i = 0; i < siz.csiz; ++i, t += 3)
            siz.components.push_back(ComponentSize{t[0], t[1], t[2]});
    }
    // Copied field by field, all but raw: the bytes stay with siz.
    copy.marker = siz.marker;
    copy.lsiz = siz.lsiz;
    copy.rsiz = siz.rsiz;
    copy.xsiz = siz.xsiz;
    copy.ysiz = siz.ysiz;
    copy.xosiz = siz.xosiz;
    copy.yosiz = siz.yosiz;
    copy.xtsiz = siz.xtsiz;
    copy.ytsiz = siz.ytsiz;
    copy.xtosiz = siz.xtosiz;
    copy.ytosiz = siz.ytosiz;
    copy.csiz = siz.csiz;
    copy.components = siz.components;
}

// False when Lcrg does not hold whole (Xcrg, Ycrg) pairs.
bool readCrg(DataIO::SliceReader& reader, ComponentRegistration& crg, DataIO::Chain& output)
{
    // Parsed into a local first, so that crg stays as it was if the data runs out.
    ComponentRegistration fresh;
    Templates::auto_ptr<DataIO::Slice> head = take(reader, 4, fresh.raw);
    fresh.marker = be16(head->begin());
    fresh.lcrg = be16(head->begin() + 2);
    bool whole = true;
    // Lcrg counts its own 2 bytes: 14 leaves 12, three pairs, while 7 leaves 5 and gives false
    // with the body still unread. Below 6 no pair is read and the result is true.
    if (fresh.marker == 0xFF63 && fresh.lcrg >= 6) {
        const unsigned int size = fresh.lcrg - 2u;
        if (size % 4 != 0) {
            whole = false;
        } else {
            Templates::auto_ptr<DataIO::Slice> pairs = take(reader, size, fresh.raw);
            const unsigned char* p = pairs->begin();
            for (unsigned int i = 0; i < size / 4; ++i, p += 4)
                fresh.offsets.push_back(ComponentOffset{be16(p), be16(p + 2)});
        }
    }
    crg.marker = fresh.marker;
    crg.lcrg = fresh.lcrg;
    crg.offsets = fresh.offsets;
    output.push_back(fresh.raw);
    return whole;
}

// Marker, length and length - 2 bytes; false for a length below 2.
bool readPlain(DataIO::SliceReader& reader, DataIO::Chain& output)
{
    Templates::auto_ptr<DataIO::Slice> head = reader.readAligned(4);
    const unsigned short length = be16(head->begin() + 2);
    output.push_back(head);
    if (length < 2)
        return false;
    // The length counts itself, so 10 means 8 more bytes and 2 means none. If the body is cut
    // short, only the head has reached output when the exception goes out.
    DataIO::Chain body;
    reader.read(length - 2u, body);
    if (body.data_size() != length - 2u)
        VELMORA_THROW(NotEnoughData, "Not enough data to read a JPEG 2000 marker segment");
    output.push_back(body);
    return true;
}

void readSot(DataIO::SliceReader& reader, StartOfTilePart& sot, DataIO::Chain& output)
{
    Templates::auto_ptr<DataIO::Slice> head = reader.readAligned(12);
    const unsigned char* p = head->begin();
    sot.marker = be16(p);
    sot.lsot = be16(p + 2);
    sot.isot = be16(p + 4);
    sot.psot = be32(p + 6);
    sot.tpsot = p[10];
    sot.tnsot = p[11];
    output.push_back(head);
    // Psot counts from the first byte of the SOT marker and 12 bytes are read by now, so a Psot of
    // 1014 leaves 1002. At 14 or less, zero included, the search goes on right behind those 12
    // bytes.
    if (sot.psot > 14) {
        // SOD and the tile-part data, as they are.
        const unsigned long long rest = 2ull + (sot.psot - 14ull);
        DataIO::Chain data;
        reader.read(rest, data);
        const bool complete = data.data_size() == rest;
        // Pushed before the throw, so that the bytes of a cut tile-part are kept in output.
        output.push_back(data);
        if (!complete)
            VELMORA_THROW(NotEnoughData, "Not enough data to read a JPEG 2000 tile-part");
    }
}

// Carries the last two bytes across slices, since the marker may be split: a slice ending in FF
// followed by the single byte D9 still matches. Empty slices change nothing.
bool endsWithEoc(const DataIO::Chain& bytes)
{
    unsigned char last[2] = {0, 0};
    for (DataIO::Chain::const_iterator it = bytes.begin(); it != bytes.end(); ++it) {
        const DataIO::Slice& s = **it;
        if (s.size() >= 2) {
            last[0] = s.end()[-2];
            last[1] = s.end()[-1];
        } else if (s.size() == 1) {
            last[0] = last[1];
            last[1] = s.end()[-1];
        }
    }
    return last[0] == 0xFF && last[1] == 0xD9;
}

} // namespace

// A refused marker leaves the state untouched, and readHeader relies on this to go on in the main
// header.
bool checkMarker(JPEG2k_STATE& state, unsigned char code)
{
    switch (state) {
    case J2K_BEFORE_SOC:
        if (code == 0x4F) {
            state = J2K_SIZ_EXPECTED;
            return true;
        }
        return false;
    case J2K_SIZ_EXPECTED:
        if (code == 0x51) {
            state = J2K_MAIN_HEADER;
            return true;
        }
        return false;
    case J2K_MAIN_HEADER:
        if (oneOf(code, {0x52, 0x53, 0x55, 0x57, 0x5C, 0x5D, 0x5E, 0x5F, 0x60, 0x63, 0x64}))
            return true;
        if (code == 0x90) {
            state = J2K_FIRST_TILE_PART_HEADER;
            return true;
        }
        return false;
    case J2K_FIRST_TILE_PART_HEADER:
        if (oneOf(code, {0x52, 0x53, 0x58, 0x5C, 0x5D, 0x5E, 0x5F, 0x61, 0x64}))
            return true;
        if (code == 0x93) {
            state = J2K_TILE_PART_DATA;
            return true;
        }
        return tail(state, code);
    case J2K_TILE_PART_DATA:
        if (code == 0x91 || code == 0x92)
            return true;
        return tail(state, code);
    case J2K_LATER_TILE_PART_HEADER:
        if (oneOf(code, {0x5F, 0x61, 0x58, 0x64, 0x90}))
            return true;
        if (code == 0x93) {
            state = J2K_LATER_TILE_PART_DATA;
            return true;
        }
        return false;
    case J2K_LATER_TILE_PART_DATA:
        return tail(state, code);
    }
    return false;
}

Templates::auto_ptr<DataIO::Slice> readHeader(StartOfTilePart& sot, ImageTileSize& siz,
                                              CodingStyleDefault& cod, QuantisationDefault& qcd,
                                              ComponentRegistration&, JPEG2k_STATE& state, bool& invalid,
                                              DataIO::SyncWordFinder& finder, DataIO::Chain& output,
                                              DataIO::SliceReader* readerPointer, MarkersFlags& flags,
                                              ImageTileSize& sizCopy, ComponentRegistration& crg, bool)
{
    VELMORA_ASSERT(InvalidValue, readerPointer != 0, "A JPEG 2000 header needs a reader");
    DataIO::SliceReader& reader = *readerPointer;
    // Depends on the order of the enumerators: the states up to the first tile-part header must
    // have the lower values.
    while (state <= J2K_FIRST_TILE_PART_HEADER) {
        DataIO::SyncResult found;
        const bool match = finder.find(MARKER_SEARCH_LIMIT, found);
        // An invalid flag already set, by the caller or by the previous pass, still lets one
        // search run; its bytes go to output, but no segment is read.
        if (!match || invalid) {
            // The finder needs four bytes to see a marker: an EOC that ends
            // the stream shows as the last bytes passed over.
            if (!match && !invalid && reader.endOfStream() && endsWithEoc(found.data))
                state = J2K_TILE_PART_DATA;
            output.push_back(found.data);
            break;
        }
        const unsigned char code = static_cast<unsigned char>(found.word >> 8);
        const JPEG2k_STATE before = state;
        // The main header tolerates markers it does not know; in the other states an unexpected
        // one ends the parse and stays unread in the reader.
        if (!checkMarker(state, code) && before != J2K_MAIN_HEADER) {
            invalid = true;
            output.push_back(found.data);
            break;
        }
        // The bytes passed over lie before the segment, so they are pushed before it is read.
        output.push_back(found.data);
        bool sound = true;
        switch (code) {
        case 0x51:
            readSiz(reader, siz, sizCopy);
            output.push_back(siz.raw);
            break;
        case 0x52:
            cod.read(reader);
            output.push_back(cod.raw);
            // The flags are only set here, never cleared, so a later segment cannot take them
            // back.
            if (cod.scod & 0x02)
                flags.sop = true;
            if (cod.scod & 0x04)
                flags.eph = true;
            break;
        case 0x5C:
            qcd.read(reader);
            output.push_back(qcd.raw);
            break;
        case 0x63:
            sound = readCrg(reader, crg, output);
            break;
        case 0x61:
            flags.ppt = true;
            sound = readPlain(reader, output);
            break;
        case 0x58:
            flags.plt = true;
            sound = readPlain(reader, output);
            break;
        case 0x53:
        case 0x55:
        case 0x57:
        case 0x5D:
        case 0x5E:
        case 0x5F:
        case 0x60:
        case 0x91:
        case 0x64:
            sound = readPlain(reader, output);
            break;
        case 0x90:
            // This also takes the tile-part data that Psot covers, so the next search starts
            // behind it. A second SOT has moved the state to J2K_LATER_TILE_PART_HEADER, and its
            // segment is the last one read.
            readSot(reader, sot, output);
            break;
        case 0xD9:
            // checkMarker has put the state back to J2K_BEFORE_SOC or, in the main header, left it
            // alone; either would keep the loop running.
            state = J2K_TILE_PART_DATA;
            break;
        default:
            // Only the marker is taken, as SOC and SOD have no length field. Behind an unknown
            // marker the next search passes over the rest.
            output.push_back(reader.readAligned(2));
            break;
        }
        if (!sound)
            invalid = true;
    }
    return Templates::auto_ptr<DataIO::Slice>(new DataIO::Slice());
}

} // namespace JPEG2000
} // namespace Essence
} // namespace Velmora
