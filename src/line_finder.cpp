// Finding coded lines: the kernels, one per instruction set, share the walk
// of the masks and differ only in how they classify 64 bytes.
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

// Of TAILLE_BLOC bytes, bit i for byte i: the newlines and the upper-case
// letters.
struct S_MASQUES {
    uint64_t fins_de_ligne;
    uint64_t majuscules;
};

// The first n bytes (n <= TAILLE_BLOC), byte by byte; the bits beyond n are 0.
S_MASQUES masques_portables(const unsigned char* octets, unsigned n)
{
    S_MASQUES masques{0, 0};
    for (unsigned i = 0; i < n; ++i) {
        masques.fins_de_ligne |= uint64_t(octets[i] == '\n') << i;
        masques.majuscules |= uint64_t(unsigned(octets[i] - 'A') < 26) << i;
    }
    return masques;
}

struct S_NOYAU_PORTABLE {
    static S_MASQUES masques(const unsigned char* octets) { return masques_portables(octets, TAILLE_BLOC); }
    static uint64_t fins_de_ligne(const unsigned char* octets) { return masques(octets).fins_de_ligne; }
};

#if ZIROZEV_NOYAUX_X86
// Upper-case letters by a signed comparison: adding 0x80 - 'A' moves 'A'..'Z'
// to the 26 lowest signed bytes, below LIMITE_MAJUSCULES.
constexpr char DECALAGE_MAJUSCULES = char(0x80 - 'A');
constexpr char LIMITE_MAJUSCULES = char(0x80 + 26);

struct S_NOYAU_SSE2 {
    static S_MASQUES masques(const unsigned char* octets)
    {
        const __m128i fin_de_ligne = _mm_set1_epi8('\n');
        const __m128i decalage = _mm_set1_epi8(DECALAGE_MAJUSCULES);
        const __m128i limite = _mm_set1_epi8(LIMITE_MAJUSCULES);
        S_MASQUES masques{0, 0};
        for (unsigned i = 0; i < TAILLE_BLOC; i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(octets + i));
            masques.fins_de_ligne |= uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, fin_de_ligne)))) << i;
            masques.majuscules |=
                uint64_t(unsigned(_mm_movemask_epi8(_mm_cmplt_epi8(_mm_add_epi8(v, decalage), limite)))) << i;
        }
        return masques;
    }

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
    __attribute__((target("avx2"))) static S_MASQUES masques(const unsigned char* octets)
    {
        const __m256i fin_de_ligne = _mm256_set1_epi8('\n');
        const __m256i decalage = _mm256_set1_epi8(DECALAGE_MAJUSCULES);
        const __m256i limite = _mm256_set1_epi8(LIMITE_MAJUSCULES);
        S_MASQUES masques{0, 0};
        for (unsigned i = 0; i < TAILLE_BLOC; i += 32) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(octets + i));
            masques.fins_de_ligne |=
                uint64_t(uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, fin_de_ligne)))) << i;
            masques.majuscules |=
                uint64_t(uint32_t(_mm256_movemask_epi8(_mm256_cmpgt_epi8(limite, _mm256_add_epi8(v, decalage)))))
                << i;
        }
        return masques;
    }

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

// The first newline of [debut, fin), null when none; whole blocks by the
// kernel, the last bytes, fewer than a block, one by one, so that nothing
// past fin is read.
template <class NOYAU>
const char* fin_de_ligne(const char* debut, const char* fin)
{
    for (const char* bloc = debut; bloc < fin; bloc += TAILLE_BLOC) {
        const auto* octets = reinterpret_cast<const unsigned char*>(bloc);
        const size_t reste = size_t(fin - bloc);
        if (reste < TAILLE_BLOC) {
            const uint64_t fins = masques_portables(octets, unsigned(reste)).fins_de_ligne;
            return fins ? bloc + __builtin_ctzll(fins) : nullptr;
        }
        if (const uint64_t fins = NOYAU::fins_de_ligne(octets))
            return bloc + __builtin_ctzll(fins);
    }
    return nullptr;
}

// The search, reading as fin_de_ligne does. A block's line starts are the bytes after its newlines, and bit 0 when the
// block before ends in one; the lines at those starts whose first two bytes
// are upper-case letters are looked up in the table. Once a coded line
// starts, only its newline is looked for.
template <class NOYAU>
S_LIGNE_TROUVEE cherche_ligne(const char* ligne, const char* recherche, const char* fin)
{
    // The line at ligne is coded when its first two bytes are held and are a
    // code: a newline among them is no letter.
    if (fin - ligne >= 2 && code_de_ligne(ligne[0], ligne[1]))
        return {ligne, fin_de_ligne<NOYAU>(recherche, fin)};
    uint64_t debut_reporte = 0;
    for (const char* bloc = recherche; bloc < fin;) {
        const auto* octets = reinterpret_cast<const unsigned char*>(bloc);
        const size_t reste = size_t(fin - bloc);
        const S_MASQUES masques =
            reste >= TAILLE_BLOC ? NOYAU::masques(octets) : masques_portables(octets, unsigned(reste));
        const uint64_t fins_de_ligne = masques.fins_de_ligne;
        // The second letter of bit 63 is the next block's first byte.
        uint64_t candidats = (fins_de_ligne << 1 | debut_reporte) & masques.majuscules &
                             (masques.majuscules >> 1 | uint64_t(1) << 63);
        debut_reporte = fins_de_ligne >> 63;
        const char* const suivant = bloc + (reste < TAILLE_BLOC ? reste : TAILLE_BLOC);
        for (; candidats; candidats &= candidats - 1) {
            const unsigned i = unsigned(__builtin_ctzll(candidats));
            if (fin - (bloc + i) >= 2 && code_de_ligne(octets[i], octets[i + 1])) {
                const uint64_t apres = fins_de_ligne & (~uint64_t(0) << i);
                return {bloc + i, apres ? bloc + __builtin_ctzll(apres) : fin_de_ligne<NOYAU>(suivant, fin)};
            }
        }
        if (fins_de_ligne)
            ligne = bloc + TAILLE_BLOC - unsigned(__builtin_clzll(fins_de_ligne));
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
