// What a sync word search found and the bytes it passed over.
#pragma once

#include "DataIO/Chain.h"
#include "Platform/Memory.h"

namespace Velmora {
namespace DataIO {

struct SyncResult {
    VELMORA_CLASS_ALLOCATION

    SyncResult() : found(false), word(0) {}
    SyncResult(const SyncResult&) = delete;
    SyncResult& operator=(const SyncResult&) = delete;

    bool found;
    // The four bytes at the match, little-endian, unmasked.
    unsigned int word;
    // Bytes passed over before the match (or consumed by a failed search);
    // appended to, never cleared.
    Chain data;
};

} // namespace DataIO
} // namespace Velmora
