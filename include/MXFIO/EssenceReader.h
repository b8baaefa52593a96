// Reads the essence of one package (a material package or a file package)
// element by element: every essence track followed through its source clips
// to the essence containers, the tracks interleaved one master edit period
// after the other, or one container read in file order.
#pragma once

#include "MXFIO/ContentStorageProfile.h"
#include "MXFIO/ElementReader.h"
#include "MXFIO/Reader.h"
#include "MXFIO/SystemItemKLVPacketListener.h"
#include "Metadata/Structural/GenericPackage.h"
#include "Metadata/Structural/Preface.h"
#include "Platform/Memory.h"
#include "Templates/Containers.h"
#include "Templates/Rational.h"
#include "Templates/SharedPtr.h"

namespace Velmora {
namespace MXFIO {

class EssenceReader {
public:
    VELMORA_CLASS_ALLOCATION

    enum IndexTableHandlingMode {
        // Tracks interleaved per master edit period, elements found through
        // the index tables.
        USE_INDEX_TABLES = 0,
        // The single essence container in file order.
        IGNORE_INDEX_TABLES = 1
    };

    // One element as nextElementEditUnit delivers it. trackID, descriptor
    // and duration (seconds) keep their values until a packet comes.
    struct ElementEditUnit : ElementData {
        unsigned int trackID = 0;
        Metadata::Structural::FileDescriptor* descriptor = nullptr;
        Templates::Rational<long long> duration;
    };

    // The reader, the header metadata and the source must outlive this one.
    // The first flag is not consulted.
    EssenceReader(Reader& reader, const Metadata::Structural::Preface& preface,
                  const Metadata::Structural::GenericPackage& package, bool unused, bool computeContainerSize,
                  Templates::SharedPtr<ContentStorageProfile> profile);
    ~EssenceReader();
    EssenceReader(const EssenceReader&) = delete;
    EssenceReader& operator=(const EssenceReader&) = delete;

    // Leaves record.packet null at the end.
    void nextElementEditUnit(unsigned long long maxSkip, ElementEditUnit& record);
    // Seconds; false when some track cannot reach the time.
    bool seek(const Templates::Rational<long long>& time);
    void rewind();
    void refreshSource();

    // Seconds.
    Templates::Rational<long long> position() const;
    Templates::Rational<long long> duration();
    Templates::Rational<long long> indexableDuration() const;
    unsigned int essenceTracks() const;
    Templates::vector<unsigned int> essenceTrackIDs();
    const Metadata::Structural::GenericPackage* package() const;

    // False, keeping the mode, when the package reads more than one container.
    bool indexTableHandlingMode(IndexTableHandlingMode mode);
    void registerKLVPacketListener(SystemItemKLVPacketListener* listener);
    void unregisterKLVPacketListener();
    void setContentStorageProfile(Templates::SharedPtr<ContentStorageProfile> profile);

private:
    struct Impl;
    Impl* impl_;
};

} // namespace MXFIO
} // namespace Velmora
