/*
 * Turns a multiplexer's output into plain values that tests can compare. A source is run package
 * by package, its slices are copied into one byte vector, and that vector is then parsed back into
 * KLV elements whose offsets index the same bytes. The helpers check as they go with EXPECT, so a
 * failure is recorded against the calling test while the helper carries on.
 */
#include "GCMuxTesting.h"

#include "StandardDictionary.h"

#include "DataIO/Memory/MemoryDataSource.h"
#include "DataIO/Slice.h"
#include "KLV/Packet.h"
#include "KLV/Reader.h"
#include "MXFIO/FutureUpdater.h"

#include <gtest/gtest.h>

namespace GCMuxTesting {

using namespace Velmora;

Bytes bytesOf(const DataIO::Chain& chain)
{
    Bytes bytes;
    for (auto it = chain.begin(); it != chain.end(); ++it)
        bytes.insert(bytes.end(), (*it)->begin(), (*it)->end());
    return bytes;
}

Pulled pull(GenericContainer::Source& source, unsigned maxUnits)
{
    Pulled result;
    for (unsigned i = 0; i < maxUnits; ++i) {
        DataIO::Chain chain;
        bool split = false;
        Templates::SharedPtr<MXFIO::FutureUpdater> updater;
        Rational<long long> duration;
        const bool more = source.next(chain, split, updater, duration);
        EXPECT_TRUE(split);
        EXPECT_EQ(nullptr, updater.get());
        const Bytes unit = bytesOf(chain);
        if (!unit.empty()) {
            result.starts.push_back(result.bytes.size());
            result.durations.push_back(duration);
            result.bytes.insert(result.bytes.end(), unit.begin(), unit.end());
        }
        // The end takes both a false return and an empty chain. A package that arrives together
        // with false is still kept, and the loop asks once more.
        if (!more && unit.empty()) {
            result.ended = true;
            break;
        }
    }
    return result;
}

std::vector<Element> walk(const Bytes& bytes)
{
    std::vector<Element> elements;
    DataIO::Memory::MemoryDataSource source(bytes.data(), bytes.size());
    KLV::Reader reader(source);
    unsigned long long expected = 0;
    // Each packet must begin where the one before it ended, so gaps and overlaps are reported.
    // Empty input gives no elements.
    while (expected < bytes.size()) {
        unsigned long long skipped = 0;
        Templates::auto_ptr<KLV::Packet> packet = reader.nextKLV(skipped, 0);
        EXPECT_EQ(0u, skipped);
        Element e;
        e.key.assign(packet->key().rawBuffer(), packet->key().rawBuffer() + 16);
        e.offset = packet->keyAbsoluteOffset();
        e.length = packet->length();
        e.klvLength = packet->klvLength();
        e.fill = KLV::isFillItem(packet->key());
        EXPECT_EQ(expected, e.offset);
        expected = e.offset + e.klvLength;
        EXPECT_LE(expected, bytes.size());
        elements.push_back(e);
    }
    return elements;
}

MuxFixture::MuxFixture(Rational<int> rate, const Types::UniversalLabel& label)
    : metadata(GenericContainerTesting::headerMetadata(VelmoraDictionary::standardDictionary()))
{
    // Built in the body because it takes the header metadata, which has to exist first.
    mux.reset(new GenericContainer::Multiplexer::Mux(metadata, label, rate));
}

GCTesting::Settings picture(unsigned int size, unsigned long long units, unsigned int seed)
{
    GCTesting::Settings s;
    s.unitSize = size;
    s.units = units;
    s.seed = seed;
    return s;
}

GCTesting::Settings pcm(unsigned long long packages, unsigned int seed, unsigned int samplesPerUnit)
{
    GCTesting::Settings s;
    s.samplesPerUnit = samplesPerUnit;
    // A package holds 1920 samples: two packages in units of 960 samples need 2 * 1920 / 960 = 4
    // units. The division drops a remainder, so samplesPerUnit should divide the total.
    s.units = packages * 1920 / samplesPerUnit;
    s.seed = seed;
    return s;
}

} // namespace GCMuxTesting
