/*
 * Checks how BaseTypeFactory turns a type identifier and a KLV value into an object. Creators are
 * plain functions registered per identifier. Single values and collections are looked up
 * separately, and a lookup that finds nothing ends in NoFactory. The factory is one instance
 * shared by the tests and by threads, so a test that registers a creator has to take it out again.
 */
#include "Exceptions/Exceptions.h"
#include "Initializer/Initializer.h"
#include "Types/Batch.h"
#include "Types/Factories/BaseTypeFactory.h"
#include "Types/UniversalLabel.h"
#include "Types/Unknown.h"
#include "ValueCases.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>

using namespace Velmora::Types;
using Velmora::Exceptions::NoFactory;
using Velmora::Types::Factories::BaseTypeFactory;
using VelmoraTest::hex;
using VelmoraTest::identifierOf;
using VelmoraTest::N;
using VelmoraTest::serialized;
using VelmoraTest::ValueOver;

namespace {

// Returns the message of the NoFactory exception, or "created" when an object was made, so one
// comparison covers both outcomes. Other exceptions pass through and fail the test. The 16 zero
// bytes are there so that the value is not empty.
std::string noFactoryMessage(Identifiers::Identifier type)
{
    ValueOver source(hex("00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"));
    try {
        BaseTypeFactory::instance().create(source.value(), type);
    } catch (const NoFactory& e) {
        return N(e.message());
    }
    return "created";
}

// Has the form registerCreator expects: it reads from the value and returns a new object, which
// the caller of create receives in an owning pointer. The label it makes reports UL and not Key,
// so a test can tell which creator ran.
SimpleDataType* createKeyAsLabel(Velmora::KLV::Value& value)
{
    return new UniversalLabel(value);
}

// Differs from the other creator in the type it makes and in how much it reads, so replacing one
// by the other is visible.
SimpleDataType* createUnknown(Velmora::KLV::Value& value)
{
    return new Unknown(value);
}

} // namespace

TEST(ValueFactory, TypesWithoutAValueClassHaveNoCreator)
{
    BaseTypeFactory& factory = BaseTypeFactory::instance();
    // The two numbers cast to the enumeration lie just outside it: the identifiers run from 0 to
    // 39, so 40 and -1 must be answered like a type without creator and not used to reach past a
    // table.
    for (Identifiers::Identifier type :
         {Identifiers::Array, Identifiers::Batch, Identifiers::DUMMY_TO_REPLACE_EDIT_RATE,
          Identifiers::DeltaEntryType, Identifiers::IndexEntryType, static_cast<Identifiers::Identifier>(40),
          static_cast<Identifiers::Identifier>(-1)}) {
        SCOPED_TRACE(static_cast<int>(type));
        EXPECT_FALSE(factory.hasCreator(type));
        EXPECT_EQ(noFactoryMessage(type), "No Factory for type");
    }
    // Array and Batch had no creator in the loop above but have one here, because a collection
    // also needs the type of its elements.
    EXPECT_TRUE(factory.hasCollectionCreator(Identifiers::Array));
    EXPECT_TRUE(factory.hasCollectionCreator(Identifiers::Batch));
    EXPECT_FALSE(factory.hasCollectionCreator(Identifiers::UInt32));
    // The header is valid, with no elements of size 4, so the exception can only come from UInt32
    // being asked for as a collection.
    ValueOver source(hex("00 00 00 00 00 00 00 04"));
    EXPECT_THROW(factory.create(source.value(), Identifiers::UInt32, Identifiers::UInt32), NoFactory);
}

TEST(ValueFactory, EveryValueClassHasItsCreator)
{
    BaseTypeFactory& factory = BaseTypeFactory::instance();
    // The shared case table names the types, and isCollection picks which of the two lookups must
    // know each one.
    for (const VelmoraTest::ValueCase& c : VelmoraTest::valueCases) {
        SCOPED_TRACE(c.name);
        if (VelmoraTest::isCollection(c))
            EXPECT_TRUE(factory.hasCollectionCreator(c.type));
        else
            EXPECT_TRUE(factory.hasCreator(c.type));
    }
}

TEST(ValueFactory, RegisteredCreatorsAddAndReplace)
{
    // The registrations below change the shared instance and outlast this test until they are
    // undone. The null registration at the end brings Key back to having no creator, a state other
    // tests rely on.
    BaseTypeFactory& factory = BaseTypeFactory::instance();
    // 17 bytes: a label takes 16 and leaves 1, while Unknown takes the whole 17. The amount read
    // thus tells the two creators apart.
    const char* label = "06 0e 2b 34 01 01 01 02 03 01 02 10 01 00 00 00 ff";
    EXPECT_TRUE(factory.registerCreator(Identifiers::Key, &createKeyAsLabel));
    EXPECT_TRUE(factory.hasCreator(Identifiers::Key));
    {
        ValueOver source(hex(label));
        Velmora::Templates::auto_ptr<SimpleDataType> made = factory.create(source.value(), Identifiers::Key);
        EXPECT_EQ(identifierOf(*made), Identifiers::UL);
        EXPECT_EQ(source.value().remaining(), 1u);
    }
    // Registering over an existing creator succeeds and replaces it; it need not be removed first.
    EXPECT_TRUE(factory.registerCreator(Identifiers::Key, &createUnknown));
    {
        ValueOver source(hex(label));
        Velmora::Templates::auto_ptr<SimpleDataType> made = factory.create(source.value(), Identifiers::Key);
        EXPECT_EQ(identifierOf(*made), Identifiers::Unknown);
        EXPECT_EQ(serialized(*made), hex(label));
    }
    // A null creator is no creator.
    EXPECT_TRUE(factory.registerCreator(Identifiers::Key, nullptr));
    EXPECT_FALSE(factory.hasCreator(Identifiers::Key));
    EXPECT_EQ(noFactoryMessage(Identifiers::Key), "No Factory for type");
}

// The first identifier chooses the collection class and the second the class of its elements. The
// input is 8 bytes of header and two labels of 16 bytes.
TEST(ValueFactory, CollectionFormReadsElementsOfTheGivenType)
{
    const char* bytes = "00 00 00 02 00 00 00 10"
                        " 06 0e 2b 34 04 01 01 01 0d 01 02 01 00 00 00 00"
                        " 06 0e 2b 34 04 01 01 01 0d 01 02 02 00 00 00 00";
    ValueOver source(hex(bytes));
    Velmora::Templates::auto_ptr<Collection> batch =
        BaseTypeFactory::instance().create(source.value(), Identifiers::Batch, Identifiers::UL);
    EXPECT_EQ(identifierOf(*batch), Identifiers::Batch);
    ASSERT_EQ(batch->size(), 2u);
    EXPECT_EQ(identifierOf(batch->at(1)), Identifiers::UL);
    EXPECT_EQ(serialized(*batch), hex(bytes));
}

TEST(ValueFactory, OneInstanceForAllThreads)
{
    // Taken before the threads start. An earlier test may already have created the factory, so the
    // count can stay the same or grow by one.
    std::size_t before = Velmora::Initializer::instance().registeredSingletonCount();
    BaseTypeFactory* seen[4] = {};
    std::thread threads[4];
    // Each thread writes only its own slot, so the array needs no lock.
    for (int i = 0; i < 4; ++i)
        threads[i] = std::thread([&seen, i] { seen[i] = &BaseTypeFactory::instance(); });
    // The slots may be read only after the threads have been joined. A slot that was not filled
    // would still be null and fail the comparison.
    for (std::thread& t : threads)
        t.join();
    for (BaseTypeFactory* f : seen)
        EXPECT_EQ(f, &BaseTypeFactory::instance());
    // At most the one creation by these threads is recorded.
    EXPECT_LE(Velmora::Initializer::instance().registeredSingletonCount(), before + 1);
}
