// Implemented beside EssenceAnalyzer by an analyzer that can supply null
// essence (silence, black, empty data) where the engine needs an edit unit
// the analyzer cannot give. A class deriving from both declares
// VELMORA_CLASS_ALLOCATION itself, as both bases bring their operators.
#pragma once

#include "Platform/Memory.h"

namespace Velmora {
namespace GenericContainer {

struct EditUnit;

class NullEssenceProvider {
public:
    VELMORA_CLASS_ALLOCATION

    NullEssenceProvider() {}
    NullEssenceProvider(const NullEssenceProvider&) {}
    NullEssenceProvider& operator=(const NullEssenceProvider&) { return *this; }
    virtual ~NullEssenceProvider();

    virtual void fillNullEditUnit(EditUnit& unit) = 0;
};

} // namespace GenericContainer
} // namespace Velmora
