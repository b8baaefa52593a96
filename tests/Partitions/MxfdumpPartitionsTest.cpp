// mxfdump prints every fixture's run-in, partitions, RIP and footer as a
// straight KLV walk finds them, also with a run-in, without the RIP and with
// FooterPartition zeroed, and the tracks' numbers, data definitions and
// origins that mediainfo reads.
#include "PartitionTesting.h"
#include "StructuralTesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

using namespace Velmora;
using namespace PartitionTesting;

namespace {

// Both paths stand in single quotes, so spaces in them survive the shell. Standard error is merged
// into the returned text, which lets the assertions show mxfdump's own message when status is not
// 0.
std::string run(const std::string& file, int& status)
{
    return VelmoraTest::runCommand(std::string("'") + VELMORA_MXFDUMP + "' '" + file + "' 2>&1", &status);
}

// Keeps the order of the dump and matches at column 0 only, so leading spaces count: "  body SID "
// finds the indented RIP entries and not a partition line that mentions a body SID further on.
std::vector<std::string> linesStarting(const std::string& dump, const std::string& start)
{
    std::vector<std::string> out;
    std::istringstream in(dump);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(start, 0) == 0)
            out.push_back(line);
    return out;
}

const char* kindName(int kind)
{
    return kind == 2 ? "header" : kind == 3 ? "body" : kind == 4 ? "footer" : "other";
}

// The start of mxfdump's line for a pack; the body offset and KAG follow.
std::string packLine(const PackRow& p)
{
    // Six numbers of at most 20 digits and two of at most 10 make 140 characters; with the words
    // around them the line stays well below 400, so snprintf cuts nothing off.
    char line[400];
    std::snprintf(line, sizeof line,
                  "partition %s at %llu, %s %s: this %llu, previous %llu, footer %llu, body SID %u, index SID %u, "
                  "header bytes %llu, index bytes %llu, ",
                  kindName(p.kind), p.offset, p.open ? "open" : "closed", p.complete ? "complete" : "incomplete",
                  p.thisPartition, p.previousPartition, p.footerPartition, p.bodySID, p.indexSID, p.headerByteCount,
                  p.indexByteCount);
    return line;
}

// One variant of a fixture, with what the test must know about it: runIn tells the straight walk
// where the header starts, and the two flags decide through which route the footer is expected to
// be found.
struct Form {
    std::string name;
    Bytes bytes;
    unsigned long long runIn;
    bool rip;         // the RIP kept
    bool footerField; // FooterPartition kept
};

// The last form zeroes the field first and strips the RIP afterwards, which leaves a backward scan
// as the only route to the footer. The third and fourth forms each take away one route, so the
// fallback order shows.
std::vector<Form> forms(const Bytes& file)
{
    return {{"plain", file, 0, true, true},
            {"garbage run-in", garbageRunIn(file, 777), 777, true, true},
            {"RIP stripped", stripRIP(file), 0, false, true},
            {"FooterPartition zeroed", zeroFooterPartition(file), 0, true, false},
            {"both", stripRIP(zeroFooterPartition(file)), 0, false, false}};
}

TEST(Mxfdump, PrintsTheStructureTheStraightWalkFinds)
{
    VelmoraTest::TempDir dir;
    for (const std::string& name : fixtures()) {
        for (const Form& form : forms(fileBytes(name))) {
            SCOPED_TRACE(name + ", " + form.name);
            // The stream is a temporary that is destroyed at the end of this statement, so the
            // bytes are flushed and the file is closed before mxfdump opens it. Each form
            // overwrites the one before.
            std::ofstream(dir.file("form.mxf"), std::ios::binary)
                .write(reinterpret_cast<const char*>(form.bytes.data()),
                       static_cast<std::streamsize>(form.bytes.size()));
            int status = -1;
            const std::string dump = run(dir.file("form.mxf"), status);
            ASSERT_EQ(0, status) << dump;
            const Layout layout = straightWalk(form.bytes, form.runIn);

            // A missing line makes at(0) throw, which fails the test instead of reading past an
            // empty vector.
            EXPECT_EQ(form.runIn ? "run-in: " + std::to_string(form.runIn) + " bytes" : "run-in: none",
                      linesStarting(dump, "run-in: ").at(0));

            const std::vector<std::string> packs = linesStarting(dump, "partition ");
            ASSERT_EQ(layout.partitions.size(), packs.size()) << dump;
            for (std::size_t i = 0; i < packs.size(); ++i)
                EXPECT_EQ(packLine(layout.partitions[i]), packs[i].substr(0, packLine(layout.partitions[i]).size()));

            // mediainfo lists the same packs with the same SIDs.
            if (form.name == "plain") {
                // Only the plain form is compared, because mediainfo is asked by fixture name and
                // thus describes the unchanged file, not the variant in the temporary directory.
                const StructuralTesting::Outside seen = StructuralTesting::outside(name);
                ASSERT_EQ(seen.partitions.size(), layout.partitions.size());
                for (std::size_t i = 0; i < seen.partitions.size(); ++i) {
                    EXPECT_EQ(seen.partitions[i].kind, layout.partitions[i].kind) << i;
                    EXPECT_EQ(seen.partitions[i].bodySID, layout.partitions[i].bodySID) << i;
                    EXPECT_EQ(seen.partitions[i].indexSID, layout.partitions[i].indexSID) << i;
                }
            }

            std::vector<std::string> rip;
            for (const auto& entry : layout.rip)
                rip.push_back("  body SID " + std::to_string(entry.second) + " at " + std::to_string(entry.first));
            // Every fixture must bring a RIP with at least one entry, otherwise the forms that
            // keep it fail here. Without a RIP the dump must list no entry lines either, as both
            // vectors are then compared empty.
            EXPECT_EQ(form.rip, layout.hasRIP && !layout.rip.empty());
            EXPECT_EQ(layout.hasRIP ? "RIP: " + std::to_string(rip.size()) + " entries" : "RIP: none",
                      linesStarting(dump, "RIP: ").at(0));
            EXPECT_EQ(rip, linesStarting(dump, "  body SID "));

            const PackRow& last = layout.partitions.back();
            ASSERT_EQ(4, last.kind);
            // The expected route is tried in the order header field, RIP, scan. A plain file whose
            // header already names the footer gives the first; with the field zeroed it gives the
            // RIP; with both gone the scan remains. A header that was written with FooterPartition
            // 0 also falls through to the RIP, which is why the value is checked and not just the
            // flag.
            std::string how = "a backward scan of the file's end";
            if (form.footerField && layout.partitions.front().footerPartition == last.thisPartition &&
                last.thisPartition != 0)
                how = "the header's FooterPartition";
            else if (form.rip)
                how = "the RIP";
            EXPECT_EQ("footer: at " + std::to_string(last.offset) + ", found through " + how,
                      linesStarting(dump, "footer: ").at(0));

            // The reader under test picks the partition here, so this check compares mxfdump with
            // the library and not with the straight walk. The dumped line is cut at " (" to leave
            // out the details in brackets.
            InMemory m(form.bytes);
            const MXFIO::Partition* final = m.reader.firstPartitionWithFinalMetadata();
            std::vector<std::string> metadata = linesStarting(dump, "header metadata of the ");
            ASSERT_EQ(1u, metadata.size());
            EXPECT_EQ("header metadata of the " + std::string(kindName(final->partitionPack().partitionKind())) +
                          " partition at " + std::to_string(final->partitionAbsoluteOffset()),
                      metadata[0].substr(0, metadata[0].find(" (")));
        }
    }
}

// Upper-case hex without leading zeros, as mediainfo prints a track number.
std::string mediainfoNumber(const std::string& dumped)
{
    std::string out = dumped.substr(2);
    // For an all-zero number the search returns npos, and the minimum then keeps the last digit:
    // "0x00000000" becomes "0", while "0x0000001a" becomes "1A".
    out.erase(0, std::min(out.find_first_not_of('0'), out.size() - 1));
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

TEST(Mxfdump, TrackNumbersDataDefinitionsAndOriginsAgreeWithMediainfo)
{
    // Maps the labels as mxfdump prints them to mediainfo's words; three labels share "Time". A
    // label that is not listed is later kept as it is, so it shows up in the failed comparison
    // instead of vanishing.
    const std::map<std::string, std::string> definitions = {
        {"06.0e.2b.34.04.01.01.01.01.03.02.02.01.00.00.00", "Picture"},
        {"06.0e.2b.34.04.01.01.01.01.03.02.02.02.00.00.00", "Sound"},
        {"06.0e.2b.34.04.01.01.01.01.03.02.01.01.00.00.00", "Time"},
        {"06.0e.2b.34.04.01.01.01.01.03.02.01.02.00.00.00", "Time"},
        {"06.0e.2b.34.04.01.01.01.01.03.02.01.03.00.00.00", "Time"},
    };
    for (const std::string& name : fixtures()) {
        SCOPED_TRACE(name);
        const StructuralTesting::Outside seen = StructuralTesting::outside(name);
        // Multisets make the comparison independent of the order in which the two tools list
        // tracks, yet still notice a value that occurs too often or too seldom.
        std::multiset<std::string> numbers, origins, kinds;
        for (const StructuralTesting::OutsideSet* track : seen.setsNamed("Timeline Track")) {
            numbers.insert(track->item("TrackNumber"));
            const std::string origin = track->item("Origin");
            // Only the text before the first space is kept, because the dump gives the bare
            // number.
            origins.insert(origin.substr(0, origin.find(' ')));
        }
        for (const StructuralTesting::OutsideSet* sequence : seen.setsNamed("Sequence"))
            kinds.insert(sequence->item("DataDefinition"));

        int status = -1;
        const std::string dump = run(std::string(VELMORA_TEST_DATA) + "/" + name, status);
        ASSERT_EQ(0, status) << dump;
        std::multiset<std::string> dumpedNumbers, dumpedOrigins, dumpedKinds;
        std::istringstream in(dump);
        for (std::string line; std::getline(in, line);) {
            const std::size_t number = line.find(", number 0x");
            // The 9 characters of ", number " are skipped, so the 10 taken are "0x" and eight
            // digits. Requiring "edit rate " as well limits the match to lines that describe a
            // track.
            if (line.find("edit rate ") != std::string::npos && number != std::string::npos)
                dumpedNumbers.insert(mediainfoNumber(line.substr(number + 9, 10)));
            const std::size_t definition = line.find("data definition ");
            if (definition != std::string::npos) {
                // The label follows the 16 characters of "data definition " and is 47 long: 16
                // bytes of two digits with 15 dots between them. The origin is read from the same
                // line, up to the next comma.
                const std::string label = line.substr(definition + 16, 47);
                dumpedKinds.insert(definitions.count(label) ? definitions.at(label) : label);
                const std::size_t origin = line.find(", origin ") + 9;
                dumpedOrigins.insert(line.substr(origin, line.find(',', origin) - origin));
            }
        }
        EXPECT_EQ(numbers, dumpedNumbers);
        EXPECT_EQ(kinds, dumpedKinds);
        EXPECT_EQ(origins, dumpedOrigins);
    }
}

} // namespace
