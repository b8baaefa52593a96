// A property whose local tag could not be bound to a known label.
#pragma once

#include "MetaMetadata/AbstractMetaAttribute.h"
#include "Platform/Memory.h"
#include "Types/LocalTag.h"

namespace Velmora {
namespace MetaMetadata {

class UnknownAttribute : public AbstractMetaAttribute {
public:
    VELMORA_CLASS_ALLOCATION

    enum Reason : int {
        NOT_IN_PRIMER = 0,
        UNKNOWN_UNIVERSAL_LABEL = 1,
        LOCAL_TAG_NOT_FOUND = 2,
        INVALID_LOCAL_TAG = 3,
        UNIVERSAL_LABEL_COLLISION = 4,
        INVALID_LENGTH = 5
    };

    UnknownAttribute(const Types::LocalTag& localTag, Reason reason);
    UnknownAttribute(const UnknownAttribute& other);
    UnknownAttribute& operator=(const UnknownAttribute&) = delete;
    ~UnknownAttribute() override;

    const Types::LocalTag& localTag() const;
    Reason reason() const;
    void accept(AbstractMetaAttributeVisitor& visitor) const override;

private:
    struct Impl;
    Impl* impl_;
};

// Equal reasons and equal tags.
bool operator==(const UnknownAttribute& a, const UnknownAttribute& b);

} // namespace MetaMetadata
} // namespace Velmora
