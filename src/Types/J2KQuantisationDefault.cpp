/*
 * Holds a quantisation marker segment as one Sqcd byte followed by an SPqcd item of at least one
 * byte. Whether it is built from a KLV source or from separate values, the length is checked first
 * and the bytes then live in an Impl that this object alone owns. Reads, serializing and
 * comparison go through that Impl, which stays in place until destruction.
 */
#include "Types/J2KQuantisationDefault.h"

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
// Sqcd comes before SPqcd.
const unsigned int itemOffset = 1;
} // namespace

// Adds nothing to MarkerSegment but its constructors; as a nested type it can sit behind the impl_
// pointer.
struct J2KQuantisationDefault::Impl : public Detail::MarkerSegment {
    using MarkerSegment::MarkerSegment;
};

// At least 2 bytes must remain: Sqcd plus one byte of SPqcd. itemOffset tells the Impl where the
// item starts.
J2KQuantisationDefault::J2KQuantisationDefault(KLV::Value& source) : impl_(nullptr)
{
    // The condition is spelt out: it is part of the message.
    if (source.remaining() < MINIMUM_J2KQUANTISATIONDEFAULT_SIZE)
        Exceptions::throwAssertionFailure<Exceptions::InvalidValue>(
            "source.remaining () >= MINIMUM_J2KQUANTISATIONDEFAULT_SIZE",
            VELMORA_W("J2KQuantisationDefault size is smaller than required. J2KQuantisationDefault "
                      "must be at least 2 bytes."),
            __FILE__, __LINE__);
    impl_ = new Impl(source, itemOffset);
}

J2KQuantisationDefault::J2KQuantisationDefault(unsigned char sqcd, const unsigned char* bytes,
                                               unsigned long long sPgcdBufferSize)
    : impl_(nullptr)
{
    VELMORA_ASSERT(InvalidValue, sPgcdBufferSize >= MINIMUM_J2KQUANTISATIONDEFAULT_SPGCD_SIZE,
                   VELMORA_W("J2KQuantisationDefault SPqcd item size is smaller than required. SPqcd must be "
                             "at least 1 byte."));
    // With two item bytes, the segment holds three bytes in all and the item starts at offset 1.
    const unsigned char fixed[itemOffset] = {sqcd};
    impl_ = new Impl(fixed, itemOffset, bytes, sPgcdBufferSize);
}

// Clones the Impl rather than the pointer, since each destructor deletes the one it holds.
J2KQuantisationDefault::J2KQuantisationDefault(const J2KQuantisationDefault& other)
    : SimpleDataType(other), impl_(new Impl(*other.impl_))
{
}

const J2KQuantisationDefault& J2KQuantisationDefault::operator=(const J2KQuantisationDefault& other)
{
    // Self-assignment is skipped; otherwise the contents are copied and this object's Impl is
    // reused.
    if (this != &other)
        *impl_ = *other.impl_;
    return *this;
}

J2KQuantisationDefault::~J2KQuantisationDefault()
{
    delete impl_;
}

void J2KQuantisationDefault::accept(Visitors::NonConstVisitor& visitor)
{
    visitor.visit(*this);
}

void J2KQuantisationDefault::accept(Visitors::Visitor& visitor) const
{
    visitor.visit(*this);
}

void J2KQuantisationDefault::serialize(DataIO::DataSink& sink) const
{
    impl_->serialize(sink);
}

const unsigned char* J2KQuantisationDefault::rawBuffer() const
{
    return impl_->data();
}

unsigned short J2KQuantisationDefault::serializedSize() const
{
    return impl_->serializedSize();
}

Templates::auto_ptr<SimpleDataType> J2KQuantisationDefault::clone() const
{
    return Templates::auto_ptr<SimpleDataType>(new J2KQuantisationDefault(*this));
}

unsigned char J2KQuantisationDefault::sqcd() const
{
    return impl_->data()[0];
}

const DataStream& J2KQuantisationDefault::sPgcd() const
{
    return impl_->item();
}

bool operator==(const J2KQuantisationDefault& a, const J2KQuantisationDefault& b)
{
    return *a.impl_ == *b.impl_;
}

} // namespace Types
} // namespace Velmora
