/*
 * Keeps an operational pattern label in step with three values: item complexity, package
 * complexity and a set of qualifier bits. Each setter changes one value and calls rewrite(), which
 * copies all three into bytes 12 to 14; the other bytes stay as the constructor parsed them. The
 * raise methods never lower a complexity, while a qualifier bit can be set and cleared again.
 */
#include "OPBuilders/GeneralizedOPLabel.h"

#include "Templates/WideText.h"

namespace Velmora {
namespace OPBuilders {

namespace {
const unsigned char EXTERNAL_ESSENCE = 0x02;
const unsigned char NON_STREAM = 0x04;
const unsigned char MULTI_TRACK = 0x08;
} // namespace

GeneralizedOPLabel::GeneralizedOPLabel(bool externalEssence, bool nonStream)
    : label_(VELMORA_W("06.0E.2B.34.04.01.01.01.0D.01.02.01.00.00.00.00"), Types::DOTTED_HEX), itemComplexity_(1),
      packageComplexity_(1), qualifier_(0x01)
{
    if (externalEssence)
        qualifier_ |= EXTERNAL_ESSENCE;
    if (nonStream)
        qualifier_ |= NON_STREAM;
    rewrite();
}

void GeneralizedOPLabel::raiseItemComplexity(int atLeast)
{
    if (itemComplexity_ < atLeast)
        itemComplexity_ = atLeast;
    rewrite();
}

void GeneralizedOPLabel::raisePackageComplexity(int atLeast)
{
    if (packageComplexity_ < atLeast)
        packageComplexity_ = atLeast;
    rewrite();
}

void GeneralizedOPLabel::externalEssence(bool value)
{
    setQualifierBit(EXTERNAL_ESSENCE, value);
}

void GeneralizedOPLabel::multiTrack(bool value)
{
    setQualifierBit(MULTI_TRACK, value);
}

void GeneralizedOPLabel::setQualifierBit(unsigned char bit, bool value)
{
    // Touches one bit and keeps the rest: clearing 0x02 in 0x0B leaves 0x09. The cast is there
    // because the operators yield int.
    qualifier_ = static_cast<unsigned char>(value ? qualifier_ | bit : qualifier_ & ~bit);
    rewrite();
}

void GeneralizedOPLabel::rewrite()
{
    label_[12] = static_cast<unsigned char>(itemComplexity_ & 0xff);
    label_[13] = static_cast<unsigned char>(packageComplexity_ & 0xff);
    label_[14] = qualifier_;
}

} // namespace OPBuilders
} // namespace Velmora
