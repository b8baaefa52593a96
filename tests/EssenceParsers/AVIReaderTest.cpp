// The AVI reader on files written by ffmpeg, GStreamer and by hand, and on
// damaged structures.
#include "ParserTesting.h"

#include "DataIO/Block.h"
#include "DataIO/Memory/MemoryBlockFactory.h"
#include "DataIO/SliceReader.h"
#include "DataIO/SliceSource.h"
#include "Essence/AVI/AVIReader.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>

using namespace Velmora;
using namespace ParserTesting;
using Essence::AVI::AVIReader;

namespace {

// The first character goes into the lowest byte, as a little-endian read of the file would give
// it: "vids" becomes 0x73646976. The string must have at least four characters. The last byte is
// made unsigned before its shift by 24, since a signed int could overflow.
unsigned int fourCC(const char* s)
{
    return static_cast<unsigned char>(s[0]) | static_cast<unsigned char>(s[1]) << 8 |
           static_cast<unsigned char>(s[2]) << 16 |
           static_cast<unsigned int>(static_cast<unsigned char>(s[3])) << 24;
}

// The inverse of fourCC: takes the lowest byte first.
std::string textOf(unsigned int id)
{
    std::string s;
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>(id >> (8 * i));
    return s;
}

struct Delivered {
    std::string id;
    Bytes data;
};

// Reads every data chunk; a read that delivers nothing leaves the chain
// empty and the id untouched.
std::vector<Delivered> walk(AVIReader& avi, unsigned steps = 100000)
{
    std::vector<Delivered> out;
    // The step limit ends the loop even if a reader kept returning true without getting anywhere.
    for (unsigned i = 0; i < steps; ++i) {
        // Id and chain are new for each call. read() appends to the chain it is given, so a reused
        // one would mix chunks, and the marker value shows whether a call without data left the id
        // alone.
        unsigned int id = 0xDEADBEEF;
        DataIO::Chain data;
        if (!avi.read(id, data))
            break;
        if (data.empty()) {
            EXPECT_EQ(0xDEADBEEF, id);
            continue;
        }
        out.push_back(Delivered{textOf(id), bytesOf(data)});
    }
    return out;
}

// Ids of stream data begin with two digits, the stream number. This sorts out others such as JUNK,
// which walk() also returns.
bool isStreamChunk(const std::string& id)
{
    return id.size() == 4 && isdigit(static_cast<unsigned char>(id[0])) &&
           isdigit(static_cast<unsigned char>(id[1]));
}

// Each name needs a .packets.csv and a .streams.csv beside it in the fixtures. The chunk lists in
// .chunks.txt belong to a separate test with its own names.
const char* const FILES[] = {"avi_mjpeg_pcm.avi",   "avi_odd.avi",     "avi_three.avi",
                             "avi_audio_first.avi", "avi_piped.avi",   "avi_gst_odml.avi",
                             "avi_hand_avix.avi",   "avi_hand_rec.avi"};

// Compares stream number and size of each stream chunk with the packets that ffprobe lists for the
// same file.
TEST(AVIReaderFiles, ChunksInWalkOrderAreFfprobesPacketsInFileOrder)
{
    for (const char* name : FILES) {
        SCOPED_TRACE(name);
        DataIO::SliceReader reader(fileSource(fixture(name), 1000));
        AVIReader avi(reader);
        ASSERT_TRUE(avi.initialize());
        std::vector<std::pair<int, size_t>> ours;
        // The two digits give the stream number: "12dc" would be 1 * 10 + 2 = 12.
        for (const Delivered& d : walk(avi))
            if (isStreamChunk(d.id))
                ours.emplace_back((d.id[0] - '0') * 10 + (d.id[1] - '0'), d.data.size());
        // The walk must have used up the input, not merely stopped early.
        EXPECT_TRUE(reader.endOfStream());

        struct Row {
            size_t pos;
            int stream;
            size_t size;
        };
        std::vector<Row> rows;
        // Columns used: 3 is the position in the file, 0 the stream and 2 the size.
        for (const auto& row : csv(fixture(std::string(name) + ".packets.csv")))
            rows.push_back(Row{std::stoul(row[3]), std::stoi(row[0]), std::stoul(row[2])});
        // The reader delivers chunks in file order, so the packets are put in that order too. The
        // stable sort keeps rows with equal positions as they were listed.
        std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.pos < b.pos; });
        std::vector<std::pair<int, size_t>> theirs;
        for (const Row& r : rows)
            theirs.emplace_back(r.stream, r.size);
        // Keeps two empty lists from passing as equal.
        ASSERT_GT(theirs.size(), 3u);
        EXPECT_EQ(theirs, ours);
    }
}

// Here every delivered chunk counts, not only those of streams, and each must match one line of id
// and size in the fixture.
TEST(AVIReaderFiles, HandMadeFilesDeliverTheirChunksExactly)
{
    for (const char* name : {"avi_hand_avix.avi", "avi_hand_junk.avi", "avi_hand_rec.avi"}) {
        SCOPED_TRACE(name);
        DataIO::SliceReader reader(fileSource(fixture(name), 64));
        AVIReader avi(reader);
        ASSERT_TRUE(avi.initialize());
        std::vector<std::string> ours;
        for (const Delivered& d : walk(avi))
            ours.push_back(d.id + " " + std::to_string(d.data.size()));
        std::vector<std::string> expected;
        std::ifstream in(fixture(std::string(name) + ".chunks.txt"));
        for (std::string line; std::getline(in, line);)
            expected.push_back(line);
        EXPECT_EQ(expected, ours);
    }
}

// Checks the main header and, for each stream, type, format, prefix and format data against
// ffprobe's list.
TEST(AVIReaderFiles, StreamInfoAgreesWithFfprobe)
{
    for (const char* name : FILES) {
        SCOPED_TRACE(name);
        DataIO::SliceReader reader(fileSource(fixture(name)));
        AVIReader avi(reader);
        const Essence::AVI::MainHeader* header = avi.initialize();
        ASSERT_TRUE(header);
        EXPECT_EQ(fourCC("avih"), header->fcc);
        // 40000 microseconds a frame are 25 frames per second.
        EXPECT_EQ(40000u, header->microSecPerFrame);
        const auto streams = csv(fixture(std::string(name) + ".streams.csv"));
        EXPECT_EQ(streams.size(), header->streams);
        for (const auto& row : streams) {
            const unsigned index = static_cast<unsigned>(std::stoul(row[0]));
            SCOPED_TRACE(index);
            const Essence::AVI::STREAMInfo info = avi.info(index);
            EXPECT_EQ(fourCC(row[1] == "video" ? "vids" : "auds"), info.fccType);
            // The column holds the format in hexadecimal, hence base 16.
            EXPECT_EQ(std::stoul(row[2], nullptr, 16), info.format);
            // Always two digits, so stream 3 gives "03"; this holds for indexes up to 99.
            const std::string digits =
                std::string(1, static_cast<char>('0' + index / 10)) + static_cast<char>('0' + index % 10);
            // The two digits sit in the low 16 bits of the id. The "xx" only fills up the four
            // characters and is masked away.
            EXPECT_EQ(fourCC((digits + "xx").c_str()) & 0xFFFF, info.prefix);
            EXPECT_TRUE(info.formatData);
            EXPECT_GE(info.formatSize, 16u);
        }
        // The index equal to the stream count is the first invalid one.
        EXPECT_THROW(avi.info(static_cast<unsigned>(streams.size())), Exceptions::IndexOutOfBounds);
    }
}

// The first chunk in the file belongs to stream 1, so a prefix must come from the stream's number
// and not from the order in which data arrives.
TEST(AVIReaderFiles, AudioFirstFileKeepsEachStreamsPrefix)
{
    DataIO::SliceReader reader(fileSource(fixture("avi_audio_first.avi")));
    AVIReader avi(reader);
    ASSERT_TRUE(avi.initialize());
    const std::vector<Delivered> chunks = walk(avi);
    ASSERT_FALSE(chunks.empty());
    EXPECT_EQ("01wb", chunks.front().id);
    const unsigned video = avi.info(0).prefix, audio = avi.info(1).prefix;
    EXPECT_EQ(fourCC("00xx") & 0xFFFF, video);
    EXPECT_EQ(fourCC("01xx") & 0xFFFF, audio);
    // A chunk ending in "wb" must carry the audio prefix, and any other chunk the video prefix.
    for (const Delivered& d : chunks)
        EXPECT_TRUE((fourCC(d.id.c_str()) & 0xFFFF) == (d.id.substr(2) == "wb" ? audio : video)) << d.id;
    try {
        avi.info(2);
        ADD_FAILURE() << "no exception";
    } catch (const Exceptions::IndexOutOfBounds& e) {
        EXPECT_EQ("Invalid AVI stream.", messageOf(e));
    }
}

// ---- hand-built structures ----

Bytes chunk(const char* id, const Bytes& data)
{
    Bytes out = concat({text(id), le32(static_cast<unsigned>(data.size())), data});
    if (data.size() % 2)
        out.push_back(0);
    return out;
}

// The normal size counts the four bytes of the type and the body. A size of zero or more is
// written as given while the body stays complete, which is how a list with a false length is made.
// 0xFFFFFFFF arrives as a positive long long and so is not mistaken for the default.
Bytes list(const char* kind, const char* type, const Bytes& body, long long size = -1)
{
    return concat({text(kind),
                   le32(size < 0 ? static_cast<unsigned>(body.size() + 4) : static_cast<unsigned>(size)),
                   text(type), body});
}

// Type and handler, then zeros up to 56 bytes. The handler "HAND" matters in
// FormatsAndSuperIndexPrefix, where it turns up as a format.
Bytes strh(const char* type)
{
    Bytes fields = concat({text(type), text("HAND")});
    fields.resize(56, 0);
    return chunk("strh", fields);
}

// Bytes count up from `first`, so strf(1, 9) is the single byte 9.
Bytes strf(size_t size, unsigned char first)
{
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<unsigned char>(first + i);
    return chunk("strf", bytes);
}

// Fourteen fields of 1000, 1001 and so on, 56 bytes in all. A smaller size cuts off the later
// fields: with 8 only 1000 and 1001 remain. The stream count at full size reads 1006, whatever
// number of strl lists follows.
Bytes avih(size_t size = 56)
{
    Bytes fields;
    for (unsigned i = 0; i < 14; ++i)
        fields = concat({fields, le32(1000 + i)});
    fields.resize(size);
    return chunk("avih", fields);
}

// Builds the smallest complete form: a header list followed by one movi list.
Bytes avi(const Bytes& headerBody, const Bytes& moviBody)
{
    return list("RIFF", "AVI ", concat({list("LIST", "hdrl", headerBody), list("LIST", "movi", moviBody)}));
}

// Turns a walk into strings such as "00dc:1.2.3." for easy comparison. A refused file gives the
// single entry "null", which differs from a file that was accepted but delivered nothing.
std::vector<std::string> delivered(const Bytes& file, size_t piece = 5)
{
    DataIO::SliceReader reader(memorySource(file, piece));
    AVIReader avi(reader);
    std::vector<std::string> out;
    if (!avi.initialize())
        return {"null"};
    for (const Delivered& d : walk(avi, 1000)) {
        std::string s = d.id + ":";
        for (unsigned char c : d.data)
            s += std::to_string(c) + ".";
        out.push_back(s);
    }
    return out;
}

const Bytes VIDEO_STRL = list("LIST", "strl", concat({strh("vids"), strf(40, 0)}));
const Bytes AUDIO_STRL = list("LIST", "strl", concat({strh("auds"), strf(18, 1)}));

// Each damaged file has a fixed outcome: either the damage stays within its list and the next form
// is still read, or the walk ends there.
TEST(AVIReader, WalksStructuresSafely)
{
    const Bytes header = concat({avih(), VIDEO_STRL});
    // A chunk that claims 1000 bytes with 2 left in its list yields those 2, and the AVIX form
    // behind it is still walked. A list size of 2 cannot even hold the list type, so there the
    // walk stops and the 00dc after it is not delivered.
    struct Case {
        const char* name;
        Bytes file;
        std::vector<std::string> expected;
    } cases[] = {
        {"pad byte skipped, zero-size chunk consumed",
         avi(header, concat({chunk("00dc", Bytes{1, 2, 3}), chunk("01wb", {}), chunk("00dc", Bytes{4, 5})})),
         {"00dc:1.2.3.", "00dc:4.5."}},
        {"chunks of a rec list",
         avi(header,
             concat({list("LIST", "rec ", concat({chunk("00dc", Bytes{1}), chunk("01wb", Bytes{2, 3})})),
                     chunk("00dc", Bytes{4})})),
         {"00dc:1.", "01wb:2.3.", "00dc:4."}},
        {"a list size below 4 stops the walk",
         avi(header,
             concat({chunk("00dc", Bytes{1}), text("LIST"), le32(2), text("rec "), chunk("00dc", Bytes{9})})),
         {"00dc:1."}},
        {"a child larger than its list ends with the list",
         concat({avi(header, concat({chunk("00dc", Bytes{1}), text("00dc"), le32(1000), Bytes{7, 7}})),
                 list("RIFF", "AVIX", list("LIST", "movi", chunk("00dc", Bytes{2})))}),
         {"00dc:1.", "00dc:7.7.", "00dc:2."}},
        {"a list larger than its parent runs to the parent's end",
         concat({list("RIFF", "AVI ",
                      concat({list("LIST", "hdrl", header),
                              list("LIST", "movi", chunk("00dc", Bytes{1}), 0xFFFFFFFF)})),
                 list("RIFF", "AVIX", list("LIST", "movi", chunk("00dc", Bytes{2})))}),
         {"00dc:1.", "00dc:2."}},
        {"bytes too few for a chunk header end the list",
         concat({avi(header, concat({chunk("00dc", Bytes{1}), Bytes{9, 9, 9, 9, 9, 9}})),
                 list("RIFF", "AVIX", list("LIST", "movi", chunk("00dc", Bytes{2})))}),
         {"00dc:1.", "00dc:2."}},
        {"a top-level JUNK ends the walk",
         concat({avi(header, chunk("00dc", Bytes{1})), chunk("JUNK", Bytes(6)),
                 list("RIFF", "AVIX", list("LIST", "movi", chunk("00dc", Bytes{2})))}),
         {"00dc:1."}},
        {"a foreign RIFF form inside ends the walk",
         concat({avi(header,
                     concat({chunk("00dc", Bytes{1}), list("RIFF", "WAVE", {}), chunk("00dc", Bytes{3})}))}),
         {"00dc:1."}},
        {"not RIFF", concat({text("RIFX"), le32(4), text("AVI ")}), {"null"}},
        {"RIFF WAVE", list("RIFF", "WAVE", chunk("fmt ", Bytes(16))), {"null"}},
        {"empty input", {}, {"null"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The result must not depend on how the input is cut. Pieces of 1 and 5 bytes split chunk
        // headers, while 4096 takes in any of these files whole.
        for (size_t piece : {1, 5, 4096}) {
            SCOPED_TRACE(piece);
            EXPECT_EQ(c.expected, delivered(c.file, piece));
        }
    }
}

// Pins down single calls to read(), which walk() hides: a call may return true and deliver
// nothing.
TEST(AVIReader, ReadAfterTheFirstMoviListEntersTheNextForm)
{
    const Bytes file = concat({avi(concat({avih(), VIDEO_STRL}), chunk("00dc", Bytes{1})),
                               list("RIFF", "AVIX", list("LIST", "movi", chunk("00dc", Bytes{2})))});
    DataIO::SliceReader reader(memorySource(file));
    AVIReader avi(reader);
    ASSERT_TRUE(avi.initialize());
    unsigned int id = 0;
    // The same chain is used for all calls and never cleared, so the comparisons below show its
    // contents growing.
    DataIO::Chain data;
    ASSERT_TRUE(avi.read(id, data));
    EXPECT_EQ(Bytes{1}, bytesOf(data));
    // Closes the first movi list and its form, enters the second: no data.
    ASSERT_TRUE(avi.read(id, data));
    EXPECT_EQ(Bytes{1}, bytesOf(data));
    ASSERT_TRUE(avi.read(id, data));
    // The second chunk is appended to the first; read() does not empty the chain.
    EXPECT_EQ((Bytes{1, 2}), bytesOf(data));
    EXPECT_FALSE(avi.read(id, data));
    // Once the end is reported, a further call must report it again.
    EXPECT_FALSE(avi.read(id, data));
}

TEST(AVIReader, ShortAndMissingHeaderChunks)
{
    // An 8-byte avih and a 12-byte strh do not swallow what follows; a
    // stream without strf and one with a short strf have format 0.
    Bytes shortStrh = concat({text("auds"), text("HAND"), le32(5)});
    // Three streams: one without strf, one with a 12-byte strh and a 1-byte strf, and one whose
    // 12-byte strf ends before the compression field at offset 16.
    const Bytes file = avi(concat({avih(8), list("LIST", "strl", concat({strh("vids")})),
                                   list("LIST", "strl", concat({chunk("strh", shortStrh), strf(1, 9)})),
                                   list("LIST", "strl", concat({strh("vids"), strf(12, 0)}))}),
                           chunk("00dc", Bytes{1}));
    DataIO::SliceReader reader(memorySource(file, 3));
    AVIReader avi(reader);
    const Essence::AVI::MainHeader* header = avi.initialize();
    ASSERT_TRUE(header);
    // The chunk's own size is kept in cb. Only the two fields present are filled, and those after
    // them read as zero.
    EXPECT_EQ(8u, header->cb);
    EXPECT_EQ(1000u, header->microSecPerFrame);
    EXPECT_EQ(1001u, header->maxBytesPerSec);
    EXPECT_EQ(0u, header->paddingGranularity);
    // The count is missing from the short header, yet info() answers for three streams below: it
    // goes by the strl lists and not by this field.
    EXPECT_EQ(0u, header->streams);

    const Essence::AVI::STREAMInfo none = avi.info(0);
    EXPECT_EQ(fourCC("vids"), none.fccType);
    EXPECT_EQ(0u, none.format);
    EXPECT_EQ(nullptr, none.formatData);

    const Essence::AVI::STREAMInfo shortAudio = avi.info(1);
    EXPECT_EQ(fourCC("auds"), shortAudio.fccType);
    EXPECT_EQ(fourCC("HAND"), shortAudio.fccHandler);
    EXPECT_EQ(0u, shortAudio.format);
    // The single format byte is kept and can be read, but an audio format needs two bytes, so the
    // format stays 0.
    ASSERT_EQ(1u, shortAudio.formatSize);
    EXPECT_EQ(9, shortAudio.formatData[0]);
    EXPECT_EQ(fourCC("01xx") & 0xFFFF, shortAudio.prefix);

    EXPECT_EQ(0u, avi.info(2).format);
    EXPECT_EQ(fourCC("02xx") & 0xFFFF, avi.info(2).prefix);
    EXPECT_EQ((std::vector<std::string>{"00dc:1."}), delivered(file));
}

// The format comes from a different place for each stream type, and an indx chunk can replace the
// prefix that the stream's number would give.
TEST(AVIReader, FormatsAndSuperIndexPrefix)
{
    // indx: longs per entry, sub type, type, entries in use, chunk id; one
    // too short to hold a chunk id leaves the stream's own prefix.
    const Bytes indx = chunk("indx", concat({Bytes{4, 0, 0, 0}, le32(0), text("02wb"), Bytes(12)}));
    Bytes compression = Bytes(40);
    const Bytes mjpg = text("MJPG");
    // Offset 16 is the compression field of the bitmap header that a video strf holds.
    std::copy(mjpg.begin(), mjpg.end(), compression.begin() + 16);
    const Bytes file = avi(
        concat({avih(), list("LIST", "strl", concat({strh("vids"), chunk("strf", compression)})),
                list("LIST", "strl", concat({strh("auds"), chunk("strf", Bytes{0x50, 0x00, 1, 0}), indx})),
                list("LIST", "strl", concat({strh("iavs"), strf(4, 0)})),
                list("LIST", "strl", concat({strh("txts"), strf(4, 0), chunk("indx", Bytes{4, 0, 0, 0})}))}),
        chunk("00dc", Bytes{1}));
    DataIO::SliceReader reader(memorySource(file, 11));
    AVIReader avi(reader);
    ASSERT_TRUE(avi.initialize());
    EXPECT_EQ(fourCC("MJPG"), avi.info(0).format);
    // The first two bytes, 50 00, are read in little-endian order.
    EXPECT_EQ(0x50u, avi.info(1).format);
    EXPECT_EQ(fourCC("02xx") & 0xFFFF, avi.info(1).prefix);
    // For "iavs" the format is the handler from strh; "txts" below has none and gives 0.
    EXPECT_EQ(fourCC("HAND"), avi.info(2).format);
    EXPECT_EQ(0u, avi.info(3).format);
    // The indx of this stream has only 4 bytes and ends before the chunk id, so the prefix remains
    // the stream's number.
    EXPECT_EQ(fourCC("03xx") & 0xFFFF, avi.info(3).prefix);
}

// Here the lists claim the missing bytes as well. The chunk is therefore not cut to its parent, as
// an oversized child is, but runs into the end of the input: 100 bytes declared, 90 present.
TEST(AVIReader, TruncatedChunkThrowsNotEnoughData)
{
    Bytes file = avi(concat({avih(), VIDEO_STRL}), chunk("00dc", Bytes(100, 1)));
    file.resize(file.size() - 10);
    DataIO::SliceReader reader(memorySource(file));
    AVIReader avi(reader);
    // The header list is complete, so the damage is noticed only when the chunk is read.
    ASSERT_TRUE(avi.initialize());
    unsigned int id = 0;
    DataIO::Chain data;
    EXPECT_THROW(avi.read(id, data), Exceptions::NotEnoughData);
}

// The reader reads of the avih, strh and dmlh chunks only the fields it
// keeps: the rest of a long header chunk is skipped, not read into memory.

// Bytes handed out in slices of at most 64 bytes, counting what is read
// and what is skipped.
class CountingSource : public DataIO::SliceSource {
public:
    explicit CountingSource(const Bytes& bytes) : bytes_(bytes) {}

    Templates::auto_ptr<DataIO::Slice> read(unsigned long long howMuch) override
    {
        // The smallest of the request, 64 and what is left. At the end this is 0 and an empty
        // slice is returned.
        const unsigned long long n = std::min<unsigned long long>({howMuch, 64, bytes_.size() - position_});
        if (n == 0)
            return Templates::auto_ptr<DataIO::Slice>(new DataIO::Slice());
        DataIO::BlockHolder block = DataIO::Memory::MemoryBlockFactory::instance().create(n);
        std::memcpy(block.block()->data(), bytes_.data() + position_, n);
        position_ += n;
        // Only read() adds to this count; skip() moves the position alone, which is what lets the
        // test tell the two apart.
        read_ += n;
        return Templates::auto_ptr<DataIO::Slice>(new DataIO::Slice(block.block(), 0, n));
    }
    unsigned long long absoluteOffset() const override { return position_; }
    bool endOfStream() const override { return position_ == bytes_.size(); }
    // Returns the distance really moved, which is less than asked for near the end.
    unsigned long long skip(unsigned long long howMuch) override
    {
        const unsigned long long n = std::min<unsigned long long>(howMuch, bytes_.size() - position_);
        position_ += n;
        return n;
    }
    unsigned long long bytesRead() const { return read_; }

private:
    Bytes bytes_;
    unsigned long long position_ = 0;
    unsigned long long read_ = 0;
};

// Leading fields counting 1, 2, 3 ... then `extra` bytes nobody keeps.
Bytes fields(unsigned int count, std::size_t extra)
{
    Bytes out;
    for (unsigned int i = 1; i <= count; ++i)
        out = concat({out, le32(i)});
    return concat({out, Bytes(extra, 0x5a)});
}

TEST(AVIHeaderChunks, OnlyTheKeptFieldsAreRead)
{
    // Added to avih, strh and dmlh, so the file has more than 600000 bytes of filler.
    const std::size_t extra = 200000;
    // Hides the helper of the same name in this test. The body is the two codes, 12 numbered
    // fields and then the filler.
    const Bytes strh = concat({text("vids"), text("MJPG"), fields(12, extra)});
    const Bytes file =
        list("RIFF", "AVI ",
             concat({list("LIST", "hdrl",
                          concat({chunk("avih", fields(14, extra)),
                                  list("LIST", "strl", concat({chunk("strh", strh), chunk("strf", fields(10, 0))})),
                                  list("LIST", "odml", chunk("dmlh", fields(1, extra)))})),
                     list("LIST", "movi", chunk("00dc", fields(3, 0)))}));
    Templates::SharedPtr<DataIO::SliceSource> shared(new CountingSource(file), true);
    // Refers to the object owned by `shared`, so the count can still be read while the reader uses
    // the source.
    const CountingSource& counting = static_cast<const CountingSource&>(*shared);
    DataIO::SliceReader reader(shared);
    AVIReader avi(reader);
    const Essence::AVI::MainHeader* header = avi.initialize();
    ASSERT_NE(nullptr, header);
    EXPECT_EQ(1u, header->microSecPerFrame);
    // Height is the tenth field and the last reserved entry the fourteenth, so these values show
    // that the fields were taken from the right offsets up to the end of the header.
    EXPECT_EQ(10u, header->height);
    EXPECT_EQ(14u, header->reserved[3]);
    unsigned int id = 0;
    DataIO::Chain data;
    ASSERT_TRUE(avi.read(id, data));
    // Three fields of 4 bytes. Getting them intact shows that the long tails before movi were
    // skipped by the right amount.
    EXPECT_EQ(12u, data.data_size());
    const Essence::AVI::STREAMInfo info = avi.info(0);
    EXPECT_EQ(0x73646976u, info.fccType); // "vids"
    EXPECT_EQ(40u, info.formatSize);
    // Far less than one of the long chunks: their tails were skipped.
    EXPECT_LT(counting.bytesRead(), 4096u);
    // Confirms that the filler was really in the file, without which the low read count would
    // prove nothing.
    EXPECT_GT(file.size(), 3 * extra);
}

} // namespace
