// A sink that appends what it is given to the caller's byte array.
#pragma once

#include "DataIO/DataSink.h"
#include "Templates/Containers.h"

namespace Velmora {
namespace Types {
namespace Detail {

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

} // namespace Detail
} // namespace Types
} // namespace Velmora
