// mxfdump prints each package's duration in seconds and start timecode as
// mediainfo and ffprobe read them, each file-package essence track's
// essence container label, and the descriptors' picture and sound values.
#include "StructuralTesting.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

using namespace StructuralTesting;

namespace {

// Both paths are wrapped in single quotes so that spaces in them reach the shell intact, and
// stderr is merged into the output so that error text shows up in the dump. The status starts at
// -1, so a status that was never set fails the check as well.
std::string run(const std::string& file)
{
    int status = -1;
    std::string out = VelmoraTest::runCommand(std::string("'") + VELMORA_MXFDUMP + "' '" + file + "' 2>&1", &status);
    EXPECT_EQ(0, status);
    return out;
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    // Indentation is stripped so that the test can recognise a line by its prefix with
    // rfind(prefix, 0) == 0.
    for (std::string line; std::getline(in, line);)
        out.push_back(line.substr(line.find_first_not_of(' ')));
    return out;
}

class MxfdumpDescriptors : public testing::TestWithParam<std::string> {};

TEST_P(MxfdumpDescriptors, TimesLabelsAndDescriptorValues)
{
    const Outside seen = outside(GetParam());
    const std::vector<std::string> dump = lines(run(std::string(VELMORA_TEST_DATA) + "/" + GetParam()));
    auto materialAt = std::find_if(dump.begin(), dump.end(),
                                   [](const std::string& l) { return l.rfind("material package ", 0) == 0; });
    ASSERT_NE(dump.end(), materialAt);
    // The times are read from the line straight after the package heading, so that line has to
    // exist before it is dereferenced.
    ASSERT_NE(dump.end(), materialAt + 1);
    const std::string& times = *(materialAt + 1);
    // Durations in milliseconds as mediainfo prints them, unless the header
    // metadata does not know the duration (a file written to a pipe).
    if (times.rfind("duration unknown", 0) != 0) {
        const std::size_t open = times.find(" s ("), close = times.find(" s)");
        ASSERT_NE(std::string::npos, open) << times;
        // The number sits between " s (" and " s)"; adding 4 skips the opening marker. Text such
        // as "s (4.04 s)" gives 4.04, and the 0.5 added below rounds it to 4040 milliseconds
        // instead of cutting it off.
        const double seconds = std::stod(times.substr(open + 4, close - open - 4));
        EXPECT_EQ(seen.mediainfo.at("duration"),
                  std::to_string(static_cast<long long>(seconds * 1000 + 0.5)));
    }
    auto tag = seen.ffprobe.find("format.tags.timecode");
    if (tag != seen.ffprobe.end()) {
        EXPECT_NE(std::string::npos, times.find("start timecode " + tag->second + " at 25")) << times;
    }

    // Every essence track of a file package names an essence container.
    bool inSource = false;
    // The flag carries the last package heading forward to the tracks under it, so tracks of
    // material packages are left out.
    for (std::size_t i = 0; i < dump.size(); ++i) {
        if (dump[i].rfind("source package ", 0) == 0)
            inSource = true;
        else if (dump[i].rfind("material package ", 0) == 0)
            inSource = false;
        const bool essence =
            dump[i].find("(picture)") != std::string::npos || dump[i].find("(sound)") != std::string::npos;
        if (!inSource || dump[i].rfind("track ", 0) != 0 || !essence)
            continue;
        // A track may be followed by several source clip lines, and the label is expected on the
        // first line after them.
        std::size_t j = i + 1;
        while (j < dump.size() && dump[j].rfind("source clip", 0) == 0)
            ++j;
        ASSERT_LT(j, dump.size());
        EXPECT_EQ(0u, dump[j].rfind("essence container 06.0e.2b.34.", 0)) << dump[i];
    }

    const std::string all = [&] {
        std::string s;
        for (const std::string& l : dump)
            s += l + "\n";
        return s;
    }();
    if (seen.mediainfo.count("height")) {
        EXPECT_NE(std::string::npos, all.find("; picture stored ")) << GetParam();
    }
    for (const OutsideSet& s : seen.sets) {
        // Sets without a sampling rate are skipped. The rate is cut at its first point and the
        // channel count at its first space, so 48000.0 is searched for as 48000/1.
        if (s.item("AudioSamplingRate").empty())
            continue;
        EXPECT_NE(std::string::npos,
                  all.find("; sound sampling rate " +
                           s.item("AudioSamplingRate").substr(0, s.item("AudioSamplingRate").find('.')) +
                           "/1, channels " +
                           s.item("ChannelCount").substr(0, s.item("ChannelCount").find(' '))))
            << s.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, MxfdumpDescriptors, testing::ValuesIn(VelmoraTest::mxfFixtures()),
                         VelmoraTest::fixtureTestName);

} // namespace
