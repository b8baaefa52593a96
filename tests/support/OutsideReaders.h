// Every MXF file a writing test makes is opened by the outside readers, each
// once: ffmpeg demuxes every stream and may print nothing at warning level,
// GStreamer's mxfdemux plays it into a fakesink without an error or a
// warning, and mediainfo must know it as a complete MXF file. What mediainfo
// reports is handed back, so a test compares its durations without running
// mediainfo again.
#pragma once

#include <string>

namespace VelmoraTest {

struct OutsideReading {
    // `mediainfo --Full --Language=raw`: sections ("General", "Video",
    // "Audio", "Audio #2", ...) of "Key : Value" lines.
    std::string mediainfo;
    // The value of `key` in the section named `section`; empty when absent.
    std::string mediainfoValue(const std::string& section, const std::string& key) const;
};

// Adds a test failure for every complaint of a reader (and for a reader that
// is not installed: .ci/run installs them all). GStreamer is not run when
// `gstreamerUnsupported` says why it cannot read the file; the caller states
// that reason, which then appears in the test's output.
OutsideReading expectOutsideReadersAccept(const std::string& path,
                                          const char* gstreamerUnsupported = nullptr);

} // namespace VelmoraTest
