// A generic container as the writers pull it: KLV content units plus what a
// writer needs of the essence container (its file package, label, rate and
// index table generator).
#pragma once

#include "MXFIO/IndexTableGenerator.h"
#include "MXFIO/KLVSource.h"
#include "Platform/Memory.h"
#include "Templates/Rational.h"
#include "Templates/auto_ptr.h"

namespace Velmora {
namespace Metadata {
namespace Structural {
class SourcePackage;
}
}
namespace Types {
class UniversalLabel;
}
namespace GenericContainer {

class Source : public MXFIO::KLVSource {
public:
    VELMORA_CLASS_ALLOCATION

    Source() {}
    Source(const Source& other) : MXFIO::KLVSource(other) {}
    Source& operator=(const Source&) { return *this; }
    ~Source() override {}

    // Called once after the last unit was taken: completes the file package's
    // header metadata (durations, timecode component).
    virtual void finalize() = 0;
    // The file package described by this container.
    virtual Metadata::Structural::SourcePackage& sourcePackage() = 0;
    virtual const Types::UniversalLabel& essenceContainerUL() const = 0;
    // The content-package rate.
    virtual const Templates::Rational<int>& packageRate() const = 0;
    // Every element has a constant byte count per content package (also with
    // no elements).
    virtual bool isCBE() const = 0;
    // The generator the source owns; null after a null one was installed.
    virtual MXFIO::IndexTableGenerator* indexTableGenerator() = 0;
    // Replaces and destroys the current generator.
    virtual void indexTableGenerator(Templates::auto_ptr<MXFIO::IndexTableGenerator> generator) = 0;
};

} // namespace GenericContainer
} // namespace Velmora
