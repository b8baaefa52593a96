// Helpers of the essence parser tests: fixture files, byte sources cut into
// small slices, and the outside readers' captured values.
#pragma once

#include "DataIO/Chain.h"
#include "DataIO/SliceSource.h"
#include "TestSupport.h"
#include "Exceptions/Exceptions.h"
#include "Templates/SharedPtr.h"

#include <string>
#include <vector>

namespace ParserTesting {

using Bytes = std::vector<unsigned char>;
using SourcePtr = Velmora::Templates::SharedPtr<Velmora::DataIO::SliceSource>;

std::string fixture(const std::string& name);
using VelmoraTest::readFile;
// The fixture through a file slice source with blocks of the given size.
SourcePtr fileSource(const std::string& path, unsigned long long blockSize = 4096);
// The bytes as a closed queue of slices of `piece` bytes, each in a block of
// its own.
SourcePtr memorySource(const Bytes& bytes, size_t piece = 7);

Bytes bytesOf(const Velmora::DataIO::Chain& chain);
Bytes concat(std::initializer_list<Bytes> parts);
Bytes le32(unsigned int value);
Bytes text(const char* s);

// Comma-separated lines, split into fields.
std::vector<std::vector<std::string>> csv(const std::string& path);

// The wide message of an exception as UTF-8.
std::string messageOf(const Velmora::Exceptions::BaseException& e);

} // namespace ParserTesting
