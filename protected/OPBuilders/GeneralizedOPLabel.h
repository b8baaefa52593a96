// The generalized operational-pattern label a builder keeps: item and
// package complexity and the qualifier, written into label bytes 12 to 14
// after every change. Complexities only ever rise.
#pragma once

#include "Platform/Memory.h"
#include "Types/UniversalLabel.h"

namespace Velmora {
namespace OPBuilders {

class GeneralizedOPLabel {
public:
    VELMORA_CLASS_ALLOCATION

    GeneralizedOPLabel(bool externalEssence, bool nonStream);

    const Types::UniversalLabel& label() const { return label_; }
    int itemComplexity() const { return itemComplexity_; }
    int packageComplexity() const { return packageComplexity_; }
    unsigned char qualifier() const { return qualifier_; }

    void raiseItemComplexity(int atLeast);
    void raisePackageComplexity(int atLeast);
    void externalEssence(bool value);
    void multiTrack(bool value);

private:
    void setQualifierBit(unsigned char bit, bool value);
    void rewrite();

    Types::UniversalLabel label_;
    int itemComplexity_;
    int packageComplexity_;
    unsigned char qualifier_;
};

} // namespace OPBuilders
} // namespace Velmora
