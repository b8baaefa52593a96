// A listener that answers which sets hold a value under a property's label.
#pragma once

#include "Metadata/PartitionMetadataListener.h"
#include "Templates/Containers.h"

namespace Velmora {
namespace Types {
class UniversalLabel;
}
namespace Metadata {
namespace Listeners {

class MetadataIndexListener : public PartitionMetadataListener {
public:
    MetadataIndexListener() {}
    MetadataIndexListener(const MetadataIndexListener& other) : PartitionMetadataListener(other) {}
    MetadataIndexListener& operator=(const MetadataIndexListener&) { return *this; }
    ~MetadataIndexListener() override;

    // Every set holding a value equal to value under label; empty when none.
    virtual Templates::vector<MetadataSet*> find(const Types::UniversalLabel& label,
                                                 const Types::SimpleDataType& value) = 0;
    // Whether values of that property are held in the index.
    virtual bool isIndexed(const Types::UniversalLabel& label) = 0;
};

} // namespace Listeners
} // namespace Metadata
} // namespace Velmora
