#include "Types/Visitors/SerializationVisitor.h"

#include "DataIO/DataSink.h"
#include "Types/SimpleDataType.h"

namespace Velmora {
namespace Types {
namespace Visitors {

namespace {

// Appends to the caller's vector; serialize writes every byte of a value,
// also of one larger than its 16-bit size can state.
class VectorSink : public DataIO::DataSink {
public:
    explicit VectorSink(Templates::vector<unsigned char>& bytes) : bytes_(bytes) {}
    void write(const unsigned char* buffer, unsigned long long howMuch) override
    {
        bytes_.insert(bytes_.end(), buffer, buffer + howMuch);
    }
    unsigned long long absoluteOffset() const override { return bytes_.size(); }

private:
    Templates::vector<unsigned char>& bytes_;
};

} // namespace

void SerializationVisitor::visitSimpleDataType(const SimpleDataType& value)
{
    VectorSink sink(*bytes_);
    value.serialize(sink);
}

void SerializationVisitor::visitCollection(const Collection&) {}

} // namespace Visitors
} // namespace Types
} // namespace Velmora
