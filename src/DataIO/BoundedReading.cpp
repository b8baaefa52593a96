/*
 * Tests a length against what a source can still deliver and throws InvalidLength, with the offset
 * and both counts, when it does not fit. requireAvailable takes the limit from availableBytes,
 * which finds it by the dynamic type of the source.
 */
#include "DataIO/BoundedReading.h"

#include "DataIO/BoundedDataSource.h"
#include "Exceptions/Exceptions.h"
#include "KLV/Value.h"
#include "KLV/Value_impl.h"

#include <cstdio>
#include <limits>

namespace Velmora {
namespace DataIO {

unsigned long long availableBytes(const DataSource& source)
{
    // A value's window may promise more than its own source still holds.
    if (const KLV::Value* value = dynamic_cast<const KLV::Value*>(&source)) {
        unsigned long long window = value->remaining();
        // The inner source may be a value again, hence the recursion: windows of 100 and 60 over a
        // bounded source with 40 bytes left give 40.
        unsigned long long inner = availableBytes(value->impl_->source);
        return window < inner ? window : inner;
    }
    if (const BoundedDataSource* bounded = dynamic_cast<const BoundedDataSource*>(&source))
        return bounded->remaining();
    // With no limit known, requireAvailable lets every length pass.
    return std::numeric_limits<unsigned long long>::max();
}

void requireAvailable(const DataSource& source, unsigned long long length, const char* what)
{
    unsigned long long available = availableBytes(source);
    if (length <= available)
        return;
    char message[256];
    std::snprintf(message, sizeof message, "%s: %llu bytes needed at offset 0x%llx, only %llu available", what,
                  length, source.absoluteOffset(), available);
    VELMORA_THROW(InvalidLength, message);
}

} // namespace DataIO
} // namespace Velmora
