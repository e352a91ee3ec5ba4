// Replays inputs of the fuzz target, one file each, through its own entry
// points, as libFuzzer would run them: fuzz_replay input...
// A crash, a sanitizer report or an exit of the program ends the replay.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille);

int main(int argc, char** argv)
{
    LLVMFuzzerInitialize(&argc, &argv);
    for (int i = 1; i < argc; ++i) {
        std::ifstream flux(argv[i], std::ios::binary);
        if (!flux) {
            std::fprintf(stderr, "fuzz_replay: cannot read %s\n", argv[i]);
            return 1;
        }
        const std::string donnees((std::istreambuf_iterator<char>(flux)), std::istreambuf_iterator<char>());
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(donnees.data()), donnees.size());
    }
    return 0;
}
