// Helpers shared by the tests.
#pragma once

#include "Exceptions/Exceptions.h"
#include "Templates/Containers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace VelmoraTest {

// 16-bit text from UTF-8 text (through UTF-16).
Velmora::Templates::wstring W(const char* utf8);
// UTF-8 text of 16-bit text (for assertion messages).
std::string N(const unsigned short* wide);
inline std::string N(const Velmora::Templates::wstring& wide) { return N(wide.c_str()); }

// Bytes from hexadecimal text; blanks, '.' and ':' are ignored ("06 0e 2b 34").
std::vector<unsigned char> hex(const char* text);

// The BER length of the KLV whose key starts at `at`, decoded plainly apart
// from the library; head is set to its key and length bytes. Reads past the
// bytes throw std::out_of_range.
unsigned long long berLengthAt(const std::vector<unsigned char>& bytes, std::size_t at, std::size_t& head);

// A fresh directory under the test temporary directory, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const char* name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Every byte of a file; throws std::runtime_error when it cannot be read.
std::vector<unsigned char> readFile(const std::string& path);
// Path of a file in tests/data.
std::string dataFile(const std::string& name);
// Every byte of a file in tests/data.
inline std::vector<unsigned char> fixtureBytes(const std::string& name) { return readFile(dataFile(name)); }
// Names of the MXF files in tests/data, sorted.
std::vector<std::string> mxfFixtures();
// A test name for a fixture parameter: the file name without its extension,
// with '_' for every character that is no letter or digit.
std::string fixtureTestName(const testing::TestParamInfo<std::string>& info);

// One packet of tests/data/<fixture>.elements.csv (ffprobe's stream, value
// size and key offset), in file order; none for a fixture without one.
struct Probed {
    int stream;
    unsigned long long size;
    unsigned long long pos;
};
std::vector<Probed> probedPackets(const std::string& fixture);

// One packet of tests/data/seek/<fixture>.csv as ffprobe read it: the
// element's key offset and value length; throws std::runtime_error when
// the file cannot be read.
struct OutsidePacket {
    std::string kind; // "video" or "audio"
    unsigned long long pos;
    unsigned long long size;
};
std::vector<OutsidePacket> outsidePackets(const std::string& fixture);

// Writes bytes to a file, replacing it.
void writeFile(const std::string& path, const std::vector<unsigned char>& bytes);

// Whether a command of that name is on the PATH (outside readers such as
// ffprobe, ffmpeg, mediainfo or sox).
bool haveTool(const char* tool);
// What a shell command writes to its standard output; empty when it cannot
// be started. With `status`, also its status as pclose gives it (-1 when it
// cannot be started).
std::string runCommand(const std::string& command, int* status = nullptr);

// One packet line of ffmpeg's framemd5 output: stream index, size and hash.
struct FramePacket {
    std::string stream;
    std::string size;
    std::string hash;
};
std::vector<FramePacket> framemd5Packets(const std::string& framemd5);

} // namespace VelmoraTest

// Runs statement, expects exception class E with the given message.
#define EXPECT_THROW_MESSAGE(statement, E, text)                                                   \
    do {                                                                                           \
        try {                                                                                      \
            statement;                                                                             \
            ADD_FAILURE() << "no " #E " from " #statement;                                         \
        } catch (const E& e) {                                                                     \
            EXPECT_EQ(std::string(text), VelmoraTest::N(e.message()));                             \
        }                                                                                          \
    } while (0)
