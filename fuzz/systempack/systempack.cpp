// System metadata pack values: the input is the value after the key and
// length (57 bytes are read). A parsed pack serializes back to the bytes it
// was read from, its rate codes back to its rate byte, and a stamp that
// decodes writes and decodes again to the same timecode (frame numbers
// that fit the stamp).
#include "DataIO/BufferSliceSource.h"
#include "DataIO/Memory/MemoryBlockFactory.h"
#include "DataIO/SliceReader.h"
#include "Exceptions/Exceptions.h"
#include "GenericContainer/SystemMetadataPack.h"

#include "../FuzzSupport.h"

#include <cstring>

using namespace Velmora;
using GenericContainer::SystemMetadataPack;

namespace {

Templates::SharedPtr<DataIO::SliceSource> sourceOf(const uint8_t* data, size_t size)
{
    DataIO::BufferSliceSource* buffer = new DataIO::BufferSliceSource;
    Templates::SharedPtr<DataIO::SliceSource> source(buffer, true);
    if (size) {
        DataIO::BlockHolder block = DataIO::Memory::MemoryBlockFactory::instance().create(size);
        std::memcpy(block.block()->data(), data, size);
        buffer->write(Templates::auto_ptr<DataIO::Slice>(new DataIO::Slice(block.block(), 0, size)));
    }
    buffer->close();
    return source;
}

bool sameTimecode(const Utils::TimeCode& a, const Utils::TimeCode& b)
{
    return a == b && a.fieldPhase() == b.fieldPhase() && a.frameRate() == b.frameRate();
}

// Decodes a stamp; a stamp whose digits or rate make no timecode throws
// InvalidValue, and that is all it may do.
void checkStamp(const SystemMetadataPack& pack, bool user)
{
    Utils::TimeCode tc;
    try {
        tc = user ? pack.userTimecode() : pack.creationTimecode();
    } catch (const Exceptions::InvalidValue&) {
        return;
    }
    // Frame numbers from 40 on (rates above 39 fps) do not fit the two bits
    // of the frame tens.
    if (!tc.isDefined() || tc.frames() >= 40)
        return;
    SystemMetadataPack copy(pack);
    if (user)
        copy.userTimecode(tc);
    else
        copy.creationTimecode(tc);
    FUZZ_CHECK(sameTimecode(tc, user ? copy.userTimecode() : copy.creationTimecode()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Templates::SharedPtr<DataIO::SliceSource> source = sourceOf(data, size);
    DataIO::SliceReader reader(source);
    try {
        SystemMetadataPack pack(reader);
        FUZZ_CHECK(size >= 57);
        Templates::auto_ptr<DataIO::Slice> image = pack.serialize();
        FUZZ_CHECK(image->size() == 77 && pack.serializedSize() == 77);
        FUZZ_CHECK(std::memcmp(image->begin() + 20, data, 57) == 0);

        const Templates::Rational<int>& rate = pack.packageRate();
        if (rate.numerator() != 0) {
            SystemMetadataPack rebuilt(rate);
            FUZZ_CHECK(rebuilt.serialize()->begin()[21] == (data[1] & 0x3F));
        }
        checkStamp(pack, true);
        checkStamp(pack, false);
    } catch (const Exceptions::NotEnoughData&) {
        FUZZ_CHECK(size < 57);
    }
    return 0;
}
