// The source a frame-wrapping multiplexer commits: the content-package engine
// with its timecode track set up and the track origins set.
#pragma once

#include "GenericContainer/BaseWorkerImpl.h"

namespace Velmora {
namespace GenericContainer {
namespace Multiplexer {

class FrameWorker_impl : public BaseWorkerImpl {
public:
    VELMORA_CLASS_ALLOCATION

    explicit FrameWorker_impl(const ContainerData& data);
    ~FrameWorker_impl() override;
};

} // namespace Multiplexer
} // namespace GenericContainer
} // namespace Velmora
