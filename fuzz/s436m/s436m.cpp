// Arbitrary bytes through both 436M analyzers. Byte 0 picks the size of the
// pieces the source hands out (0: all at once); the rest is the element
// stream. Properties: the edit units handed out are the input's bytes in
// order, unchanged; each one is exactly one element as a plain model parses
// it; a normal end leaves fewer than 2 bytes; the only refusal is
// InvalidFormat, and the ANC and VBI analyzers agree.
#include "../FuzzSupport.h"

#include "DataIO/Chain.h"
#include "DataIO/Memory/MemoryBlockFactory.h"
#include "DataIO/Slice.h"
#include "DataIO/SliceSource.h"
#include "Exceptions/Exceptions.h"
#include "GenericContainer/EditUnit.h"
#include "GenericContainer/S436M/ANCPacketsAnalyzer.h"
#include "GenericContainer/S436M/VBIDataAnalyzer.h"

#include <cstring>
#include <vector>

using namespace Velmora;

namespace {

// Holds its own copy of the input and hands it out in short reads, so an analyzer has to join
// elements that span several slices.
class PieceSource : public DataIO::SliceSource {
public:
    VELMORA_CLASS_ALLOCATION
    PieceSource(const uint8_t* data, size_t size, size_t piece) : size_(size), piece_(piece ? piece : size + 1)
    {
        // Empty input still gets a one-byte block, while size_ stays 0 and keeps that byte from
        // being read.
        DataIO::BlockHolder holder = DataIO::Memory::MemoryBlockFactory::instance().create(size ? size : 1);
        if (size)
            std::memcpy(holder.block()->data(), data, size);
        // The reference passes from the holder to this object, and the destructor gives it back.
        block_ = holder.release();
    }
    ~PieceSource() override { block_->release(); }
    Templates::auto_ptr<DataIO::Slice> read(unsigned long long n) override
    {
        // The smallest of the bytes left, the request and the piece size wins: with 4 left, a
        // request of 10 and pieces of 7, it is 4.
        unsigned long long take = size_ - offset_;
        if (take > n)
            take = n;
        if (take > piece_)
            take = piece_;
        Templates::auto_ptr<DataIO::Slice> slice(take ? new DataIO::Slice(block_, offset_, take)
                                                      : new DataIO::Slice());
        offset_ += take;
        return slice;
    }
    unsigned long long absoluteOffset() const override { return offset_; }
    bool endOfStream() const override { return offset_ >= size_; }
    unsigned long long skip(unsigned long long n) override
    {
        // Skipping isn't limited by piece_; it stops at the end of the data and returns the
        // distance really moved.
        unsigned long long take = size_ - offset_ < n ? size_ - offset_ : n;
        offset_ += take;
        return take;
    }

private:
    DataIO::Block* block_;
    unsigned long long size_;
    unsigned long long offset_ = 0;
    unsigned long long piece_;
};

// Big-endian read of n bytes without a bounds check: callers make sure that at + n lies within the
// vector.
unsigned long long be(const std::vector<uint8_t>& b, size_t at, int n)
{
    unsigned long long v = 0;
    for (int i = 0; i < n; ++i)
        v = v << 8 | b[at + i];
    return v;
}

// The size of the element at the start of the bytes, 0 when they hold none.
size_t modelElementSize(const std::vector<uint8_t>& b)
{
    if (b.size() < 2)
        return 0;
    // A count of zero is a complete element of just these 2 bytes.
    const unsigned long long packets = be(b, 0, 2);
    size_t at = 2;
    for (unsigned long long p = 0; p < packets; ++p) {
        // at never passes b.size(), so the subtraction can't wrap.
        if (b.size() - at < 14)
            return 0;
        // Two 32-bit factors can't overflow 64 bits. Factors of 4 and 16 give 64 payload bytes, so
        // a one-packet element takes 2 + 14 + 64 = 80.
        const unsigned long long payload = be(b, at + 6, 4) * be(b, at + 10, 4);
        at += 14;
        if (payload > 0xFFFFFFFFULL || b.size() - at < payload)
            return 0;
        at += payload;
    }
    return at;
}

// Units delivered before a refusal are kept, so they are still checked against the input.
struct Run {
    std::vector<std::vector<uint8_t>> units;
    bool refused = false;
};

template <typename Analyzer>
Run runThrough(const uint8_t* data, size_t size, size_t piece)
{
    Run run;
    Analyzer analyzer(Templates::SharedPtr<DataIO::SliceSource>(new PieceSource(data, size, piece), true),
                      Templates::Rational<int>(25, 1));
    try {
        for (size_t calls = 0;; ++calls) {
            // An element takes at least 2 bytes, so 5 bytes hold at most two, and a third call
            // reports the end. The limit catches an analyzer that returns units without consuming
            // input.
            FUZZ_CHECK(calls <= size / 2 + 1);
            GenericContainer::EditUnit unit;
            if (!analyzer.nextEditUnit(unit)) {
                FUZZ_CHECK(!unit.valid);
                break;
            }
            FUZZ_CHECK(unit.valid);
            std::vector<uint8_t> bytes;
            for (auto it = unit.data.begin(); it != unit.data.end(); ++it)
                bytes.insert(bytes.end(), (*it)->begin(), (*it)->end());
            run.units.push_back(bytes);
        }
    } catch (const Exceptions::InvalidFormat&) {
        run.refused = true;
    }
    return run;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::Input input(data, size);
    const size_t piece = input.byte() % 17;
    const uint8_t* stream = input.rest();
    const size_t length = input.restSize();

    const Run anc = runThrough<GenericContainer::S436M::ANCPacketsAnalyzer>(stream, length, piece);
    const Run vbi = runThrough<GenericContainer::S436M::VBIDataAnalyzer>(stream, length, piece);
    FUZZ_CHECK(anc.refused == vbi.refused && anc.units == vbi.units);

    size_t at = 0;
    for (const std::vector<uint8_t>& unit : anc.units) {
        // The size test comes first to keep memcmp inside the stream.
        FUZZ_CHECK(unit.size() <= length - at && std::memcmp(unit.data(), stream + at, unit.size()) == 0);
        // The model sees everything from the unit's start to the end of input, so it finds the
        // element's length by itself instead of being told where the unit stops.
        const std::vector<uint8_t> rest(stream + at, stream + length);
        FUZZ_CHECK(modelElementSize(rest) == unit.size());
        at += unit.size();
    }
    const std::vector<uint8_t> rest(stream + at, stream + length);
    // A refusal has to be earned: a count is present but its packets don't fit, such as 00 01 with
    // nothing behind it. A single leftover byte is a normal end.
    if (anc.refused)
        FUZZ_CHECK(rest.size() >= 2 && modelElementSize(rest) == 0);
    else
        FUZZ_CHECK(rest.size() < 2);
    return 0;
}
