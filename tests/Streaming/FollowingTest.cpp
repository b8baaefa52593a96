// A reader follows a file while the library's own writers write it: the
// pull or the push creator, three kinds of essence, body partitions every 1,
// 2 or 7 edit units, and the reader refreshing after every write, every
// third write, or only once writing has ended. It is built on the header
// alone, before any essence is written.
#include "StreamingTesting.h"

#include "DataIO/Memory/MemoryDataSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

using namespace StreamingTesting;
using namespace Velmora;
using Templates::Rational;

namespace {

// The first element a reader hands out after a seek.
struct Landing {
    long long editUnit;
    unsigned int trackID;
    unsigned long long keyOffset;
    bool operator==(const Landing& o) const
    {
        return editUnit == o.editUnit && trackID == o.trackID && keyOffset == o.keyOffset;
    }
};

void PrintTo(const Landing& l, std::ostream* os)
{
    *os << "(edit unit " << l.editUnit << ": track " << l.trackID << ", key at " << l.keyOffset << ")";
}

const Rational<long long> EDIT_UNIT(1, 25);

// Seeks to each of the edit units and takes the first element delivered.
std::vector<Landing> landings(MXFIO::EssenceReader& reader, long long editUnits)
{
    std::vector<Landing> out;
    MXFIO::EssenceReader::ElementEditUnit unit;
    for (long long n = 0; n < editUnits; ++n) {
        Rational<long long> at(EDIT_UNIT);
        at *= Rational<long long>(n);
        EXPECT_TRUE(reader.seek(at)) << n;
        reader.nextElementEditUnit(4096, unit);
        if (unit.packet.get() == nullptr) {
            ADD_FAILURE() << "nothing after a seek to edit unit " << n;
            continue;
        }
        out.push_back({n, unit.trackID, unit.packet->keyAbsoluteOffset()});
    }
    return out;
}

// Whole edit units of a duration.
long long editUnitsOf(const Rational<long long>& seconds)
{
    if (seconds < 0)
        return -1;
    Rational<long long> units(seconds);
    units /= EDIT_UNIT;
    return units.numerator() / units.denominator();
}

// What the finished file holds, as a reader of it sees it.
struct Finished {
    std::vector<Delivery> deliveries;
    Rational<long long> duration;
    // Seconds of essence whose every element is written within a prefix.
    Rational<long long> presentIn(unsigned long long visible, bool clip) const
    {
        if (clip)
            return deliveries.front().end <= visible ? duration : Rational<long long>(0);
        return presentWithin(deliveries, visible);
    }
};

using Row = std::tuple<Writer, Essence, unsigned, unsigned>;

class Following : public testing::TestWithParam<Row> {};

TEST_P(Following, DeliversEveryElementOnceWithinTheDurationAndSeeksAsTheFinishedFile)
{
    const Writer writerKind = std::get<0>(GetParam());
    const Essence essence = std::get<1>(GetParam());
    const unsigned spacing = std::get<2>(GetParam());
    const unsigned pace = std::get<3>(GetParam());
    const bool clip = essence == Essence::CLIP_PCM;

    VelmoraTest::GrowingFile file;
    FileWriter writer(writerKind, essence, spacing, file);
    writer.step();
    file.publish();
    VelmoraTest::GrowingFileSource source(file);
    OpenReader follower(source, false);

    // What the follower reported at each refresh.
    struct Stage {
        unsigned long long visible;
        Rational<long long> duration;
    };
    std::vector<Stage> stages{{file.published(), follower.essence->duration()}};
    std::vector<Delivery> got;
    readAvailable(*follower.essence, got);
    EXPECT_TRUE(got.empty()) << "delivered from a header alone";

    // A second reader, opened part way, seeks into what is written by then.
    VelmoraTest::GrowingFileSource laterSource(file);
    std::unique_ptr<OpenReader> later;
    std::vector<Landing> laterLandings;
    long long laterKnown = 0, laterIndexed = 0;

    for (unsigned writes = 1;; ++writes) {
        const bool more = writer.step();
        if (more && !(pace == 1 || (pace == 3 && writes % 3 == 0)))
            continue;
        if (more)
            file.publish();
        follower.essence->refreshSource();
        readAvailable(*follower.essence, got);
        stages.push_back({file.published(), follower.essence->duration()});
        if (later == nullptr && (writes >= 7 || !more)) {
            later.reset(new OpenReader(laterSource, false));
            laterKnown = editUnitsOf(later->essence->duration());
            laterIndexed = editUnitsOf(later->essence->indexableDuration());
            laterLandings = landings(*later->essence, clip ? 1 : laterKnown);
        }
        if (!more)
            break;
    }

    const Bytes whole = file.bytes();
    DataIO::Memory::MemoryDataSource memory(whole.data(), whole.size());
    OpenReader finishedReader(memory, true);
    Finished finished;
    readAvailable(*finishedReader.essence, finished.deliveries);
    finished.duration = finishedReader.essence->duration();
    ASSERT_EQ(clip ? 1u : (essence == Essence::LONG_GOP_PCM ? 2u : 1u) * EDIT_UNITS, finished.deliveries.size());

    EXPECT_EQ(finished.deliveries, got);
    Rational<long long> before(-1);
    for (const Stage& stage : stages) {
        SCOPED_TRACE("at " + std::to_string(stage.visible) + " bytes");
        EXPECT_FALSE(stage.duration > finished.presentIn(stage.visible, clip));
        EXPECT_FALSE(stage.duration < before) << "the duration went down";
        before = stage.duration;
    }
    EXPECT_EQ(finished.duration, stages.back().duration);
    // Seeks of a reader opened part way into what it knew by then, and of
    // the follower once the file is finished (with what it learnt late from
    // the index), land where the finished file's reader lands. Where the
    // finished file has an index, the reader opened part way is held to it
    // only within the index it had: past it, no reader knows the key frames.
    ASSERT_NE(nullptr, later);
    const long long all = clip ? 1 : editUnitsOf(finished.duration);
    const std::vector<Landing> expected = landings(*finishedReader.essence, all);
    ASSERT_LE(laterLandings.size(), expected.size());
    if (!clip) {
        EXPECT_LE(laterKnown, all);
    }
    const long long compared = clip ? 1
                               : finishedReader.essence->indexableDuration() > 0 ? std::min(laterIndexed, laterKnown)
                                                                                 : laterKnown;
    if (essence == Essence::DV) {
        // Without an index, seeks estimate from the bytes an edit unit takes:
        // each lands on its own element.
        for (const Landing& l : expected)
            EXPECT_EQ(finished.deliveries[static_cast<size_t>(l.editUnit)].keyOffset, l.keyOffset) << l.editUnit;
    }
    for (long long n = 0; n < compared && n < static_cast<long long>(laterLandings.size()); ++n)
        EXPECT_EQ(expected[static_cast<size_t>(n)], laterLandings[static_cast<size_t>(n)]);
    EXPECT_EQ(expected, landings(*follower.essence, all));
}

std::string rowName(const testing::TestParamInfo<Row>& info)
{
    static const char* const paces[] = {"AtTheEnd", "EveryWrite", "", "EveryThirdWrite"};
    std::string essence = name(std::get<1>(info.param));
    essence.erase(std::remove_if(essence.begin(), essence.end(), [](char c) { return !isalnum(c); }), essence.end());
    return std::string(name(std::get<0>(info.param))) + "_" + essence + "_Every" +
           std::to_string(std::get<2>(info.param)) + "_" + paces[std::get<3>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(WritersEssencesSpacingsPaces, Following,
                         testing::Combine(testing::Values(Writer::PULL, Writer::PUSH),
                                          testing::Values(Essence::LONG_GOP_PCM, Essence::DV, Essence::CLIP_PCM),
                                          testing::Values(1u, 2u, 7u), testing::Values(1u, 3u, 0u)),
                         rowName);

} // namespace
