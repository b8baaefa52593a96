// One component's sizing entry of a JPEG 2000 picture: Ssiz, XRsiz, YRsiz.
#pragma once

#include "Platform/Memory.h"
#include "Types/Detail/FixedSizeValue.h"

namespace Velmora {
namespace Types {

class J2KPictureComponent : public Detail::FixedSizeValue<J2KPictureComponent, 3> {
public:
    VELMORA_CLASS_ALLOCATION

    J2KPictureComponent(unsigned char ssiz, unsigned char xrsiz, unsigned char yrsiz);
    // Reads exactly 3 bytes; fewer throw Exceptions::InvalidLength.
    explicit J2KPictureComponent(KLV::Value& value);
    J2KPictureComponent(const J2KPictureComponent& other);
    J2KPictureComponent& operator=(const J2KPictureComponent& other);
    ~J2KPictureComponent() override;

    unsigned char sSizi() const;
    unsigned char xRSizi() const;
    unsigned char yRSizi() const;
};

bool operator==(const J2KPictureComponent& a, const J2KPictureComponent& b);

} // namespace Types
} // namespace Velmora
