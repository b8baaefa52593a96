// Walks a RIFF WAVE (or Broadcast Wave) stream chunk by chunk and serves the
// bytes of its first data chunk as a slice source. Every chunk met goes to a
// virtual handler, which does nothing here; a handler may read as much of its
// chunk from source() as it likes, and the walker skips the rest.
#pragma once

#include "DataIO/SliceReader.h"
#include "DataIO/SliceSource.h"
#include "Essence/Wave/WaveFormat.h"
#include "Platform/Memory.h"
#include "Templates/SharedPtr.h"

namespace Velmora {
namespace Essence {
namespace Wave {

class WaveReader : public DataIO::SliceSource {
public:
    VELMORA_CLASS_ALLOCATION

    enum State { Initial = 0, BetweenChunks = 1, Invalid = 2, InDataChunk = 3, EndOfFile = 4 };

    explicit WaveReader(const Templates::SharedPtr<DataIO::SliceSource>& input);
    ~WaveReader() override;
    WaveReader(const WaveReader&) = delete;
    WaveReader& operator=(const WaveReader&) = delete;

    // The next bytes of the first data chunk, at most howMuch; an empty slice
    // once it is all served (further data chunks are passed over), no slice
    // (null) when the stream is not WAVE or has no data chunk.
    Templates::auto_ptr<DataIO::Slice> read(unsigned long long howMuch) override;
    // Bytes served or skipped from the current data chunk.
    unsigned long long absoluteOffset() const override;
    // The input has ended, or the walk has: the stream is not WAVE, or no
    // further chunk header could be read.
    bool endOfStream() const override;
    // Skips up to howMuch bytes of the data chunk.
    unsigned long long skip(unsigned long long howMuch) override;

    virtual void handleFormatChunk(unsigned long long chunkLength);
    virtual void handleBroadcastExtensionChunk(unsigned long long chunkLength);
    virtual void handleDataChunkBegin(unsigned long long chunkLength);
    virtual void handleUnknownChunk(const unsigned char* identifier, unsigned long long chunkLength);
    // Reads the RIFF header once: false for a stream that is not WAVE.
    virtual bool preload();
    // Steps to the next chunk and hands it to its handler.
    virtual State nextChunk();

protected:
    DataIO::SliceReader& source();
    State state() const;
    // What is left of the data chunk; 0xFFFFFFFF for a chunk that runs to
    // the end of the input.
    unsigned long long remainingData() const;
    static bool isChunkType(const unsigned char* identifier, const char* type);
    // preload, then nextChunk until a data chunk or the end.
    void gotoNextDataChunk();

private:
    bool loadRIFFHeader();
    bool loadChunkHeader(unsigned char* identifier, unsigned int& length);
    void skipChunkRemainingData(unsigned long long end, unsigned long long position);

    struct Impl;
    Impl* impl_;
};

} // namespace Wave
} // namespace Essence
} // namespace Velmora
