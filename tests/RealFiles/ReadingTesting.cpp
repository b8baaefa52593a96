/*
 * Helpers that find and load fixtures by name, read the essence of a package and run the mxfdump
 * program. The check of a whole file goes through its packages and, for each of the two index
 * modes, reads the package with a newly made reader and compares the deliveries with the probed
 * packets.
 */
#include "ReadingTesting.h"

#include <algorithm>
#include <sys/wait.h>

namespace ReadingTesting {

using namespace Velmora;
using namespace Velmora::Metadata::Structural;

std::string readingPath(const std::string& name) { return VelmoraTest::dataFile("reading/" + name + ".mxf"); }

Bytes readingFixture(const std::string& name) { return VelmoraTest::readFile(readingPath(name)); }

std::vector<Delivery> readInMode(EssenceReadingTesting::OpenFile& file, const GenericPackage& package,
                                 MXFIO::EssenceReader::IndexTableHandlingMode mode)
{
    auto reader = EssenceReadingTesting::essenceReader(file, package);
    // ADD_FAILURE does not return, so a refused mode marks the test as failed and the read still
    // runs.
    if (!reader->indexTableHandlingMode(mode))
        ADD_FAILURE() << "mode refused";
    return EssenceReadingTesting::readAll(*reader);
}

void expectProbedInBothModes(EssenceReadingTesting::OpenFile& file, const std::string& fixture)
{
    for (const GenericPackage* p : EssenceReadingTesting::packagesOf(file)) {
        for (MXFIO::EssenceReader::IndexTableHandlingMode mode :
             {MXFIO::EssenceReader::USE_INDEX_TABLES, MXFIO::EssenceReader::IGNORE_INDEX_TABLES}) {
            SCOPED_TRACE(std::string(dynamic_cast<const MaterialPackage*>(p) ? "material" : "file") + " package, " +
                         (mode == MXFIO::EssenceReader::USE_INDEX_TABLES ? "with the index" : "in file order"));
            EssenceReadingTesting::expectProbed(fixture, readInMode(file, *p, mode));
        }
    }
}

Dump mxfdump(const std::string& path)
{
    int status = -1;
    const std::string output =
        VelmoraTest::runCommand(std::string("'") + VELMORA_MXFDUMP + "' '" + path + "' 2>&1", &status);
    // The wait status is decoded: an exit with code 1 is commonly stored as 256 and comes back as
    // 1. A command that did not exit normally gives -1.
    return Dump{status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

Bytes relabelled(const Bytes& file, const char* from, const char* to)
{
    const Bytes old = VelmoraTest::hex(from);
    const Bytes replacement = VelmoraTest::hex(to);
    Bytes out(file);
    // Each search resumes 16 bytes on, past the label just written, so a replacement is not itself
    // replaced. Both labels must be 16 bytes long.
    for (auto at = std::search(out.begin(), out.end(), old.begin(), old.end()); at != out.end();
         at = std::search(at + 16, out.end(), old.begin(), old.end()))
        std::copy(replacement.begin(), replacement.end(), at);
    return out;
}

} // namespace ReadingTesting
