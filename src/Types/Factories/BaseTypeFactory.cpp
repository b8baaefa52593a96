/*
 * Turns serialized values into objects by looking up a type identifier in a map of function
 * pointers and calling the function found. Two maps are kept, because a collection's creator also
 * needs the type of its elements. The constructor fills both with the built-in classes, and the
 * register methods can add or replace entries later. Both create methods throw NoFactory for a
 * type without a creator and otherwise hand the new object to the caller in an auto_ptr.
 */
#include "Types/Factories/BaseTypeFactory_impl.h"

#include "Exceptions/Exceptions.h"
#include "Types/AllValues_impl.h"

namespace Velmora {
namespace Types {
namespace Factories {

namespace {

// Gives each value class's constructor the same plain function signature, so that its address fits
// in creators_. The result is an owning raw pointer, which create wraps at once.
template <typename T>
SimpleDataType* createSimple(KLV::Value& value)
{
    return new T(value);
}

// The counterpart for collections: elementType is passed on to the constructor together with the
// bytes.
template <typename T>
Collection* createCollection(KLV::Value& value, Identifiers::Identifier elementType)
{
    return new T(value, elementType);
}

} // namespace

// Callers get the shared object through the abstract interface, so registrations made by one are
// seen by all.
BaseTypeFactory& BaseTypeFactory::instance()
{
    return Templates::Singleton<BaseTypeFactory_impl>::instance();
}

// Fills the maps before the object can be used. A new value class needs a line here or a later
// registerCreator call; without either, create throws for its identifier.
BaseTypeFactory_impl::BaseTypeFactory_impl()
{
    using namespace Identifiers;
    // DeltaEntryType and IndexEntryType have no value class and get no
    // creator; index table segments parse their entry arrays themselves.
    creators_[Identifiers::Boolean] = &createSimple<Types::Boolean>;
    creators_[Identifiers::DataStream] = &createSimple<Types::DataStream>;
    // Identifier and class names can differ, as here. Where both namespaces use the same name, the
    // identifier and the class are each qualified to keep them apart.
    creators_[ISO7bitCharString] = &createSimple<ISO7String>;
    creators_[Identifiers::Length] = &createSimple<Types::Length>;
    creators_[Identifiers::LocalTag] = &createSimple<Types::LocalTag>;
    creators_[Identifiers::Position] = &createSimple<Types::Position>;
    creators_[ProductVersionType] = &createSimple<ProductVersion>;
    creators_[Identifiers::Rational] = &createSimple<Types::Rational>;
    creators_[TimestampType] = &createSimple<Timestamp>;
    creators_[Identifiers::UMID32] = &createSimple<Types::UMID32>;
    creators_[Identifiers::UMID64] = &createSimple<Types::UMID64>;
    creators_[UL] = &createSimple<UniversalLabel>;
    creators_[Identifiers::Unknown] = &createSimple<Types::Unknown>;
    creators_[Identifiers::UTF16] = &createSimple<Types::UTF16>;
    creators_[UTF16CharString] = &createSimple<UTF16String>;
    creators_[Identifiers::UUID] = &createSimple<Types::UUID>;
    creators_[Identifiers::VersionType] = &createSimple<Types::VersionType>;
    creators_[Identifiers::StrongReference] = &createSimple<Types::StrongReference>;
    creators_[Identifiers::WeakReference] = &createSimple<Types::WeakReference>;
    creators_[Identifiers::Int8] = &createSimple<Types::Int8>;
    creators_[Identifiers::Int16] = &createSimple<Types::Int16>;
    creators_[Identifiers::Int32] = &createSimple<Types::Int32>;
    creators_[Identifiers::Int64] = &createSimple<Types::Int64>;
    creators_[Identifiers::UInt8] = &createSimple<Types::UInt8>;
    creators_[Identifiers::UInt16] = &createSimple<Types::UInt16>;
    creators_[Identifiers::UInt32] = &createSimple<Types::UInt32>;
    creators_[Identifiers::UInt64] = &createSimple<Types::UInt64>;
    creators_[Identifiers::Orientation] = &createSimple<Types::Orientation>;
    creators_[Identifiers::RGBALayout] = &createSimple<Types::RGBALayout>;
    creators_[Identifiers::SignalStandard] = &createSimple<Types::SignalStandard>;
    creators_[Identifiers::DataValue] = &createSimple<Types::DataValue>;
    creators_[J2KPictureComponentType] = &createSimple<J2KPictureComponent>;
    creators_[Identifiers::J2KCodingStyleDefault] = &createSimple<Types::J2KCodingStyleDefault>;
    creators_[Identifiers::J2KQuantisationDefault] = &createSimple<Types::J2KQuantisationDefault>;

    // Collections go into their own map, so the two-argument create does not find Array or Batch
    // through these entries.
    collectionCreators_[Identifiers::Array] = &createCollection<Types::Array>;
    collectionCreators_[Identifiers::Batch] = &createCollection<Types::Batch>;
}

BaseTypeFactory_impl::~BaseTypeFactory_impl() {}

Templates::auto_ptr<Collection> BaseTypeFactory_impl::create(KLV::Value& value,
                                                             Identifiers::Identifier collectionType,
                                                             Identifiers::Identifier elementType)
{
    // Uses find because operator[] would insert a null entry for each unknown type asked for.
    auto found = collectionCreators_.find(collectionType);
    // The null test matters because registration accepts a null function. The throw comes before
    // any byte of value is read, so the caller's position is unchanged.
    if (found == collectionCreators_.end() || found->second == nullptr)
        VELMORA_THROW(NoFactory, "No Factory for type");
    return Templates::auto_ptr<Collection>(found->second(value, elementType));
}

// Builds a single value; exceptions from the value's constructor, such as those for a bad length,
// pass through to the caller.
Templates::auto_ptr<SimpleDataType> BaseTypeFactory_impl::create(KLV::Value& value,
                                                                 Identifiers::Identifier type)
{
    auto found = creators_.find(type);
    if (found == creators_.end() || found->second == nullptr)
        VELMORA_THROW(NoFactory, "No Factory for type");
    return Templates::auto_ptr<SimpleDataType>(found->second(value));
}

// Replaces an earlier creator for the same type, built-in ones included, and returns true in
// either case. Registering null withdraws the type: hasCreator then returns false and create
// throws.
bool BaseTypeFactory_impl::registerCreator(Identifiers::Identifier type, SimpleDataTypeCreator creator)
{
    creators_[type] = creator;
    return true;
}

// Applies the same test as create, so true means that create will get as far as calling the
// creator, not that the bytes will be accepted.
bool BaseTypeFactory_impl::hasCreator(Identifiers::Identifier type)
{
    auto found = creators_.find(type);
    return found != creators_.end() && found->second != nullptr;
}

// Follows the replace and null rules of registerCreator, but for collectionCreators_; the same
// identifier may have an entry in both maps.
bool BaseTypeFactory_impl::registerCollectionCreator(Identifiers::Identifier type,
                                                     CollectionCreator creator)
{
    collectionCreators_[type] = creator;
    return true;
}

bool BaseTypeFactory_impl::hasCollectionCreator(Identifiers::Identifier type)
{
    auto found = collectionCreators_.find(type);
    return found != collectionCreators_.end() && found->second != nullptr;
}

} // namespace Factories
} // namespace Types
} // namespace Velmora
