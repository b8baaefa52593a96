/*
 * Drains a source unit by unit into plain bytes with start offsets and durations, checking each
 * call on the way, and supplies the fixture and analyzer settings such tests begin with.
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
        // An empty unit adds no entry, so starts and durations stay parallel.
        if (!unit.empty()) {
            result.starts.push_back(result.bytes.size());
            result.durations.push_back(duration);
            result.bytes.insert(result.bytes.end(), unit.begin(), unit.end());
        }
        // A final call that still carries bytes does not end the loop: the source is asked again
        // and must then deliver nothing. If maxUnits runs out first, ended is not set.
        if (!more && unit.empty()) {
            result.ended = true;
            break;
        }
    }
    return result;
}

MuxFixture::MuxFixture(Rational<int> rate, const Types::UniversalLabel& label)
    : metadata(GenericContainerTesting::headerMetadata(VelmoraDictionary::standardDictionary()))
{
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
    // 10 packages make 19200 units at 1 sample each, or 10 units at 1920. The division drops any
    // remainder, and samplesPerUnit must not be 0.
    s.units = packages * 1920 / samplesPerUnit;
    s.seed = seed;
    return s;
}

} // namespace GCMuxTesting
