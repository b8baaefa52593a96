// Only the factory's header: the values it hands out are destroyed here.
#include "Types/Factories/BaseTypeFactory.h"

using namespace Velmora;

unsigned int readBoth(KLV::Value& value)
{
    Types::Factories::BaseTypeFactory& factory = Types::Factories::BaseTypeFactory::instance();
    Templates::auto_ptr<Types::SimpleDataType> simple = factory.create(value, Types::Identifiers::UInt8);
    Templates::auto_ptr<Types::Collection> collection =
        factory.create(value, Types::Identifiers::Batch, Types::Identifiers::UL);
    return simple->serializedSize() + collection->serializedSize();
}
