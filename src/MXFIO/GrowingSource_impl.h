// What the readers ask of a source that may still be growing: where its data
// ends now, and whether more can come.
#pragma once

#include "DataIO/RandomAccessDataSource.h"
#include "DataIO/StreamingDataSource.h"
#include "MXFIO/PositionArithmetic_impl.h"

namespace Velmora {
namespace MXFIO {

// The absolute offset where the data written so far ends.
inline unsigned long long dataEnd(const DataIO::RandomAccessDataSource& source)
{
    return saturatingAdd(source.absoluteOffset(), source.remaining());
}

// A streaming source whose final size is not known yet, or lies beyond the
// data: what cannot be read now may still be written. The bytes of any other
// source are all there is.
inline bool stillGrowing(DataIO::RandomAccessDataSource& source)
{
    DataIO::StreamingDataSource* streaming = dynamic_cast<DataIO::StreamingDataSource*>(&source);
    unsigned long long size = 0;
    return streaming != nullptr && !(streaming->finalSize(size) && size <= dataEnd(source));
}

} // namespace MXFIO
} // namespace Velmora
