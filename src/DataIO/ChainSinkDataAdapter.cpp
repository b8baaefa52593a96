/*
 * Passes a chain to a data sink with one write per non-empty slice, in order, and leaves the
 * slices in the chain.
 */
#include "DataIO/ChainSinkDataAdapter.h"

#include "DataIO/Chain.h"
#include "DataIO/DataSink.h"
#include "DataIO/Slice.h"

namespace Velmora {
namespace DataIO {

ChainSinkDataAdapter::~ChainSinkDataAdapter() {}

void ChainSinkDataAdapter::write(Chain& chain)
{
    for (Chain::const_iterator it = chain.begin(); it != chain.end(); ++it)
        if ((*it)->size() != 0)
            sink_->write((*it)->begin(), (*it)->size());
}

} // namespace DataIO
} // namespace Velmora
