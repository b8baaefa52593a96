/*
 * Builds the system item of each content package as two slices: a serialized system metadata pack,
 * then a package metadata set without content. Impl carries the pack, the timecode provider and
 * the current timecode from one edit unit to the next. The timecode is fetched either early by
 * preload() or late by nextEditUnit(), and the preloaded flag keeps an edit unit from taking two.
 * The item never reports an end of its own, so its driver must stop on other grounds.
 */
#include "GenericContainer/Multiplexer/SystemItemGenerator.h"

#include "DataIO/Chain.h"
#include "DataIO/Memory/MemoryBlockFactory.h"
#include "GenericContainer/SystemMetadataPack.h"
#include "KLV/Key.h"

#include <cstring>

namespace Velmora {
namespace GenericContainer {
namespace Multiplexer {

namespace {

const unsigned char packageMetadataBytes[16] = {0x06, 0x0E, 0x2B, 0x34, 0x02, 0x43, 0x01, 0x01,
                                                0x0D, 0x01, 0x03, 0x01, 0x04, 0x01, 0x02, 0x00};
const KLV::Key packageMetadataKey(packageMetadataBytes);

const unsigned int SYSTEM_ITEM_SIZE = 97;

// Inverts the rate to get seconds per edit unit: 25/1 gives 1/25. A numerator of 0 has no inverse
// and yields the default rational instead of a zero denominator.
Templates::Rational<int> periodOf(const Templates::Rational<int>& rate)
{
    if (rate.numerator() == 0)
        return Templates::Rational<int>();
    return Templates::Rational<int>(rate.denominator(), rate.numerator());
}

// Rounds the rate up to whole frames per second: 30000/1001 gives (30000 + 1001 - 1) / 1001 = 30,
// and 25/1 stays 25. The sum is formed in 64 bits so that it cannot overflow an int, and the range
// check keeps the cast to one byte from cutting the value.
unsigned char timecodeBase(const Templates::Rational<int>& rate)
{
    const long long base =
        (static_cast<long long>(rate.numerator()) + rate.denominator() - 1) / rate.denominator();
    VELMORA_ASSERT(InvalidValue, base >= 0 && base < 256, "The edit rate has no timecode base");
    return static_cast<unsigned char>(base);
}

// An empty package metadata set: the key and a 4-byte BER length of 0.
Templates::auto_ptr<DataIO::Slice> emptyPackageMetadata()
{
    DataIO::BlockHolder block = DataIO::Memory::MemoryBlockFactory::instance().create(20);
    unsigned char* out = block.block()->data();
    std::memcpy(out, packageMetadataKey.rawBuffer(), 16);
    // 0x83 announces three length bytes, here all zero, so the set takes 16 + 4 = 20 bytes.
    const unsigned char length[4] = {0x83, 0, 0, 0};
    std::memcpy(out + 16, length, 4);
    return Templates::auto_ptr<DataIO::Slice>(new DataIO::Slice(block.block(), 0, 20));
}

} // namespace

SystemItemMetadataProvider::~SystemItemMetadataProvider() {}

struct SystemItemGenerator::Impl {
    VELMORA_CLASS_ALLOCATION

    Impl(const Templates::Rational<int>& rate, const Types::UniversalLabel& l)
        : editRate(rate), editUnitDuration(periodOf(rate)), label(l), maximumToSkip(0), pack(rate),
          ownsSequentialTimeCode(false), boundedEditUnitSize(-1), preloaded(false)
    {
        pack.pictureItem(true);
        pack.soundItem(true);
        pack.universalLabel(label);
    }

    // Stores the code in the pack as well, so that the serialized pack and the timecode reported
    // with the edit unit agree.
    void fetchTimeCode()
    {
        currentTimeCode = provider->nextTimeCode();
        pack.userTimecode(currentTimeCode);
    }

    Templates::Rational<int> editRate;
    Utils::TimeCode currentTimeCode;
    // Derived from editRate, so a change of the rate has to renew it too.
    Templates::Rational<int> editUnitDuration;
    Types::UniversalLabel label;
    unsigned long long maximumToSkip;
    SystemMetadataPack pack;
    bool ownsSequentialTimeCode;
    Templates::SharedPtr<TimeCodeProvider> provider;
    int boundedEditUnitSize;
    bool preloaded;
    Templates::Rational<int> preChargeDuration;
};

SystemItemGenerator::SystemItemGenerator(const Templates::Rational<int>& editRate, const Utils::TimeCode& start,
                                         const Types::UniversalLabel& label)
    : impl_(new Impl(editRate, label))
{
    // Gives currentTimeCode() and the edit rate setter a code to work from before the first fetch.
    impl_->currentTimeCode = start;
    impl_->ownsSequentialTimeCode = true;
    impl_->provider = Templates::SharedPtr<TimeCodeProvider>(new SequentialTimeCode(start), true);
}

SystemItemGenerator::SystemItemGenerator(const Templates::Rational<int>& editRate,
                                         const Templates::SharedPtr<TimeCodeProvider>& provider,
                                         const Types::UniversalLabel& label)
    : impl_(nullptr)
{
    // Checked before Impl is allocated: a throwing constructor does not run the destructor, so an
    // Impl made earlier would stay undeleted.
    VELMORA_ASSERT(InvalidValue, provider.get() != nullptr, "The system item needs a timecode provider");
    impl_ = new Impl(editRate, label);
    impl_->provider = provider;
}

SystemItemGenerator::~SystemItemGenerator() { delete impl_; }

Templates::Rational<int> SystemItemGenerator::editRate() { return impl_->editRate; }

// Only a sequence made by this object is rebuilt for the new rate. A provider passed in by the
// caller stays in place and has to suit the rate by itself.
void SystemItemGenerator::editRate(const Templates::Rational<int>& rate)
{
    impl_->editRate = rate;
    if (impl_->ownsSequentialTimeCode) {
        const Utils::TimeCode& old = impl_->currentTimeCode;
        // Built as a separate object because old refers to currentTimeCode, which is overwritten
        // below.
        Utils::TimeCode start(timecodeBase(rate), old.hours(), old.minutes(), old.seconds(), old.frames(),
                              old.dropFrame(), false);
        impl_->provider = Templates::SharedPtr<TimeCodeProvider>(new SequentialTimeCode(start), true);
        impl_->currentTimeCode = start;
    }
    impl_->editUnitDuration = periodOf(rate);
}

unsigned long long SystemItemGenerator::maximumToSkip() const { return impl_->maximumToSkip; }
void SystemItemGenerator::maximumToSkip(unsigned long long bytes) { impl_->maximumToSkip = bytes; }

// Repeated calls fetch nothing more until nextEditUnit() clears the flag.
bool SystemItemGenerator::preload()
{
    if (!impl_->preloaded) {
        impl_->fetchTimeCode();
        impl_->preloaded = true;
    }
    return true;
}

bool SystemItemGenerator::setMetadata(Metadata::PartitionMetadata&, Metadata::Structural::SourcePackage*,
                                      unsigned int, unsigned int)
{
    return true;
}

bool SystemItemGenerator::nextEditUnit(EditUnit& unit)
{
    if (!impl_->preloaded)
        impl_->fetchTimeCode();
    impl_->preloaded = false;
    unit.valid = true;
    unit.duration = impl_->editUnitDuration;
    unit.timeCode = impl_->currentTimeCode;
    unit.data.push_back(impl_->pack.serialize());
    unit.data.push_back(emptyPackageMetadata());
    // Raised only after serialization, so the pack just written carries the count from before the
    // increment.
    impl_->pack.incrementContinuityCount();
    return true;
}

bool SystemItemGenerator::finalize() { return true; }
Types::UniversalLabel SystemItemGenerator::universalLabel() { return impl_->label; }
bool SystemItemGenerator::isCBE() const { return true; }
void SystemItemGenerator::boundedEditUnitSize(int size) { impl_->boundedEditUnitSize = size; }

unsigned int SystemItemGenerator::boundedEditUnitSize() const
{
    // Zero and negative sizes, among them the initial -1, select the default.
    return impl_->boundedEditUnitSize > 0 ? static_cast<unsigned int>(impl_->boundedEditUnitSize)
                                          : SYSTEM_ITEM_SIZE;
}

bool SystemItemGenerator::containsTemporalDependencies() const { return false; }
Utils::TimeCode SystemItemGenerator::currentTimeCode() { return impl_->currentTimeCode; }
unsigned char SystemItemGenerator::itemTypeIdentifier() const { return 4; }
unsigned char SystemItemGenerator::essenceElementType() const { return 0; }
unsigned int SystemItemGenerator::requiredKAGSize() const { return 1; }
bool SystemItemGenerator::done() { return false; }

void SystemItemGenerator::setPreChargeDuration(const Templates::Rational<int>& duration)
{
    impl_->preChargeDuration = duration;
}

Templates::Rational<int> SystemItemGenerator::getPreChargeDuration() const { return impl_->preChargeDuration; }

} // namespace Multiplexer
} // namespace GenericContainer
} // namespace Velmora
