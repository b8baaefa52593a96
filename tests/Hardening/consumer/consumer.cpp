// consumer FILE: the number of KLV triplets of the file and the operational
// pattern of its first partition pack.
#include "DataIO/File/FileDataSource.h"
#include "Exceptions/Exceptions.h"
#include "KLV/Packet.h"
#include "KLV/Reader.h"
#include "Packs/PartitionPack.h"
#include "Platform/Portability.h"
#include "Types/UniversalLabel.h"

#include <cstdio>

using namespace Velmora;

// Walks the file triplet by triplet with the library's reader, counts them and takes the
// operational pattern from the first one. Exit status 2 means a wrong argument count and 1 a
// library exception, whose text goes to standard error.
int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    try {
        Templates::wstring path = Platform::stringToWstring(argv[1]);
        DataIO::File::FileDataSource source(path.c_str(), 1 << 16);
        KLV::Reader reader(source);
        unsigned long long triplets = 0;
        Templates::wstring pattern;
        while (!source.endOfStream()) {
            unsigned long long skipped = 0;
            Templates::auto_ptr<KLV::Packet> packet = reader.nextKLV(skipped, 0);
            // The old count is compared, so this runs for the first packet alone, which has to be
            // a partition pack. If the loop never runs, the output is 0 triplets and an empty
            // pattern.
            if (triplets++ == 0) {
                const Packs::PartitionPack pack(*packet);
                pattern = pack.operationalPattern().toString(Types::OID);
            }
        }
        std::printf("%llu triplets, operational pattern %s\n", triplets,
                    Platform::wstringToString(pattern.c_str()).c_str());
    } catch (const Exceptions::BaseException& e) {
        std::fprintf(stderr, "%s\n", Platform::wstringToString(e.what()).c_str());
        return 1;
    }
    return 0;
}
