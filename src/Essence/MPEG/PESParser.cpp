#include "Essence/MPEG/PESParser.h"

#include "DataIO/SyncWordFinder.h"
#include "Exceptions/Exceptions.h"

#include <cstring>
#include <string>

namespace Velmora {
namespace Essence {
namespace MPEG {

namespace {

const unsigned int START_CODE = 0x00010000;
const unsigned int START_CODE_MASK = 0x00FFFFFF;
const unsigned long long PACKET_START_SIZE = 6;
// An unbounded packet is searched for its end in steps of this size, each
// step's bytes handed out as payload, up to UNBOUNDED_LIMIT bytes in all.
const unsigned long long UNBOUNDED_STEP = 1ULL << 20;
const unsigned long long UNBOUNDED_LIMIT = 0x1000000000ULL;
const unsigned long long SEARCH_PIECE = 65536;

// Header bytes one at a time from the reader's pieces, without a slice per
// byte; what is left of the last piece goes back to the reader.
class HeaderBytes {
public:
    explicit HeaderBytes(DataIO::SliceReader& reader) : reader_(reader), at_(0), count_(0) {}
    ~HeaderBytes() { giveBack(); }
    HeaderBytes(const HeaderBytes&) = delete;
    HeaderBytes& operator=(const HeaderBytes&) = delete;

    bool atEnd() { return (!piece_.get() || at_ == piece_->size()) && !refill(); }

    unsigned char next()
    {
        if (atEnd())
            VELMORA_THROW(NotEnoughData, "Not enough data to read the PES packet header");
        ++count_;
        return piece_->begin()[at_++];
    }

    // Returns the unread bytes to the reader; further bytes come afresh.
    void giveBack()
    {
        if (piece_.get() && at_ < piece_->size()) {
            piece_->cropBegin(at_);
            reader_.unget(piece_);
        }
        piece_.reset();
        at_ = 0;
    }

    // Skips n header bytes.
    void skip(unsigned long long n)
    {
        giveBack();
        if (reader_.skip(n) != n)
            VELMORA_THROW(NotEnoughData, "Not enough data to read the PES packet header");
        count_ += static_cast<unsigned int>(n);
    }

    unsigned int count() const { return count_; }

private:
    bool refill()
    {
        piece_.reset();
        at_ = 0;
        while (!reader_.endOfStream()) {
            piece_ = reader_.nextSlice(64);
            if (!piece_.get() || piece_->size() == 0)
                break;
            return true;
        }
        piece_.reset();
        return false;
    }

    DataIO::SliceReader& reader_;
    Templates::auto_ptr<DataIO::Slice> piece_;
    unsigned long long at_;
    unsigned int count_;
};

// Header bytes from one piece in memory: running out of them throws
// NeedMore, and the caller takes the general path.
struct NeedMore {};

class MemoryBytes {
public:
    MemoryBytes(const unsigned char* begin, const unsigned char* end) : at_(begin), begin_(begin), end_(end)
    {
    }

    bool atEnd() const
    {
        if (at_ == end_)
            throw NeedMore();
        return false;
    }
    unsigned char next()
    {
        atEnd();
        return *at_++;
    }
    void skip(unsigned long long n)
    {
        if (n > static_cast<unsigned long long>(end_ - at_))
            throw NeedMore();
        at_ += n;
    }
    unsigned int count() const { return static_cast<unsigned int>(at_ - begin_); }

private:
    const unsigned char* at_;
    const unsigned char* begin_;
    const unsigned char* end_;
};

// The time stamps announced by the byte t: their byte count, 0 for none.
template <typename Bytes> unsigned int readTimeStamps(Bytes& bytes, unsigned char t, unsigned long long& pts)
{
    const unsigned int kind = t >> 4;
    if (kind != 2 && kind != 3)
        return 0;
    const unsigned long long b0 = bytes.next(), b1 = bytes.next(), b2 = bytes.next(), b3 = bytes.next();
    pts = (static_cast<unsigned long long>((t >> 1) & 7) << 30) | b0 << 22 | (b1 >> 1) << 15 | b2 << 7 |
          b3 >> 1;
    if (kind == 2)
        return 4;
    for (int i = 0; i < 5; ++i)
        bytes.next();
    return 9;
}

std::string hexText(unsigned long long value)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    do {
        text.insert(text.begin(), digits[value & 15]);
        value >>= 4;
    } while (value);
    return text;
}

// Searches positions 0 to limit from the reader's position for the start
// code 00 00 01 id, as the finder (made for that code) does: on a match the
// bytes before it go to passed and the reader stays at the start code;
// otherwise limit bytes, or all up to the end of the stream, go to passed.
// Candidates inside a piece are found with memchr; those that straddle two
// pieces are left to the finder.
bool findStartCode(DataIO::SliceReader& reader, DataIO::SyncWordFinder& finder, unsigned char id,
                   unsigned long long limit, DataIO::Chain& passed)
{
    unsigned long long examined = 0;
    for (;;) {
        if (reader.endOfStream())
            return false;
        const unsigned long long remaining = limit - examined;
        Templates::auto_ptr<DataIO::Slice> piece = reader.nextSlice(SEARCH_PIECE);
        if (!piece.get() || piece->size() == 0)
            return false; // an open source with nothing to give now
        const unsigned long long size = piece->size();
        if (size < DataIO::SyncWordFinder::SYNC_WORD_SIZE) {
            reader.unget(piece);
            DataIO::SyncResult result;
            const bool found = finder.find(size < remaining ? size : remaining, result);
            const unsigned long long consumed = result.data.data_size();
            examined += consumed;
            passed.push_back(result.data);
            if (found)
                return true;
            if (consumed == 0)
                return false;
            continue;
        }
        const unsigned char* bytes = piece->begin();
        unsigned long long last = size - DataIO::SyncWordFinder::SYNC_WORD_SIZE;
        // Every position still allowed lies in this piece.
        const bool capped = last >= remaining;
        if (capped)
            last = remaining;
        // The 01 of a candidate c sits at c + 2.
        const unsigned char* end = bytes + last + 3;
        for (const unsigned char* at = bytes + 2; at < end; ++at) {
            at = static_cast<const unsigned char*>(std::memchr(at, 1, static_cast<size_t>(end - at)));
            if (!at)
                break;
            if (at[-2] == 0 && at[-1] == 0 && at[1] == id) {
                reader.unget(piece->splice(at - 2));
                passed.push_back(piece);
                return true;
            }
        }
        // Without a match the positions examined are consumed, except that
        // the last three bytes of a piece start candidates that straddle.
        const unsigned long long keep =
            capped ? remaining : size - (DataIO::SyncWordFinder::SYNC_WORD_SIZE - 1);
        reader.unget(piece->splice(bytes + keep));
        passed.push_back(piece);
        examined += keep;
        if (capped)
            return false;
    }
}

} // namespace

namespace {

// The header after the six opening bytes; see readHeader.
template <typename Bytes> unsigned int parseHeader(Bytes& bytes, unsigned long long& pts)
{
    for (;;) {
        if (bytes.atEnd())
            return bytes.count();
        const unsigned char b = bytes.next();
        if (b < 0x40) {
            // MPEG-1: the time stamp byte ends the header.
            const unsigned int before = bytes.count();
            return before + readTimeStamps(bytes, b, pts);
        }
        if (b < 0x80) {
            // MPEG-1 STD buffer field.
            bytes.next();
            continue;
        }
        if (b < 0xC0) {
            const unsigned char flags = bytes.next();
            const unsigned int length = bytes.next();
            unsigned int stamps = 0;
            if ((flags >> 6) == 2 || (flags >> 6) == 3) {
                if (length == 0)
                    VELMORA_THROW(InvalidFormat,
                                  "PES_header_data_length is shorter than the time stamps of its header");
                stamps = 1 + readTimeStamps(bytes, bytes.next(), pts);
                if (stamps > length)
                    VELMORA_THROW(InvalidFormat,
                                  "PES_header_data_length is shorter than the time stamps of its header");
            }
            bytes.skip(length - stamps);
            return bytes.count();
        }
        // 0xC0 and above: stuffing.
    }
}

} // namespace

unsigned int readHeader(DataIO::SliceReader& reader, const header_PACKET*, unsigned long long& pts)
{
    HeaderBytes bytes(reader);
    return parseHeader(bytes, pts);
}

struct PESParser::Impl {
    VELMORA_CLASS_ALLOCATION

    Impl(const Templates::SharedPtr<DataIO::SliceSource>& source, unsigned long long maximumSkip,
         bool passThrough)
        : reader(source), finder(new DataIO::SyncWordFinder(reader, START_CODE, START_CODE_MASK)),
          streamId(0), position(0), maximumSkip(maximumSkip), parseHeader(false), pts(0), initialised(false),
          passThrough(passThrough), skippedAtStart(0), unbounded(false), unboundedSearched(0)
    {
    }

    void initialise();
    // Loads a bounded packet that lies whole in the reader's next piece;
    // false, with nothing consumed, when it does not.
    bool loadFromPiece();
    // Queues the payload of the next packet of the stream (or the next step
    // of an unbounded one); false when nothing could be read.
    bool load();
    void loadUnboundedStep();
    void fill();

    DataIO::SliceReader reader;
    Templates::auto_ptr<DataIO::SyncWordFinder> finder;
    unsigned char streamId;
    unsigned long long position;
    unsigned long long maximumSkip;
    // Payload not yet handed out; it never holds an empty slice.
    DataIO::Chain pending;
    bool parseHeader;
    unsigned long long pts;
    bool initialised;
    bool passThrough;
    // Bytes passed over so far in search of the first PES packet.
    unsigned long long skippedAtStart;
    // Inside an unbounded packet, with the bytes searched for its end so far.
    bool unbounded;
    unsigned long long unboundedSearched;
};

void PESParser::Impl::initialise()
{
    for (;;) {
        DataIO::SyncResult found;
        // A limit of at least 1 lets every search move on, even with no skip allowed.
        const bool match = finder->find(maximumSkip ? maximumSkip : 1, found);
        if (skippedAtStart > maximumSkip) {
            std::string text = "Skipped too many bytes to search for the PES header.";
            text += " PES position: 0x" + hexText(reader.absoluteOffset());
            text += " - Configured maximum to skip " + std::to_string(maximumSkip);
            VELMORA_THROW(InvalidFormat, text.c_str());
        }
        skippedAtStart += found.data.data_size();
        if (!match) {
            if (reader.endOfStream())
                Exceptions::throwAssertionFailure<Exceptions::InvalidFormat>(
                    "!reader_.endOfStream ()", "Invalid PES stream. Could not find PES startcode.", __FILE__,
                    __LINE__);
            if (found.data.data_size() == 0)
                return; // an open source with nothing to give now: try again later
            continue;
        }
        const unsigned int id = found.word >> 24;
        if (id >= 0xBC) {
            parseHeader = id == 0xBD || id >= 0xC0;
            streamId = static_cast<unsigned char>(id);
            finder.reset(new DataIO::SyncWordFinder(reader, START_CODE | id << 24, 0xFFFFFFFF));
            initialised = true;
            load();
            return;
        }
        reader.skip(4);
        skippedAtStart += 4;
    }
}

void PESParser::Impl::loadUnboundedStep()
{
    DataIO::Chain passed;
    const bool match = findStartCode(reader, *finder, streamId, UNBOUNDED_STEP, passed);
    unboundedSearched += passed.data_size();
    pending.push_back(passed);
    if (match || reader.endOfStream()) {
        unbounded = false;
        return;
    }
    if (unboundedSearched >= UNBOUNDED_LIMIT)
        Exceptions::throwAssertionFailure<Exceptions::InvalidFormat>(
            "endcode.data_size () < 4", "Invalid PES stream. Could not find PES startcode.", __FILE__,
            __LINE__);
}

bool PESParser::Impl::loadFromPiece()
{
    Templates::auto_ptr<DataIO::Slice> piece = reader.nextSlice(SEARCH_PIECE);
    if (!piece.get() || piece->size() < PACKET_START_SIZE) {
        reader.unget(piece);
        return false;
    }
    const unsigned char* bytes = piece->begin();
    const unsigned long long size = piece->size();
    const unsigned long long limit = maximumSkip ? maximumSkip : 1;
    unsigned long long last = size - DataIO::SyncWordFinder::SYNC_WORD_SIZE;
    if (last > limit)
        last = limit;
    const unsigned char* end = bytes + last + 3;
    const unsigned char* code = nullptr;
    for (const unsigned char* at = bytes + 2; at < end; ++at) {
        at = static_cast<const unsigned char*>(std::memchr(at, 1, static_cast<size_t>(end - at)));
        if (!at)
            break;
        if (at[-2] == 0 && at[-1] == 0 && at[1] == streamId) {
            code = at - 2;
            break;
        }
    }
    const unsigned long long left = code ? static_cast<unsigned long long>(bytes + size - code) : 0;
    if (!code || left < PACKET_START_SIZE) {
        reader.unget(piece);
        return false;
    }
    const unsigned long long length = static_cast<unsigned long long>(code[4]) << 8 | code[5];
    if (length == 0 || left - PACKET_START_SIZE < length) {
        reader.unget(piece);
        return false;
    }
    const unsigned char* payload = code + PACKET_START_SIZE;
    unsigned long long headerSize = 0;
    unsigned long long stamp = pts;
    if (parseHeader) {
        try {
            stamp = 0;
            MemoryBytes header(payload, code + PACKET_START_SIZE + length);
            headerSize = MPEG::parseHeader(header, stamp);
        } catch (const NeedMore&) {
            // The header runs past the packet: the general path reports it.
            reader.unget(piece);
            return false;
        } catch (...) {
            reader.unget(piece);
            throw;
        }
    }
    pts = stamp;
    reader.unget(piece->splice(code + PACKET_START_SIZE + length));
    Templates::auto_ptr<DataIO::Slice> body = piece->splice(payload + headerSize);
    if (passThrough) {
        piece->cropEnd(piece->size() - static_cast<unsigned long long>(code - bytes));
        pending.push_back(piece);
    }
    pending.push_back(body);
    return true;
}

bool PESParser::Impl::load()
{
    if (reader.endOfStream())
        return false;
    const unsigned long long start = reader.absoluteOffset();
    if (unbounded) {
        loadUnboundedStep();
        return reader.absoluteOffset() != start;
    }
    if (loadFromPiece())
        return true;
    DataIO::Chain passed;
    // A limit of at least 1 lets every search move on, even with no skip allowed.
    if (!findStartCode(reader, *finder, streamId, maximumSkip ? maximumSkip : 1, passed))
        return reader.absoluteOffset() != start;

    Templates::auto_ptr<DataIO::Slice> opening = reader.readAligned(PACKET_START_SIZE);
    const header_PACKET* header = reinterpret_cast<const header_PACKET*>(opening->begin());
    const unsigned long long length =
        static_cast<unsigned long long>(header->packetLength[0]) << 8 | header->packetLength[1];
    unsigned long long headerSize = 0;
    if (parseHeader) {
        pts = 0;
        headerSize = readHeader(reader, header, pts);
    }
    if (passThrough)
        pending.push_back(passed);
    if (length == 0) {
        unbounded = true;
        unboundedSearched = 0;
        loadUnboundedStep();
        return true;
    }
    if (headerSize > length)
        VELMORA_THROW(InvalidFormat, "PES packet header longer than its PES_packet_length");
    DataIO::Chain payload;
    reader.read(length - headerSize, payload);
    if (payload.data_size() != length - headerSize)
        VELMORA_THROW(NotEnoughData, "Not enough data to read the PES packet payload");
    pending.push_back(payload);
    return true;
}

// Loads until a payload byte is pending, the stream ends or nothing more can
// be read now.
void PESParser::Impl::fill()
{
    if (!initialised) {
        initialise();
        if (!initialised)
            return;
    }
    while (pending.empty() && load()) {
    }
}

PESParser::PESParser(const Templates::SharedPtr<DataIO::SliceSource>& source, unsigned long long maximumSkip,
                     bool passThrough)
    : impl_(new Impl(source, maximumSkip, passThrough))
{
}

PESParser::~PESParser()
{
    delete impl_;
}

Templates::auto_ptr<DataIO::Slice> PESParser::read(unsigned long long)
{
    if (impl_->pending.empty())
        impl_->fill();
    while (!impl_->pending.empty()) {
        Templates::auto_ptr<DataIO::Slice> slice = impl_->pending.erase(impl_->pending.begin());
        if (slice->size() == 0)
            continue;
        impl_->position += slice->size();
        return slice;
    }
    if (impl_->initialised && impl_->reader.endOfStream())
        return Templates::auto_ptr<DataIO::Slice>();
    return Templates::auto_ptr<DataIO::Slice>(new DataIO::Slice());
}

unsigned long long PESParser::skip(unsigned long long howMuch)
{
    unsigned long long skipped = 0;
    while (skipped < howMuch) {
        if (impl_->pending.empty()) {
            impl_->fill();
            if (impl_->pending.empty())
                break;
        }
        Templates::auto_ptr<DataIO::Slice> slice = impl_->pending.erase(impl_->pending.begin());
        const unsigned long long left = howMuch - skipped;
        if (slice->size() > left) {
            slice->cropBegin(left);
            impl_->pending.push_front(slice);
            skipped = howMuch;
        } else {
            skipped += slice->size();
        }
    }
    impl_->position += skipped;
    return skipped;
}

unsigned long long PESParser::absoluteOffset() const
{
    if (!impl_->initialised)
        impl_->fill();
    return impl_->position;
}

bool PESParser::endOfStream() const
{
    if (!impl_->initialised)
        impl_->fill();
    return impl_->pending.empty() && impl_->reader.endOfStream();
}

unsigned long long PESParser::pts() const
{
    if (!impl_->initialised)
        impl_->fill();
    return impl_->pts;
}

} // namespace MPEG
} // namespace Essence
} // namespace Velmora
