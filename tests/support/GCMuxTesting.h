// What the multiplexer tests share: a multiplexer over fresh header
// metadata, pulling a source to its end, and the KLV walk of the bytes.
#pragma once

#include "GCAnalyzers.h"
#include "GenericContainerTesting.h"

#include "DataIO/Chain.h"
#include "GenericContainer/Multiplexer/Mux.h"
#include "GenericContainer/Source.h"
#include "KLV/Key.h"
#include "Templates/auto_ptr.h"

#include <memory>
#include <string>
#include <vector>

namespace GCMuxTesting {

using Bytes = std::vector<unsigned char>;
using Velmora::Templates::Rational;

Bytes bytesOf(const Velmora::DataIO::Chain& chain);

struct Pulled {
    Bytes bytes;
    // Offset of every content package in bytes, and its duration.
    std::vector<unsigned long long> starts;
    std::vector<Rational<long long>> durations;
    bool ended = false;
};
// Pulls until next returns false and appends nothing, at most maxUnits calls.
Pulled pull(Velmora::GenericContainer::Source& source, unsigned maxUnits = 100000);

using Element = GenericContainerTesting::KLVElement;
using GenericContainerTesting::walk;

// A multiplexer over fresh header metadata with preface and content storage.
struct MuxFixture {
    explicit MuxFixture(Rational<int> rate = Rational<int>(25, 1),
                        const Velmora::Types::UniversalLabel& label = GCTesting::multipleWrappings());
    GenericContainerTesting::MetadataPtr metadata;
    std::unique_ptr<Velmora::GenericContainer::Multiplexer::Mux> mux;
    template <typename A>
    A* add(A* analyzer, bool constantSize = true, Rational<long long> offset = Rational<long long>())
    {
        mux->addAnalyzer(GCTesting::shared(analyzer), constantSize, offset);
        return analyzer;
    }
};

GCTesting::Settings picture(unsigned int size, unsigned long long units, unsigned int seed = 1);
GCTesting::Settings pcm(unsigned long long packages, unsigned int seed = 2, unsigned int samplesPerUnit = 1920);

} // namespace GCMuxTesting
