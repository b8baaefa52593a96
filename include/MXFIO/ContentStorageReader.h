// Reads one essence container of an MXF file: the essence stream of one
// EssenceContainerData set (one BodySID, its IndexSID and its file package).
// Decides the wrapping, works out the edit rate and duration, hands out the
// container's packets in file order across its body partitions, seeks by
// edit unit or element, creates the per-track element readers, and follows a
// file that is still growing.
#pragma once

#include "KLV/Packet.h"
#include "MXFIO/ContentStorageProfile.h"
#include "MXFIO/ElementReader.h"
#include "MXFIO/Reader.h"
#include "MXFIO/SystemItemKLVPacketListener.h"
#include "Metadata/Structural/EssenceContainerData.h"
#include "Platform/Memory.h"
#include "Templates/Containers.h"
#include "Templates/SharedPtr.h"
#include "Templates/auto_ptr.h"
#include "Types/Rational.h"

namespace Velmora {
namespace MXFIO {

class ElementEssenceReaderClipWrap;
class Seeker;

class ContentStorageReader {
public:
    VELMORA_CLASS_ALLOCATION

    // The reader, the set's header metadata and the source must outlive this
    // reader, and element readers made by it must not outlive it.
    ContentStorageReader(Reader& reader, Metadata::Structural::EssenceContainerData& data, bool loadRIP,
                         bool computeContainerSize, Templates::SharedPtr<ContentStorageProfile> profile);
    ~ContentStorageReader();
    ContentStorageReader(const ContentStorageReader&) = delete;
    ContentStorageReader& operator=(const ContentStorageReader&) = delete;

    // False for an edit unit the reader cannot reach.
    bool seek(long long editUnit);
    bool fineSeek(long long editUnit, unsigned int trackNumber);
    // At the start of the body, where construction leaves the reader; the
    // index is not consulted.
    void rewind();
    // The next body packet of the container, value unread; null at the end.
    Templates::auto_ptr<KLV::Packet> nextKLV(unsigned long long maxSkip);
    // System-item packets go to the listener when one is registered.
    void discardKLVPacket(Templates::auto_ptr<KLV::Packet> packet);

    // start and duration count edit units of editRate.
    Templates::auto_ptr<ElementReader> elementReader(unsigned int trackID, long long start, long long duration,
                                                     const Types::Rational& editRate);

    Templates::vector<unsigned int> elements();
    unsigned int trackNumber2TrackID(unsigned int trackNumber);
    Types::Rational editRate();
    // Edit units, rounded up; -1 while unknown.
    long long duration() const;
    unsigned long long indexableDuration() const;
    long long editUnit() const;
    unsigned int nextElementIndex();
    unsigned int editUnitByteCount() const;
    unsigned int temporalReordering();
    // Follows a growing file: the duration may rise.
    void refreshSource();
    // True while the reader follows a file without a footer, which may still
    // be written, until refreshSource finds its footer.
    bool following() const;
    // True when the last read found no packet because the data written so
    // far ran out: a later read, after refreshSource, may find more.
    bool waitingForData() const;
    void setContentStorageProfile(Templates::SharedPtr<ContentStorageProfile> profile);
    void registerKLVPacketListener(SystemItemKLVPacketListener* listener);
    void unregisterKLVPacketListener();

private:
    // For the element reader of a clip that it follows while it is written.
    friend class ElementEssenceReaderClipWrap;
    // The bytes of a clip's value from `from` on that are known to be
    // written, as a packet with the clip's key, BER length size and key
    // offset; `from` moves past them. Null when there are none yet (then
    // waitingForData), or once complete: the clip's end is known and
    // reached, or nothing more will be written. While following, the clip's
    // length may still be the writer's placeholder 0; otherwise the value
    // runs to valueStart + length, and the last piece keeps that end when
    // the data stops short of it.
    Templates::auto_ptr<KLV::Packet> clipPiece(const KLV::Key& key, unsigned long long keyOffset,
                                               unsigned long long valueStart, unsigned long long length,
                                               unsigned long long& from, bool& complete);

    struct Impl;
    Impl* impl_;
};

} // namespace MXFIO
} // namespace Velmora
