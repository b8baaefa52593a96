// Arbitrary bytes through a memory source and the KLV reader, reading every
// value to its end.
#include "DataIO/Memory/MemoryDataSource.h"
#include "Exceptions/Exceptions.h"
#include "KLV/Reader.h"

#include <cstddef>
#include <cstdint>

using namespace Velmora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DataIO::Memory::MemoryDataSource source(data, size);
    KLV::Reader reader(source);
    unsigned char buffer[4096];
    // Every call consumes at least one byte or ends the data, so this ends.
    while (!source.endOfStream()) {
        try {
            unsigned long long skipped = 0;
            if (source.absoluteOffset() % 3 == 0) {
                KLV::Key peeked = reader.peekNextKey(skipped, KLV::Reader::ANY_KEY, 512);
                peeked.toString(Types::DOTTED_HEX);
                try {
                    peeked.toString(Types::OID);
                } catch (const Exceptions::InvalidFormat&) {
                }
            }
            Templates::auto_ptr<KLV::Packet> packet = reader.nextKLV(skipped, 512);
            KLV::Value& value = packet->value();
            if (packet->length() % 2 == 0) {
                while (value.read(buffer, sizeof buffer) != 0) {
                }
            } else if (value.remaining() > 16) {
                try {
                    KLV::Key inner(value);
                    (void)inner.localTagFieldLength();
                } catch (const Exceptions::InvalidLength&) {
                }
            }
        } catch (const Exceptions::BaseException&) {
        }
    }
    return 0;
}
