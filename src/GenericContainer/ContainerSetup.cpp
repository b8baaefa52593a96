/*
 * Holds the steps for setting up a container that need no object of their own: they check rates,
 * combine KAG sizes, build element keys and create the metadata sets. State stays with the caller,
 * which passes in the analyzers, the rate and the metadata and keeps what is returned. Bad input
 * ends in an exception, not in a return code. The two create functions go together:
 * createContainerSourcePackage delivers the package to which createMultipleDescriptor then
 * attaches its descriptor.
 */
#include "ContainerSetup.h"

#include "Exceptions/Exceptions.h"
#include "Metadata/Structural/ContentStorage.h"
#include "Metadata/Structural/GenericDescriptor.h"
#include "Metadata/Structural/Preface.h"
#include "Metadata/Structural/SourcePackage.h"
#include "Metadata/Structural/StructuralMetadataKeys.h"
#include "Platform/Portability.h"
#include "Types/Factories/TimeStamp.h"
#include "Types/Factories/UID.h"
#include "Types/Rational.h"
#include "Types/Timestamp.h"
#include "Types/UMID32.h"
#include "Types/UTF16String.h"

#include <limits>
#include <string>

namespace Velmora {
namespace GenericContainer {

namespace Structural = Metadata::Structural;

namespace {

// Euclid's algorithm: 12 and 18 go through (18, 12) and (12, 6) to (6, 0), which gives 6. With b
// at 0 it returns a unchanged, so two zeros would give 0; lcmKAG sorts out zeros before it divides
// by the result.
unsigned long long gcd64(unsigned long long a, unsigned long long b)
{
    while (b != 0) {
        const unsigned long long r = a % b;
        a = b;
        b = r;
    }
    return a;
}

} // namespace

void checkPackageRate(const Templates::Rational<int>& rate)
{
    // Each term is tested by itself, so a zero denominator is refused as well as a zero numerator.
    VELMORA_ASSERT(InvalidValue, rate.numerator() > 0 && rate.denominator() > 0,
                   "The content-package rate must be above 0");
}

void setUpAnalyzerRate(EssenceAnalyzer& analyzer, const Templates::Rational<int>& rate)
{
    // The rate goes in before preload, so that preload already runs with it.
    analyzer.editRate(rate);
    const bool isValid = analyzer.preload();
    VELMORA_ASSERT(InvalidFormat, isValid, "The essence format is invalid");
}

Templates::Rational<int> analyzerRate(EssenceAnalyzer& analyzer)
{
    const Templates::Rational<int> own = analyzer.editRate();
    // Tests both terms, because the rate is read back from the analyzer and need not be the one
    // that setUpAnalyzerRate passed in.
    if (own.numerator() <= 0 || own.denominator() <= 0)
        VELMORA_THROW(InvalidValue, ("The analyzer's own edit rate is " + std::to_string(own.numerator()) + "/" +
                                     std::to_string(own.denominator()) + "; it must be above 0")
                                        .c_str());
    return own;
}

unsigned int lcmKAG(unsigned int a, unsigned int b)
{
    // Leaves early, since two zeros would make the divisor below 0.
    if (a == 0 || b == 0)
        return 0;
    // Worked out in 64 bits, where the product of two 32-bit values always fits, so the range
    // check sees the true result. For 512 and 384 the divisor is 128, and 512 / 128 * 384 gives
    // 1536.
    const unsigned long long lcm = static_cast<unsigned long long>(a) / gcd64(a, b) * b;
    VELMORA_ASSERT(InvalidValue, lcm <= std::numeric_limits<unsigned int>::max(), "The KAG size does not fit 32 bits");
    return static_cast<unsigned int>(lcm);
}

KLV::Key essenceElementKey(unsigned char itemType, unsigned char count, unsigned char elementType,
                           unsigned char number, unsigned int& trackNumber)
{
    const unsigned char bytes[16] = {0x06, 0x0E, 0x2B, 0x34, 0x01, 0x02, 0x01, 0x01,
                                     0x0D, 0x01, 0x03, 0x01, itemType, count, elementType, number};
    // Packs the last four key bytes with the item type on top: 0x15, 0x01, 0x05, 0x01 give
    // 0x15010501. The casts to unsigned int keep an item type of 0x80 or more from being shifted
    // into the sign bit of an int.
    trackNumber = (static_cast<unsigned int>(itemType) << 24) | (static_cast<unsigned int>(count) << 16) |
                  (static_cast<unsigned int>(elementType) << 8) | number;
    return KLV::Key(bytes);
}

void checkReorderingAnalyzer(EssenceAnalyzer& analyzer, const Templates::Rational<int>& rate, bool seenBefore)
{
    // The caller keeps the flag and must set it after the first such analyzer; nothing is
    // remembered here.
    if (seenBefore)
        Exceptions::throwAssertionFailure<Exceptions::InvalidFormat>(
            "temporalReordoring_ == false",
            "Trying to set two sources with temporal reordoring to the same generic container. MXF only allows for "
            "one source with temporal reordoring.",
            __FILE__, __LINE__);
    if (!(analyzer.editRate() == rate))
        Exceptions::throwAssertionFailure<Exceptions::InvalidFormat>(
            "preEntry.analyzer -> editRate () == rate_",
            "Trying to set an essence analyzer with temporal reordoring and with editRate different from the "
            "content package.",
            __FILE__, __LINE__);
}

Structural::SourcePackage* createContainerSourcePackage(Metadata::PartitionMetadata& metadata,
                                                        unsigned int materialType)
{
    Structural::Preface* preface = nullptr;
    // A missing Preface is not reported as NotFound: the pointer stays null and the check below
    // throws InvalidFormat, the same as for a Preface without ContentStorage.
    try {
        preface = Structural::findPreface(metadata);
    } catch (const Exceptions::NotFound&) {
    }
    Structural::ContentStorage* contentStorage = preface ? preface->contentStorage() : nullptr;
    VELMORA_ASSERT(InvalidFormat, contentStorage != 0, "Preface has no ContentStorage");

    // The cast gives null when the set that was made has another type, which the check below turns
    // into an exception.
    auto* package = dynamic_cast<Structural::SourcePackage*>(
        metadata.createMetadataSet(Structural::StructuralMetadataKeys::sourcePackage()));
    VELMORA_ASSERT(InvalidMetadataSet, package != nullptr, "The dictionary makes no SourcePackage");
    namespace UID = Types::Factories::UID;
    const Types::UMID32 umid = UID::generateBasicUMID(static_cast<UID::MaterialType>(materialType), UID::MNMI_SMPTE,
                                                      UID::INMI_PSEUDO_RANDOM_24, UID::TIME_SNAP_VERSION_1, 0);
    package->packageUID(&umid);
    const Types::UTF16String name(Platform::stringToWstring("Source Package").c_str());
    package->packageName(&name);
    // Read once, so that the creation and modification dates are equal.
    const Types::Timestamp now = Types::Factories::TimeStamp::getCurrentDate();
    package->packageCreationDate(&now);
    package->packageModifiedDate(&now);
    // Appended last: if a step above throws, the ContentStorage does not list a half-filled
    // package.
    contentStorage->appendPackage(package);
    return package;
}

Structural::MultipleDescriptor* createMultipleDescriptor(Metadata::PartitionMetadata& metadata,
                                                         Structural::SourcePackage& package,
                                                         const Templates::Rational<int>& rate,
                                                         const Types::UniversalLabel& essenceContainer)
{
    // As with the package, a set of another type becomes null here and is refused before it is
    // used.
    auto* descriptor = dynamic_cast<Structural::MultipleDescriptor*>(
        metadata.createMetadataSet(Structural::StructuralMetadataKeys::multipleDescriptor()));
    VELMORA_ASSERT(InvalidMetadataSet, descriptor != nullptr, "The dictionary makes no MultipleDescriptor");
    const Types::Rational sampleRate(rate);
    descriptor->sampleRate(&sampleRate);
    descriptor->essenceContainer(&essenceContainer);
    package.descriptor(descriptor);
    return descriptor;
}

} // namespace GenericContainer
} // namespace Velmora
