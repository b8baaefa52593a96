/*
 * Checks the platform layer against the real system: environment variables, the network address,
 * files, text conversion and clocks. Much of what it touches is process-wide, such as variables,
 * the locale, the time zone and the address provider, so scoped guards or explicit resets put it
 * back and keep tests independent. File tests work inside temporary directories. Many expectations
 * concern failure: which calls throw, which return a marker value, and what must be left
 * untouched.
 */
#include "Platform/Portability.h"

#include "Exceptions/Exceptions.h"
#include "Templates/WideText.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

using namespace Velmora;
using Templates::wstring;
using VelmoraTest::N;
using VelmoraTest::W;

namespace {

// Sets (or with null, removes) a variable for the scope of a test.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        // An empty value sets the variable to empty text, whereas null removes it; the tests below
        // depend on that difference.
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (old_)
            ::setenv(name_.c_str(), old_->c_str(), 1);
        else
            ::unsetenv(name_.c_str());
    }

private:
    std::string name_;
    // Without a value the variable was unset before, so the destructor removes it instead of
    // leaving it empty.
    std::optional<std::string> old_;
};

class ScopedLocale {
public:
    // The returned name is copied at once because a later setlocale call may overwrite its
    // storage. If the wanted locale is missing, the constructor throws with the old locale still
    // in force.
    explicit ScopedLocale(const char* name) : old_(std::setlocale(LC_CTYPE, nullptr))
    {
        if (!std::setlocale(LC_CTYPE, name))
            throw std::runtime_error("locale missing");
    }
    ~ScopedLocale() { std::setlocale(LC_CTYPE, old_.c_str()); }

private:
    std::string old_;
};

// A file that can't be opened reads as empty text.
std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeAll(const std::string& path, const std::string& bytes)
{
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before the function returns.
    std::ofstream(path, std::ios::binary) << bytes;
}

bool exists(const std::string& path)
{
    return std::ifstream(path).good();
}

// Minutes since the epoch of a broken-down time.
long long minutesOf(const Platform::Time& t)
{
    // Years count from 1900. Year 71, day 0, 01:05 gives 365 days and 65 minutes, or 525665.
    // Seconds are dropped.
    long long y = 1900LL + t.year;
    long long days = t.dayOfYear;
    for (long long year = 1970; year < y; ++year)
        days += (year % 4 == 0 && (year % 100 != 0 || year % 400 == 0)) ? 366 : 365;
    return (days * 24 + t.hours) * 60 + t.minutes;
}

} // namespace

TEST(Environment, GetAndSetRules)
{
    const char* name = "VELMORA_TEST_VARIABLE";
    ScopedEnv guard(name, nullptr);
    wstring value = W("untouched");
    EXPECT_FALSE(Platform::getenv(W(name).c_str(), value));
    // A failed lookup leaves the caller's text as it was.
    EXPECT_EQ(N(value), "untouched");

    EXPECT_EQ(Platform::setenv(W(name).c_str(), W("caf\xC3\xA9").c_str()), 0);
    EXPECT_STREQ(std::getenv(name), "caf\xE9"); // single-byte C locale: unit 0xE9 is byte 0xE9
    EXPECT_TRUE(Platform::getenv(W(name).c_str(), value));
    EXPECT_EQ(N(value), "caf\xC3\xA9");

    // Set to the empty text by someone else: present and empty.
    ::setenv(name, "", 1);
    EXPECT_TRUE(Platform::getenv(W(name).c_str(), value));
    EXPECT_TRUE(value.empty());

    // An empty value removes the variable.
    ::setenv(name, "x", 1);
    EXPECT_EQ(Platform::setenv(W(name).c_str(), W("").c_str()), 0);
    EXPECT_EQ(std::getenv(name), nullptr);
    EXPECT_FALSE(Platform::getenv(W(name).c_str(), value));

    // A name containing '=' can't be an environment variable, and the failure comes back as -1.
    EXPECT_EQ(Platform::setenv(W("BAD=NAME").c_str(), W("v").c_str()), -1);
}

TEST(Environment, TempDirPrefersTmpThenTemp)
{
    struct Case {
        // An empty variable counts as unset: an empty TMP falls through to TEMP, and two empty
        // ones give no directory.
        const char* tmp;
        const char* temp;
        const char* expected; // null: none
    } cases[] = {
        {"/a", "/b", "/a"}, {nullptr, "/b", "/b"}, {"", "/b", "/b"}, {nullptr, nullptr, nullptr},
        {"", "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.tmp ? c.tmp : "unset") << " " << (c.temp ? c.temp : "unset"));
        ScopedEnv tmp("TMP", c.tmp);
        ScopedEnv temp("TEMP", c.temp);
        wstring dir = W("before");
        EXPECT_EQ(Platform::tempDir(dir), c.expected != nullptr);
        if (c.expected) {
            EXPECT_EQ(N(dir), c.expected);
            // The overload without an argument returns the same directory, but throws where the
            // other returns false.
            EXPECT_EQ(N(Platform::tempDir()), c.expected);
        } else {
            EXPECT_EQ(N(dir), "before");
            try {
                Platform::tempDir();
                FAIL() << "no exception";
            } catch (const Exceptions::OSError& e) {
                EXPECT_EQ(N(e.message()), "No temporary directory defined in the system");
            }
        }
    }
}

TEST(Environment, PlatformNameOverride)
{
    EXPECT_EQ(N(Platform::realPlatformName()), "linux");
    struct Case {
        const char* value;
        const char* expected;
    } cases[] = {{nullptr, "linux"}, {"", "linux"}, {"win32", "win32"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        ScopedEnv name("Velmora_PLATFORM_NAME", c.value);
        EXPECT_EQ(N(Platform::platformName()), c.expected);
    }
}

namespace {

// Counts provider calls, so the test can tell a cached answer from a fresh one.
int providerCalls = 0;
Templates::vector<unsigned char> eightBytes()
{
    ++providerCalls;
    return {1, 2, 3, 4, 5, 6, 7, 8};
}
Templates::vector<unsigned char> fourBytes()
{
    ++providerCalls;
    return {0xa, 0xb, 0xc, 0xd};
}
Templates::vector<unsigned char> noAdapter()
{
    ++providerCalls;
    return {};
}

} // namespace

TEST(Network, MacAddressIsCachedAndSizedToSixBytes)
{
    struct Case {
        const char* name;
        Platform::Network::MACAddressProvider provider;
        const char* expected; // null: no address
    } cases[] = {
        {"eight bytes cut", eightBytes, "01 02 03 04 05 06"},
        {"four bytes padded", fourBytes, "0a 0b 0c 0d 00 00"},
        {"no adapter", noAdapter, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        providerCalls = 0;
        // Installing a provider must also drop the cached address, or each row would see the
        // previous row's answer.
        Platform::Network::setMACAddressProvider(c.provider);
        const unsigned char* first = Platform::Network::macAddress();
        const unsigned char* second = Platform::Network::macAddress();
        // One call serves both requests, even if the provider found nothing: the missing address
        // is remembered too.
        EXPECT_EQ(providerCalls, 1);
        EXPECT_EQ(first, second);
        if (!c.expected) {
            EXPECT_EQ(first, nullptr);
            continue;
        }
        ASSERT_NE(first, nullptr);
        // The result is always read as six bytes, so longer answers are cut and shorter ones
        // filled with zeros.
        EXPECT_EQ(std::vector<unsigned char>(first, first + 6), VelmoraTest::hex(c.expected));
    }
    Platform::Network::setMACAddressProvider(nullptr);

    // The system's own answer: never the loopback's all-zero address.
    Templates::vector<unsigned char> system = Platform::firstMACAddress();
    bool nonZero = false;
    for (unsigned char b : system)
        nonZero = nonZero || b != 0;
    // A machine without a network adapter may give an empty answer.
    EXPECT_TRUE(system.empty() || nonZero);
}

TEST(Files, OpenNeverCreatesAndNamesThePath)
{
    VelmoraTest::TempDir dir;
    std::string path = dir.file("missing.mxf");
    // Neither mode may create the missing file, and the error must name the path and carry the
    // system's reason.
    for (bool readOnly : {true, false}) {
        try {
            Platform::open(W(path.c_str()).c_str(), true, readOnly);
            FAIL() << "opened";
        } catch (const Exceptions::IOError& e) {
            EXPECT_EQ(N(e.message()), "Error opening file: ('" + path + "'): " + std::strerror(ENOENT));
        }
        EXPECT_FALSE(exists(path));
    }

    writeAll(path, "0123456789");
    int fd = Platform::open(W(path.c_str()).c_str(), true, true);
    EXPECT_EQ(Platform::getFileSize(fd), 10);
    EXPECT_TRUE(Platform::fileSeek(fd, 4));
    char buffer[16] = {};
    // Ten bytes less the four skipped leave six. The buffer starts zeroed, which ends the text for
    // the comparison below.
    EXPECT_EQ(Platform::read(fd, buffer, sizeof buffer), 6u);
    EXPECT_STREQ(buffer, "456789");
    EXPECT_EQ(Platform::read(fd, buffer, sizeof buffer), 0u);
    Platform::close(fd);
    // Reading a closed descriptor gives ~0u, distinct from the 0 that marks the end of the file.
    EXPECT_EQ(Platform::read(fd, buffer, sizeof buffer), ~0u);
    EXPECT_FALSE(Platform::fileSeek(-1, 0));
    EXPECT_EQ(Platform::getFileSize(-1), -1);
}

TEST(Files, BufferedStreamSeeksAndSizes)
{
    VelmoraTest::TempDir dir;
    wstring path = W(dir.file("stream.bin").c_str());
    FILE* out = Platform::fopen(path.c_str(), VELMORA_W("wb"));
    ASSERT_NE(out, nullptr);
    std::fwrite("abcdefghij", 1, 10, out);
    EXPECT_EQ(Platform::getFileSize(out), 10); // buffered bytes count
    EXPECT_TRUE(Platform::fileSeek(out, 2));
    std::fwrite("XY", 1, 2, out);
    std::fclose(out);
    EXPECT_EQ(readAll(dir.file("stream.bin")), "abXYefghij");

    FILE* in = Platform::fopen(path.c_str(), VELMORA_W("rb"));
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(std::fgetc(in), 'a'); // fills the stream's buffer
    // The stream has read ahead, so the seek must drop or reposition its buffer; otherwise the
    // next character would be 'b', not 'h'.
    EXPECT_TRUE(Platform::fileSeek(in, 7));
    EXPECT_EQ(std::fgetc(in), 'h');
    EXPECT_TRUE(Platform::fileSeek(in, 20)); // beyond the end is allowed
    EXPECT_EQ(std::fgetc(in), EOF);
    EXPECT_FALSE(Platform::fileSeek(in, -1));
    std::fclose(in);

    // Unlike Platform::open, a failed fopen returns null and doesn't throw.
    EXPECT_EQ(Platform::fopen(W(dir.file("none/x").c_str()).c_str(), VELMORA_W("rb")), nullptr);
    EXPECT_TRUE(Platform::unlink(path.c_str()));
    EXPECT_FALSE(Platform::unlink(path.c_str()));
}

TEST(Files, UnrepresentablePathReachesNoOtherFile)
{
    // In the single-byte C locale U+20AC has no byte; it must not become '?'.
    VelmoraTest::TempDir dir;
    // This is the name the path would turn into if the euro sign were replaced by '?'.
    std::string lookalike = dir.file("a?b");
    writeAll(lookalike, "keep");
    // The literal is split before "b" because b is a hex digit and would be taken into the \xAC
    // escape.
    wstring path = W((dir.path() + "/a\xE2\x82\xAC" "b").c_str());
    EXPECT_FALSE(Platform::unlink(path.c_str()));
    EXPECT_EQ(Platform::fopen(path.c_str(), VELMORA_W("rb")), nullptr);
    EXPECT_THROW(Platform::open(path.c_str(), true, true), Exceptions::IOError);
    EXPECT_EQ(readAll(lookalike), "keep");
}

TEST(Files, CopyFileReplacesAndReportsFailure)
{
    VelmoraTest::TempDir dir;
    std::string source = dir.file("source.bin");
    std::string target = dir.file("target.bin");
    // The filling below adds the block number to a pattern that repeats every 256 bytes, so
    // neighbouring 4096-byte blocks differ: byte 0 is 0, byte 4096 is 1. A block copied twice or
    // skipped is noticed.
    std::string bytes(3 << 20, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7 + i / 4096);
    writeAll(source, bytes);
    writeAll(target, std::string(5 << 20, 'x')); // longer: must be replaced, not overlaid
    Platform::copyFile(W(source.c_str()).c_str(), W(target.c_str()).c_str());
    EXPECT_EQ(readAll(target), bytes);

    std::string missing = dir.file("missing.bin");
    try {
        Platform::copyFile(W(missing.c_str()).c_str(), W(target.c_str()).c_str());
        FAIL() << "copied";
    } catch (const Exceptions::IOError& e) {
        EXPECT_EQ(N(e.message()), "Error copying file: ('" + missing + "' to '" + target + "'): " +
                                      std::strerror(ENOENT));
    }
    // The failed copy must not have emptied the existing target.
    EXPECT_EQ(readAll(target), bytes);

    EXPECT_THROW(Platform::copyFile(W(source.c_str()).c_str(), W(dir.file("no/dir.bin").c_str()).c_str()),
                 Exceptions::IOError);
    // Copying a file onto itself must not truncate it.
    EXPECT_THROW(Platform::copyFile(W(source.c_str()).c_str(),
                                    W((dir.path() + "/./source.bin").c_str()).c_str()),
                 Exceptions::IOError);
    // The target above was spelled with "/./", so comparing path texts wouldn't reveal that both
    // are one file.
    EXPECT_EQ(readAll(source), bytes);
}

TEST(Text, ConversionFollowsTheLocale)
{
    // Default C locale: byte n <-> unit n.
    wstring wide = Platform::stringToWstring("caf\xE9");
    EXPECT_EQ(wide, wstring({'c', 'a', 'f', 0xE9}));
    EXPECT_EQ(Platform::wstringToString(wide.c_str()), "caf\xE9");

    ScopedLocale utf8("C.UTF-8");
    wide = Platform::stringToWstring("caf\xC3\xA9 \xF0\x9F\x8E\xAC");
    // The last character, U+1F3AC, lies above 16 bits and becomes two units: less 0x10000 it is
    // 0xF3AC, whose upper bits give 0xD83C and lower ten bits 0xDFAC.
    EXPECT_EQ(wide, wstring({'c', 'a', 'f', 0xE9, ' ', 0xD83C, 0xDFAC}));
    EXPECT_EQ(Platform::wstringToString(wide.c_str()), "caf\xC3\xA9 \xF0\x9F\x8E\xAC");
    // A stray byte survives as its own unit.
    EXPECT_EQ(Platform::stringToWstring("a\xE9z"), wstring({'a', 0xE9, 'z'}));
}

TEST(Time, UtcAndLocalDifferByTheZoneOffset)
{
    struct Case {
        const char* tz;
        // TZ strings and getTimezone count westward as positive. "<+0530>-5:30" lies 330 minutes
        // east, hence -330 here and +330 for local time minus UTC.
        int minutesWest;     // getTimezone
        int localMinusUtc;   // at any date for zones without daylight saving
    } cases[] = {
        {"UTC0", 0, 0},
        {"<+0530>-5:30", -330, 330},
        {"<-03>3", 180, -180},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tz);
        ScopedEnv tz("TZ", c.tz);
        Platform::tzset();
        EXPECT_EQ(Platform::getTimezone(), c.minutesWest);
        Platform::Time utc, local;
        // The clocks are read one after the other, so a second may tick over in between. Repeating
        // until the seconds agree keeps a minute boundary from spoiling the difference.
        do {
            utc = Platform::utctime();
            local = Platform::localtime();
        } while (utc.seconds != local.seconds);
        EXPECT_EQ(minutesOf(local) - minutesOf(utc), c.localMinusUtc);
        EXPECT_EQ(utc.isDaylightSaving, 0);
        EXPECT_EQ(local.isDaylightSaving, 0);
        EXPECT_GE(utc.milliseconds, 0);
        EXPECT_LE(utc.milliseconds, 999);
        // Years count from 1900, so 120 is 2020.
        EXPECT_GE(utc.year, 120);
    }
    // Standard offsets exclude daylight saving.
    for (auto [zone, west] : {std::pair<const char*, int>{"EST5EDT", 300}, {"CET-1CEST", -60}}) {
        ScopedEnv tz("TZ", zone);
        Platform::tzset();
        // EST5EDT stays at 300 even in summer, when local time is only 240 minutes behind.
        EXPECT_EQ(Platform::getTimezone(), west) << zone;
    }
    // The guards have restored TZ by now; this makes the C library read it again, so later tests
    // don't keep the last zone.
    Platform::tzset();
}
