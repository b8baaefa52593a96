// mxfdump's essence containers against the outside readers: element counts
// per track are ffprobe's packet counts per stream, durations mediainfo's;
// --packets lists ffprobe's packets.
#include "EssenceReadingTesting.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

using namespace EssenceReadingTesting;

namespace {

// Runs the tool through the shell and returns what it printed. The 2>&1 folds error output into
// the result, so messages can be searched like normal output. The arguments go to the shell
// unchanged, which is why fixture paths have to pass through quoted() first.
std::string mxfdump(const std::string& arguments)
{
    return VelmoraTest::runCommand(std::string("'") + VELMORA_MXFDUMP + "' " + arguments + " 2>&1");
}

std::string quoted(const std::string& fixture) { return "'" + VelmoraTest::dataFile(fixture + ".mxf") + "'"; }

// Yields -1 if the recorded text can't be opened or holds no duration line. A duration of zero or
// more never equals that, so the comparison in the test fails instead of passing by chance.
long long mediainfoMilliseconds(const std::string& fixture)
{
    std::ifstream in(std::string(VELMORA_TEST_DATA) + "/outside/" + fixture + ".txt");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("mediainfo.duration=", 0) == 0)
            return std::stoll(line.substr(19));
    return -1;
}

// What mediainfo read of the header metadata's indexing: whether the essence
// container data names an IndexSID, and the greatest track Origin.
struct OutsideIndexing {
    bool indexSID = false;
    long long greatestOrigin = 0;
};

// A "set=" line opens a set, and the "item=" lines after it belong to that set until the next one.
// IndexSID counts only inside Essence Container Data, while an Origin counts in whichever set it
// appears. With no file the defaults stay: no IndexSID, Origin 0.
OutsideIndexing outsideIndexing(const std::string& fixture)
{
    std::ifstream in(std::string(VELMORA_TEST_DATA) + "/outside/" + fixture + ".txt");
    OutsideIndexing found;
    std::string line, set;
    while (std::getline(in, line)) {
        if (line.rfind("set=", 0) == 0)
            set = line.substr(4);
        else if (set == "Essence Container Data" && line.rfind("item=IndexSID=", 0) == 0)
            found.indexSID = true;
        else if (line.rfind("item=Origin=", 0) == 0)
            found.greatestOrigin = std::max(found.greatestOrigin, std::stoll(line.substr(12)));
    }
    return found;
}

} // namespace

TEST(MxfdumpEssence, DurationsAndElementCountsAgreeWithTheOutsideReaders)
{
    // Groups 1 and 2 are the edit rate, 3 the duration and 4 the indexed duration. Only the
    // duration may carry a minus sign.
    const std::regex container(R"(  edit rate (\d+)/(\d+), duration (-?\d+), indexed duration (\d+), edit unit byte count \d+)");
    const std::regex track(R"(  track (\d+): (\d+) elements)");
    for (const std::string& file : VelmoraTest::mxfFixtures()) {
        const std::string name = file.substr(0, file.size() - 4);
        SCOPED_TRACE(name);
        const std::string out = mxfdump(quoted(name));
        std::smatch m;
        ASSERT_TRUE(std::regex_search(out, m, container)) << out;
        // Edit units become milliseconds by multiplying with the rate's denominator first and
        // dividing last, so rounding down happens once. 50 units at 25/1 give 2000; 30 units at
        // 30000/1001 give 1001.
        const long long milliseconds = std::stoll(m[3]) * std::stoll(m[2]) * 1000 / std::stoll(m[1]);
        EXPECT_EQ(mediainfoMilliseconds(name), milliseconds);
        // Indexed files whose tracks start at Origin 0: the index covers the
        // whole duration; without an IndexSID nothing is indexed.
        const OutsideIndexing indexing = outsideIndexing(name);
        EXPECT_EQ(0, indexing.greatestOrigin);
        EXPECT_EQ(indexing.indexSID ? std::stoll(m[3]) : 0, std::stoll(m[4]));

        const std::vector<Probed> probed = probedPackets(name);
        // ffprobe splits a clip into pieces of its own.
        if (probed.empty() || name.rfind("opatom", 0) == 0)
            continue;
        std::map<int, unsigned long long> perStream;
        for (const Probed& p : probed)
            ++perStream[p.stream];
        // Streams and tracks are numbered differently by the two tools, so the counts are sorted
        // and compared without their numbers.
        std::vector<unsigned long long> expected, found;
        for (const auto& s : perStream)
            expected.push_back(s.second);
        for (auto it = std::sregex_iterator(out.begin(), out.end(), track); it != std::sregex_iterator(); ++it)
            found.push_back(std::stoull((*it)[2]));
        std::sort(expected.begin(), expected.end());
        std::sort(found.begin(), found.end());
        EXPECT_EQ(expected, found);
    }
}

TEST(MxfdumpEssence, PacketsListsEveryElement)
{
    const std::regex element(R"(  element: track (\d+), key at (\d+), value (\d+) bytes)");
    for (const char* name : {"op1a_mpeg2_pcm", "dv_pal", "gst_mpeg2_pcm"}) {
        SCOPED_TRACE(name);
        const std::string out = mxfdump("--packets " + quoted(name));
        // Pairs of key offset and value size, left in listing order, so a difference in order
        // fails as well. The track number is matched but not compared.
        std::vector<std::pair<unsigned long long, unsigned long long>> found, expected;
        for (auto it = std::sregex_iterator(out.begin(), out.end(), element); it != std::sregex_iterator(); ++it)
            found.push_back(std::make_pair(std::stoull((*it)[2]), std::stoull((*it)[3])));
        for (const Probed& p : probedPackets(name))
            expected.push_back(std::make_pair(p.pos, p.size));
        EXPECT_EQ(expected, found);
    }
    EXPECT_NE(std::string::npos, mxfdump("--bad file.mxf").find("usage"));
}
