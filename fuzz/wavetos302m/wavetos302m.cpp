// WAVE to 302M over arbitrary bytes: whatever is encoded decodes back to the
// whole frames of the first data chunk, and each packet stays within 65535
// data bytes.
#include "../pcmwave/WaveReference.h"

#include "Essence/AES3/S302MHeader.h"
#include "Essence/AES3/S302MSource.h"
#include "Essence/Converters/WaveToS302M.h"
#include "Exceptions/Exceptions.h"

using namespace AudioFuzz;
using namespace Velmora;

// Feeds one input through the WAVE encoder with varying read sizes, checks each packet's header
// against the packet's length, and joins the packets. The joined bytes then go through the
// decoder, and its output is compared with the data chunk that a separate parse of the same input
// finds. Input the encoder rejects with one of the three caught exceptions ends the run early,
// dropping packets already gathered.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const size_t piece = pieceOf(data, size);
    Essence::Converters::WaveToS302M encoder(queueOf(data, size, piece));
    Bytes packets;
    try {
        for (size_t step = 0; !encoder.endOfStream(); ++step) {
            // Bounds the loop, so an encoder that never reaches its end fails here instead of
            // hanging.
            require(step <= size + 8);
            // Requests range from 1 to 70000 bytes and the first is 1; with piece 3, step 2 asks
            // for 1 + 366 = 367.
            Templates::auto_ptr<DataIO::Slice> packet = encoder.read(1 + (step * piece * 61) % 70000);
            if (packet->size() == 0)
                break;
            require(packet->size() >= 4);
            Essence::AES3::S302M::Header header(packet->begin());
            require(header.audioPacketSize() + 4ULL == packet->size());
            packets.insert(packets.end(), packet->begin(), packet->end());
        }
    } catch (const Exceptions::InvalidFormat&) {
        return 0;
    } catch (const Exceptions::NotImplemented&) {
        return 0;
    } catch (const Exceptions::NotEnoughData&) {
        return 0;
    }
    const Bytes chunk = firstDataChunk(data, size);
    if (packets.empty()) {
        require(chunk.size() < 6);
        return 0;
    }
    Essence::AES3::S302M::Source decoder(queueOf(packets.data(), packets.size(), 0));
    Bytes decoded;
    while (!decoder.endOfStream()) {
        Templates::auto_ptr<DataIO::Slice> slice = decoder.read(0);
        decoded.insert(decoded.end(), slice->begin(), slice->end());
    }
    const size_t frame = decoder.info().blockAlign;
    // Integer division drops a trailing partial frame: 14 chunk bytes with a blockAlign of 4 must
    // decode to 12.
    require(decoded.size() == chunk.size() / frame * frame);
    require(std::memcmp(decoded.data(), chunk.data(), decoded.size()) == 0);
    return 0;
}
