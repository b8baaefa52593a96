/*
 * Helpers that the tests share: text conversion, KLV length and hex parsing, temporary
 * directories, file access, fixture lists and running shell commands. They keep no common state
 * and can be called in any order. The fixture readers find their files through dataFile, under the
 * VELMORA_TEST_DATA directory. Errors are reported in different ways: parsers and readFile throw,
 * while runCommand reports through its status argument.
 */
#include "TestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace VelmoraTest {

// Decodes UTF-8 into UTF-16 code units. The lead byte gives the sequence length and the top bits
// of the code point, and each following byte adds six bits.
Velmora::Templates::wstring W(const char* utf8)
{
    Velmora::Templates::wstring out;
    const auto* s = reinterpret_cast<const unsigned char*>(utf8);
    size_t n = std::strlen(utf8);
    for (size_t i = 0; i < n;) {
        unsigned int cp = s[i];
        size_t len = 1;
        if (cp >= 0xF0) {
            cp &= 0x07;
            len = 4;
        } else if (cp >= 0xE0) {
            cp &= 0x0F;
            len = 3;
        } else if (cp >= 0xC0) {
            cp &= 0x1F;
            len = 2;
        }
        // The i + k < n test keeps a sequence cut short at the end from reading past the text.
        for (size_t k = 1; k < len && i + k < n; ++k)
            cp = (cp << 6) | (s[i + k] & 0x3F);
        i += len;
        // Code points above FFFF need a surrogate pair: 1F600 less 10000 is F600, whose upper bits
        // 3D give D83D and whose low ten bits 200 give DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<unsigned short>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<unsigned short>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<unsigned short>(cp));
        }
    }
    return out;
}

// A null pointer gives an empty string. As an example of the two-byte form, 00E9 becomes C3 A9.
std::string N(const unsigned short* wide)
{
    std::string out;
    for (; wide && *wide; ++wide) {
        unsigned int u = *wide;
        if (u < 0x80) {
            out.push_back(static_cast<char>(u));
        } else if (u < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (u >> 6)));
            out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (u >> 12)));
            out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        }
    }
    return out;
}

// Reads the length of the KLV whose 16-byte key starts at `at`, and sets head to the bytes before
// the value. Length bytes 83 01 02 03 give 0x010203 = 66051 and head 20; a single byte 64 gives
// 100 and head 17. Reading beyond the vector throws std::out_of_range.
unsigned long long berLengthAt(const std::vector<unsigned char>& bytes, std::size_t at, std::size_t& head)
{
    unsigned long long length = bytes.at(at + 16);
    head = 17;
    if (length & 0x80) {
        const unsigned int n = length & 0x7f;
        length = 0;
        for (unsigned int i = 0; i < n; ++i)
            length = (length << 8) | bytes.at(at + 17 + i);
        head += n;
    }
    return length;
}

std::vector<unsigned char> hex(const char* text)
{
    std::vector<unsigned char> out;
    // Holds the first digit of a pair, or -1 between pairs. Separators do not reset it, so "0 6"
    // still makes the byte 06; a digit left over at the end is an error.
    int nibble = -1;
    for (const char* p = text; *p; ++p) {
        char c = *p;
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else if (c == ' ' || c == '.' || c == ':' || c == '\n')
            continue;
        else
            throw std::invalid_argument("bad hex text");
        if (nibble < 0) {
            nibble = v;
        } else {
            out.push_back(static_cast<unsigned char>(nibble * 16 + v));
            nibble = -1;
        }
    }
    if (nibble >= 0)
        throw std::invalid_argument("odd hex text");
    return out;
}

TempDir::TempDir()
{
    const char* base = std::getenv("TMP");
    std::string templ = std::string(base && *base ? base : "/tmp") + "/velmora-XXXXXX";
    // mkdtemp replaces the X characters in place, so it needs a writable, null-terminated buffer.
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = buf.data();
}

TempDir::~TempDir()
{
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::vector<unsigned char> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot open " + path);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The columns are stream, size and position; outsidePackets reads position before size. A fixture
// without this file gives an empty list, whereas outsidePackets throws.
std::vector<Probed> probedPackets(const std::string& fixture)
{
    std::vector<Probed> out;
    std::ifstream in(dataFile(fixture + ".elements.csv"));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string stream, size, pos;
        std::getline(fields, stream, ',');
        std::getline(fields, size, ',');
        std::getline(fields, pos, ',');
        out.push_back({std::stoi(stream), std::stoull(size), std::stoull(pos)});
    }
    return out;
}

std::vector<OutsidePacket> outsidePackets(const std::string& fixture)
{
    std::ifstream in(dataFile("seek/" + fixture + ".csv"));
    if (!in)
        throw std::runtime_error("no outside packets of " + fixture);
    std::vector<OutsidePacket> packets;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        OutsidePacket p;
        std::string pos, size;
        std::getline(fields, p.kind, ',');
        std::getline(fields, pos, ',');
        std::getline(fields, size, ',');
        p.pos = std::stoull(pos);
        p.size = std::stoull(size);
        packets.push_back(p);
    }
    return packets;
}

std::string dataFile(const std::string& name)
{
    return std::string(VELMORA_TEST_DATA) + "/" + name;
}

std::vector<std::string> mxfFixtures()
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(VELMORA_TEST_DATA)) {
        if (entry.path().extension() == ".mxf")
            names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no specified order; sorting keeps the list the same from run to run.
    std::sort(names.begin(), names.end());
    return names;
}

// GoogleTest accepts only letters, digits and underscores in parameter names, and they must be
// unique. Since "a-b.mxf" and "a_b.mxf" both become "a_b", fixture names must differ in more than
// punctuation.
std::string fixtureTestName(const testing::TestParamInfo<std::string>& info)
{
    std::string name = info.param.substr(0, info.param.rfind('.'));
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

void writeFile(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool haveTool(const char* tool)
{
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Returns what the command writes to stdout; stderr is included only if the command redirects it.
// The status is the raw value from pclose, not the exit code, so compare it with zero only. It
// stays -1 when the pipe cannot be opened.
std::string runCommand(const std::string& command, int* status)
{
    std::string out;
    if (status)
        *status = -1;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[65536];
    // Reading to the end before pclose keeps a command with much output from blocking on a full
    // pipe.
    for (size_t n; (n = fread(buffer, 1, sizeof(buffer), pipe)) != 0;)
        out.append(buffer, n);
    const int result = pclose(pipe);
    if (status)
        *status = result;
    return out;
}

// Keeps the stream index, size and hash of each packet line: "0, 0, 0, 1, 1024, ab" gives "0",
// "1024" and "ab". Comment lines, and lines with fewer than six fields, are skipped.
std::vector<FramePacket> framemd5Packets(const std::string& framemd5)
{
    std::vector<FramePacket> packets;
    std::istringstream in(framemd5);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> fields;
        std::istringstream f(line);
        for (std::string field; std::getline(f, field, ',');) {
            // Fields are padded with spaces for alignment. A blank field is kept as an empty
            // string so that later fields keep their index.
            const std::size_t start = field.find_first_not_of(' ');
            fields.push_back(start == std::string::npos ? std::string() : field.substr(start));
        }
        if (fields.size() >= 6)
            packets.push_back({fields[0], fields[4], fields[5]});
    }
    return packets;
}

} // namespace VelmoraTest
