// Clip-wrapped sound whose index has one entry per frame counted from the
// clip's key (entry 0 = 24, the first value byte): construction, rewind and
// seeks place the reader on the clip's KLV, never inside its value, and the
// clip comes as one edit unit whose bytes are ffprobe's five packets.
#include "ReadingTesting.h"

#include "KLV/Value.h"
#include "MXFIO/ContentStorageProfile.h"
#include "MXFIO/ContentStorageReader.h"

#include <numeric>

using namespace Velmora;
using namespace Velmora::Metadata::Structural;
using namespace EssenceReadingTesting;
using namespace ReadingTesting;
using MXFIO::EssenceReader;
using Templates::Rational;

namespace {

const char* const FIXTURE = "clip_pcm_frame_index";
const unsigned long long CLIP_KEY_AT = 5632;
const unsigned long long CLIP_LENGTH = 19200;
const unsigned int SOUND_TRACK_NUMBER = 0x16010100;

Bytes valueOf(KLV::Packet& packet)
{
    Bytes out(static_cast<std::size_t>(packet.length()));
    EXPECT_EQ(packet.length(), packet.value().read(out.data(), out.size()));
    return out;
}

// What ffprobe reads of the clip, its packets one after the other.
Bytes probedBytes(const Bytes& file)
{
    Bytes out;
    for (const Probed& p : probedPackets("reading/" + std::string(FIXTURE)))
        out.insert(out.end(), file.begin() + p.pos, file.begin() + p.pos + p.size);
    return out;
}

} // namespace

TEST(ReadingClipWrapped, ContainerPositionsOnTheClipKLV)
{
    const Bytes bytes = readingFixture(FIXTURE);
    OpenFile file(bytes);
    MXFIO::ContentStorageReader container(file.reader, file.containerData(), true, true,
                                          Templates::SharedPtr<MXFIO::ContentStorageProfile>());
    EXPECT_EQ(1, container.duration());
    EXPECT_EQ(Rational<int>(5, 1), container.editRate().value());
    struct Case {
        const char* name;
        bool (*place)(MXFIO::ContentStorageReader&);
    };
    const Case cases[] = {
        {"as built", [](MXFIO::ContentStorageReader&) { return true; }},
        {"seek 0", [](MXFIO::ContentStorageReader& c) { return c.seek(0); }},
        {"fine seek 0", [](MXFIO::ContentStorageReader& c) { return c.fineSeek(0, SOUND_TRACK_NUMBER); }},
        {"rewind", [](MXFIO::ContentStorageReader& c) {
             c.rewind();
             return true;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.place(container));
        Templates::auto_ptr<KLV::Packet> clip = container.nextKLV(4096);
        ASSERT_NE(nullptr, clip.get());
        EXPECT_EQ(CLIP_KEY_AT, clip->keyAbsoluteOffset());
        EXPECT_EQ(CLIP_LENGTH, clip->length());
        EXPECT_EQ(probedBytes(bytes), valueOf(*clip));
        EXPECT_EQ(1, container.editUnit());
    }
    EXPECT_FALSE(container.seek(1));
    EXPECT_FALSE(container.fineSeek(1, SOUND_TRACK_NUMBER));
}

TEST(ReadingClipWrapped, OneEditUnitInBothModesAndAfterEverySeek)
{
    const Bytes bytes = readingFixture(FIXTURE);
    // The bytes ffmpeg wrote in its OP-Atom file are the clip's value here.
    const Bytes original = VelmoraTest::fixtureBytes("opatom_pcm.mxf");
    const Bytes written(original.begin() + 5632 + 25, original.begin() + 5632 + 25 + CLIP_LENGTH);
    EXPECT_EQ(written, probedBytes(bytes));
    OpenFile file(bytes);
    for (const GenericPackage* p : packagesOf(file)) {
        for (EssenceReader::IndexTableHandlingMode mode :
             {EssenceReader::USE_INDEX_TABLES, EssenceReader::IGNORE_INDEX_TABLES}) {
            const bool indexed = mode == EssenceReader::USE_INDEX_TABLES;
            SCOPED_TRACE(std::string(dynamic_cast<const MaterialPackage*>(p) ? "material" : "file") + " package, " +
                         (indexed ? "with the index" : "in file order"));
            auto reader = essenceReader(file, *p);
            ASSERT_TRUE(reader->indexTableHandlingMode(mode));
            // -1: as built; 0 to 4: a seek to that frame; 5: a rewind.
            for (int step = -1; step <= 5; ++step) {
                SCOPED_TRACE("step " + std::to_string(step));
                if (step == 5) {
                    reader->rewind();
                } else if (step >= 0) {
                    EXPECT_TRUE(reader->seek(Rational<long long>(step, 25)));
                }
                EssenceReader::ElementEditUnit unit;
                reader->nextElementEditUnit(4096, unit);
                ASSERT_NE(nullptr, unit.packet.get());
                EXPECT_EQ(CLIP_KEY_AT, unit.packet->keyAbsoluteOffset());
                EXPECT_EQ(written, valueOf(*unit.packet));
                if (indexed) {
                    const unsigned int skipped = step > 0 && step < 5 ? static_cast<unsigned int>(step) : 0;
                    EXPECT_EQ(5u, unit.editUnitCount);
                    EXPECT_EQ(skipped, unit.skippedAtStart);
                    EXPECT_EQ(skipped != 0, unit.partial);
                    EXPECT_EQ(Rational<long long>(5 - skipped, 25), unit.duration);
                }
                reader->nextElementEditUnit(4096, unit);
                EXPECT_EQ(nullptr, unit.packet.get());
            }
        }
    }
}

// The file cut inside the clip, without its footer: the clip comes once with
// the length its KLV states, and its value gives the bytes that are left, as
// any KLV cut short does; over a plain source and over a streaming one whose
// final size is reached.
TEST(ReadingClipWrapped, ClipCutShortKeepsItsStatedLength)
{
    const Bytes whole = readingFixture(FIXTURE);
    const Bytes cut(whole.begin(), whole.begin() + 15000);
    for (const bool streaming : {false, true}) {
        SCOPED_TRACE(streaming ? "streaming source, final size reached" : "plain source");
        GrowingSource growing(cut, cut.size());
        std::unique_ptr<OpenFile> file(streaming ? new OpenFile(growing) : new OpenFile(cut));
        for (const GenericPackage* p : packagesOf(*file)) {
            SCOPED_TRACE(dynamic_cast<const MaterialPackage*>(p) ? "material package" : "file package");
            auto reader = essenceReader(*file, *p);
            EssenceReader::ElementEditUnit unit;
            reader->nextElementEditUnit(4096, unit);
            ASSERT_NE(nullptr, unit.packet.get());
            EXPECT_EQ(CLIP_KEY_AT, unit.packet->keyAbsoluteOffset());
            EXPECT_EQ(CLIP_LENGTH, unit.packet->length());
            const std::size_t valueStart = CLIP_KEY_AT + 16 + unit.packet->berLength();
            Bytes value(CLIP_LENGTH);
            value.resize(unit.packet->value().read(value.data(), value.size()));
            EXPECT_EQ(Bytes(cut.begin() + valueStart, cut.end()), value);
            reader->nextElementEditUnit(4096, unit);
            EXPECT_EQ(nullptr, unit.packet.get());
        }
    }
}
