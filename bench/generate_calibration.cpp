// Writes the report files of a campaign for the calibration of
// zirozev-compare's tests (bench/calibrate): scenarios of SEND elements, each
// element with a typical delay and a log-normal noise of its own, the same in
// every run but for the change asked for in the candidate runs. The files
// depend only on the arguments.
//
// usage: generate_calibration SEED SCENARIOS ELEMENTS BASELINE CANDIDATES CHANGE COUNT DIRECTORY
//   SCENARIOS x ELEMENTS SEND rows, and a SCENARIO row per scenario whose
//   value is the sum of its elements' delays;
//   BASELINE and CANDIDATES runs, written as run01.rod, run02.rod... in
//   that order;
//   CHANGE what differs in the candidate runs, on COUNT elements drawn at
//   random: noise (nothing), step (their typical delay 10 ms, 900 ms in
//   every candidate run), doubled (twice their delay in every candidate
//   run) or hiccup (20 times their delay in one candidate run each).
// Prints the report files, one a line; DIRECTORY/changed holds the keys of
// the changed elements, one a line.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "random.h"

namespace {

enum class Change { noise, step, doubled, hiccup };

struct Element {
    double typical_ms;
    double sigma;  // of the log of the delay
    double factor = 1;
    uint32_t factor_run = 0;  // 0: every candidate run; else that run only (from 1)
};

// Typical delays log-uniform from 5 ms to 2 s; noise 7.5 to 30 % (log-uniform
// around 15 %).
Element random_element(Rng& rng)
{
    Element element;
    element.typical_ms = 5 * std::exp(rng.uniform() * std::log(400.0));
    element.sigma = 0.15 * std::exp((2 * rng.uniform() - 1) * std::log(2.0));
    return element;
}

[[noreturn]] void usage()
{
    std::fputs("usage: generate_calibration SEED SCENARIOS ELEMENTS BASELINE CANDIDATES "
               "noise|step|doubled|hiccup COUNT DIRECTORY\n",
               stderr);
    std::exit(2);
}

uint64_t number(const char* text)
{
    char* end;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (!*text || *end)
        usage();
    return value;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 9)
        usage();
    const uint64_t seed = number(argv[1]);
    const uint32_t scenarios = uint32_t(number(argv[2])), elements = uint32_t(number(argv[3]));
    const uint32_t baseline = uint32_t(number(argv[4])), candidates = uint32_t(number(argv[5]));
    const char* const names[] = {"noise", "step", "doubled", "hiccup"};
    int change_index = -1;
    for (int i = 0; i < 4; ++i)
        if (!std::strcmp(argv[6], names[i]))
            change_index = i;
    if (change_index < 0)
        usage();
    const Change change = Change(change_index);
    const uint32_t count = uint32_t(number(argv[7]));
    const std::string directory = argv[8];
    const uint32_t total = scenarios * elements;
    if (!total || !baseline || count > total)
        usage();

    Rng shape(stream_seed(seed, 1));
    std::vector<Element> campaign(total);
    for (Element& element : campaign)
        element = random_element(shape);
    // The changed elements: COUNT distinct ones (a partial shuffle).
    std::vector<uint32_t> order(total);
    for (uint32_t i = 0; i < total; ++i)
        order[i] = i;
    const std::string changed_path = directory + "/changed";
    FILE* changed = std::fopen(changed_path.c_str(), "w");
    if (!changed) {
        std::perror(changed_path.c_str());
        return 1;
    }
    for (uint32_t i = 0; i < count; ++i) {
        std::swap(order[i], order[i + shape.below(total - i)]);
        Element& element = campaign[order[i]];
        switch (change) {
        case Change::noise: break;
        case Change::step: element.typical_ms = 10; element.factor = 90; break;
        case Change::doubled: element.factor = 2; break;
        case Change::hiccup: element.factor = 20; element.factor_run = baseline + 1 + shape.below(candidates); break;
        }
        std::fprintf(changed, "s%05u/e%u\n", order[i] / elements + 1, order[i] % elements + 1);
    }
    if (std::fclose(changed)) {
        std::perror(changed_path.c_str());
        return 1;
    }

    for (uint32_t run = 1; run <= baseline + candidates; ++run) {
        Rng noise(stream_seed(seed, 100 + run));
        char name[32];
        std::snprintf(name, sizeof name, "/run%02u.rod", run);
        const std::string path = directory + name;
        FILE* out = std::fopen(path.c_str(), "w");
        if (!out) {
            std::perror(path.c_str());
            return 1;
        }
        std::fputs("VEX_REPORT \"calibration\"\n", out);
        uint64_t clock = 0;
        for (uint32_t s = 0; s < scenarios; ++s) {
            std::fprintf(out, "DS \"s%05u\"\n", s + 1);
            uint64_t sum = 0;
            for (uint32_t e = 0; e < elements; ++e) {
                const Element& element = campaign[s * elements + e];
                double delay = element.typical_ms * std::exp(element.sigma * noise.normal());
                if (run > baseline && (element.factor_run == 0 || element.factor_run == run))
                    delay *= element.factor;
                const uint64_t ms = std::max<uint64_t>(1, uint64_t(std::llround(delay)));
                std::fprintf(out, "SN \"e%u\" \"\" \"%llu\" \"%llu\"\nCH \"peer\" \"ok\"\n", e + 1,
                             (unsigned long long)clock, (unsigned long long)ms);
                clock += ms;
                sum += ms;
            }
            std::fprintf(out, "FS \"s%05u\" \"%llu\"\n", s + 1, (unsigned long long)sum);
        }
        if (std::fclose(out)) {
            std::perror(path.c_str());
            return 1;
        }
        std::printf("%s\n", path.c_str());
    }
    return 0;
}
