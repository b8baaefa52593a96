// Marks a source whose file is still being written. A host derives its
// RandomAccessDataSource from this as well; the readers find it by a cast.
#pragma once

namespace Velmora {
namespace DataIO {

class StreamingDataSource {
public:
    StreamingDataSource() {}
    StreamingDataSource(const StreamingDataSource&) {}
    StreamingDataSource& operator=(const StreamingDataSource&) { return *this; }
    virtual ~StreamingDataSource() {}

    // True, with size filled in, once the final size of the stream is known.
    virtual bool finalSize(unsigned long long& size) = 0;
};

} // namespace DataIO
} // namespace Velmora
