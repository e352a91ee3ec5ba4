// Finding coded lines: the kernels, one per instruction set, share the walk
// of the newlines and differ only in how they find the newlines of 64 bytes.
#include "line_finder.h"

#include "grammar.hpp"

#include <cstddef>
#include <cstdint>
#if ZIROZEV_NOYAUX_X86
#include <immintrin.h>
#endif

namespace {

// Token codes by line code, for the two upper-case letters.
struct S_CODES_DE_LIGNE {
    int16_t token[26 * 26];
};

constexpr S_CODES_DE_LIGNE table_des_codes()
{
    S_CODES_DE_LIGNE table{};
    const struct {
        char code[3];
        int token;
    } codes[] = {{"CH", TOKEN_CH}, {"DP", TOKEN_DP}, {"DS", TOKEN_DS}, {"DT", TOKEN_DT},
                 {"DW", TOKEN_DW}, {"SN", TOKEN_SN}, {"DX", TOKEN_DX}, {"EV", TOKEN_EV},
                 {"FE", TOKEN_FE}, {"FP", TOKEN_FP}, {"FS", TOKEN_FS}, {"PT", TOKEN_PT},
                 {"XE", TOKEN_XE}, {"XI", TOKEN_XI}, {"YI", TOKEN_YI}, {"YT", TOKEN_YT}};
    for (const auto& code : codes)
        table.token[(code.code[0] - 'A') * 26 + (code.code[1] - 'A')] = int16_t(code.token);
    return table;
}

constexpr S_CODES_DE_LIGNE CODES_DE_LIGNE = table_des_codes();

constexpr unsigned TAILLE_BLOC = 64;

// The newlines of the first n bytes (n <= TAILLE_BLOC), byte by byte, bit i
// for byte i; the bits beyond n are 0.
uint64_t fins_portables(const unsigned char* octets, unsigned n)
{
    uint64_t fins = 0;
    for (unsigned i = 0; i < n; ++i)
        fins |= uint64_t(octets[i] == '\n') << i;
    return fins;
}

// Each kernel marks the newlines of TAILLE_BLOC bytes.
struct S_NOYAU_PORTABLE {
    static uint64_t fins_de_ligne(const unsigned char* octets) { return fins_portables(octets, TAILLE_BLOC); }
};

#if ZIROZEV_NOYAUX_X86
struct S_NOYAU_SSE2 {
    static uint64_t fins_de_ligne(const unsigned char* octets)
    {
        const __m128i fin_de_ligne = _mm_set1_epi8('\n');
        uint64_t fins = 0;
        for (unsigned i = 0; i < TAILLE_BLOC; i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(octets + i));
            fins |= uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, fin_de_ligne)))) << i;
        }
        return fins;
    }
};

struct S_NOYAU_AVX2 {
    __attribute__((target("avx2"))) static uint64_t fins_de_ligne(const unsigned char* octets)
    {
        const __m256i fin_de_ligne = _mm256_set1_epi8('\n');
        uint64_t fins = 0;
        for (unsigned i = 0; i < TAILLE_BLOC; i += 32) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(octets + i));
            fins |= uint64_t(uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, fin_de_ligne)))) << i;
        }
        return fins;
    }
};
#endif

// The newlines of the block at bloc, of which reste bytes are held: whole
// blocks by the kernel, the last bytes, fewer than a block, one by one, so
// that nothing past the bytes held is read.
template <class NOYAU>
uint64_t fins_du_bloc(const char* bloc, size_t reste)
{
    const auto* octets = reinterpret_cast<const unsigned char*>(bloc);
    return reste >= TAILLE_BLOC ? NOYAU::fins_de_ligne(octets) : fins_portables(octets, unsigned(reste));
}

// The first newline of [debut, fin), null when none.
template <class NOYAU>
const char* fin_de_ligne(const char* debut, const char* fin)
{
    for (const char* bloc = debut; bloc < fin; bloc += TAILLE_BLOC)
        if (const uint64_t fins = fins_du_bloc<NOYAU>(bloc, size_t(fin - bloc)))
            return bloc + __builtin_ctzll(fins);
    return nullptr;
}

// The search, reading as fin_de_ligne does. A block's line starts are the
// bytes after its newlines; the first two bytes of each are looked up in the
// table. Once a coded line starts, only its newline is looked for.
template <class NOYAU>
S_LIGNE_TROUVEE cherche_ligne(const char* ligne, const char* recherche, const char* fin)
{
    // The line at ligne is coded when its first two bytes are held and are a
    // code: a newline among them is no letter.
    if (fin - ligne >= 2 && code_de_ligne(ligne[0], ligne[1]))
        return {ligne, fin_de_ligne<NOYAU>(recherche, fin)};
    for (const char* bloc = recherche; bloc < fin;) {
        const size_t reste = size_t(fin - bloc);
        const uint64_t fins = fins_du_bloc<NOYAU>(bloc, reste);
        const char* const suivant = bloc + (reste < TAILLE_BLOC ? reste : TAILLE_BLOC);
        for (uint64_t debuts = fins; debuts; debuts &= debuts - 1) {
            // The line after the newline of bit i, which may start the next block.
            const unsigned i = unsigned(__builtin_ctzll(debuts)) + 1;
            const char* const debut = bloc + i;
            if (fin - debut >= 2 && code_de_ligne(debut[0], debut[1])) {
                const uint64_t apres = i < TAILLE_BLOC ? fins & (~uint64_t(0) << i) : 0;
                return {debut, apres ? bloc + __builtin_ctzll(apres) : fin_de_ligne<NOYAU>(suivant, fin)};
            }
        }
        if (fins)
            ligne = bloc + TAILLE_BLOC - unsigned(__builtin_clzll(fins));
        bloc = suivant;
    }
    return {ligne, nullptr};
}

}  // namespace

int code_de_ligne(unsigned char premier, unsigned char second)
{
    const unsigned i = premier - unsigned('A');
    const unsigned j = second - unsigned('A');
    return i < 26 && j < 26 ? CODES_DE_LIGNE.token[i * 26 + j] : 0;
}

// Each kernel gets the walk inlined, with its instruction set.
__attribute__((flatten)) S_LIGNE_TROUVEE cherche_ligne_portable(const char* ligne, const char* recherche,
                                                                const char* fin)
{
    return cherche_ligne<S_NOYAU_PORTABLE>(ligne, recherche, fin);
}

#if ZIROZEV_NOYAUX_X86
__attribute__((flatten)) S_LIGNE_TROUVEE cherche_ligne_sse2(const char* ligne, const char* recherche,
                                                            const char* fin)
{
    return cherche_ligne<S_NOYAU_SSE2>(ligne, recherche, fin);
}

__attribute__((target("avx2"), flatten)) S_LIGNE_TROUVEE cherche_ligne_avx2(const char* ligne,
                                                                             const char* recherche,
                                                                             const char* fin)
{
    return cherche_ligne<S_NOYAU_AVX2>(ligne, recherche, fin);
}
#endif

T_CHERCHE_LIGNE cherche_ligne_de_ce_processeur()
{
#if ZIROZEV_NOYAUX_X86
    return __builtin_cpu_supports("avx2") ? cherche_ligne_avx2 : cherche_ligne_sse2;
#else
    return cherche_ligne_portable;
#endif
}
