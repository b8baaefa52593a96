// Reading runs of bytes whose length came from a file: memory grows with
// the bytes that actually arrive, never ahead of what the source holds.
#pragma once

#include "Templates/Containers.h"

namespace Velmora {
namespace KLV {
class Value;
}
namespace Types {
namespace Detail {

// Appends exactly n bytes of value to out. When the value ends first,
// throws Exceptions::InvalidLength "Invalid data size in Value" carrying the
// bytes this call read; they stay appended to out.
void readBytes(KLV::Value& value, unsigned long long n, Templates::vector<unsigned char>& out);

// Appends every remaining byte of value to out (at most 4,294,967,295:
// more throws Exceptions::InvalidLength "Type size exceeded" before
// reading); fails as readBytes when the value delivers fewer.
void readRemaining(KLV::Value& value, Templates::vector<unsigned char>& out);

// Appends whatever the value still delivers, up to its end, and never fails
// for a short value.
void readWhatExists(KLV::Value& value, Templates::vector<unsigned char>& out);

} // namespace Detail
} // namespace Types
} // namespace Velmora
