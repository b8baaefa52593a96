// The JPEG 2000 main header parser on opj_compress codestreams (checked
// against opj_dump) and on hand-made segments.
#include "ParserTesting.h"

#include "DataIO/SliceReader.h"
#include "DataIO/SyncWordFinder.h"
#include "Essence/JPEG2000/JPEG2000Parser.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>

using namespace Velmora;
using namespace Velmora::Essence::JPEG2000;
using namespace ParserTesting;
using VelmoraTest::hex;

namespace {

// Holds what readHeader fills or updates, so a test can look at all of it after one call. The
// members survive between calls to run: a second run on the same object goes on from the state,
// flags and output the first one left.
struct Parse {
    StartOfTilePart sot;
    ImageTileSize siz, sizCopy;
    CodingStyleDefault cod;
    QuantisationDefault qcd;
    ComponentRegistration unusedCrg, crg;
    MarkersFlags flags;
    JPEG2k_STATE state = J2K_BEFORE_SOC;
    bool invalid = false;
    DataIO::Chain output;
    // Set anew by each run to the bytes that call took from its reader, so it is no running total.
    unsigned long long consumed = 0;

    void run(DataIO::SliceReader& reader)
    {
        DataIO::SyncWordFinder finder(reader, 0xFF, 0xFF);
        // Needed because consumed is a difference of offsets, which also holds for a reader that
        // does not start at 0.
        const unsigned long long start = reader.absoluteOffset();
        Templates::auto_ptr<DataIO::Slice> result =
            readHeader(sot, siz, cod, qcd, unusedCrg, state, invalid, finder, output, &reader, flags, sizCopy,
                       crg, false);
        EXPECT_TRUE(result.get());
        EXPECT_EQ(0u, result->size());
        consumed = reader.absoluteOffset() - start;
    }

    // Cuts the bytes into slices of piece bytes, so that fields run across slice ends. With the
    // default 7, the 49-byte SIZ below, placed after SOC, is spread over eight slices.
    void run(const Bytes& bytes, size_t piece = 7)
    {
        DataIO::SliceReader reader(memorySource(bytes, piece));
        run(reader);
    }
};

// The name=value pairs of an opj_dump report, in order.
std::vector<std::pair<std::string, std::string>> dumpValues(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    const std::string textAll = all.str();
    std::vector<std::pair<std::string, std::string>> values;
    // A value ends at a comma or white space, so "x0=0, y0=0" gives two pairs. A bracketed pair
    // such as "(0,9)" is cut at its comma, which is why the step sizes are read from their own
    // line later.
    std::regex pair("([A-Za-z0-9_]+)=([^,\\s]+)");
    for (std::sregex_iterator it(textAll.begin(), textAll.end(), pair), end; it != end; ++it)
        values.emplace_back((*it)[1], (*it)[2]);
    return values;
}

// The n-th (from 0) value of a name.
std::string valueOf(const std::vector<std::pair<std::string, std::string>>& values, const std::string& name,
                    unsigned n = 0)
{
    // The && makes n count down on matching names alone. With n = 1 the first match compares 1
    // with 0 and leaves n at 0, and the second match is returned.
    for (const auto& v : values)
        if (v.first == name && n-- == 0)
            return v.second;
    ADD_FAILURE() << "no " << name;
    return "0";
}

// Base 0 lets the prefix choose the base: "0xff51" is read as hexadecimal and "64" as decimal, so
// one helper serves marker codes and sizes.
unsigned long number(const std::string& s)
{
    return std::stoul(s, nullptr, 0);
}

unsigned exponent(const std::string& s) // "2^6"
{
    return static_cast<unsigned>(std::stoul(s.substr(2)));
}

const char* const CODESTREAMS[] = {"j2k_plain.j2k",       "j2k_tiles.j2k",   "j2k_sop_eph.j2k",
                                   "j2k_plt_tlm.j2k",     "j2k_comment.j2k", "j2k_tileparts.j2k",
                                   "j2k_irreversible.j2k"};

// Names that occur more than once in a report are told apart by their position, so the lookups
// depend on the order in which the report lists them.
TEST(JPEG2000Files, HeaderFieldsAreOpjDumps)
{
    for (const char* name : CODESTREAMS) {
        SCOPED_TRACE(name);
        Parse p;
        DataIO::SliceReader reader(fileSource(fixture(name), 512));
        p.run(reader);
        EXPECT_FALSE(p.invalid);
        const auto dump = dumpValues(fixture(std::string(name) + ".dump.txt"));

        EXPECT_EQ(0xFF51, p.siz.marker);
        EXPECT_EQ(number(valueOf(dump, "x0")), p.siz.xosiz);
        EXPECT_EQ(number(valueOf(dump, "y0")), p.siz.yosiz);
        EXPECT_EQ(number(valueOf(dump, "x1")), p.siz.xsiz);
        EXPECT_EQ(number(valueOf(dump, "y1")), p.siz.ysiz);
        EXPECT_EQ(number(valueOf(dump, "tx0")), p.siz.xtosiz);
        EXPECT_EQ(number(valueOf(dump, "ty0")), p.siz.ytosiz);
        EXPECT_EQ(number(valueOf(dump, "tdx")), p.siz.xtsiz);
        EXPECT_EQ(number(valueOf(dump, "tdy")), p.siz.ytsiz);
        const unsigned components = static_cast<unsigned>(number(valueOf(dump, "numcomps")));
        EXPECT_EQ(components, p.siz.csiz);
        // Fatal because the loop below indexes components by this count; a mismatch ends the test,
        // the remaining codestreams included.
        ASSERT_EQ(components, p.siz.components.size());
        for (unsigned c = 0; c < components; ++c) {
            const ComponentSize& s = p.siz.components[c];
            EXPECT_EQ(number(valueOf(dump, "dx", c)), s.xrsiz);
            EXPECT_EQ(number(valueOf(dump, "dy", c)), s.yrsiz);
            // Ssiz keeps the precision minus one in the low seven bits and the sign in bit 7: 8
            // unsigned bits give 0x07, 8 signed bits give 0x87.
            EXPECT_EQ((number(valueOf(dump, "prec", c)) - 1) | number(valueOf(dump, "sgnd", c)) << 7, s.ssiz);
        }
        EXPECT_EQ(p.siz.xsiz, p.sizCopy.xsiz);
        EXPECT_EQ(p.siz.csiz, p.sizCopy.csiz);
        EXPECT_EQ(p.siz.components.size(), p.sizCopy.components.size());

        // COD: Scod, then SGcod (progression, layers, colour transform),
        // then SPcod (levels, code-block sizes, style, transform).
        EXPECT_EQ(0xFF52, p.cod.marker);
        EXPECT_EQ(number(valueOf(dump, "csty", 0)), p.cod.scod);
        // SGcod is compared as one 32-bit number: 00 00 01 01 has progression 0, layers 0x0001 in
        // the middle 16 bits and colour transform 1.
        EXPECT_EQ(number(valueOf(dump, "prg")), p.cod.sGcod >> 24);
        EXPECT_EQ(number(valueOf(dump, "numlayers")), p.cod.sGcod >> 8 & 0xFFFF);
        EXPECT_EQ(number(valueOf(dump, "mct")), p.cod.sGcod & 0xFF);
        ASSERT_GE(p.cod.spcod.size(), 5u);
        const unsigned char* spcod = p.cod.spcod.begin();
        // SPcod stores decomposition levels, one fewer than the resolutions: 6 resolutions are
        // stored as 5.
        EXPECT_EQ(number(valueOf(dump, "numresolutions")) - 1, spcod[0]);
        // Code-block sizes are stored as the exponent minus 2, so 2^6, a width of 64, is stored as
        // 4.
        EXPECT_EQ(exponent(valueOf(dump, "cblkw")) - 2, spcod[1]);
        EXPECT_EQ(exponent(valueOf(dump, "cblkh")) - 2, spcod[2]);
        EXPECT_EQ(number(valueOf(dump, "cblksty")), spcod[3]);
        EXPECT_EQ(number(valueOf(dump, "qmfbid")), spcod[4]);
        // Lcod counts itself (2), Scod (1) and SGcod (4); what is left is SPcod. An Lcod of 12
        // leaves 5 bytes.
        EXPECT_EQ(p.cod.lcod - 7u, p.cod.spcod.size());

        // QCD: style and guard bits, then the step sizes.
        EXPECT_EQ(0xFF5C, p.qcd.marker);
        const unsigned style = static_cast<unsigned>(number(valueOf(dump, "qntsty")));
        // The low five bits hold the style and the top three the guard bits: 0x40 means style 0
        // with 2 guard bits.
        EXPECT_EQ(style, p.qcd.sqcd & 0x1Fu);
        EXPECT_EQ(number(valueOf(dump, "numgbits")), p.qcd.sqcd >> 5u);
        EXPECT_EQ(p.qcd.lqcd - 3u, p.qcd.spqcd.size());
        const unsigned char* steps = p.qcd.spqcd.begin();
        std::string listed;
        {
            std::ifstream in(fixture(std::string(name) + ".dump.txt"));
            for (std::string line; std::getline(in, line);)
                if (line.find("stepsizes") != std::string::npos) {
                    listed = line.substr(line.find('=') + 1);
                    break;
                }
        }
        std::regex stepPair("\\((\\d+),(\\d+)\\)");
        unsigned i = 0;
        for (std::sregex_iterator it(listed.begin(), listed.end(), stepPair), end; it != end; ++it, ++i) {
            const unsigned mantissa = static_cast<unsigned>(std::stoul((*it)[1])),
                           exp = static_cast<unsigned>(std::stoul((*it)[2]));
            if (style == 0) {
                ASSERT_LT(i, p.qcd.spqcd.size());
                // Style 0 has one byte per step with the exponent in the top five bits, so
                // exponent 9 is stored as 0x48.
                EXPECT_EQ(exp << 3, steps[i]);
            } else if (style == 2) {
                ASSERT_LT(2 * i + 1, p.qcd.spqcd.size());
                // Style 2 has two bytes per step, five bits of exponent above eleven of mantissa.
                // Exponent 8 with mantissa 0 is 0x4000, the bytes 40 00.
                EXPECT_EQ(exp << 11 | mantissa, static_cast<unsigned>(steps[2 * i] << 8 | steps[2 * i + 1]));
            }
        }
        // Without this, a report whose pairs the pattern fails to match would pass with no step
        // compared.
        EXPECT_GT(i, 0u);

        // The last SOT read: the first, or with several tile-parts the next.
        EXPECT_EQ(0xFF90, p.sot.marker);
        EXPECT_EQ(10, p.sot.lsot);
        // Psot counts from the SOT marker: 12 bytes of SOT segment and 2 of SOD make 14, so a
        // larger value means the tile-part holds something more.
        EXPECT_GT(p.sot.psot, 14u);

        // opj_dump's marker list: segment lengths and positions.
        const Bytes file = readFile(fixture(name));
        unsigned markers = 0;
        for (size_t i = 0; i + 2 < dump.size(); ++i) {
            if (dump[i].first != "type" || dump[i + 1].first != "pos" || dump[i + 2].first != "len")
                continue;
            const unsigned long type = number(dump[i].second), pos = number(dump[i + 1].second),
                                len = number(dump[i + 2].second);
            ASSERT_LT(pos + 1, file.size());
            EXPECT_EQ(type, static_cast<unsigned long>(file[pos] << 8 | file[pos + 1]));
            // The report's length includes the two marker bytes, which the L fields leave out:
            // Lcod 12 is listed as 14. For other markers len is compared with itself, so what is
            // checked there is the marker code at pos.
            const unsigned decoded = type == 0xFF51   ? p.siz.lsiz + 2u
                                     : type == 0xFF52 ? p.cod.lcod + 2u
                                     : type == 0xFF5C ? p.qcd.lqcd + 2u
                                                      : static_cast<unsigned>(len);
            EXPECT_EQ(len, decoded) << std::hex << type;
            ++markers;
        }
        EXPECT_GE(markers, 4u);
        // "Main header start position=", then "Main header end position=".
        const size_t mainEnd = number(valueOf(dump, "position", 1));
        EXPECT_EQ(0xFF90, file[mainEnd] << 8 | file[mainEnd + 1]);

        // Everything consumed went to the output, in order.
        EXPECT_EQ(Bytes(file.begin(), file.begin() + p.consumed), bytesOf(p.output));
    }
}

// Each file gets a new Parse, since flags once set stay set. The plt flag does not follow the file
// name: it is expected set for j2k_plt_psot0.j2k and clear for j2k_plt_tlm.j2k.
TEST(JPEG2000Files, MarkerFlags)
{
    struct Case {
        const char* name;
        bool ppt, plt, sop, eph;
    } cases[] = {
        {"j2k_plain.j2k", false, false, false, false},    {"j2k_sop_eph.j2k", false, false, true, true},
        {"j2k_plt_psot0.j2k", false, true, false, false}, {"j2k_ppt.j2k", true, false, false, false},
        {"j2k_plt_tlm.j2k", false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Parse p;
        p.run(readFile(fixture(c.name)), 100);
        EXPECT_FALSE(p.invalid);
        EXPECT_EQ(c.ppt, p.flags.ppt);
        EXPECT_EQ(c.plt, p.flags.plt);
        EXPECT_EQ(c.sop, p.flags.sop);
        EXPECT_EQ(c.eph, p.flags.eph);
    }
}

// Runs the parser twice on one Parse: the first call must stop at the place the case gives, and
// the second gets the remaining bytes and must take none of them in the state the first one left.
TEST(JPEG2000Files, StopsWhereTheTilePartEnds)
{
    struct Case {
        const char* name;
        JPEG2k_STATE state;
        // Bytes left unread: the rest after the first tile-part, or after SOD.
        bool wholeFile;
    } cases[] = {
        // One tile: the tile-part, then EOC at the end of the stream.
        {"j2k_plain.j2k", J2K_TILE_PART_DATA, true},
        // Several tiles: the next SOT and its tile-part are read too.
        {"j2k_tiles.j2k", J2K_LATER_TILE_PART_HEADER, false},
        // Psot 0: up to SOD.
        {"j2k_plt_psot0.j2k", J2K_TILE_PART_DATA, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = readFile(fixture(c.name));
        Parse p;
        p.run(file, 64);
        EXPECT_EQ(c.state, p.state);
        EXPECT_EQ(c.wholeFile, p.consumed == file.size());
        const Bytes out = bytesOf(p.output);
        EXPECT_EQ(Bytes(file.begin(), file.begin() + p.consumed), out);
        if (std::string(c.name) == "j2k_plt_psot0.j2k") {
            EXPECT_EQ(hex("FF 93"), Bytes(out.end() - 2, out.end()));
        }
        // A further call reads nothing.
        DataIO::SliceReader reader(memorySource(Bytes(file.begin() + p.consumed, file.end())));
        // Taken before the second run, which shares p.output and would make it grow if it copied
        // anything.
        const unsigned long long before = p.output.data_size();
        p.run(reader);
        EXPECT_EQ(0u, p.consumed);
        EXPECT_EQ(before, p.output.data_size());
    }
}

TEST(JPEG2000Files, HandMadeComponentRegistration)
{
    Parse p;
    p.run(readFile(fixture("j2k_crg.j2k")), 13);
    EXPECT_FALSE(p.invalid);
    EXPECT_EQ(0xFF63, p.crg.marker);
    // Lcrg 14 is its own two bytes plus three pairs of 16-bit offsets. The offsets are in units of
    // 1/65536 of the sample spacing, so 32768 is half a sample.
    EXPECT_EQ(14, p.crg.lcrg);
    ASSERT_EQ(3u, p.crg.offsets.size());
    EXPECT_EQ(0, p.crg.offsets[0].xcrg);
    EXPECT_EQ(32768, p.crg.offsets[1].xcrg);
    EXPECT_EQ(0, p.crg.offsets[1].ycrg);
    EXPECT_EQ(32768, p.crg.offsets[2].ycrg);
    EXPECT_EQ(0u, p.unusedCrg.offsets.size());
}

// The code is the byte after 0xFF. A stream of SOC 4F, SIZ 51, SOT 90, SOD 93, then SOT 90 and SOD
// 93 of a further tile-part and EOC D9 goes through states 0 to 6 in order and back to 0. In the
// refused rows the state stays as it was.
TEST(JPEG2000, CheckMarkerTable)
{
    struct Case {
        int state;
        unsigned char code;
        bool accepted;
        int after;
    } cases[] = {
        {0, 0x4F, true, 1},  {0, 0x51, false, 0}, {1, 0x51, true, 2},  {1, 0x52, false, 1},
        {2, 0x52, true, 2},  {2, 0x53, true, 2},  {2, 0x55, true, 2},  {2, 0x57, true, 2},
        {2, 0x5C, true, 2},  {2, 0x5D, true, 2},  {2, 0x5E, true, 2},  {2, 0x5F, true, 2},
        {2, 0x60, true, 2},  {2, 0x63, true, 2},  {2, 0x64, true, 2},  {2, 0x90, true, 3},
        {2, 0x93, false, 2}, {2, 0x58, false, 2}, {2, 0x61, false, 2}, {2, 0xD9, false, 2},
        {3, 0x52, true, 3},  {3, 0x58, true, 3},  {3, 0x61, true, 3},  {3, 0x64, true, 3},
        {3, 0x55, false, 3}, {3, 0x93, true, 4},  {3, 0x90, true, 5},  {3, 0xD9, true, 0},
        {4, 0x91, true, 4},  {4, 0x92, true, 4},  {4, 0x90, true, 5},  {4, 0xD9, true, 0},
        {4, 0x52, false, 4}, {5, 0x5F, true, 5},  {5, 0x61, true, 5},  {5, 0x58, true, 5},
        {5, 0x64, true, 5},  {5, 0x90, true, 5},  {5, 0x93, true, 6},  {5, 0xD9, false, 5},
        {5, 0x52, false, 5}, {6, 0x90, true, 5},  {6, 0xD9, true, 0},  {6, 0x91, false, 6},
        {7, 0x4F, false, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state << " code " << std::hex << int(c.code));
        JPEG2k_STATE state = static_cast<JPEG2k_STATE>(c.state);
        EXPECT_EQ(c.accepted, checkMarker(state, c.code));
        EXPECT_EQ(c.after, static_cast<int>(state));
    }
}

// A main header: SOC, SIZ of three 8-bit components, COD, QCD.
const char* const SOC = "FF 4F";
// Lsiz 0x2F is 47: 38 fixed bytes and three bytes for each of three components. The image and its
// single tile are 64 by 48, and 07 01 01 means 8 unsigned bits without subsampling.
const char* const SIZ = "FF 51 00 2F 00 00  00 00 00 40 00 00 00 30 00 00 00 00 00 00 00 00"
                        " 00 00 00 40 00 00 00 30 00 00 00 00 00 00 00 00 00 03  07 01 01 07 01 01 07 01 01";
const char* const COD = "FF 52 00 0C 00 00 00 01 01 05 04 04 00 01";
const char* const QCD = "FF 5C 00 04 40 48";

Bytes header(std::initializer_list<const char*> parts)
{
    Bytes out;
    for (const char* p : parts)
        out = concat({out, hex(p)});
    return out;
}

TEST(JPEG2000, HandMadeHeaders)
{
    {
        SCOPED_TRACE("first marker not SOC");
        Parse p;
        const Bytes bytes = header({"00 11", SIZ, COD});
        p.run(bytes);
        EXPECT_TRUE(p.invalid);
        // The two bytes taken as a marker are copied before the parse gives up; SIZ and COD do not
        // reach the output.
        EXPECT_EQ(hex("00 11"), bytesOf(p.output));
    }
    {
        SCOPED_TRACE("SOD in the main header is copied, state stays");
        Parse p;
        const Bytes bytes =
            header({SOC, SIZ, "FF 93", COD, QCD, "FF 90 00 0A 00 00 00 00 00 00 00 01", "FF 93 12 34"});
        p.run(bytes, 3);
        EXPECT_FALSE(p.invalid);
        EXPECT_EQ(J2K_TILE_PART_DATA, p.state);
        // The last two bytes, 12 34, lie after the SOD that ends the parse; with Psot 0 they are
        // not copied.
        EXPECT_EQ(Bytes(bytes.begin(), bytes.end() - 2), bytesOf(p.output));
        EXPECT_EQ(0u, p.sot.psot);
        EXPECT_EQ(1, p.sot.tnsot);
    }
    {
        SCOPED_TRACE("SOP and EPH stay set after a later COD");
        Parse p;
        // Scod 06 sets bit 1 for SOP and bit 2 for EPH. The later COD replaces the stored Scod
        // with 0, but the flags remember the first.
        p.run(header({SOC, SIZ, "FF 52 00 0C 06 00 00 01 01 05 04 04 00 01", COD, QCD}));
        EXPECT_TRUE(p.flags.sop);
        EXPECT_TRUE(p.flags.eph);
        EXPECT_EQ(0, p.cod.scod);
    }
    {
        SCOPED_TRACE("SIZ whose length does not match Csiz");
        Parse p;
        // A good SIZ first, then one with Lsiz 48: its triples stay in the
        // stream and no component of the first survives.
        std::string longer = SIZ;
        // The first 00 2F in the text is Lsiz, so the length now says 48 while Csiz 3 calls for 38
        // + 3 * 3 = 47.
        longer.replace(longer.find("00 2F"), 5, "00 30");
        p.run(header({SOC, SIZ, longer.c_str(), COD, QCD}));
        EXPECT_EQ(3, p.siz.csiz);
        EXPECT_EQ(48, p.siz.lsiz);
        EXPECT_TRUE(p.siz.components.empty());
        EXPECT_TRUE(p.sizCopy.components.empty());
    }
    // A segment length counts its own two bytes, so 0 and 1 are too small. The CRG length 8 leaves
    // 6 bytes, which is one pair of 4 bytes and half of another.
    struct Invalid {
        const char* name;
        const char* segment;
    } invalid[] = {
        {"plain segment of length 0", "FF 64 00 00 01 02"},
        {"plain segment of length 1", "FF 5D 00 01 01 02"},
        {"CRG pairs not whole", "FF 63 00 08 00 00 00 00 00 00"},
    };
    for (const Invalid& c : invalid) {
        SCOPED_TRACE(c.name);
        Parse p;
        const Bytes bytes = header({SOC, SIZ, COD, c.segment, QCD});
        p.run(bytes);
        EXPECT_TRUE(p.invalid);
        EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + p.consumed), bytesOf(p.output));
        // QCD stands behind the damaged segment, so its marker still being 0 shows that the parse
        // stopped before it.
        EXPECT_EQ(0u, p.qcd.marker);
    }
}

// Lcod 7 leaves no SPcod, Lcod 11 leaves 4 bytes where 5 are accepted, and Lqcd 3 leaves no step
// size. These cases expect an exception, where the damaged segments of the test above expect the
// invalid flag.
TEST(JPEG2000, ShortCodingStyleAndQuantisationThrow)
{
    struct Case {
        const char* name;
        const char* segment;
        const char* message;
    } cases[] = {
        {"Lcod 7", "FF 52 00 07 00 00 00 01 01 05 04 04 00 01",
         "lcod > (sizeof (lcod) + sizeof (scod) + sizeof (sGcod)): Coding Style Default has an invalid SPcod "
         "value."},
        {"Lcod 11", "FF 52 00 0B 00 00 00 01 01 05 04 04 00 01",
         "spcodSize >= MINIMUM_CODINGSTYLEDEFAULT_SPCOD_SIZE: Coding Style Default has an invalid SPcod "
         "value."},
        {"Lqcd 3", "FF 5C 00 03 40 48",
         "lqcd > (sizeof (lqcd) + sizeof (sqcd)): Quantisation Default has an invalid SPgcd value."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Parse p;
        try {
            p.run(header({SOC, SIZ, c.segment}));
            ADD_FAILURE() << "no exception";
        } catch (const Exceptions::InvalidFormat& e) {
            EXPECT_EQ(c.message, messageOf(e));
        }
    }
    Parse truncated;
    // Lsiz promises 47 bytes but the stream ends after 4 of them.
    EXPECT_THROW(truncated.run(header({SOC, "FF 51 00 2F 00 00"})), Exceptions::NotEnoughData);
}

} // namespace
