// PES headers and the PES parser, on hand-made packets and on program and
// transport streams written by ffmpeg.
#include "ParserTesting.h"

#include "DataIO/BufferSliceSource.h"
#include "DataIO/Memory/MemoryBlockFactory.h"
#include "DataIO/SliceReader.h"
#include "Essence/MPEG/PESParser.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

using namespace Velmora;
using namespace ParserTesting;
using Essence::MPEG::PESParser;
using VelmoraTest::hex;

namespace {

// A PTS has 33 bits, at most 0x1FFFFFFFF, so all ones can stand for none. readHeader leaves its
// argument alone when the header has no time stamp, which is why callers set this first.
const unsigned long long NO_PTS = ~0ULL;

struct HeaderCase {
    const char* name;
    const char* header; // the bytes after the six-byte packet start
    unsigned int consumed;
    unsigned long long pts;
};

// 21 00 05 BF 21 carries its value between marker bits: 0 from the first byte, 0x0005 >> 1 = 2
// from the next two and 0xBF21 >> 1 = 24464 from the last two, so 2 * 32768 + 24464 = 90000. The
// DTS beside it is 45000, so a mix-up would show. An MPEG-2 header is three bytes plus the count
// in its third byte: 80 C0 0A gives 13.
const HeaderCase HEADER_CASES[] = {
    {"MPEG-2 PTS and DTS", "80 C0 0A 31 00 05 BF 21 11 00 03 5F 91", 13, 90000},
    {"MPEG-2 no time stamps", "80 00 00", 3, NO_PTS},
    {"MPEG-2 PTS with header stuffing", "80 80 07 21 00 05 BF 21 FF FF", 10, 90000},
    {"MPEG-2 extension bytes only", "80 01 02 AB CD", 5, NO_PTS},
    {"MPEG-1 stuffing, STD, PTS", "FF FF 40 00 21 00 05 BF 21", 9, 90000},
    {"MPEG-1 PTS and DTS", "31 00 05 BF 21 11 00 03 5F 91", 10, 90000},
    {"MPEG-1 no time stamp after stuffing", "FF 0F", 2, NO_PTS},
    {"MPEG-1 high PTS bits", "2F FF FF FF FF", 5, 0x1FFFFFFFFULL},
};

TEST(PESReadHeader, ConsumesTheHeaderAndReadsThePTS)
{
    for (const HeaderCase& c : HEADER_CASES) {
        SCOPED_TRACE(c.name);
        // A payload byte follows the header: the reader must stop at it.
        DataIO::SliceReader reader(memorySource(concat({hex(c.header), hex("AA BB")}), 3));
        unsigned long long pts = NO_PTS;
        EXPECT_EQ(c.consumed, Essence::MPEG::readHeader(reader, nullptr, pts));
        EXPECT_EQ(c.pts, pts);
        // AA here means that neither too few nor too many bytes were taken: one too many would
        // give BB.
        Templates::auto_ptr<DataIO::Slice> next = reader.readAligned(1);
        EXPECT_EQ(0xAA, *next->begin());
    }
}

// The exception type tells two kinds of damage apart: header fields that contradict each other
// give InvalidFormat, even with all bytes present, and a source that ends inside the header gives
// NotEnoughData.
TEST(PESReadHeader, DamagedHeadersThrow)
{
    struct Case {
        const char* name;
        const char* header;
        bool notEnoughData;
    } cases[] = {
        // PES_header_data_length 2 cannot hold the 5 bytes of the PTS.
        {"length below its PTS", "80 80 02 21 00 05 BF 21 00 00", false},
        {"length 0 with PTS flags", "80 C0 00 31 00 05 BF 21 11 00 03 5F 91", false},
        {"truncated PTS", "80 80 05 21 00", true},
        {"truncated header data", "80 00 05 FF", true},
        {"truncated STD field", "FF 40", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataIO::SliceReader reader(memorySource(hex(c.header), 2));
        unsigned long long pts = 0;
        if (c.notEnoughData)
            EXPECT_THROW(Essence::MPEG::readHeader(reader, nullptr, pts), Exceptions::NotEnoughData);
        else
            EXPECT_THROW(Essence::MPEG::readHeader(reader, nullptr, pts), Exceptions::InvalidFormat);
    }
}

// An independent walk of a program stream's packets: position, stream id,
// total size and header size (after the six opening bytes) of every PES.
struct Packet {
    size_t pos;
    unsigned id;
    size_t size;
    // Stays 0 for ids that the walk gives no PES header, such as padding and system headers; the
    // time stamp test leaves those out.
    size_t header;
};

// Expects at to point just past the six opening bytes, with a complete header there. Stuffing
// bytes FF are counted first, then a two-byte STD field marked by the top bits 01, then 5 bytes
// for a PTS, 10 for PTS and DTS, or one byte for neither. FF FF 40 00 21 and four more bytes give
// 2 + 2 + 5 = 9.
size_t mpeg1HeaderSize(const Bytes& b, size_t at)
{
    size_t n = 0;
    while (b[at + n] == 0xFF)
        ++n;
    if ((b[at + n] & 0xC0) == 0x40)
        n += 2;
    const unsigned kind = b[at + n] >> 4;
    return n + (kind == 2 ? 5 : kind == 3 ? 10 : 1);
}

std::vector<Packet> walkProgramStream(const Bytes& b)
{
    std::vector<Packet> packets;
    size_t at = 0;
    while (at + 4 <= b.size()) {
        EXPECT_TRUE(b[at] == 0 && b[at + 1] == 0 && b[at + 2] == 1) << "no start code at " << at;
        const unsigned id = b[at + 3];
        if (id == 0xB9)
            break;
        if (id == 0xBA) {
            // Pack headers have no length field. The MPEG-2 form, with top bits 01, is 14 bytes
            // plus the stuffing count in the low three bits of byte 13; the MPEG-1 form is 12.
            at += (b[at + 4] & 0xC0) == 0x40 ? 14 + (b[at + 13] & 7) : 12;
            continue;
        }
        // The length leaves out the six opening bytes, so they are added for the step to the next
        // packet. The walk relies on bounded packets, since a length of 0 gives no end to step to.
        const size_t length = static_cast<size_t>(b[at + 4]) << 8 | b[at + 5];
        size_t header = 0;
        // Private stream 1 and ids from 0xC0 up are taken to carry a PES header. Top bits 10 mark
        // the MPEG-2 form, whose third byte counts the bytes after it.
        if (id == 0xBD || id >= 0xC0)
            header = (b[at + 6] & 0xC0) == 0x80 ? 3 + b[at + 8] : mpeg1HeaderSize(b, at + 6);
        packets.push_back(Packet{at, id, 6 + length, header});
        at += 6 + length;
    }
    return packets;
}

// Reads to the end and checks that absoluteOffset moved by exactly the bytes handed out. Measuring
// from the current offset lets a test call it after a skip or earlier reads.
Bytes drain(PESParser& parser)
{
    const unsigned long long start = parser.absoluteOffset();
    Bytes out;
    for (;;) {
        Templates::auto_ptr<DataIO::Slice> s = parser.read(1 << 20);
        if (!s.get())
            break;
        out.insert(out.end(), s->begin(), s->end());
    }
    EXPECT_TRUE(parser.endOfStream());
    EXPECT_EQ(start + out.size(), parser.absoluteOffset());
    return out;
}

const char* const PROGRAM_STREAMS[] = {"ps_mpeg1.mpg", "ps_vob.vob"};

// The two block sizes put the block ends at different places in packets and headers; the output
// must not depend on them.
TEST(PESParserFiles, LockedOnVideoGivesFfmpegsElementaryStream)
{
    for (const char* name : PROGRAM_STREAMS) {
        SCOPED_TRACE(name);
        for (unsigned long long block : {4096ULL, 1000ULL}) {
            PESParser parser(fileSource(fixture(name), block), 1 << 20, false);
            EXPECT_EQ(readFile(fixture(std::string(name) + ".video")), drain(parser));
        }
    }
}

TEST(PESParserFiles, PassThroughKeepsEveryByteBetweenVideoPackets)
{
    for (const char* name : PROGRAM_STREAMS) {
        SCOPED_TRACE(name);
        const Bytes file = readFile(fixture(name));
        // From the first video packet to the end of the last, without the
        // video packet headers: audio packets and pack headers stay.
        Bytes expected;
        // 0 means that no video packet has been seen yet, so whatever precedes the first one is
        // left out.
        size_t end = 0;
        unsigned audio = 0;
        for (const Packet& p : walkProgramStream(file)) {
            if (p.id == 0xC0)
                ++audio;
            if (p.id != 0xE0)
                continue;
            if (end != 0)
                expected.insert(expected.end(), file.begin() + end, file.begin() + p.pos);
            expected.insert(expected.end(), file.begin() + p.pos + 6 + p.header,
                            file.begin() + p.pos + p.size);
            end = p.pos + p.size;
        }
        // Pass-through shows its effect on the packets between the video, so the file must hold
        // some audio for this test to mean anything.
        ASSERT_GT(audio, 3u);
        PESParser parser(fileSource(fixture(name)), 1 << 20, true);
        const Bytes out = drain(parser);
        EXPECT_EQ(expected, out);
        EXPECT_GT(out.size(), readFile(fixture(std::string(name) + ".video")).size());
    }
}

TEST(PESParserFiles, EveryTimeStampIsFfprobes)
{
    for (const char* name : PROGRAM_STREAMS) {
        SCOPED_TRACE(name);
        const Bytes file = readFile(fixture(name));
        std::map<size_t, unsigned long long> ptsAt;
        for (const Packet& p : walkProgramStream(file)) {
            if (p.header == 0)
                continue;
            Bytes rest(file.begin() + p.pos + 6, file.begin() + p.pos + p.size);
            DataIO::SliceReader reader(memorySource(rest, 5));
            unsigned long long pts = NO_PTS;
            // Also sets the walk's header size against the parser's, so a disagreement between the
            // two shows here.
            EXPECT_EQ(p.header, Essence::MPEG::readHeader(reader, nullptr, pts));
            if (pts != NO_PTS)
                ptsAt[p.pos] = pts;
        }
        unsigned checked = 0;
        for (const auto& row : csv(fixture(std::string(name) + ".packets.csv"))) {
            // stream_index, pts, size, pos
            if (row[1] == "N/A" || row[3] == "N/A")
                continue;
            const size_t pos = std::stoul(row[3]);
            // Fatal because the [] on the next line would insert a 0 for a missing key and hide
            // the cause.
            ASSERT_EQ(1u, ptsAt.count(pos)) << "no time stamp at " << pos;
            EXPECT_EQ(std::stoull(row[1]), ptsAt[pos]) << "at " << pos;
            ++checked;
        }
        EXPECT_GT(checked, 5u);

        // The parser reports the time stamp of the packet it loaded last.
        PESParser parser(fileSource(fixture(name)), 1 << 20, false);
        parser.read(0);
        size_t firstVideo = 0;
        for (const Packet& p : walkProgramStream(file))
            if (p.id == 0xE0 && !firstVideo)
                firstVideo = p.pos;
        EXPECT_EQ(ptsAt[firstVideo], parser.pts());
    }
}

// The PES packets of one PID of a transport stream, back to back.
Bytes pesOfPid(const Bytes& ts, unsigned pid)
{
    Bytes pes;
    for (size_t at = 0; at + 188 <= ts.size(); at += 188) {
        EXPECT_EQ(0x47, ts[at]);
        // The PID has 13 bits, the low five of byte 1 above the eight of byte 2: 01 and 00 give
        // 0x100.
        if ((static_cast<unsigned>(ts[at + 1] & 0x1F) << 8 | ts[at + 2]) != pid)
            continue;
        // Bit 0 of this field means that a payload is present, bit 1 that an adaptation field
        // comes before it.
        const unsigned control = ts[at + 3] >> 4 & 3;
        if (!(control & 1))
            continue;
        // The payload starts after the 4-byte header and, if present, the adaptation field, which
        // is its length byte plus that many bytes: a length of 7 puts the payload at 4 + 1 + 7 =
        // 12.
        const size_t payload = 4 + (control & 2 ? 1 + ts[at + 4] : 0);
        pes.insert(pes.end(), ts.begin() + at + payload, ts.begin() + at + 188);
    }
    return pes;
}

TEST(PESParserFiles, UnboundedPacketsOfATransportStreamRunToTheNextPacket)
{
    const Bytes pes = pesOfPid(readFile(fixture("ts_mpeg2.ts")), 0x100);
    ASSERT_GT(pes.size(), 100u);
    // The length 00 00 marks the packet as unbounded; with a bounded first packet the test would
    // miss the case it is for.
    ASSERT_EQ(hex("00 00 01 E0 00 00"), Bytes(pes.begin(), pes.begin() + 6));
    PESParser parser(memorySource(pes, 1000), 1 << 20, false);
    EXPECT_EQ(readFile(fixture("ts_mpeg2.ts.video")), drain(parser));
}

Bytes packet(unsigned id, const Bytes& header, const Bytes& payload)
{
    // The length covers header and payload but not the six opening bytes: 3 + 2 bytes give 00 05.
    // It has to fit 16 bits, and 0 would mean an unbounded packet.
    const size_t length = header.size() + payload.size();
    return concat({hex("00 00 01"),
                   Bytes{static_cast<unsigned char>(id), static_cast<unsigned char>(length >> 8),
                         static_cast<unsigned char>(length)},
                   header, payload});
}

Bytes filled(size_t n, unsigned char value)
{
    return Bytes(n, value);
}

// The first PES packet chooses the stream that is followed: the padding case locks on 0xBE, so the
// 01 of the later 0xE0 packet is not expected. Without pass-through, packets of other streams are
// dropped, except inside an unbounded packet, which runs on to the next packet of the locked
// stream and so takes the audio packet in as payload.
TEST(PESParser, LocksOnTheFirstPESStreamAfterPackAndSystemHeaders)
{
    const Bytes audio = packet(0xC0, hex("80 00 00"), hex("C1 C2"));
    struct Case {
        const char* name;
        Bytes stream;
        // Limits one search for a start code, not the whole stream. With 5 and the gap 11 22 33 44
        // 55 66 77, the first search fails after 55 and its bytes are dropped; the next passes
        // over 66 77 and finds the packet, so pass-through gives 01 66 77 02.
        unsigned long long maximumSkip;
        bool passThrough;
        Bytes expected;
    } cases[] = {
        {"video after pack and system headers, audio dropped",
         concat({hex("00 00 01 BA 44 00 04 00 04 01 01 89 C3 F8"), hex("00 00 01 BB 00 03 80 00 01"),
                 packet(0xE0, hex("80 80 05 21 00 05 BF 21"), hex("01 02 03")), audio,
                 packet(0xE0, hex("80 00 00"), hex("04 05"))}),
         64, false, hex("01 02 03 04 05")},
        {"pass-through hands out the audio packet",
         concat({packet(0xE0, hex("80 00 00"), hex("01")), audio, packet(0xE0, hex("80 00 00"), hex("02"))}),
         64, true, concat({hex("01"), audio, hex("02")})},
        // The unbounded packet runs to the next video packet, the audio
        // packet inside it included; pass-through adds the one before it.
        {"pass-through before an unbounded packet",
         concat({packet(0xE0, hex("80 00 00"), hex("01")), audio, hex("00 00 01 E0 00 00 80 00 00 02 03"),
                 audio, packet(0xE0, hex("80 00 00"), hex("04"))}),
         64, true, concat({hex("01"), audio, hex("02 03"), audio, hex("04")})},
        {"unbounded packet without pass-through",
         concat({packet(0xE0, hex("80 00 00"), hex("01")), audio, hex("00 00 01 E0 00 00 80 00 00 02 03"),
                 audio, packet(0xE0, hex("80 00 00"), hex("04"))}),
         64, false, concat({hex("01 02 03"), audio, hex("04")})},
        // Each search passes over at most 5 bytes; what the failed one
        // passed over is dropped.
        {"a gap within the maximum skip is passed through",
         concat({packet(0xE0, hex("80 00 00"), hex("01")), hex("11 22 33 44 55"),
                 packet(0xE0, hex("80 00 00"), hex("02"))}),
         5, true, hex("01 11 22 33 44 55 02")},
        {"a gap longer than the maximum skip loses its start",
         concat({packet(0xE0, hex("80 00 00"), hex("01")), hex("11 22 33 44 55 66 77"),
                 packet(0xE0, hex("80 00 00"), hex("02"))}),
         5, true, hex("01 66 77 02")},
        {"padding stream taken without header parsing",
         concat({hex("00 00 01 BA 44 00 04 00 04 01 01 89 C3 F8"), packet(0xBE, {}, hex("FF 80 00 FF")),
                 packet(0xE0, hex("80 00 00"), hex("01"))}),
         64, false, hex("FF 80 00 FF")},
        {"a packet without payload is passed",
         concat({packet(0xE0, hex("80 00 00"), {}), packet(0xE0, hex("80 00 01 FF"), hex("07"))}), 64, false,
         hex("07")},
        {"junk before and after",
         concat({hex("12 34 00 00"), packet(0xE0, hex("0F"), hex("09 08")), hex("00 00 01")}), 64, false,
         hex("09 08")},
        {"no skip allowed: junk between packets is dropped and the parse moves on",
         concat({packet(0xE0, hex("80 00 00"), hex("01")), hex("55 55 55 55 55"),
                 packet(0xE0, hex("80 00 00"), hex("02"))}),
         0, false, hex("01 02")},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every cut of the packets and gaps into slices, and one slice.
        std::vector<size_t> pieces = {4096};
        for (size_t piece = 1; piece <= 24; ++piece)
            pieces.push_back(piece);
        for (size_t piece : pieces) {
            SCOPED_TRACE(piece);
            PESParser parser(memorySource(c.stream, piece), c.maximumSkip, c.passThrough);
            EXPECT_EQ(c.expected, drain(parser));
        }
    }
}

// The parts hold 10 to 14 bytes, each with its own value, 60 in all. Skipping 25 passes the first
// two (21) and 4 bytes of the third, which leaves 35. A maximum skip of 0 is enough because the
// packets touch.
TEST(PESParser, SkipDropsPayloadAcrossPackets)
{
    Bytes stream;
    Bytes payload;
    for (int i = 0; i < 5; ++i) {
        Bytes part = filled(10 + i, static_cast<unsigned char>(i + 1));
        stream = concat({stream, packet(0xE0, hex("80 00 00"), part)});
        payload = concat({payload, part});
    }
    PESParser parser(memorySource(stream, 4), 0, false);
    EXPECT_EQ(25u, parser.skip(25));
    // The offset counts payload handed out or skipped; packet headers are not in it.
    EXPECT_EQ(25u, parser.absoluteOffset());
    EXPECT_EQ(Bytes(payload.begin() + 25, payload.end()), drain(parser));
    EXPECT_EQ(0u, parser.skip(10));
    EXPECT_FALSE(parser.read(1).get());
}

TEST(PESParser, DamagedStreamsThrow)
{
    {
        SCOPED_TRACE("header longer than the packet");
        // PES_packet_length 2, header of 8 bytes.
        PESParser parser(memorySource(hex("00 00 01 E0 00 02 80 80 05 21 00 05 BF 21 00 00 00 00")), 64,
                         false);
        // The flags ask for 3 + 5 header bytes and the packet length allows 2. The bytes do follow
        // in the stream, so this is a format error and not a lack of data.
        EXPECT_THROW(parser.read(1), Exceptions::InvalidFormat);
    }
    {
        SCOPED_TRACE("truncated payload");
        Bytes whole = packet(0xE0, hex("80 00 00"), filled(20, 1));
        whole.resize(whole.size() - 5);
        PESParser parser(memorySource(whole), 64, false);
        EXPECT_THROW(parser.read(1), Exceptions::NotEnoughData);
    }
    {
        SCOPED_TRACE("no start code");
        // The maximum skip of 1000 is above the 50 bytes, so the search ends at the end of the
        // stream and not at the limit, which has another message.
        PESParser parser(memorySource(filled(50, 0x11)), 1000, false);
        try {
            parser.read(1);
            ADD_FAILURE() << "no exception";
        } catch (const Exceptions::InvalidFormat& e) {
            EXPECT_EQ("!reader_.endOfStream (): Invalid PES stream. Could not find PES startcode.",
                      messageOf(e));
        }
    }
    {
        SCOPED_TRACE("no skip allowed and no start code first");
        // 00 00 E1 is no start code. Before the first packet a failed search throws, while between
        // packets, as in the no-skip case above, the junk is dropped and the parse moves on.
        PESParser parser(memorySource(concat({hex("00 00 E1"), packet(0xE0, hex("80 00 00"), hex("01"))})), 0,
                         false);
        EXPECT_THROW(parser.read(1), Exceptions::InvalidFormat);
    }
    {
        SCOPED_TRACE("too many bytes before the first packet");
        PESParser parser(memorySource(concat({filled(100, 0x11), packet(0xE0, hex("80 00 00"), hex("01"))})),
                         10, false);
        try {
            parser.read(1);
            ADD_FAILURE() << "no exception";
        } catch (const Exceptions::InvalidFormat& e) {
            const std::string message = messageOf(e);
            EXPECT_EQ(0u,
                      message.find("Skipped too many bytes to search for the PES header. PES position: 0x"))
                << message;
            EXPECT_NE(std::string::npos, message.find(" - Configured maximum to skip 10")) << message;
        }
    }
}

// An unbounded packet longer than one search step is handed out step by
// step, before its end has arrived.
TEST(PESParser, UnboundedPacketIsHandedOutBeforeItsEnd)
{
    // The raw pointer stays at hand because the test goes on writing to the queue, and closes it,
    // after the parser has been given the source.
    DataIO::BufferSliceSource* queue = new DataIO::BufferSliceSource();
    SourcePtr shared(queue, true);
    auto write = [queue](const Bytes& bytes) {
        DataIO::BlockHolder block(DataIO::Memory::MemoryBlockFactory::instance().create(bytes.size()));
        std::memcpy(block.block()->data(), bytes.data(), bytes.size());
        queue->write(Templates::auto_ptr<DataIO::Slice>(new DataIO::Slice(block.block(), 0, bytes.size())));
    };
    // A run of 0x11 holds no start code, so the packet cannot end before the one written later.
    const Bytes body = filled(3 << 20, 0x11);
    write(concat({hex("00 00 01 E0 00 00 80 00 00"), Bytes(body.begin(), body.begin() + (2 << 20))}));
    PESParser parser(shared, 1 << 20, false);
    unsigned long long early = 0;
    // The queue is still open and the end of the stream has not come, so the loop stops on an
    // empty slice too, where drain would go on asking.
    for (Templates::auto_ptr<DataIO::Slice> s = parser.read(0); s.get() && s->size(); s = parser.read(0))
        early += s->size();
    EXPECT_GE(early, 1ULL << 20);
    write(concat({Bytes(body.begin() + (2 << 20), body.end()), packet(0xE0, hex("80 00 00"), hex("77"))}));
    queue->close();
    Bytes rest = drain(parser);
    // Early and late bytes together make up the 3 MiB body and the one payload byte 77, with no
    // header byte among them.
    EXPECT_EQ(body.size() + 1 - early, rest.size());
    EXPECT_EQ(0x77, rest.back());
}

} // namespace
