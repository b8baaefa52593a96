// Picture descriptors and the JPEG 2000 picture sub-descriptor.
#pragma once

#include "Metadata/Structural/GenericDescriptor.h"
#include "Types/Boolean.h"
#include "Types/DataValue.h"
#include "Types/Integers.h"
#include "Types/J2KCodingStyleDefault.h"
#include "Types/J2KPictureComponent.h"
#include "Types/J2KQuantisationDefault.h"
#include "Types/Orientation.h"
#include "Types/RGBALayout.h"
#include "Types/Rational.h"
#include "Types/SignalStandard.h"
#include "Types/UniversalLabel.h"

namespace Velmora {
namespace Metadata {
namespace Structural {

// Gives typed access to the properties of picture descriptor sets: a generic layer for image
// geometry, a CDCI and an RGBA branch built on it, MPEG-2 on top of CDCI, and a separate
// sub-descriptor for JPEG 2000 coding parameters. The objects hold no values themselves, so a
// getter reads whatever the set's element holds at that moment. Each accessor deals with one
// property, which leaves it to the caller to keep widths, offsets, reference levels and counts
// consistent with one another. Getters return pointers, so test for null before reading.
class GenericPictureEssenceDescriptor : public FileDescriptor {
public:
    VELMORA_CLASS_ALLOCATION

    GenericPictureEssenceDescriptor(const MetaMetadata::MetaMetadataSet* definition, MetadataSetOwner* owner);
    ~GenericPictureEssenceDescriptor() override;
    // Expands to two accept overrides, one for visitors that may change the set and one for const
    // visitors. A derived class repeats it, because an inherited accept would hand the object to
    // the visitor as its base class.
    VELMORA_STRUCTURAL_ACCEPT

    const Types::SignalStandard* signalStandard() const;
    void signalStandard(const Types::SignalStandard* value);
    const Types::UInt8* frameLayout() const;
    // The argument is a pointer so that null can clear the property; a pointer to 0 stores the
    // value 0, which a reader can tell from an absent layout.
    void frameLayout(const Types::UInt8* value);
    const Types::UInt32* storedWidth() const;
    void storedWidth(const Types::UInt32* value);
    // Counts the lines of one field when the frame layout keeps the fields apart: a 1080-line
    // interlaced picture then has 540, or 544 if the coding pads to multiples of 16.
    const Types::UInt32* storedHeight() const;
    void storedHeight(const Types::UInt32* value);
    const Types::Int32* storedF2Offset() const;
    void storedF2Offset(const Types::Int32* value);
    const Types::UInt32* sampledWidth() const;
    void sampledWidth(const Types::UInt32* value);
    const Types::UInt32* sampledHeight() const;
    void sampledHeight(const Types::UInt32* value);
    // Signed, like the other offsets. The sampled rectangle is placed relative to the stored one,
    // and the display rectangle relative to the sampled one. With a stored height of 1088, a
    // sampled height of 1080 and a vertical offset of 0, the last 8 stored lines fall outside the
    // sampled area.
    const Types::Int32* sampledXOffset() const;
    void sampledXOffset(const Types::Int32* value);
    const Types::Int32* sampledYOffset() const;
    void sampledYOffset(const Types::Int32* value);
    const Types::UInt32* displayHeight() const;
    void displayHeight(const Types::UInt32* value);
    const Types::UInt32* displayWidth() const;
    void displayWidth(const Types::UInt32* value);
    const Types::Int32* displayXOffset() const;
    void displayXOffset(const Types::Int32* value);
    const Types::Int32* displayYOffset() const;
    void displayYOffset(const Types::Int32* value);
    const Types::Int32* displayF2Offset() const;
    void displayF2Offset(const Types::Int32* value);
    // Shape of the whole displayed image, not of one pixel: 1440 by 1080 samples shown at 16/9
    // have pixels of 4/3, since 16/9 divided by 1440/1080 is 4/3.
    const Types::Rational* aspectRatio() const;
    void aspectRatio(const Types::Rational* value);
    const Types::UInt8* activeFormatDescriptor() const;
    void activeFormatDescriptor(const Types::UInt8* value);
    // Bounds the index of videoLineMap, whose entries run from 0 to count - 1. A missing or empty
    // map gives 0, so a loop over it does not run.
    unsigned int videoLineMapCount() const;
    // Entries are line numbers, one per field: 1080-line interlaced video has 21 and 584, where
    // the active lines of its two fields begin.
    const Types::Int32* videoLineMap(unsigned int index) const;
    // Takes a reference, so unlike the single-value setters it has no null that clears the
    // property; entries go through removeVideoLineMap.
    void addVideoLineMap(unsigned int index, const Types::Int32& value);
    // Clear a map from the last index down. With entries 0 and 1, removing 1 and then 0 uses a
    // valid index both times, while after removing 0 first the index 1 is past the end.
    void removeVideoLineMap(unsigned int index);
    const Types::UInt8* alphaTransparency() const;
    void alphaTransparency(const Types::UInt8* value);
    const Types::UniversalLabel* captureGamma() const;
    void captureGamma(const Types::UniversalLabel* value);
    const Types::UInt32* imageAlignmentOffset() const;
    void imageAlignmentOffset(const Types::UInt32* value);
    const Types::UInt32* imageStartOffset() const;
    void imageStartOffset(const Types::UInt32* value);
    const Types::UInt32* imageEndOffset() const;
    void imageEndOffset(const Types::UInt32* value);
    const Types::UInt8* fieldDominance() const;
    void fieldDominance(const Types::UInt8* value);
    const Types::UniversalLabel* pictureEssenceCoding() const;
    void pictureEssenceCoding(const Types::UniversalLabel* value);

protected:
    // For derived classes, which pass the key of their own set; the public constructor takes none.
    // Being protected, it keeps code outside the hierarchy from pairing this class with a foreign
    // key.
    GenericPictureEssenceDescriptor(const KLV::Key& key, const MetaMetadata::MetaMetadataSet* definition,
                                    MetadataSetOwner* owner);
};

class CDCIEssenceDescriptor : public GenericPictureEssenceDescriptor {
public:
    VELMORA_CLASS_ALLOCATION

    CDCIEssenceDescriptor(const MetaMetadata::MetaMetadataSet* definition, MetadataSetOwner* owner);
    ~CDCIEssenceDescriptor() override;
    VELMORA_STRUCTURAL_ACCEPT

    const Types::UInt32* componentDepth() const;
    void componentDepth(const Types::UInt32* value);
    // Read together with verticalSubsampling: 4:2:2 video has 2 and 1, 4:2:0 has 2 and 2.
    const Types::UInt32* horizontalSubsampling() const;
    void horizontalSubsampling(const Types::UInt32* value);
    const Types::UInt32* verticalSubsampling() const;
    void verticalSubsampling(const Types::UInt32* value);
    const Types::UInt8* colorSiting() const;
    void colorSiting(const Types::UInt8* value);
    const Types::Boolean* reversedByteOrder() const;
    void reversedByteOrder(const Types::Boolean* value);
    // Keep the sign when converting: a negative value forced into an unsigned type turns into a
    // huge bit count.
    const Types::Int16* paddingBits() const;
    void paddingBits(const Types::Int16* value);
    const Types::UInt32* alphaSampleDepth() const;
    void alphaSampleDepth(const Types::UInt32* value);
    const Types::UInt32* blackRefLevel() const;
    void blackRefLevel(const Types::UInt32* value);
    const Types::UInt32* whiteRefLevel() const;
    void whiteRefLevel(const Types::UInt32* value);
    const Types::UInt32* colorRange() const;
    void colorRange(const Types::UInt32* value);

protected:
    // Lets a class built on this one, as MPEG2VideoDescriptor is, hand its own key up the chain.
    CDCIEssenceDescriptor(const KLV::Key& key, const MetaMetadata::MetaMetadataSet* definition,
                          MetadataSetOwner* owner);
};

// Has no protected constructor taking a key, so a subclass could not give its set another key
// through this class.
class RGBAEssenceDescriptor : public GenericPictureEssenceDescriptor {
public:
    VELMORA_CLASS_ALLOCATION

    RGBAEssenceDescriptor(const MetaMetadata::MetaMetadataSet* definition, MetadataSetOwner* owner);
    ~RGBAEssenceDescriptor() override;
    VELMORA_STRUCTURAL_ACCEPT

    const Types::UInt32* componentMaxRef() const;
    void componentMaxRef(const Types::UInt32* value);
    const Types::UInt32* componentMinRef() const;
    void componentMinRef(const Types::UInt32* value);
    const Types::UInt32* alphaMaxRef() const;
    void alphaMaxRef(const Types::UInt32* value);
    const Types::UInt32* alphaMinRef() const;
    void alphaMinRef(const Types::UInt32* value);
    const Types::Orientation* scanningDirection() const;
    void scanningDirection(const Types::Orientation* value);
    // Gives the order and bit depth of the components in a pixel, without which the stored bytes
    // cannot be split into samples.
    const Types::RGBALayout* pixelLayout() const;
    void pixelLayout(const Types::RGBALayout* value);
    // Raw bytes whose structure is given by paletteLayout, so set or clear the two together.
    const Types::DataValue* palette() const;
    void palette(const Types::DataValue* value);
    const Types::RGBALayout* paletteLayout() const;
    void paletteLayout(const Types::RGBALayout* value);
};

class MPEG2VideoDescriptor : public CDCIEssenceDescriptor {
public:
    VELMORA_CLASS_ALLOCATION

    MPEG2VideoDescriptor(const MetaMetadata::MetaMetadataSet* definition, MetadataSetOwner* owner);
    ~MPEG2VideoDescriptor() override;
    VELMORA_STRUCTURAL_ACCEPT

    const Types::Boolean* singleSequence() const;
    void singleSequence(const Types::Boolean* value);
    const Types::Boolean* constantBFrames() const;
    void constantBFrames(const Types::Boolean* value);
    const Types::UInt8* codedContentType() const;
    void codedContentType(const Types::UInt8* value);
    const Types::Boolean* lowDelay() const;
    void lowDelay(const Types::Boolean* value);
    const Types::Boolean* closedGOP() const;
    void closedGOP(const Types::Boolean* value);
    const Types::Boolean* identicalGOP() const;
    void identicalGOP(const Types::Boolean* value);
    const Types::UInt16* maxGOP() const;
    void maxGOP(const Types::UInt16* value);
    const Types::UInt16* bPictureCount() const;
    void bPictureCount(const Types::UInt16* value);
    const Types::UInt32* bitRate() const;
    void bitRate(const Types::UInt32* value);
    const Types::UInt8* profileAndLevel() const;
    void profileAndLevel(const Types::UInt8* value);
};

// Holds image and tile sizes under the names of the fields in the codestream's SIZ marker. It has
// none of the picture accessors above, so it adds to a picture descriptor and does not replace
// one.
class JPEG2000PictureSubDescriptor : public SubDescriptor {
public:
    VELMORA_CLASS_ALLOCATION

    JPEG2000PictureSubDescriptor(const MetaMetadata::MetaMetadataSet* definition, MetadataSetOwner* owner);
    ~JPEG2000PictureSubDescriptor() override;
    VELMORA_STRUCTURAL_ACCEPT

    const Types::UInt16* rsiz() const;
    void rsiz(const Types::UInt16* value);
    // An extent on the reference grid, not a width: the image spans xsiz minus xOsiz, so 2048
    // gives 2048 columns with an offset of 0 but 1920 with an offset of 128.
    const Types::UInt32* xsiz() const;
    void xsiz(const Types::UInt32* value);
    const Types::UInt32* ysiz() const;
    void ysiz(const Types::UInt32* value);
    const Types::UInt32* xOsiz() const;
    void xOsiz(const Types::UInt32* value);
    const Types::UInt32* yOsiz() const;
    void yOsiz(const Types::UInt32* value);
    // The tiles across number (xsiz - xTOsiz) / xTsiz, rounded up: with xsiz 2048 and no offset, a
    // tile size of 1024 gives 2 and a tile size of 2048 gives 1.
    const Types::UInt32* xTsiz() const;
    void xTsiz(const Types::UInt32* value);
    const Types::UInt32* yTsiz() const;
    void yTsiz(const Types::UInt32* value);
    const Types::UInt32* xTOsiz() const;
    void xTOsiz(const Types::UInt32* value);
    const Types::UInt32* yTOsiz() const;
    void yTOsiz(const Types::UInt32* value);
    // A property apart from the component list: adding or removing a component leaves it as it
    // was, so set it to match j2KPictureComponentCount.
    const Types::UInt16* csiz() const;
    void csiz(const Types::UInt16* value);
    unsigned int j2KPictureComponentCount() const;
    const Types::J2KPictureComponent* j2KPictureComponent(unsigned int index) const;
    void addJ2KPictureComponent(unsigned int index, const Types::J2KPictureComponent& value);
    void removeJ2KPictureComponent(unsigned int index);
    const Types::J2KCodingStyleDefault* codingStyleDefault() const;
    void codingStyleDefault(const Types::J2KCodingStyleDefault* value);
    const Types::J2KQuantisationDefault* quantisationDefault() const;
    void quantisationDefault(const Types::J2KQuantisationDefault* value);

protected:
    JPEG2000PictureSubDescriptor(const KLV::Key& key, const MetaMetadata::MetaMetadataSet* definition,
                                 MetadataSetOwner* owner);
};

} // namespace Structural
} // namespace Metadata
} // namespace Velmora
