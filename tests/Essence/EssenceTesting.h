// Byte sources and fixture helpers for the essence tests.
#pragma once

#include "DataIO/Chain.h"
#include "DataIO/SliceSource.h"
#include "TestSupport.h"
#include "Templates/SharedPtr.h"

#include <map>
#include <string>
#include <vector>

namespace EssenceTest {

using Bytes = std::vector<unsigned char>;
using SourcePtr = Velmora::Templates::SharedPtr<Velmora::DataIO::SliceSource>;

// A fixture of tests/data/audio.
std::string fixture(const std::string& name);
using VelmoraTest::readFile;
// ffprobe's key=value lines captured beside a fixture.
std::map<std::string, std::string> probe(const std::string& name);

// The bytes as a closed queue of slices of pieceSize bytes (all of them in
// one slice for 0). With created, the slices' blocks record the sizes of the
// blocks made from them (the copies readers make to join pieces).
SourcePtr sourceOf(const Bytes& bytes, unsigned long long pieceSize = 0,
                   std::vector<unsigned long long>* created = nullptr);
// A fixture file read through the file slice source.
SourcePtr fileSource(const std::string& name);

Bytes bytesOf(const Velmora::DataIO::Slice& slice);
Bytes bytesOf(const Velmora::DataIO::Chain& chain);
// Every slice of the source until it ends (or hands out no slice).
Bytes drain(Velmora::DataIO::SliceSource& source, unsigned long long howMuch = 65536);
// What a host's loop reads until the source ends (at most 100 reads, so a
// source that never ends stops it too); reads that throw NotEnoughData are
// counted in failures.
Bytes readUntilEnd(Velmora::DataIO::SliceSource& source, int& failures);

void put16(Bytes& out, unsigned value);
void put32(Bytes& out, unsigned value);
// A RIFF WAVE file: the format chunk body, then extra chunks, then the data.
Bytes wave(const Bytes& formatBody, const Bytes& data, const Bytes& before = Bytes(), const Bytes& after = Bytes());
// A format chunk body: tag, channels, rate, block align, bits (avg computed).
Bytes pcmFormat(unsigned tag, unsigned channels, unsigned rate, unsigned blockAlign, unsigned bits);
Bytes chunk(const char* id, const Bytes& body);

} // namespace EssenceTest
