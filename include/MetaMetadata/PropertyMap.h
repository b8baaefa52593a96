// Named texts that the host attaches to definitions of the meta-dictionary.
#pragma once

#include "Platform/Memory.h"
#include "Templates/Containers.h"

namespace Velmora {
namespace MetaMetadata {

class PropertyMap {
public:
    VELMORA_CLASS_ALLOCATION

    // Names in code-unit order, a prefix before the longer name.
    typedef Templates::map<Templates::wstring, Templates::wstring> Properties;
    typedef Properties::const_iterator PropertyIterator;

    PropertyMap();
    PropertyMap(const PropertyMap& other);
    virtual PropertyMap& operator=(const PropertyMap& other);
    virtual ~PropertyMap();

    // Binds name to a copy of value, replacing an earlier value.
    virtual void addProperty(const unsigned short* name, const unsigned short* value);
    // The stored value; throws NotFound when the name is absent.
    virtual const unsigned short* getProperty(const unsigned short* name) const;

    PropertyIterator propertiesBegin() const;
    PropertyIterator propertiesEnd() const;

private:
    struct Impl;
    Impl* impl_;
};

bool operator==(const PropertyMap& a, const PropertyMap& b);

} // namespace MetaMetadata
} // namespace Velmora
