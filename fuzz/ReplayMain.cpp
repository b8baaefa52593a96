// Replays every file of the given folders through the fuzz entry point, for
// builds without libFuzzer.
#include <cstdint>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

// Defined by the fuzz target linked with this main; C linkage makes the names match.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

static int replayFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return 1;
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An empty file is replayed too, with size 0 and a data pointer that may be null. A broken
    // property ends the process inside this call.
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return 0;
}

int main(int argc, char** argv)
{
    int replayed = 0;
    for (int i = 1; i < argc; ++i) {
        struct stat st;
        if (stat(argv[i], &st) != 0)
            return 1;
        if (!S_ISDIR(st.st_mode)) {
            if (replayFile(argv[i]) != 0)
                return 1;
            ++replayed;
            continue;
        }
        DIR* d = opendir(argv[i]);
        if (!d)
            return 1;
        while (dirent* e = readdir(d)) {
            // Copied because the entry belongs to the directory stream, and the name is still
            // printed after closedir.
            std::string name = e->d_name;
            if (name == "." || name == "..")
                continue;
            if (replayFile(std::string(argv[i]) + "/" + name) != 0) {
                closedir(d);
                std::fprintf(stderr, "cannot read %s/%s\n", argv[i], name.c_str());
                return 1;
            }
            ++replayed;
        }
        closedir(d);
    }
    std::printf("replayed %d inputs\n", replayed);
    // Replaying nothing counts as failure, so a run over empty folders, or with no arguments, does
    // not pass.
    return replayed > 0 ? 0 : 1;
}
