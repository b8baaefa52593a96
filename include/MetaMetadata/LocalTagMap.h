// Static local tags in both directions.
#pragma once

#include "Types/LocalTag.h"
#include "Types/UniversalLabel.h"

namespace Velmora {
namespace MetaMetadata {

class LocalTagMap {
public:
    LocalTagMap() {}
    LocalTagMap(const LocalTagMap&) {}
    LocalTagMap& operator=(const LocalTagMap&) { return *this; }
    virtual ~LocalTagMap() {}

    virtual void add(const Types::LocalTag& tag, const Types::UniversalLabel& label) = 0;
    // Null when there is no entry.
    virtual const Types::LocalTag* find(const Types::UniversalLabel& label) const = 0;
    virtual const Types::UniversalLabel* find(const Types::LocalTag& tag) const = 0;
};

} // namespace MetaMetadata
} // namespace Velmora
