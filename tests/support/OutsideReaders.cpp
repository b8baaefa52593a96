/*
 * Runs command-line readers on one file through the shell and turns their exit statuses and output
 * into test failures. Each reader goes through the same steps: check that it is installed, run it
 * under the time limit with stderr merged into the captured text, then compare. The checks are
 * non-fatal, so one reader's complaint does not keep the next from running. The mediainfo text is
 * kept in the result, where mediainfoValue searches it on demand.
 */
#include "OutsideReaders.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

namespace VelmoraTest {

namespace {

// Bounds a reader that loops on a damaged file.
const char* const timeLimit = "timeout 60 ";

// Makes the path one shell word. A single quote cannot be escaped inside single quotes, so the
// quoting is closed, an escaped quote added and the quoting reopened: a'b becomes 'a'\''b'.
std::string quoted(const std::string& path)
{
    std::string out = "'";
    for (char c : path) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

// A missing tool fails the test here, and the false result lets the caller skip only that reader.
bool installed(const char* tool, const char* package)
{
    if (haveTool(tool))
        return true;
    ADD_FAILURE() << tool << " is missing: install " << package << " (.ci/run does)";
    return false;
}

std::string trimmed(const std::string& text)
{
    const size_t begin = text.find_first_not_of(" \t\r");
    if (begin == std::string::npos)
        return std::string();
    const size_t end = text.find_last_not_of(" \t\r");
    return text.substr(begin, end - begin + 1);
}

} // namespace

std::string OutsideReading::mediainfoValue(const std::string& section, const std::string& key) const
{
    std::istringstream lines(mediainfo);
    bool inSection = false;
    for (std::string line; std::getline(lines, line);) {
        const size_t colon = line.find(" : ");
        if (colon == std::string::npos) {
            // A non-blank line without " : " is a section title. It is compared whole, so "Audio"
            // does not match "Audio #2"; blank lines leave the current section as it is.
            if (!trimmed(line).empty())
                inSection = trimmed(line) == section;
            continue;
        }
        // Only the first " : " separates key from value, so a value may contain another one. The
        // first matching key wins.
        if (inSection && trimmed(line.substr(0, colon)) == key)
            return trimmed(line.substr(colon + 3));
    }
    return std::string();
}

OutsideReading expectOutsideReadersAccept(const std::string& path, const char* gstreamerUnsupported)
{
    OutsideReading reading;
    const std::string file = quoted(path);

    // Demuxes every stream and copies every packet without probing them:
    // the essence of most tests is synthetic and would not decode, nor show
    // ffmpeg a key frame to start copying at. The note of ffmpeg's command
    // line on a channel layout it guesses is not about the file.
    if (installed("ffmpeg", "ffmpeg")) {
        int status = -1;
        const std::string out =
            runCommand(std::string(timeLimit) +
                           "ffmpeg -nostdin -v warning -guess_layout_max 0 -nofind_stream_info -i " + file +
                           " -map 0 -c copy -copyinkf -f null - 2>&1",
                       &status);
        // The status is zero only for a normal exit with code 0, so a run stopped by the time
        // limit fails here as well.
        EXPECT_EQ(0, status) << "ffmpeg on " << path << ":\n" << out;
        EXPECT_EQ("", out) << "ffmpeg on " << path;
    }

    if (gstreamerUnsupported) {
        std::cout << "[   NOTE   ] GStreamer not run on " << path << ": " << gstreamerUnsupported << "\n";
    } else if (installed("gst-launch-1.0", "gstreamer1.0-tools and gstreamer1.0-plugins-bad")) {
        int status = -1;
        const std::string out =
            runCommand(std::string(timeLimit) + "gst-launch-1.0 -q -f filesrc location=" + file +
                           " ! mxfdemux ! fakesink 2>&1",
                       &status);
        EXPECT_EQ(0, status) << "GStreamer on " << path << ":\n" << out;
        EXPECT_EQ("", out) << "GStreamer on " << path;
    }

    if (installed("mediainfo", "mediainfo")) {
        int status = -1;
        reading.mediainfo =
            runCommand(std::string(timeLimit) + "mediainfo --Full --Language=raw " + file + " 2>&1", &status);
        EXPECT_EQ(0, status) << "mediainfo on " << path << ":\n" << reading.mediainfo;
        EXPECT_EQ("MXF", reading.mediainfoValue("General", "Format")) << reading.mediainfo;
        // mediainfoValue gives an empty string for an absent key, so this passes when mediainfo
        // reports no truncation.
        EXPECT_EQ("", reading.mediainfoValue("General", "IsTruncated")) << reading.mediainfo;
    }
    return reading;
}

} // namespace VelmoraTest
