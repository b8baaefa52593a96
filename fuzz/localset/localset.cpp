// Arbitrary bytes as a primer pack followed by one local set, loaded with the
// standard dictionary (strictly, then leniently) and written back: what was
// written must load again and write the very same bytes. A set whose last
// item claims more bytes than the set holds keeps that item with the bytes
// there are, so there the first writing only has to load again, and the
// second writing is the fixed point.
#include "StandardDictionary.h"

#include "DataIO/Memory/MemoryDataSink.h"
#include "DataIO/Memory/MemoryDataSource.h"
#include "Exceptions/Exceptions.h"
#include "KLV/Packet.h"
#include "KLV/Reader.h"
#include "Metadata/MetadataSet.h"
#include "Metadata/PartitionDictionary.h"
#include "MetaMetadata/Dictionary.h"
#include "Packs/PrimerPack.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace Velmora;

namespace {

typedef std::vector<unsigned char> Bytes;

// How far a rewrite got. The order of assignment in rewrite matters: an exception leaves the last
// stage reached, so NOT_WRITTEN means the load succeeded and the writing threw.
enum Outcome { NOT_LOADED, NOT_WRITTEN, WRITTEN };

// The written bytes are filled only when the outcome is WRITTEN, and the failure text only when an
// exception ended the attempt.
struct Rewrite {
    Outcome outcome = NOT_LOADED;
    Bytes written;
    bool truncated = false; // the last item claims more than the set holds
    std::string failure;
};

// Exception texts come as 16-bit units ending in a zero. Units of 128 and above become '?', which
// is enough for a line on stderr.
std::string narrow(const unsigned short* text)
{
    std::string out;
    for (; *text; ++text)
        out += static_cast<char>(*text < 128 ? *text : '?');
    return out;
}

// Walks the raw item headers, a 2-byte tag and then a big-endian length of width bytes, without
// touching the packet's value. With width 2 and 10 bytes held, an item of length 4 ends at 8 and
// no further header fits, so the result is false; a length of 9 ends at 13, past 10, and gives
// true. A width of 0 skips the walk. Offsets count from bytes[0], so the packet must be the one
// that starts there.
bool lastItemCutShort(const Bytes& bytes, const KLV::Packet& packet)
{
    const unsigned long long start = 16 + packet.berLength();
    // The declared length may exceed the input, so the walk is bounded by the smaller of the two
    // and the byte reads stay inside the vector.
    const unsigned long long held = std::min<unsigned long long>(packet.length(), bytes.size() - start);
    const unsigned int width = packet.key().lengthFieldLength();
    bool cut = false;
    for (unsigned long long p = 0; width && p + 2 + width <= held;) {
        unsigned long long length = 0;
        for (unsigned int i = 0; i < width; ++i)
            length = (length << 8) | bytes[start + p + 2 + i];
        p += 2 + width + length;
        cut = p > held;
    }
    return cut;
}

// Loads the set at the start of bytes into a new set and writes it back.
Rewrite rewrite(const Bytes& bytes, const Metadata::PartitionDictionary& dictionary, bool strict)
{
    Rewrite r;
    DataIO::Memory::MemoryDataSource source(bytes.data(), bytes.size());
    KLV::Reader reader(source);
    try {
        unsigned long long skipped = 0;
        Templates::auto_ptr<KLV::Packet> packet = reader.nextKLV(skipped, 0);
        if (!packet.get())
            return r;
        // Taken before the load so that the flag is known even if load or serialize throws.
        r.truncated = lastItemCutShort(bytes, *packet);
        Metadata::MetadataSet set(packet->key(), dictionary.dictionary()->find(packet->key()), nullptr);
        set.load(*packet, dictionary, strict);
        // Set between load and serialize so that the catch below can tell a refused set from one
        // that loaded but could not be written.
        r.outcome = NOT_WRITTEN;
        DataIO::Memory::MemoryDataSink sink;
        set.serialize(sink, dictionary, true);
        // The size the set announces must equal the bytes it wrote. A mismatch aborts here instead
        // of becoming an ordinary outcome, because no input may cause it.
        if (sink.serializedSize() != set.serializedSize(true)) {
            std::fprintf(stderr, "serializedSize %llu, written %llu\n", set.serializedSize(true),
                         sink.serializedSize());
            std::abort();
        }
        r.written.assign(sink.rawBuffer(), sink.rawBuffer() + sink.serializedSize());
        r.outcome = WRITTEN;
    } catch (const Exceptions::BaseException& e) {
        r.failure = narrow(e.what());
    }
    return r;
}

void dump(const char* what, const Bytes& bytes)
{
    std::fprintf(stderr, "%s (%zu bytes):", what, bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i)
        std::fprintf(stderr, "%s%02x", i % 32 ? " " : "\n  ", bytes[i]);
    std::fprintf(stderr, "\n");
}

[[noreturn]] void fail(const char* what, const Bytes& input, const Rewrite& again, bool strict)
{
    std::fprintf(stderr, "%s (strict %d) %s\n", what, strict, again.failure.c_str());
    dump("written", input);
    dump("written again", again.written);
    std::abort();
}

// An input that does not load or cannot be written ends the test quietly; only bytes that rewrite
// itself produced are held to the round trip.
void roundTrip(const Bytes& set, const Metadata::PartitionDictionary& dictionary, bool strict)
{
    Rewrite first = rewrite(set, dictionary, strict);
    if (first.outcome != WRITTEN)
        return;
    Rewrite second = rewrite(first.written, dictionary, strict);
    if (second.outcome == NOT_LOADED)
        fail("a written set does not load again", first.written, second, strict);
    // Here a second writing that throws is accepted. Otherwise the second result becomes the
    // reference and a third rewrite is compared with it.
    if (first.truncated) {
        if (second.outcome != WRITTEN)
            return;
        first = second;
        second = rewrite(first.written, dictionary, strict);
    }
    if (second.outcome != WRITTEN || second.written != first.written)
        fail("a written set does not write back the same bytes", first.written, second, strict);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Static, so the dictionary is built on the first call and reused for every later input.
    static const Templates::SharedPtr<MetaMetadata::Dictionary> dictionary = VelmoraDictionary::standardDictionary();
    DataIO::Memory::MemoryDataSource source(data, size);
    KLV::Reader reader(source);
    Templates::auto_ptr<Packs::PrimerPack> primer;
    unsigned long long setStart = 0;
    try {
        unsigned long long skipped = 0;
        Templates::auto_ptr<KLV::Packet> packet = reader.nextKLV(skipped, 0);
        if (packet.get() && Packs::isPrimerPack(packet->key())) {
            primer.reset(new Packs::PrimerPack(*packet));
            // Destroying the packet moves the source past any unread rest of the primer's value,
            // so this must come before the offset is read as the start of the set.
            packet.reset();
            setStart = source.absoluteOffset();
        }
    } catch (const Exceptions::BaseException&) {
        // A primer that fails part way is dropped and the set starts at 0 again, so the same bytes
        // are then tried as the local set.
        primer.reset();
        setStart = 0;
    }
    if (!primer.get())
        primer.reset(new Packs::PrimerPack);
    Metadata::PartitionDictionary partition(dictionary, primer);
    // The start is clamped to the size, so a primer that uses up the input leaves an empty set
    // instead of a pointer past the end.
    const Bytes set(data + std::min<size_t>(setStart, size), data + size);
    roundTrip(set, partition, true);
    roundTrip(set, partition, false);
    return 0;
}
