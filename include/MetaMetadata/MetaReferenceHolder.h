// Mix-in of element types whose values refer to other sets.
#pragma once

#include "KLV/Key.h"
#include "Platform/Memory.h"
#include "Templates/Containers.h"
#include "Types/UniversalLabel.h"

namespace Velmora {
namespace MetaMetadata {

class MetaReferenceHolder {
public:
    VELMORA_CLASS_ALLOCATION

    typedef Templates::vector<KLV::Key> AllowedSets;

    virtual ~MetaReferenceHolder();
    virtual MetaReferenceHolder& operator=(const MetaReferenceHolder& other);

    // Copies of the keys of the set definitions a reference may point to, in order.
    AllowedSets allowedMetadataSets() const;
    // Appends a key; duplicates are kept.
    void addAllowedMetadataSet(KLV::Key key);

protected:
    MetaReferenceHolder(const AllowedSets& allowedSets, const Types::UniversalLabel& elementLabel);
    MetaReferenceHolder(const MetaReferenceHolder& other);

private:
    friend bool operator==(const MetaReferenceHolder& a, const MetaReferenceHolder& b);
    struct Impl;
    Impl* impl_;
};

// Same keys in the same order.
bool operator==(const MetaReferenceHolder& a, const MetaReferenceHolder& b);

} // namespace MetaMetadata
} // namespace Velmora
