#pragma once

#include "KLV/Value.h"

namespace Velmora {
namespace KLV {

struct Value::Impl {
    VELMORA_CLASS_ALLOCATION

    Impl(DataIO::DataSource& s, unsigned long long length, unsigned long long first)
        : source(s), totalLength(length), start(first)
    {
    }

    DataIO::DataSource& source;
    unsigned long long totalLength;
    // Offset of the first value byte in the source.
    unsigned long long start;
};

} // namespace KLV
} // namespace Velmora
