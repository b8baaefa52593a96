// The process-wide converter between required statuses and their names.
#pragma once

#include "MetaMetadata/AttributeRequiredStatus.h"
#include "Templates/Containers.h"
#include "Templates/Singleton.h"

namespace Velmora {
namespace MetaMetadata {

// Holds the status names in both directions, so that either lookup is a single map search. The
// constructor fills both maps and the const lookups read them afterwards, which lets name() hand
// out a pointer into byStatus_.
class AttributeRequiredStatus_impl : public AttributeRequiredStatus,
                                     public Templates::Singleton<AttributeRequiredStatus_impl> {
public:
    AttributeRequiredStatus_impl();
    ~AttributeRequiredStatus_impl() override;

    Status status(const unsigned short* text) const override;
    const unsigned short* name(Status status) const override;

private:
    Templates::map<Templates::wstring, Status> byText_;
    Templates::map<Status, Templates::wstring> byStatus_;
};

} // namespace MetaMetadata
} // namespace Velmora
