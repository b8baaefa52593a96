/*
 * Completes the container engine for frame wrapping when it is constructed: it sets up the
 * timecode track from the chosen analyzer, if there is one, and then updates the track origins.
 */
#include "GenericContainer/Multiplexer/FrameWorker_impl.h"

namespace Velmora {
namespace GenericContainer {
namespace Multiplexer {

using Templates::Rational;

FrameWorker_impl::FrameWorker_impl(const ContainerData& data) : BaseWorkerImpl(data, IndexSegmentInfo::FRAME_WRAP)
{
    ContainerData& d = containerData();
    if (EssenceAnalyzer* timecodeSource = d.timecodeAnalyzer) {
        const Rational<int> unknown(-1, 1);
        Rational<int> smallest = unknown;
        for (AnalyzerEntry& entry : d.entries) {
            const Rational<int> duration = entry.analyzer->getDuration();
            if (duration == unknown)
                continue;
            // -1 compares below real durations, so the first known one is taken without comparing.
            if (smallest == unknown || duration < smallest)
                smallest = duration;
        }
        timecodeSource->preload();
        setupTimecodeTrack(timecodeSource->currentTimeCode(), d.rate_, smallest);
    }
    updateTrackOrigins();
}

FrameWorker_impl::~FrameWorker_impl() {}

} // namespace Multiplexer
} // namespace GenericContainer
} // namespace Velmora
