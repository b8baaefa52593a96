// Only the partition pack's header: the batch handed over dies here.
#include "Packs/PartitionPack.h"

using namespace Velmora;

unsigned int replaceContainers(Packs::PartitionPack& pack, Templates::auto_ptr<Types::Batch> containers)
{
    pack.essenceContainers(containers);
    return pack.essenceContainers().size();
}
