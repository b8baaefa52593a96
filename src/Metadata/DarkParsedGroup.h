// A set whose key the meta-dictionary does not define but whose key states
// 2-byte local tags: parsed item by item, every item an invalid element.
#pragma once

#include "Metadata/MetadataSet.h"

namespace Velmora {
namespace Metadata {

class DarkParsedGroup : public MetadataSet {
public:
    DarkParsedGroup(const KLV::Key& key, MetadataSetOwner* owner) : MetadataSet(key, nullptr, owner) {}
    ~DarkParsedGroup() override;
};

} // namespace Metadata
} // namespace Velmora
