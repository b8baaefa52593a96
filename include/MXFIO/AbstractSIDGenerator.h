// Numbers the streams of a creator: the body and index stream identifiers of
// its n-th accepted source (n counts from 1).
#pragma once

#include "Platform/Memory.h"

namespace Velmora {
namespace MXFIO {

class AbstractSIDGenerator {
public:
    AbstractSIDGenerator() {}
    AbstractSIDGenerator(const AbstractSIDGenerator&) {}
    AbstractSIDGenerator& operator=(const AbstractSIDGenerator&) { return *this; }
    virtual ~AbstractSIDGenerator() {}

    virtual unsigned int bodySID(unsigned int n) = 0;
    virtual unsigned int indexSID(unsigned int n) = 0;
};

// BodySID 2n - 1 and IndexSID 2n: 1 and 2 for the first source, 3 and 4 for
// the second, and so on.
class DefaultSIDGenerator : public AbstractSIDGenerator {
public:
    VELMORA_CLASS_ALLOCATION

    DefaultSIDGenerator() {}
    DefaultSIDGenerator(const DefaultSIDGenerator& other) : AbstractSIDGenerator(other) {}
    DefaultSIDGenerator& operator=(const DefaultSIDGenerator&) { return *this; }
    ~DefaultSIDGenerator() override;

    unsigned int bodySID(unsigned int n) override;
    unsigned int indexSID(unsigned int n) override;
};

} // namespace MXFIO
} // namespace Velmora
