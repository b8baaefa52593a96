// The generic builder's state: its material-package proxies, owned, and the
// multiple-wrappings suppression.
#pragma once

#include "OPBuilders/BasicOPBuilder_impl.h"
#include "OPBuilders/GenericOPBuilder.h"

namespace Velmora {
namespace OPBuilders {

class MaterialPackageProxy_impl;

// Adds package handling to BasicOPBuilder_impl, which supplies label_, preface_ and the metadata
// that update() works on.
class GenericOPBuilder::Impl : public BasicOPBuilder_impl {
public:
    VELMORA_CLASS_ALLOCATION

    Impl(Templates::SharedPtr<MetaMetadata::Dictionary> dictionary, const Templates::wstring& companyName,
         const Templates::wstring& productName, const Templates::wstring& versionString,
         const Types::UUID& productUID, const Types::ProductVersion* productVersion,
         const Types::Timestamp* timestamp, bool externalEssence, bool nonStream);
    ~Impl() override;

    // Reads label_ directly, so a second material package shows here before update() has stored
    // the label in the Preface.
    const Types::UniversalLabel& currentOP() const override { return label_.label(); }

    MaterialPackageProxy* createMaterialPackage(const Utils::TimeCode& startTimecode,
                                                const Templates::Rational<int>& editRate,
                                                const Types::UMID32* packageUID);
    void update();

    // createMaterialPackage() hands out these same pointers; callers must not delete them.
    Templates::vector<MaterialPackageProxy_impl*> materialPackages_;
    // Hides the base class member of the same name, so a change has to be made to both.
    bool externalEssence_;
    // Read at the end of update(); a new value takes effect on the next call.
    bool suppressMultipleWrappings_;

private:
    bool hasMultiTrackSourcePackage() const;
    bool gangedSourcePackages() const;
};

} // namespace OPBuilders
} // namespace Velmora
