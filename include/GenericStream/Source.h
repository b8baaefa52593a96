// The source of a generic stream: content units pulled by the creator into
// generic-stream body partitions. Implemented by the host.
#pragma once

#include "MXFIO/KLVSource.h"

namespace Velmora {
namespace GenericStream {

class Source : public MXFIO::KLVSource {
public:
    Source() {}
    Source(const Source& other) : MXFIO::KLVSource(other) {}
    Source& operator=(const Source&) { return *this; }
    ~Source() override {}
};

} // namespace GenericStream
} // namespace Velmora
