// One clip of a material track: the SourceClip it made and the source track
// it refers to, with the clip time in seconds (-1/1 while indefinite).
#pragma once

#include "OPBuilders/ProxyBase.h"
#include "Platform/Memory.h"
#include "Templates/Rational.h"

namespace Velmora {
namespace Metadata {
namespace Structural {
class GenericPackage;
class Sequence;
class SourceClip;
class TimelineTrack;
} // namespace Structural
} // namespace Metadata
namespace OPBuilders {

class ClipDataInterface {
public:
    ClipDataInterface() {}
    ClipDataInterface(const ClipDataInterface&) {}
    ClipDataInterface& operator=(const ClipDataInterface&) { return *this; }

    virtual Metadata::Structural::SourceClip* createSourceClip() = 0;
    virtual void setDuration(long long duration) = 0;
    virtual ~ClipDataInterface() {}
    virtual void update() = 0;
};

class ClipData : public ClipDataInterface, public ProxyBase {
public:
    VELMORA_CLASS_ALLOCATION

    // Creates the SourceClip; the source track must be a timeline track with
    // a sequence that has a data definition.
    ClipData(const ProxyBase& context, Metadata::Structural::GenericPackage* sourcePackage,
             Metadata::Structural::TimelineTrack* sourceTrack, const Templates::Rational<int>& editRate);
    ClipData(const ClipData&) = delete;
    ClipData& operator=(const ClipData&) = delete;

    Metadata::Structural::SourceClip* createSourceClip() override;
    void setDuration(long long duration) override;
    ~ClipData() override;
    // Clip time from the source when still indefinite, then the SourceClip's
    // StartPosition 0, Duration and DataDefinition.
    void update() override;

    Metadata::Structural::GenericPackage* sourcePackage() const { return package_; }
    Metadata::Structural::SourceClip* sourceClip() const { return sourceClip_; }
    const Templates::Rational<long long>& clipTime() const { return clipTime_; }

protected:
    Metadata::Structural::GenericPackage* package_;
    Metadata::Structural::TimelineTrack* track_;
    Metadata::Structural::Sequence* sequence_;
    Templates::Rational<int> editRate_;
    Templates::Rational<long long> clipTime_;
    Metadata::Structural::SourceClip* sourceClip_;
};

class SubClipData : public ClipData {
public:
    VELMORA_CLASS_ALLOCATION

    // duration counts edit units of editRate.
    SubClipData(const ProxyBase& context, Metadata::Structural::GenericPackage* sourcePackage,
                Metadata::Structural::TimelineTrack* sourceTrack, const Templates::Rational<int>& editRate,
                long long start, long long duration);
    ~SubClipData() override;
    void update() override;

private:
    long long start_;
};

} // namespace OPBuilders
} // namespace Velmora
