/*
 * Walks a RIFF AVI input forwards, keeping the open lists on a stack. Each step opens a form or
 * list, consumes one chunk, or closes the innermost list. Header chunks fill the main header and a
 * current stream record, which joins the stream table when a list closes. initialize steps up to
 * the movi list, after which read hands out the chunks inside it; info answers from the records
 * gathered so far.
 */
#include "Essence/AVI/AVIReader.h"

#include "Exceptions/Exceptions.h"
#include "Templates/Containers.h"

#include <algorithm>
#include <cstring>

namespace Velmora {
namespace Essence {
namespace AVI {

namespace {

constexpr unsigned int fourCC(const char (&text)[5])
{
    // The first character lands in the lowest byte, matching what le32 reads from the input:
    // "RIFF" is 0x46464952.
    return static_cast<unsigned int>(static_cast<unsigned char>(text[0])) |
           static_cast<unsigned int>(static_cast<unsigned char>(text[1])) << 8 |
           static_cast<unsigned int>(static_cast<unsigned char>(text[2])) << 16 |
           static_cast<unsigned int>(static_cast<unsigned char>(text[3])) << 24;
}

const unsigned int RIFF = fourCC("RIFF");
const unsigned int LIST = fourCC("LIST");
const unsigned int JUNK = fourCC("JUNK");
const unsigned int FORM_AVI = fourCC("AVI ");
const unsigned int FORM_AVIX = fourCC("AVIX");
const unsigned int MOVI = fourCC("movi");
const unsigned int REC = fourCC("rec ");
const unsigned int INFO = fourCC("INFO");
const unsigned int AVIH = fourCC("avih");
const unsigned int STRH = fourCC("strh");
const unsigned int STRF = fourCC("strf");
const unsigned int STRN = fourCC("strn");
const unsigned int INDX = fourCC("indx");
const unsigned int IDX1 = fourCC("idx1");
const unsigned int DMLH = fourCC("dmlh");
const unsigned int AUDS = fourCC("auds");
const unsigned int VIDS = fourCC("vids");
const unsigned int IAVS = fourCC("iavs");

const unsigned long long CHUNK_HEADER_SIZE = 8;
const unsigned long long HEADER_FIELDS_SIZE = 56;
const unsigned long long DMLH_FIELDS_SIZE = 2;

using Bytes = Templates::vector<unsigned char>;

unsigned int le32(const unsigned char* p)
{
    return static_cast<unsigned int>(p[0]) | static_cast<unsigned int>(p[1]) << 8 |
           static_cast<unsigned int>(p[2]) << 16 | static_cast<unsigned int>(p[3]) << 24;
}

unsigned int le32(const Bytes& bytes, size_t offset)
{
    // Yields 0 when the four bytes are not all there, so short format data needs no check by the
    // caller.
    return bytes.size() >= offset + 4 ? le32(bytes.data() + offset) : 0;
}

void copyOut(const DataIO::Chain& chain, unsigned char* out, unsigned long long n)
{
    // Stops at the end of the chain too, so fewer than n bytes may be written and the rest of out
    // stays as it was.
    for (DataIO::Chain::const_iterator it = chain.begin(); it != chain.end() && n; ++it) {
        const unsigned long long take = (*it)->size() < n ? (*it)->size() : n;
        std::memcpy(out, (*it)->begin(), take);
        out += take;
        n -= take;
    }
}

Bytes bytesOf(const DataIO::Chain& chain)
{
    Bytes bytes(chain.data_size());
    copyOut(chain, bytes.data(), bytes.size());
    return bytes;
}

// A header block: chunk id, size and (at most) the first 56 content bytes.
struct HeaderBlock {
    unsigned int fcc = 0;
    unsigned int cb = 0;
    unsigned char fields[HEADER_FIELDS_SIZE] = {};

    void fill(unsigned int id, unsigned int size, const DataIO::Chain& content)
    {
        fcc = id;
        // This is the size stated in the chunk, which can exceed the bytes kept in fields.
        cb = size;
        // Clearing first makes fields that a short chunk lacks read as zero, also when a record's
        // header is filled again.
        std::memset(fields, 0, sizeof fields);
        const unsigned long long n = content.data_size();
        copyOut(content, fields, n < HEADER_FIELDS_SIZE ? n : HEADER_FIELDS_SIZE);
    }
};

struct StreamRecord {
    HeaderBlock header;
    Bytes format;
    bool hasFormat = false;
    Bytes name;
    bool hasSuperIndex = false;
    unsigned int superIndexSize = 0;
    Bytes superIndex;
};

struct OpenList {
    unsigned int type;
    unsigned long long size;
    // Bytes of the payload not yet accounted for. A nested list is charged to its parent in full
    // when it opens, so closing it needs no update of the parent.
    unsigned long long unread;
    // A "movi" list, or a "rec " list inside one: its chunks are delivered.
    bool delivers;
};

// Go means the walk can continue; Stop makes initialize return null and read return false.
enum class Step { Go, Stop };

} // namespace

struct AVIReader::Impl {
    VELMORA_CLASS_ALLOCATION

    explicit Impl(DataIO::SliceReader& r) : reader(r), filling(false) {}

    Step step(unsigned int& chunkId, DataIO::Chain& data);
    Step topLevel();
    Step chunk(OpenList& top, unsigned int& chunkId, DataIO::Chain& data);
    void readHeader(unsigned int& id, unsigned long long& size);
    void readContent(unsigned long long size, DataIO::Chain& out);
    void skipExactly(unsigned long long n);
    StreamRecord& record();
    void setMainHeader(unsigned int size, const DataIO::Chain& content);
    bool inMovi() const { return !stack.empty() && stack.back().delivers; }

    DataIO::SliceReader& reader;
    MainHeader mainHeader;
    unsigned int idx1Size = 0;
    DataIO::Chain idx1;
    StreamRecord current;
    Templates::vector<StreamRecord> streams;
    Templates::vector<OpenList> stack;
    // True while current holds a stream that has not yet been added to streams.
    bool filling;
};

void AVIReader::Impl::readHeader(unsigned int& id, unsigned long long& size)
{
    Templates::auto_ptr<DataIO::Slice> header = reader.readAligned(CHUNK_HEADER_SIZE);
    id = le32(header->begin());
    // Widened to 64 bits so that adding a pad byte to 0xFFFFFFFF gives 0x100000000 instead of
    // wrapping to 0.
    size = le32(header->begin() + 4);
}

void AVIReader::Impl::readContent(unsigned long long size, DataIO::Chain& out)
{
    // Gathered apart from out, so a short read throws before out receives a partial chunk.
    DataIO::Chain content;
    reader.read(size, content);
    if (content.data_size() != size)
        VELMORA_THROW(NotEnoughData, "Not enough data to read an AVI chunk");
    out.push_back(content);
}

void AVIReader::Impl::skipExactly(unsigned long long n)
{
    if (reader.skip(n) != n)
        VELMORA_THROW(NotEnoughData, "Not enough data to read an AVI chunk");
}

void AVIReader::Impl::setMainHeader(unsigned int size, const DataIO::Chain& content)
{
    HeaderBlock block;
    block.fill(AVIH, size, content);
    MainHeader& h = mainHeader;
    h.fcc = block.fcc;
    h.cb = block.cb;
    unsigned int* fields[] = {
        &h.microSecPerFrame, &h.maxBytesPerSec, &h.paddingGranularity,  &h.flags,      &h.totalFrames,
        &h.initialFrames,    &h.streams,        &h.suggestedBufferSize, &h.width,      &h.height,
        &h.reserved[0],      &h.reserved[1],    &h.reserved[2],         &h.reserved[3]};
    for (unsigned i = 0; i < HEADER_FIELDS_SIZE / 4; ++i)
        *fields[i] = le32(block.fields + 4 * i);
}

StreamRecord& AVIReader::Impl::record()
{
    // The first strh, strf or indx chunk after a list has closed starts an empty record; later
    // ones add to it until step stores it.
    if (!filling) {
        current = StreamRecord();
        filling = true;
    }
    return current;
}

Step AVIReader::Impl::topLevel()
{
    if (reader.endOfStream())
        return Step::Stop;
    unsigned int id;
    unsigned long long size;
    readHeader(id, size);
    if (id == JUNK) {
        reader.skip(size);
        return Step::Stop;
    }
    // A form needs four bytes for its type, which also keeps the payload subtraction below from
    // going under zero.
    if (id != RIFF || size < 4)
        return Step::Stop;
    Templates::auto_ptr<DataIO::Slice> form = reader.readAligned(4);
    const unsigned int type = le32(form->begin());
    if (type != FORM_AVI && type != FORM_AVIX)
        return Step::Stop;
    // The file's end bounds a top-level form: a piped file's form size is
    // 0xFFFFFFFF.
    const unsigned long long payload = size + (size & 1) - 4;
    // The size is not clipped here: 0xFFFFFFFF gives a payload of 0xFFFFFFFC, and step closes the
    // form when the input ends.
    stack.push_back(OpenList{type, payload, payload, false});
    return Step::Go;
}

Step AVIReader::Impl::chunk(OpenList& top, unsigned int& chunkId, DataIO::Chain& data)
{
    if (top.unread < CHUNK_HEADER_SIZE) {
        // Too few bytes left in the list to hold a chunk: pass them over.
        skipExactly(top.unread);
        top.unread = 0;
        return Step::Go;
    }
    unsigned int id;
    unsigned long long size;
    readHeader(id, size);
    const unsigned long long room = top.unread - CHUNK_HEADER_SIZE;
    // Chunks are padded to an even length: a size of 5 occupies 6 bytes.
    unsigned long long padded = size + (size & 1);

    if (id == RIFF || id == LIST) {
        // With both at least 4, the clipped length is at least 4 too, so the payload cannot wrap.
        if (size < 4 || room < 4)
            return Step::Stop;
        Templates::auto_ptr<DataIO::Slice> typeBytes = reader.readAligned(4);
        const unsigned int type = le32(typeBytes->begin());
        if (id == RIFF && type != FORM_AVI && type != FORM_AVIX)
            return Step::Stop;
        // A list longer than its parent (a piped file writes 0xFFFFFFFF)
        // runs to its parent's end.
        if (padded > room)
            padded = room;
        // For a parent with 100 bytes unread and a list of size 0xFFFFFFFF, room and padded are
        // 92, the parent drops to 0 and the payload is 88. This must precede the push below, which
        // can move the stack's elements and leave top dangling.
        top.unread -= CHUNK_HEADER_SIZE + padded;
        const unsigned long long payload = padded - 4;
        const bool delivers = type == MOVI || (type == REC && top.delivers);
        stack.push_back(OpenList{type, payload, payload, delivers});
        return Step::Go;
    }

    // A data chunk, bounded by its list.
    if (padded > room)
        padded = room;
    // Leaves out the pad byte but respects the clipping: size 5 gives 5 with ample room and 3 when
    // only 3 bytes remain.
    const unsigned long long contentSize = size < padded ? size : padded;
    unsigned long long consumed = 0;
    DataIO::Chain content;
    // Inside a delivering list each non-empty chunk is read; elsewhere only the known header and
    // index ids are, and the rest is skipped unread.
    const bool wanted = (top.delivers && contentSize != 0) || id == AVIH || id == STRH || id == STRF ||
                        id == STRN || id == INDX || id == IDX1 || id == DMLH;
    if (wanted && top.type != INFO) {
        // Of the header chunks only their leading fields are kept: the rest
        // is skipped, not read.
        consumed = contentSize;
        if (!top.delivers && (id == AVIH || id == STRH))
            consumed = std::min(contentSize, HEADER_FIELDS_SIZE);
        else if (!top.delivers && id == DMLH)
            consumed = std::min(contentSize, DMLH_FIELDS_SIZE);
        readContent(consumed, content);
    }
    if (top.type != INFO) {
        if (id == AVIH) {
            setMainHeader(static_cast<unsigned int>(size), content);
        } else if (id == STRH) {
            record().header.fill(id, static_cast<unsigned int>(size), content);
        } else if (id == STRF) {
            StreamRecord& r = record();
            r.format = bytesOf(content);
            r.hasFormat = true;
        } else if (id == STRN) {
            // A name alone does not start a record, so a stray strn chunk adds no stream and
            // shifts no stream numbers.
            if (filling)
                current.name = bytesOf(content);
        } else if (id == INDX) {
            StreamRecord& r = record();
            r.hasSuperIndex = true;
            r.superIndexSize = static_cast<unsigned int>(size);
            r.superIndex = bytesOf(content);
        } else if (id == IDX1 && !top.delivers) {
            // An idx1 chunk inside a delivering list is handed out as data instead; here a later
            // index replaces an earlier one.
            idx1Size = static_cast<unsigned int>(size);
            idx1.clear();
            idx1.push_back(content);
        }
        if (top.delivers && contentSize != 0) {
            chunkId = id;
            data.push_back(content);
        }
    }
    // Passes over the pad byte and whatever was left unread: a 64-byte strh had 56 bytes read, so
    // 8 are skipped.
    skipExactly(padded - consumed);
    top.unread -= CHUNK_HEADER_SIZE + padded;
    return Step::Go;
}

Step AVIReader::Impl::step(unsigned int& chunkId, DataIO::Chain& data)
{
    if (stack.empty())
        return topLevel();
    OpenList& top = stack.back();
    // The end of the input closes lists even if bytes are still owed, one per step, until the
    // empty stack leads to topLevel, which stops.
    if (top.unread != 0 && !reader.endOfStream())
        return chunk(top, chunkId, data);
    stack.pop_back();
    // The close of whichever list comes first completes the record. Its position in streams is the
    // stream number that info takes.
    if (filling) {
        streams.push_back(current);
        current = StreamRecord();
        filling = false;
    }
    return Step::Go;
}

AVIReader::AVIReader(DataIO::SliceReader& reader) : impl_(new Impl(reader))
{
    // Keeps the header all zero if the file has no avih chunk.
    std::memset(&impl_->mainHeader, 0, sizeof impl_->mainHeader);
}

AVIReader::~AVIReader()
{
    delete impl_;
}

const MainHeader* AVIReader::initialize()
{
    // Once a form is open, a repeated call returns the same header without consuming input.
    if (!impl_->stack.empty())
        return &impl_->mainHeader;
    unsigned int id = 0;
    DataIO::Chain data;
    for (;;) {
        if (impl_->step(id, data) == Step::Stop)
            return nullptr;
        // An empty stack after a step means the form closed without a movi list; the header is
        // still returned then.
        if (impl_->stack.empty() || impl_->stack.back().type == MOVI)
            break;
    }
    return &impl_->mainHeader;
}

bool AVIReader::read(unsigned int& chunkId, DataIO::Chain& data)
{
    // Takes at least one step, then goes on until the position is in a delivering list. Opening or
    // closing a "rec " list also ends the call, so true can come with chunkId and data untouched.
    // Content is appended to data, which is not cleared here.
    if (impl_->step(chunkId, data) == Step::Stop)
        return false;
    while (!impl_->inMovi())
        if (impl_->step(chunkId, data) == Step::Stop)
            return false;
    return true;
}

STREAMInfo AVIReader::info(unsigned int stream) const
{
    if (stream >= impl_->streams.size())
        VELMORA_THROW(IndexOutOfBounds, "Invalid AVI stream.");
    const StreamRecord& r = impl_->streams[stream];
    STREAMInfo info;
    info.fccType = le32(r.header.fields);
    info.fccHandler = le32(r.header.fields + 4);
    info.format = 0;
    // The format code is the leading 16-bit tag for audio, the compression field at offset 16 for
    // video, and the handler for interleaved streams; other types keep 0.
    if (info.fccType == AUDS)
        info.format = r.format.size() >= 2 ? static_cast<unsigned int>(r.format[0] | r.format[1] << 8) : 0;
    else if (info.fccType == VIDS)
        info.format = le32(r.format, 16);
    else if (info.fccType == IAVS)
        info.format = info.fccHandler;
    // Chunk ids open with the stream number in two decimal digits, unless
    // the stream's super index names its chunk id.
    info.prefix =
        static_cast<unsigned int>('0' + stream / 10 % 10) | static_cast<unsigned int>('0' + stream % 10) << 8;
    // Stream 12 has the prefix 0x3231 so far, the characters "12" in file order. The index holds
    // its chunk id at offset 8, hence the 12 bytes needed, and only the id's first two characters
    // are kept.
    if (r.hasSuperIndex && r.superIndex.size() >= 12)
        info.prefix = le32(r.superIndex, 8) & 0xFFFF;
    // Points into the stored record instead of a copy, so it must not be used after the reader is
    // destroyed, and reading on may move it when another stream is added.
    info.formatData = r.hasFormat && !r.format.empty() ? r.format.data() : nullptr;
    info.formatSize = static_cast<unsigned int>(r.format.size());
    return info;
}

} // namespace AVI
} // namespace Essence
} // namespace Velmora
