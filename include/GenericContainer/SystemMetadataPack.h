// The system metadata pack of a content-package system item: a fixed 77-byte
// KLV with the item bitmap, the package rate, a continuity count, a label and
// two SMPTE 12M date/time stamps. The whole image is kept in memory.
#pragma once

#include "DataIO/Slice.h"
#include "Platform/Memory.h"
#include "Templates/Rational.h"
#include "Templates/auto_ptr.h"
#include "Types/UniversalLabel.h"
#include "Utils/SMPTETimeCode.h"

namespace Velmora {
namespace DataIO {
class SliceReader;
}
namespace GenericContainer {

class SystemMetadataPack {
public:
    VELMORA_CLASS_ALLOCATION

    // A zeroed pack at the given package rate.
    explicit SystemMetadataPack(const Templates::Rational<int>& packageRate);
    // Reads the 57 value bytes; the reader stands after the key and length.
    // Throws NotEnoughData when fewer bytes come.
    explicit SystemMetadataPack(DataIO::SliceReader& reader);
    SystemMetadataPack(const SystemMetadataPack& other);
    const SystemMetadataPack& operator=(const SystemMetadataPack& other);
    ~SystemMetadataPack();

    // 0/1 for a rate without a code.
    const Templates::Rational<int>& packageRate() const;
    unsigned short serializedSize() const;
    // The 77 bytes of key, length and value in a new block.
    Templates::auto_ptr<DataIO::Slice> serialize() const;

    void universalLabel(const Types::UniversalLabel& label);
    Types::UniversalLabel universalLabel() const;

    // Writing a stamp sets its presence bit; reading one whose bit is clear
    // gives an undefined timecode. A TimeCodeExtended also writes its colour
    // frame and binary groups; a plain TimeCode leaves those bits as they are.
    void creationTimecode(const Utils::TimeCode& timecode);
    Utils::TimeCode creationTimecode() const;
    void userTimecode(const Utils::TimeCode& timecode);
    Utils::TimeCode userTimecode() const;

    void pictureItem(bool present);
    bool pictureItem() const;
    void soundItem(bool present);
    bool soundItem() const;
    void dataItem(bool present);
    bool dataItem() const;
    void controlElement(bool present);
    bool controlElement() const;

    unsigned short continuityCount() const;
    // Wraps from 65535 to 0.
    void incrementContinuityCount();

private:
    struct Impl;
    Impl* impl_;
};

} // namespace GenericContainer
} // namespace Velmora
