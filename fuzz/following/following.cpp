// A file's bytes arriving in pieces while a reader follows it: the reader is
// built once its header metadata loads and refreshes after each piece. The
// first input byte sets how many pieces. Besides not crashing or hanging:
// once known, the duration never goes down, and no element is handed out
// twice (each track's elements, and the pieces of an open clip, come at
// growing offsets until a rewind).
#include "../FuzzSupport.h"
#include "StandardDictionary.h"

#include "DataIO/RandomAccessDataSource.h"
#include "DataIO/StreamingDataSource.h"
#include "Exceptions/Exceptions.h"
#include "MXFIO/ContentStorageProfile.h"
#include "MXFIO/EssenceReader.h"
#include "MXFIO/Partition.h"
#include "MXFIO/Reader2.h"
#include "Metadata/Structural/ContentStorage.h"
#include "Metadata/Structural/GenericPackage.h"
#include "Metadata/Structural/Preface.h"
#include "Metadata/Structural/Sequence.h"
#include "Metadata/Structural/Track.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <utility>

using namespace Velmora;

namespace {

const unsigned int ELEMENT_CAP = 400;

// The first `visible` bytes of the input; final once all are visible.
class Arriving : public DataIO::RandomAccessDataSource, public DataIO::StreamingDataSource {
public:
    Arriving(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    void show(unsigned long long visible) { visible_ = std::max(visible_, std::min<unsigned long long>(visible, size_)); }
    unsigned long long absoluteOffset() const override { return position_; }
    bool endOfStream() const override { return position_ >= visible_; }
    unsigned long long read(unsigned char* buffer, unsigned long long howMuch) override
    {
        const unsigned long long n = std::min(howMuch, remaining());
        if (n != 0)
            std::memcpy(buffer, data_ + position_, n);
        position_ += n;
        return n;
    }
    unsigned long long skip(unsigned long long howMuch) override
    {
        const unsigned long long n = std::min(howMuch, remaining());
        position_ += n;
        return n;
    }
    unsigned long long remaining() const override { return visible_ > position_ ? visible_ - position_ : 0; }
    void discard() override { position_ = std::max(position_, visible_); }
    unsigned long long seek(unsigned long long position) override
    {
        position_ = std::min(position, visible_);
        return position_;
    }
    bool finalSize(unsigned long long& size) override
    {
        if (visible_ < size_)
            return false;
        size = size_;
        return true;
    }

private:
    const uint8_t* data_;
    unsigned long long size_;
    unsigned long long visible_ = 0;
    unsigned long long position_ = 0;
};

class NoDelay : public MXFIO::ContentStorageProfile {
public:
    unsigned int editUnitsPerPartition(unsigned long long&) override { return ANSWER_NONE; }
    unsigned int streamingWindow(unsigned long long&) override { return ANSWER_NONE; }
    unsigned int streamingPollInterval(unsigned int& out) override
    {
        out = 0;
        return ANSWER_VALUE;
    }
};

struct Follower {
    std::unique_ptr<MXFIO::Reader2> reader;
    Templates::SharedPtr<Metadata::PartitionMetadata> metadata;
    std::unique_ptr<MXFIO::EssenceReader> essence;
    // Every track of the package has at most one clip: a track's elements
    // then come in file order (a later clip may start over).
    bool singleClips = true;
};

bool singleClips(const Metadata::Structural::GenericPackage& package)
{
    for (unsigned int i = 0; i < package.tracksCount(); ++i) {
        const Metadata::Structural::Track* track = package.track(i);
        const Metadata::Structural::Sequence* sequence = track != nullptr ? track->sequence() : nullptr;
        if (sequence != nullptr && sequence->structuralComponentsCount() > 1)
            return false;
    }
    return true;
}

// The essence reader of the header's first package that gives one, or
// none yet; the header metadata is read again later while it is cut short.
bool open(Arriving& source, Follower& f)
{
    try {
        if (f.reader == nullptr)
            f.reader.reset(new MXFIO::Reader2(source, VelmoraDictionary::standardDictionary(), 65536));
        MXFIO::Partition* header = f.reader->headerPartition();
        if (header == nullptr)
            return false;
        f.metadata = header->metadata();
        if (f.metadata.get() == nullptr)
            return false;
        Metadata::Structural::Preface* preface = Metadata::Structural::findPreface(*f.metadata);
        Metadata::Structural::ContentStorage* storage = preface != nullptr ? preface->contentStorage() : nullptr;
        if (storage == nullptr)
            return false;
        for (unsigned int i = 0; i < storage->packagesCount() && i < 8; ++i) {
            Metadata::Structural::GenericPackage* package = storage->package(i);
            if (package == nullptr)
                continue;
            try {
                f.essence.reset(new MXFIO::EssenceReader(*f.reader, *preface, *package, false, true,
                                                         Templates::SharedPtr<MXFIO::ContentStorageProfile>(new NoDelay, true)));
                f.singleClips = singleClips(*package);
                return true;
            } catch (const Exceptions::BaseException&) {
            }
        }
    } catch (const Exceptions::BaseException&) {
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::Input input(data, size);
    const unsigned int pieces = 1 + input.byte() % 24;
    const uint8_t* file = input.rest();
    const size_t fileSize = input.restSize();
    if (fileSize == 0)
        return 0;
    Arriving source(file, fileSize);
    Follower follower;
    const unsigned long long piece = fileSize / pieces + 1;
    Templates::Rational<long long> known(-1);
    // Per track: the last key offset and value offset handed out.
    std::map<unsigned int, std::pair<unsigned long long, unsigned long long>> last;
    unsigned int elements = 0;
    for (unsigned long long visible = piece; visible < fileSize + piece; visible += piece) {
        source.show(visible);
        if (follower.essence == nullptr && !open(source, follower))
            continue;
        try {
            follower.essence->refreshSource();
            const Templates::Rational<long long> d = follower.essence->duration();
            FUZZ_CHECK(known < 0 || !(d < known));
            if (!(d < 0))
                known = d;
            MXFIO::EssenceReader::ElementEditUnit unit;
            while (elements < ELEMENT_CAP) {
                follower.essence->nextElementEditUnit(4096, unit);
                if (unit.packet.get() == nullptr)
                    break;
                ++elements;
                const std::pair<unsigned long long, unsigned long long> at(unit.packet->keyAbsoluteOffset(),
                                                                           unit.packet->value().absoluteOffset());
                const auto before = last.find(unit.trackID);
                FUZZ_CHECK(!follower.singleClips || before == last.end() || before->second < at);
                last[unit.trackID] = at;
            }
        } catch (const Exceptions::BaseException&) {
        }
    }
    return 0;
}
