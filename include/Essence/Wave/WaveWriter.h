// Writes a RIFF WAVE file into a sink: the header, then sample data, and on
// request the header again with the final length. Every chunk starts at an
// even position: a zero byte goes before an identifier at an odd one.
#pragma once

#include "DataIO/DataSink.h"
#include "DataIO/Slice.h"
#include "KLV/Value.h"
#include "Platform/Memory.h"

namespace Velmora {
namespace Essence {
namespace Wave {

class WaveWriter {
public:
    VELMORA_CLASS_ALLOCATION

    // The sink must outlive the writer. formatTag goes into a 16-byte format
    // chunk (up to 16 bits per sample); above 16 bits the extensible chunk
    // with its PCM sub-format is written. Throws InvalidValue for more than
    // 32 bits per sample, for no channels, and for a frame of more than
    // 65535 bytes.
    WaveWriter(DataIO::DataSink& sink, unsigned short bitsPerSample, unsigned int samplesPerSecond,
               unsigned short numberOfChannels, unsigned short formatTag);
    WaveWriter(const WaveWriter&) = delete;
    WaveWriter& operator=(const WaveWriter&) = delete;

    // Writes the header once, at the sink's position; a dataLength of 0
    // leaves the lengths open (0xFFFFFFFF).
    void writeHeader(unsigned int dataLength);
    // Writes the header again, at the sink's position, with the data bytes
    // written so far; a length the header cannot hold is written open.
    void updateHeader();

    // Sample data; the first write puts an open header in front.
    void write(const DataIO::Slice& slice);
    // The low bytes of sample, one sample wide.
    void writeSample(unsigned int sample);
    // All the value's bytes.
    void handleData(KLV::Value& value);

    unsigned long long dataBytesWritten() const;

protected:
    // Writes a chunk identifier and length, padded to an even position.
    void writeChunkHeader(const char* identifier, unsigned int length);
    // Chunks between the format chunk and the data chunk; none here.
    virtual void writeAdditionalChunks();
    // Bytes from "WAVE" up to the data length field; a class that writes
    // additional chunks adds their bytes.
    virtual unsigned int headerSize() const;

public:
    virtual ~WaveWriter();

protected:
    DataIO::DataSink& sink_;
    unsigned short bitsPerSample_;
    unsigned int samplesPerSecond_;
    unsigned short numberOfChannels_;
    unsigned short formatTag_;

private:
    void writeData(const unsigned char* bytes, unsigned long long size);
    void writeHeaderOf(unsigned long long dataLength);

    struct Impl;
    Impl* impl_;
};

} // namespace Wave
} // namespace Essence
} // namespace Velmora
