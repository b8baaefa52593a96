// Hints a host gives the readers of one essence container: how the body is
// partitioned and how a growing file is followed. Each question writes its
// value to out and answers ANSWER_VALUE when that value holds.
#pragma once

namespace Velmora {
namespace MXFIO {

class ContentStorageProfile {
public:
    static const unsigned int ANSWER_NONE = 0;
    // Accepted by the Seeker for editUnitsPerPartition when asked again.
    static const unsigned int ANSWER_FIXED = 1;
    static const unsigned int ANSWER_VALUE = 2;

    virtual ~ContentStorageProfile() {}

    // Edit units in every body partition of the container.
    virtual unsigned int editUnitsPerPartition(unsigned long long& out) = 0;
    // Not asked by the library; free for the host.
    virtual unsigned int hostDefined(unsigned long long& out)
    {
        (void)out;
        return ANSWER_NONE;
    }
    // The most bytes of new data a streaming index provider examines per refresh.
    virtual unsigned int streamingWindow(unsigned long long& out) = 0;
    // The least time in milliseconds between two refreshes of a streaming index provider.
    virtual unsigned int streamingPollInterval(unsigned int& out) = 0;
};

} // namespace MXFIO
} // namespace Velmora
