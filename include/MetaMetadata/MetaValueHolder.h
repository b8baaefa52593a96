// Mix-in of element types that carry a list of allowed values.
#pragma once

#include "Platform/Memory.h"
#include "Templates/Containers.h"
#include "Types/BaseType.h"

namespace Velmora {
namespace MetaMetadata {

class MetaValueHolder {
public:
    VELMORA_CLASS_ALLOCATION

    typedef Templates::vector<Types::BaseType*> Enumeration;

    virtual MetaValueHolder& operator=(const MetaValueHolder& other);
    virtual ~MetaValueHolder();

    // The same value pointers, in order; the values stay owned by the holder.
    Enumeration enumeration() const;

protected:
    MetaValueHolder();
    // Takes ownership of the values, also when the constructor fails.
    explicit MetaValueHolder(const Enumeration& enumeration);
    // Copies share the values; the last holder to go destroys them.
    MetaValueHolder(const MetaValueHolder& other);

    // Destroys values whose ownership was handed over but never taken.
    static void destroyValues(Enumeration& values);
    // Moves the values out of `values`, leaving it empty; never throws.
    static Enumeration takeValues(Enumeration& values);

private:
    struct Impl;
    Impl* impl_;
};

// Enumerations take no part in equality.
bool operator==(const MetaValueHolder& a, const MetaValueHolder& b);

} // namespace MetaMetadata
} // namespace Velmora
