// Arbitrary bytes through a memory source and the KLV reader. Every key met
// goes through the key predicates and its text forms, which parse back to
// it; a peeked key is the next packet's key; and the bytes skipped before
// each key plus each triplet's full length account for every offset.
#include "../FuzzSupport.h"

#include "DataIO/Memory/MemoryDataSource.h"
#include "Exceptions/Exceptions.h"
#include "KLV/Reader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

using namespace Velmora;

namespace {

void keyForms(const KLV::Key& key)
{
    const bool predicates[] = {KLV::isLocalSet(key),        KLV::isFixedPack(key),
                               KLV::isMXFDefaultLocalSet(key), KLV::isIndexTableKlvSegment(key),
                               KLV::isFillItem(key),        KLV::isStructuralMetadataSet(key),
                               KLV::isDescriptiveMetadataSet(key), KLV::isMetadataSet(key),
                               KLV::isEssence(key)};
    (void)predicates;
    if (!KLV::isLocalSet(key))
        FUZZ_CHECK(key.localTagFieldLength() == 0 && key.lengthFieldLength() == 0);
    FUZZ_CHECK(key.size() == 16 && key.serializedSize() == 16);
    FUZZ_CHECK(KLV::Key(key.toString(Types::DOTTED_HEX).c_str(), Types::DOTTED_HEX) == key);
    const bool smpte = std::memcmp(key.rawBuffer(), "\x06\x0e\x2b\x34\x02", 5) == 0;
    for (Types::StringRepresentationEncodingType form : {Types::OID, Types::NATURAL}) {
        Templates::wstring text;
        try {
            text = key.toString(form);
        } catch (const Exceptions::InvalidFormat&) {
            FUZZ_CHECK(!smpte);
            continue;
        }
        FUZZ_CHECK(smpte);
        FUZZ_CHECK(KLV::Key(text.c_str(), form) == key);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DataIO::Memory::MemoryDataSource source(data, size);
    KLV::Reader reader(source);
    unsigned char buffer[4096];
    // Every call consumes at least one byte or ends the data, so this ends.
    while (!source.endOfStream()) {
        const unsigned long long start = source.absoluteOffset();
        try {
            unsigned long long peekSkipped = 0;
            bool peeked = false;
            static const unsigned char none[16] = {};
            KLV::Key peekedKey(none);
            if (start % 3 == 0) {
                const KLV::Reader::PEEK_KIND kind = start % 2 ? KLV::Reader::ANY_KEY : KLV::Reader::KLV_KEY;
                peekedKey = reader.peekNextKey(peekSkipped, kind, 512);
                peeked = true;
                keyForms(peekedKey);
                // A second peek reads nothing and finds the same key.
                unsigned long long again = 1;
                FUZZ_CHECK(reader.peekNextKey(again, kind, 0) == peekedKey && again == 0);
            }
            unsigned long long skipped = 0;
            Templates::auto_ptr<KLV::Packet> packet = reader.nextKLV(skipped, 512);
            unsigned long long keyOffset = start + skipped;
            if (peeked) {
                FUZZ_CHECK(packet->key() == peekedKey && skipped == 0);
                keyOffset = start + peekSkipped;
            }
            FUZZ_CHECK(packet->keyAbsoluteOffset() == keyOffset);
            FUZZ_CHECK(source.absoluteOffset() == keyOffset + 16 + packet->berLength());
            FUZZ_CHECK(packet->klvLength() == 16ull + packet->berLength() + packet->length());
            FUZZ_CHECK(packet->value().remaining() == packet->length());
            keyForms(packet->key());
            const unsigned long long end = std::min<unsigned long long>(size, keyOffset + packet->klvLength());
            KLV::Value& value = packet->value();
            if (packet->length() % 2 == 0) {
                unsigned long long got = 0;
                while (unsigned long long n = value.read(buffer, sizeof buffer))
                    got += n;
                FUZZ_CHECK(got == end - (keyOffset + 16 + packet->berLength()));
            } else if (value.remaining() > 16) {
                try {
                    KLV::Key inner(value);
                    (void)inner.localTagFieldLength();
                } catch (const Exceptions::InvalidLength&) {
                }
            }
            // Destroying the packet skips the rest of its value.
            packet.reset();
            FUZZ_CHECK(source.absoluteOffset() == end);
        } catch (const Exceptions::BaseException&) {
            FUZZ_CHECK(source.absoluteOffset() > start || source.endOfStream());
        }
    }
    return 0;
}
