// The process-wide factory that turns the bytes of a KLV value into a value
// object chosen by type identifier.
#pragma once

#include "Templates/auto_ptr.h"
// Complete, so that a caller can destroy what create hands out.
#include "Types/Collection.h"
#include "Types/SimpleDataType.h"
#include "Types/TypeIdentifiers.h"

namespace Velmora {
namespace KLV {
class Value;
}
namespace Types {
namespace Factories {

// Each returns a new value read from the value's current position; the
// caller owns it.
typedef SimpleDataType* (*SimpleDataTypeCreator)(KLV::Value& value);
typedef Collection* (*CollectionCreator)(KLV::Value& value, Identifiers::Identifier elementType);

class BaseTypeFactory {
protected:
    virtual ~BaseTypeFactory() {}

public:
    BaseTypeFactory() {}
    BaseTypeFactory(const BaseTypeFactory&) {}
    BaseTypeFactory& operator=(const BaseTypeFactory&) { return *this; }

    static BaseTypeFactory& instance();

    // Throws Exceptions::NoFactory "No Factory for type" when the collection
    // type has no creator; failures of reading pass through.
    virtual Templates::auto_ptr<Collection> create(KLV::Value& value,
                                                   Identifiers::Identifier collectionType,
                                                   Identifiers::Identifier elementType) = 0;
    // Throws Exceptions::NoFactory "No Factory for type" when the type has no
    // creator; failures of reading pass through.
    virtual Templates::auto_ptr<SimpleDataType> create(KLV::Value& value,
                                                       Identifiers::Identifier type) = 0;
    // Adds or replaces the creator of a type; always true. Registering must
    // not overlap with lookups on other threads.
    virtual bool registerCreator(Identifiers::Identifier type, SimpleDataTypeCreator creator) = 0;
    virtual bool hasCreator(Identifiers::Identifier type) = 0;
    virtual bool registerCollectionCreator(Identifiers::Identifier type,
                                           CollectionCreator creator) = 0;
    virtual bool hasCollectionCreator(Identifiers::Identifier type) = 0;
};

} // namespace Factories
} // namespace Types
} // namespace Velmora
