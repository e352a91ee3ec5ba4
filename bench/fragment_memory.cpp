// Leaves the machine's free memory fragmented, as earlier work leaves it:
// takes most of the memory available in small pages, then gives every other
// page back and holds the rest until its standard input closes. The pages
// given back are single 4 KiB holes between pages still held, so that a huge
// page can only be had by the kernel compacting memory (or, under the
// holder's own pressure, not at all).
//
// usage: fragment_memory [MARGIN_MIB]
//   takes the free memory (MemFree: the page cache, the files a benchmark
//   reads among them, stays) minus MARGIN_MIB (default 256), prints one line
//   "held N MiB, freed N MiB" on standard output once the holes are made,
//   then waits for end of input. It asks to be the first process the
//   out-of-memory killer ends, so that it never costs another its memory.
#include <sys/mman.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

constexpr size_t PAGE = 4096;
constexpr size_t MIB = size_t(1) << 20;

// MemFree of /proc/meminfo in bytes, 0 when it cannot be read.
size_t memoire_libre()
{
    std::ifstream meminfo("/proc/meminfo");
    std::string nom;
    size_t kib = 0;
    std::string unite;
    while (meminfo >> nom >> kib >> unite)
        if (nom == "MemFree:")
            return kib * 1024;
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const size_t marge = (argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 256) * MIB;
    {
        std::ofstream oom("/proc/self/oom_score_adj");
        oom << 1000 << std::endl;
    }
    const size_t libre = memoire_libre();
    if (libre <= marge + 64 * MIB) {
        std::fprintf(stderr, "fragment_memory: only %zu MiB free\n", libre / MIB);
        return 1;
    }
    const size_t taille = (libre - marge) / PAGE * PAGE;
    auto* zone = static_cast<char*>(mmap(nullptr, taille, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    if (zone == MAP_FAILED) {
        std::fprintf(stderr, "fragment_memory: mmap: %s\n", std::strerror(errno));
        return 1;
    }
    // Small pages only: a huge page would be given back whole.
    madvise(zone, taille, MADV_NOHUGEPAGE);
    for (size_t octet = 0; octet < taille; octet += PAGE)
        zone[octet] = 1;
    for (size_t octet = PAGE; octet < taille; octet += 2 * PAGE)
        madvise(zone + octet, PAGE, MADV_DONTNEED);
    std::printf("held %zu MiB, freed %zu MiB\n", (taille / 2) / MIB, (taille / 2) / MIB);
    std::fflush(stdout);
    char octet;
    while (read(0, &octet, 1) > 0) {
    }
    return 0;
}
