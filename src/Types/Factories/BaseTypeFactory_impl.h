// The one value factory: creators by type identifier.
#pragma once

#include "Templates/Containers.h"
#include "Templates/Singleton.h"
#include "Types/Factories/BaseTypeFactory.h"

namespace Velmora {
namespace Types {
namespace Factories {

// Lives on the ordinary heap until the process ends.
class BaseTypeFactory_impl : public BaseTypeFactory, public Templates::Singleton<BaseTypeFactory_impl> {
public:
    // Registers the creators of every value class.
    BaseTypeFactory_impl();
    ~BaseTypeFactory_impl() override;

    Templates::auto_ptr<Collection> create(KLV::Value& value, Identifiers::Identifier collectionType,
                                           Identifiers::Identifier elementType) override;
    Templates::auto_ptr<SimpleDataType> create(KLV::Value& value, Identifiers::Identifier type) override;
    bool registerCreator(Identifiers::Identifier type, SimpleDataTypeCreator creator) override;
    bool hasCreator(Identifiers::Identifier type) override;
    bool registerCollectionCreator(Identifiers::Identifier type, CollectionCreator creator) override;
    bool hasCollectionCreator(Identifiers::Identifier type) override;

private:
    BaseTypeFactory_impl(const BaseTypeFactory_impl&) = delete;
    BaseTypeFactory_impl& operator=(const BaseTypeFactory_impl&) = delete;

    Templates::map<Identifiers::Identifier, SimpleDataTypeCreator> creators_;
    Templates::map<Identifiers::Identifier, CollectionCreator> collectionCreators_;
};

} // namespace Factories
} // namespace Types
} // namespace Velmora
