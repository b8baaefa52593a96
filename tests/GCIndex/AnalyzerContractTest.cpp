/*
 * Pins down what the essence analyzer base classes supply when a host implements just the pure
 * methods. MinimalAnalyzer is a stub that can sit on any of the analyzer kinds, so what the tests
 * read beyond its own overrides comes from the base. The tests cover the type each kind reports,
 * the defaults of the optional methods, and finding a NullEssenceProvider beside an analyzer at
 * run time. The last one fixes the values of a new EditUnit.
 */
#include "TestSupport.h"

#include "GenericContainer/EssenceAnalyzer.h"
#include "GenericContainer/NullEssenceProvider.h"
#include "KLV/Key.h"

#include <memory>

using namespace Velmora;
using GenericContainer::EditUnit;
using GenericContainer::EssenceAnalyzer;

namespace {

// A host analyzer of kind Base that implements only the pure slots.
template <typename Base>
class MinimalAnalyzer : public Base {
public:
    Templates::Rational<int> editRate() override { return rate_; }
    void editRate(const Templates::Rational<int>& rate) override { rate_ = rate; }
    unsigned long long maximumToSkip() const override { return 0; }
    // The limit is dropped, and the getter keeps answering 0. Of the setters here, only the one
    // for the edit rate stores its argument.
    void maximumToSkip(unsigned long long) override {}
    bool preload() override { return true; }
    bool setMetadata(Metadata::PartitionMetadata&, Metadata::Structural::SourcePackage*, unsigned int,
                     unsigned int) override
    {
        return true;
    }
    bool nextEditUnit(EditUnit& unit) override
    {
        // Marks the unit as valid and leaves its other fields as the caller passed them.
        unit.valid = true;
        return true;
    }
    bool finalize() override { return true; }
    Types::UniversalLabel universalLabel() override
    {
        // The empty initializer zeroes all 16 bytes, the length of a label.
        static const unsigned char zero[16] = {};
        return Types::UniversalLabel(zero);
    }
    bool isCBE() const override { return false; }
    void boundedEditUnitSize(int) override {}
    unsigned int boundedEditUnitSize() const override { return 0; }
    bool containsTemporalDependencies() const override { return false; }
    Utils::TimeCode currentTimeCode() override { return Utils::TimeCode(); }
    unsigned char itemTypeIdentifier() const override { return 0x15; }
    unsigned char essenceElementType() const override { return 0x05; }
    unsigned int requiredKAGSize() const override { return 1; }
    bool done() override { return false; }

private:
    Templates::Rational<int> rate_;
};

class MinimalSound : public MinimalAnalyzer<GenericContainer::SoundAnalyzer> {
public:
    // The sound kind has two more pure methods than the stub covers, so without these overrides
    // the class could not be instantiated.
    void soundSlot26() override {}
    void soundSlot27() override {}
};

// Both bases bring their allocation operators, so the class names its own.
class SilentSound : public MinimalSound, public GenericContainer::NullEssenceProvider {
public:
    VELMORA_CLASS_ALLOCATION
    void fillNullEditUnit(EditUnit& unit) override
    {
        unit.valid = true;
        unit.duration = Templates::Rational<int>(1, 25);
    }
};

} // namespace

TEST(EssenceAnalyzer, EachKindNamesItsItem)
{
    struct Case {
        const char* name;
        std::unique_ptr<EssenceAnalyzer> analyzer;
        EssenceAnalyzer::EssenceAnalyzerType type;
        // The number is pinned beside the enumerator: if the enumeration were reordered, the
        // comparison by name would still pass and this one would fail.
        int value;
    };
    Case cases[] = {
        {"system", std::make_unique<MinimalAnalyzer<GenericContainer::SystemAnalyzer>>(),
         EssenceAnalyzer::ANALYZER_SYSTEM, 0},
        {"compound", std::make_unique<MinimalAnalyzer<GenericContainer::CompoundAnalyzer>>(),
         EssenceAnalyzer::ANALYZER_COMPOUND, 1},
        {"picture", std::make_unique<MinimalAnalyzer<GenericContainer::PictureAnalyzer>>(),
         EssenceAnalyzer::ANALYZER_PICTURE, 2},
        {"sound", std::make_unique<MinimalSound>(), EssenceAnalyzer::ANALYZER_SOUND, 3},
        {"data", std::make_unique<MinimalAnalyzer<GenericContainer::DataAnalyzer>>(),
         EssenceAnalyzer::ANALYZER_DATA, 4},
    };
    // Taken by reference because the unique_ptr member makes a Case impossible to copy.
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.type, c.analyzer->essenceAnalyzerType());
        EXPECT_EQ(c.value, static_cast<int>(c.analyzer->essenceAnalyzerType()));
    }
}

TEST(EssenceAnalyzer, DefaultsOfTheOptionalSlots)
{
    MinimalAnalyzer<GenericContainer::PictureAnalyzer> analyzer;
    // The calls go through the general interface, as a caller that does not know the kind would
    // make them.
    EssenceAnalyzer& base = analyzer;

    unsigned char bytes[16] = {0x06, 0x0e, 0x2b, 0x34, 0x01, 0x02, 0x01, 0x01,
                               0x0d, 0x01, 0x03, 0x01, 0x15, 0x01, 0x05, 0x00};
    KLV::Key key(bytes);
    // By default a proposed key comes back unchanged.
    EXPECT_TRUE(base.proposeKey(key) == key);

    EXPECT_TRUE(base.getDuration() == Templates::Rational<int>(-1, 1));
    base.setDuration(Templates::Rational<int>(10, 1));
    // The default setter discards its value: after setting 10/1 the duration is still -1/1. The
    // pre-charge duration below behaves alike and stays at 0/1.
    EXPECT_TRUE(base.getDuration() == Templates::Rational<int>(-1, 1));

    EXPECT_TRUE(base.getPreChargeDuration() == Templates::Rational<int>(0, 1));
    base.setPreChargeDuration(Templates::Rational<int>(2, 25));
    EXPECT_TRUE(base.getPreChargeDuration() == Templates::Rational<int>(0, 1));
}

TEST(EssenceAnalyzer, NullEssenceProviderBesideAnAnalyzer)
{
    SilentSound sound;
    EssenceAnalyzer* analyzer = &sound;
    EditUnit unit;
    // A cast sideways between two unrelated bases. It has to be dynamic, since only the run-time
    // type SilentSound joins them.
    auto* provider = dynamic_cast<GenericContainer::NullEssenceProvider*>(analyzer);
    // Fatal on failure, because the pointer is used on the next line.
    ASSERT_NE(nullptr, provider);
    provider->fillNullEditUnit(unit);
    EXPECT_TRUE(unit.valid);
    EXPECT_TRUE(unit.duration == Templates::Rational<int>(1, 25));
    MinimalSound plain;
    EssenceAnalyzer* withoutProvider = &plain;
    // An analyzer without the second base gives null, so a caller can tell by the cast whether
    // null units can be had.
    EXPECT_EQ(nullptr, dynamic_cast<GenericContainer::NullEssenceProvider*>(withoutProvider));
}

TEST(EditUnit, FreshUnitDefaults)
{
    EditUnit unit;
    EXPECT_FALSE(unit.valid);
    EXPECT_EQ(0u, unit.data.data_size());
    EXPECT_TRUE(unit.duration == Templates::Rational<int>(0, 1));
    EXPECT_EQ(0u, unit.summedCount);
    EXPECT_FALSE(unit.timeCode.isDefined());
    EXPECT_EQ(0, unit.keyFrameOffset);
    // The one field here whose starting value is neither zero, false nor undefined.
    EXPECT_EQ(0x80, unit.flags);
}
