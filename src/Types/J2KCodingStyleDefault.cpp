/*
 * Keeps a coding style marker segment as one run of bytes: one Scod byte, four SGcod bytes, then
 * an SPcod item of at least five. Both public ways of building it from data check the length
 * before they allocate the Impl, and from then on each object owns one Impl of its own. The
 * getters read from that buffer on demand, while serializing, sizing and comparing are passed on
 * to it.
 */
#include "Types/J2KCodingStyleDefault.h"

#include "Exceptions/Exceptions.h"
#include "KLV/Value.h"
#include "Templates/WideText.h"
#include "Types/DataStream.h"
#include "Types/Detail/MarkerSegment.h"
#include "Types/Visitors/NonConstVisitor.h"
#include "Types/Visitors/Visitor.h"

namespace Velmora {
namespace Types {

namespace {
// Scod and the four bytes of SGcod come before SPcod.
const unsigned int itemOffset = 5;
} // namespace

struct J2KCodingStyleDefault::Impl : public Detail::MarkerSegment {
    using MarkerSegment::MarkerSegment;
};

// Needs 10 bytes left in the source, 5 before the item and 5 for the shortest SPcod. The test
// comes before new, so a short source leaves nothing to free.
J2KCodingStyleDefault::J2KCodingStyleDefault(KLV::Value& source) : impl_(nullptr)
{
    // The condition is spelt out: it is part of the message.
    if (source.remaining() < MINIMUM_J2KCODINGSTYLEDEFAULT_SIZE)
        Exceptions::throwAssertionFailure<Exceptions::InvalidValue>(
            "source.remaining () >= MINIMUM_J2KCODINGSTYLEDEFAULT_SIZE",
            VELMORA_W("J2KCodingStyleDefault size is smaller than required. J2KCodingStyleDefault "
                      "must be at least 10 bytes."),
            __FILE__, __LINE__);
    impl_ = new Impl(source, itemOffset);
}

J2KCodingStyleDefault::J2KCodingStyleDefault(unsigned char scod, unsigned int sGcod,
                                             const unsigned char* spcod, unsigned long long spcodBufferSize)
    : impl_(nullptr)
{
    VELMORA_ASSERT(InvalidValue, spcodBufferSize >= MINIMUM_J2KCODINGSTYLEDEFAULT_SPCOD_SIZE,
                   VELMORA_W("J2KCodingStyleDefault Spcod item size is smaller than required. Spcod must be "
                             "at least 5 bytes."));
    // Splits sGcod high byte first, the order sGcod() reads back: 0x01020304 becomes 01 02 03 04
    // at offsets 1 to 4.
    const unsigned char fixed[itemOffset] = {
        scod, static_cast<unsigned char>(sGcod >> 24), static_cast<unsigned char>(sGcod >> 16),
        static_cast<unsigned char>(sGcod >> 8), static_cast<unsigned char>(sGcod)};
    impl_ = new Impl(fixed, itemOffset, spcod, spcodBufferSize);
}

// Deep copy: both destructors delete their own impl_, so a shared pointer would be freed twice.
J2KCodingStyleDefault::J2KCodingStyleDefault(const J2KCodingStyleDefault& other)
    : SimpleDataType(other), impl_(new Impl(*other.impl_))
{
}

const J2KCodingStyleDefault& J2KCodingStyleDefault::operator=(const J2KCodingStyleDefault& other)
{
    // Assigns into the existing Impl, so impl_ keeps its address and nothing needs freeing.
    if (this != &other)
        *impl_ = *other.impl_;
    return *this;
}

J2KCodingStyleDefault::~J2KCodingStyleDefault()
{
    delete impl_;
}

void J2KCodingStyleDefault::accept(Visitors::NonConstVisitor& visitor)
{
    visitor.visit(*this);
}

void J2KCodingStyleDefault::accept(Visitors::Visitor& visitor) const
{
    visitor.visit(*this);
}

void J2KCodingStyleDefault::serialize(DataIO::DataSink& sink) const
{
    impl_->serialize(sink);
}

const unsigned char* J2KCodingStyleDefault::rawBuffer() const
{
    return impl_->data();
}

unsigned short J2KCodingStyleDefault::serializedSize() const
{
    return impl_->serializedSize();
}

Templates::auto_ptr<SimpleDataType> J2KCodingStyleDefault::clone() const
{
    return Templates::auto_ptr<SimpleDataType>(new J2KCodingStyleDefault(*this));
}

unsigned char J2KCodingStyleDefault::scod() const
{
    return impl_->data()[0];
}

unsigned int J2KCodingStyleDefault::sGcod() const
{
    const unsigned char* b = impl_->data() + 1;
    // The casts come before the shifts because a byte of 0x80 or more shifted by 24 would overflow
    // a signed int.
    return static_cast<unsigned int>(b[0]) << 24 | static_cast<unsigned int>(b[1]) << 16 |
           static_cast<unsigned int>(b[2]) << 8 | b[3];
}

const DataStream& J2KCodingStyleDefault::spcod() const
{
    // The reference comes out of impl_, so it must not outlive this object.
    return impl_->item();
}

bool operator==(const J2KCodingStyleDefault& a, const J2KCodingStyleDefault& b)
{
    return *a.impl_ == *b.impl_;
}

} // namespace Types
} // namespace Velmora
