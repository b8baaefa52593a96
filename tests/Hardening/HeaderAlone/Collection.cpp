// Only the collection's header: clones and handed-over elements die here.
#include "Types/Collection.h"

using namespace Velmora;

unsigned int copyFirst(const Types::Collection& from, Types::Collection& to)
{
    Templates::auto_ptr<Types::Collection> copy = from.clone();
    Templates::auto_ptr<Types::SimpleDataType> element = from.at(0).clone();
    to.append(element);
    return copy->size();
}
