// klvdump on a fixture cut short inside a triplet's value: that triplet is
// marked with the bytes declared and present, and the tool fails.
#include "DataIO/Memory/MemoryDataSource.h"
#include "KLV/Packet.h"
#include "KLV/Reader.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <vector>

using namespace Velmora;

namespace {

using Bytes = std::vector<unsigned char>;

// The tool is run as a separate process and its output compared line by line with what the
// library's own reader finds in the same file. An intact run comes first and gives the reference
// lines. The fixture is then cut inside its largest triplet, where the earlier lines must stay the
// same and the cut one gains a note.
struct ToolRun {
    // The tool's exit code, or -1 if it could not be started or did not exit normally.
    int status;
    std::vector<std::string> lines;
};

ToolRun klvdump(const std::string& path)
{
    const std::string command = std::string("'") + VELMORA_KLVDUMP + "' '" + path + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    ToolRun run{-1, {}};
    if (!pipe)
        return run;
    std::string line;
    // The character is held in an int so that EOF stays distinct from a byte of value 0xff. Text
    // after the last newline is not recorded as a line.
    for (int c; (c = std::fgetc(pipe)) != EOF;) {
        if (c == '\n') {
            run.lines.push_back(line);
            line.clear();
        } else {
            line.push_back(static_cast<char>(c));
        }
    }
    // Closing waits for the tool to end; the result is a wait status, from which the exit code has
    // to be extracted.
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

struct Triplet {
    unsigned long long keyOffset, valueOffset, length;
};

std::vector<Triplet> tripletsOf(const Bytes& file)
{
    std::vector<Triplet> out;
    DataIO::Memory::MemoryDataSource source(file.data(), file.size());
    KLV::Reader reader(source);
    while (!source.endOfStream()) {
        unsigned long long skipped = 0;
        Templates::auto_ptr<KLV::Packet> packet = reader.nextKLV(skipped, 0);
        // The source's offset is taken right after the packet is read, when it stands at the first
        // byte of the value. A later call would already have moved on.
        out.push_back({packet->keyAbsoluteOffset(), source.absoluteOffset(), packet->length()});
    }
    return out;
}

} // namespace

TEST(Klvdump, MarksTheTripletCutShortAndFails)
{
    const std::string fixture = std::string(VELMORA_TEST_DATA) + "/opatom_pcm.mxf";
    std::ifstream in(fixture, std::ios::binary);
    const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(file.empty());
    const std::vector<Triplet> triplets = tripletsOf(file);

    const ToolRun whole = klvdump(fixture);
    EXPECT_EQ(whole.status, 0);
    ASSERT_EQ(whole.lines.size(), triplets.size() + 1);
    EXPECT_EQ(whole.lines.back(), std::to_string(triplets.size()) + " triplets");
    for (const std::string& line : whole.lines)
        EXPECT_EQ(line.find("truncated"), std::string::npos) << line;

    // Cut inside the largest value, and at its first byte.
    std::size_t largest = 0;
    // The strict comparison keeps the first of several equally long triplets.
    for (std::size_t i = 0; i < triplets.size(); ++i)
        if (triplets[i].length > triplets[largest].length)
            largest = i;
    const Triplet& cut = triplets[largest];
    // With a length above 2, half of it is at least 1 and still short of the whole, so the two
    // cuts differ.
    ASSERT_GT(cut.length, 2u);
    const VelmoraTest::TempDir dir;
    for (unsigned long long present : {cut.length / 2, 0ull}) {
        SCOPED_TRACE(present);
        const std::string path = dir.file("cut.mxf");
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before the tool opens it.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()),
                   static_cast<std::streamsize>(cut.valueOffset + present));
        const ToolRun run = klvdump(path);
        EXPECT_NE(run.status, 0);
        // With largest = 3 there are three intact lines, the cut one and the total, so 5 lines and
        // a total of "4 triplets".
        ASSERT_EQ(run.lines.size(), largest + 2);
        EXPECT_EQ(run.lines.back(), std::to_string(largest + 1) + " triplets");
        for (std::size_t i = 0; i < largest; ++i)
            EXPECT_EQ(run.lines[i], whole.lines[i]);
        EXPECT_EQ(run.lines[largest], whole.lines[largest] + "  (truncated: " + std::to_string(cut.length) +
                                          " bytes declared, " + std::to_string(present) + " present)");
    }
}
