// A Reader that also finds the end of a file: the footer (through the
// header's FooterPartition, the RIP's last entry, or a backward scan of the
// tail), the last partition, a partition by pack offset, and a RIP rebuilt
// from the footer back to the header.
#pragma once

#include "MXFIO/Reader.h"

namespace Velmora {
namespace MXFIO {

class Reader2 : public Reader {
public:
    VELMORA_CLASS_ALLOCATION

    Reader2(DataIO::RandomAccessDataSource& source, Templates::SharedPtr<MetaMetadata::Dictionary> dictionary,
            unsigned long long maxRunIn);
    ~Reader2() override;

    // The footer partition, or null; never throws Exceptions::InvalidFormat.
    Partition* footerPartition();
    // The footer, else the last partition of the file.
    Partition* lastPartition();
    // The last partition pack within the last window bytes of the source.
    Partition* lastPartition(unsigned long long window);
    // The partition whose pack lies at packOffset (or the first after it).
    Partition* partitionAtOffset(unsigned long long packOffset);
    // The header when closed with header metadata, else walking back from
    // the last partition the first with header metadata.
    Partition* backwardFirstPartitionWithFinalMetadata();
    // The file's RIP, else one built from the footer back to the header.
    bool loadRipFromFooter();

protected:
    Partition* lastPartitionFromHeaderFooterOffset();
    Partition* lastPartitionFromRIP();
    Partition* searchLastPartition(bool footerOnly);
    Partition* searchLastPartition(unsigned long long window);

private:
    Partition* footer_;
};

} // namespace MXFIO
} // namespace Velmora
