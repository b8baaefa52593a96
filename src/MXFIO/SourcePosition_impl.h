// Puts a source back where it was when the guard was made, also when an
// exception leaves: for operations a caller may run between reads of its own.
#pragma once

#include "DataIO/RandomAccessDataSource.h"

namespace Velmora {
namespace MXFIO {

class SourcePosition {
public:
    explicit SourcePosition(DataIO::RandomAccessDataSource& source) : source_(source), at_(source.absoluteOffset()) {}
    ~SourcePosition()
    {
        try {
            if (source_.absoluteOffset() != at_)
                source_.seek(at_);
        } catch (...) {
        }
    }
    SourcePosition(const SourcePosition&) = delete;
    SourcePosition& operator=(const SourcePosition&) = delete;

private:
    DataIO::RandomAccessDataSource& source_;
    unsigned long long at_;
};

} // namespace MXFIO
} // namespace Velmora
