/*
 * Builds the inputs of the writing tests and collects their results. Metadata comes from a shared
 * helper and is brought to a wanted size by lengthening one package name. A creator is then pulled
 * to its end with every chain flattened into one byte vector, while the listener keeps its reports
 * in call order.
 */
#include "WriterTesting.h"

#include "StandardDictionary.h"
#include "TestSupport.h"

#include "Metadata/Structural/GenericPackage.h"
#include "Types/UTF16String.h"

#include <gtest/gtest.h>

using namespace Velmora;

namespace WriterTesting {

void appendChain(const DataIO::Chain& chain, Bytes& out)
{
    for (DataIO::Chain::const_iterator it = chain.begin(); it != chain.end(); ++it)
        out.insert(out.end(), (*it)->begin(), (*it)->end());
}

Bytes chainBytes(const DataIO::Chain& chain)
{
    Bytes out;
    appendChain(chain, out);
    return out;
}

WriterMetadata writerMetadata(unsigned packages)
{
    WriterMetadata m;
    m.metadata = VelmoraTest::writerMetadata(VelmoraDictionary::standardDictionary(), packages, m.packages);
    return m;
}

WriterMetadata metadataOfSize(unsigned long long size)
{
    // A package name of n characters adds a fixed overhead and 2n bytes.
    auto named = [](unsigned n) {
        WriterMetadata m = writerMetadata(1);
        const Templates::wstring name(n, static_cast<unsigned short>('a'));
        const Types::UTF16String value(name.c_str());
        m.packages[0]->packageName(&value);
        return m;
    };
    // Measures a one-letter name and works out the rest. If that gives 1000 bytes, 1010 needs 1 +
    // 10 / 2 = 6 letters, while 1011 cannot be reached. The result is measured again before it is
    // returned.
    const unsigned long long one = named(1).metadata->serializedSize(true, true);
    if (size >= one && (size - one) % 2 == 0) {
        WriterMetadata m = named(static_cast<unsigned>(1 + (size - one) / 2));
        if (m.metadata->serializedSize(true, true) == size)
            return m;
    }
    ADD_FAILURE() << "no header metadata of " << size << " bytes";
    // ADD_FAILURE does not leave the function, so the caller still gets usable metadata.
    return writerMetadata(1);
}

void RecordingListener::partitionPackWritten(unsigned long long position,
                                             Templates::SharedPtr<Packs::PartitionPack> pack,
                                             unsigned long long byteCount)
{
    packs.push_back(VelmoraTest::ReportedPack{position, pack->thisPartition(), byteCount});
    packObjects.push_back(pack);
}

void RecordingListener::futureUpdaterCreated(unsigned long long position, Templates::SharedPtr<MXFIO::FutureUpdater>)
{
    updaterPositions.push_back(position);
}

// closing matters only when closingForm is true. If maximumCalls runs out first, the last state is
// not DONE.
PullResult pullAll(MXFIO::PullCreator& creator, bool closingForm, bool closing, unsigned maximumCalls)
{
    PullResult result;
    for (unsigned call = 0; call < maximumCalls; ++call) {
        DataIO::Chain chain;
        const MXFIO::PullCreator::Status state =
            closingForm ? creator.nextUnit(closing, chain)
                        : creator.nextUnit(Packs::PartitionPack::CLOSED_COMPLETE, chain);
        appendChain(chain, result.bytes);
        result.states.push_back(state);
        if (state == MXFIO::PullCreator::DONE)
            break;
    }
    return result;
}

} // namespace WriterTesting
