// Appends the serialized bytes of every simple value it visits to the
// caller's vector; collections contribute nothing.
#pragma once

#include "Templates/Containers.h"
#include "Types/Visitors/DelegateToBaseVisitor.h"

namespace Velmora {
namespace Types {
namespace Visitors {

class SerializationVisitor : public DelegateToBaseVisitor {
public:
    // The vector is not owned; it must outlive the visitor.
    explicit SerializationVisitor(Templates::vector<unsigned char>* bytes) : bytes_(bytes) {}
    SerializationVisitor(const SerializationVisitor& other)
        : DelegateToBaseVisitor(other), bytes_(other.bytes_)
    {
    }
    SerializationVisitor& operator=(const SerializationVisitor& other)
    {
        bytes_ = other.bytes_;
        return *this;
    }
    ~SerializationVisitor() override {}

    void visitSimpleDataType(const SimpleDataType& value) override;
    void visitCollection(const Collection& value) override;

private:
    Templates::vector<unsigned char>* bytes_;
};

} // namespace Visitors
} // namespace Types
} // namespace Velmora
