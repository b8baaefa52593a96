// What both builders share: the header-metadata skeleton (Preface,
// Identification, ContentStorage over an empty primer pack), the generalized
// label and the Preface's essence-container batch.
#pragma once

#include "MetaMetadata/Dictionary.h"
#include "Metadata/PartitionMetadata.h"
#include "OPBuilders/GeneralizedOPLabel.h"
#include "Platform/Memory.h"
#include "Templates/Containers.h"
#include "Templates/SharedPtr.h"
#include "Types/Timestamp.h"

namespace Velmora {
namespace Metadata {
namespace Structural {
class ContentStorage;
class Identification;
class Preface;
} // namespace Structural
} // namespace Metadata
namespace Types {
class ProductVersion;
class UUID;
} // namespace Types
namespace OPBuilders {

class BasicOPBuilder_impl {
public:
    VELMORA_CLASS_ALLOCATION

    BasicOPBuilder_impl(Templates::SharedPtr<MetaMetadata::Dictionary> dictionary,
                        const Templates::wstring& companyName, const Templates::wstring& productName,
                        const Templates::wstring& versionString, const Types::UUID& productUID,
                        const Types::ProductVersion* productVersion, const Types::Timestamp* timestamp,
                        bool externalEssence, bool nonStream);
    BasicOPBuilder_impl(const BasicOPBuilder_impl&) = delete;
    BasicOPBuilder_impl& operator=(const BasicOPBuilder_impl&) = delete;
    virtual ~BasicOPBuilder_impl();

    // The label the Preface's OperationalPattern must carry.
    virtual const Types::UniversalLabel& currentOP() const = 0;

    // Replaces the Preface's EssenceContainers by the labels of every file
    // descriptor (sub-descriptors included) of the source packages, in byte
    // order, each once; none when the external flag is set. The labels are
    // collected first, so a failure leaves the batch as it was.
    void updateEssenceContainers();

    Templates::SharedPtr<Metadata::PartitionMetadata> metadata_;
    Metadata::Structural::Preface* preface_;
    Metadata::Structural::ContentStorage* contentStorage_;
    Types::Timestamp timestamp_;
    Metadata::Structural::Identification* identification_;
    GeneralizedOPLabel label_;
    bool externalEssence_;
};

} // namespace OPBuilders
} // namespace Velmora
