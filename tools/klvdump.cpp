// klvdump FILE [MAXRUNIN]: lists every KLV triplet of a file (an MXF file, for
// example) with its offset, key, length and kind.
#include "DataIO/File/FileDataSource.h"
#include "Exceptions/Exceptions.h"
#include "KLV/Key.h"
#include "KLV/Reader.h"
#include "Platform/Portability.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace Velmora;

namespace {

// Compares the first n bytes only, so n must not exceed the length of the array behind prefix.
// Bytes of the key after the nth may differ.
bool startsWith(const KLV::Key& key, const unsigned char* prefix, int n)
{
    for (int i = 0; i < n; ++i)
        if (key[i] != prefix[i])
            return false;
    return true;
}

const char* kindOf(const KLV::Key& key)
{
    // These thirteen bytes are shared by the packs named below, and key[13] tells them apart.
    // key[14] and key[15] are not looked at, so header packs that differ there get the same name.
    static const unsigned char pack[] = {0x06, 0x0e, 0x2b, 0x34, 0x02, 0x05, 0x01, 0x01,
                                         0x0d, 0x01, 0x02, 0x01, 0x01};
    if (startsWith(key, pack, 13)) {
        switch (key[13]) {
        case 0x02: return "header partition pack";
        case 0x03: return "body partition pack";
        case 0x04: return "footer partition pack";
        case 0x05: return "primer pack";
        case 0x11: return "random index pack";
        default: return "pack";
        }
    }
    // From here the first test that holds decides. A key that passes none gives an empty string,
    // and its line simply ends after the length.
    if (KLV::isFillItem(key))
        return "fill item";
    if (KLV::isIndexTableKlvSegment(key))
        return "index table segment";
    if (KLV::isStructuralMetadataSet(key))
        return "structural metadata set";
    if (KLV::isDescriptiveMetadataSet(key))
        return "descriptive metadata set";
    if (KLV::isEssence(key))
        return "essence element";
    return "";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE [MAXRUNIN]\n", argv[0]);
        return 2;
    }
    // Text that is no decimal number makes strtoull return 0, which leaves no allowance for bytes
    // before the first key.
    unsigned long long maxRunIn = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 65536;
    try {
        Templates::wstring path = Platform::stringToWstring(argv[1]);
        DataIO::File::FileDataSource source(path.c_str(), 1 << 16);
        KLV::Reader reader(source);
        unsigned long long count = 0;
        bool truncated = false;
        while (!source.endOfStream()) {
            unsigned long long skipped = 0;
            // The run-in allowance holds for the first triplet only. Once count is above 0, the
            // limit passed on is 0.
            Templates::auto_ptr<KLV::Packet> packet = reader.nextKLV(skipped, count == 0 ? maxRunIn : 0);
            if (skipped)
                std::printf("%12s  (%llu bytes skipped)\n", "", skipped);
            Templates::string key = Platform::wstringToString(packet->key().toString(Types::DOTTED_HEX).c_str());
            std::printf("%12llu  %s  %10llu  %s", packet->keyAbsoluteOffset(), key.c_str(), packet->length(),
                        kindOf(packet->key()));
            // The value starts at the source's position.
            const unsigned long long present = source.remaining();
            // The value itself is not read here. With 1000 bytes declared and 400 left in the
            // file, the line gets "truncated: 1000 bytes declared, 400 present", and the triplet
            // still counts in the total.
            if (present < packet->length()) {
                std::printf("  (truncated: %llu bytes declared, %llu present)", packet->length(), present);
                truncated = true;
            }
            std::printf("\n");
            ++count;
        }
        std::printf("%llu triplets\n", count);
        // The listing is complete by now, so a cut file shows only in the message on standard
        // error and in status 1.
        if (truncated) {
            std::fprintf(stderr, "%s: the file ends inside the value of its last triplet\n", argv[1]);
            return 1;
        }
    } catch (const Exceptions::BaseException& e) {
        std::fprintf(stderr, "%s\n", Platform::wstringToString(e.what()).c_str());
        return 1;
    }
    return 0;
}
