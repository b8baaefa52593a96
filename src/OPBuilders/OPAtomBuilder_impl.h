// The OP-Atom builder's state: at most one material-package proxy, owned,
// and the OP-Atom label with its byte 13.
#pragma once

#include "OPBuilders/BasicOPBuilder_impl.h"
#include "OPBuilders/OPAtomBuilder.h"
#include "Types/UniversalLabel.h"

namespace Velmora {
namespace OPBuilders {

// A declaration is enough for the pointer member, but code that deletes the proxy needs the full
// class, which the .cpp includes.
class MaterialPackageProxy_impl;

class OPAtomBuilder::Impl : public BasicOPBuilder_impl {
public:
    VELMORA_CLASS_ALLOCATION

    Impl(Templates::SharedPtr<MetaMetadata::Dictionary> dictionary, const Templates::wstring& companyName,
         const Templates::wstring& productName, const Templates::wstring& versionString,
         const Types::UUID& productUID, const Types::ProductVersion* productVersion,
         const Types::Timestamp* timestamp);
    ~Impl() override;

    // Returns the builder's own label, not the label_ that is handed to the proxies; what they
    // raise in label_ does not show here.
    const Types::UniversalLabel& currentOP() const override { return opAtomLabel_; }

    MaterialPackageProxy* createMaterialPackage(const Utils::TimeCode& startTimecode,
                                                const Templates::Rational<int>& editRate);
    void update();

    // Null until createMaterialPackage() is called; update() then skips the proxy.
    MaterialPackageProxy_impl* materialPackage_;
    // Changed only in byte 13 after construction, by update().
    Types::UniversalLabel opAtomLabel_;

private:
    Metadata::Structural::MaterialPackage* judgedPackage() const;
};

} // namespace OPBuilders
} // namespace Velmora
