// The kernels that find coded lines: each against a search written the
// plain way, on lines placed around the 16, 32 and 64-byte blocks and on
// random bytes, in buffers of exactly their size (a read past the end is
// caught by the sanitizers and valgrind).
#include "grammar.hpp"
#include "line_finder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

struct S_NOYAU {
    const char* nom;
    T_CHERCHE_LIGNE cherche;
};

// Every kernel that this CPU runs.
std::vector<S_NOYAU> noyaux()
{
    std::vector<S_NOYAU> liste{{"portable", cherche_ligne_portable}};
#if ZIROZEV_NOYAUX_X86
    liste.push_back({"sse2", cherche_ligne_sse2});
    if (__builtin_cpu_supports("avx2"))
        liste.push_back({"avx2", cherche_ligne_avx2});
#endif
    return liste;
}

bool est_un_code(const char* ligne)
{
    static const char* const codes[] = {"CH", "DP", "DS", "DT", "DW", "SN", "DX", "EV",
                                        "FE", "FP", "FS", "PT", "XE", "XI", "YI", "YT"};
    for (const char* code : codes)
        if (ligne[0] == code[0] && ligne[1] == code[1])
            return true;
    return false;
}

// The search one line at a time, as its contract says.
S_LIGNE_TROUVEE cherche_simplement(const char* ligne, const char* recherche, const char* fin)
{
    while (const char* fin_de_ligne = static_cast<const char*>(std::memchr(recherche, '\n', size_t(fin - recherche)))) {
        if (fin_de_ligne - ligne >= 2 && est_un_code(ligne))
            return {ligne, fin_de_ligne};
        ligne = recherche = fin_de_ligne + 1;
    }
    return {ligne, nullptr};
}

// The bytes in a heap block of exactly their size, at an offset from its
// start (the kernels' loads then fall at every alignment).
class Tampon {
public:
    Tampon(const std::string& octets, size_t decalage)
        : bloc(new char[decalage + octets.size()]), debut(bloc.get() + decalage), fin(debut + octets.size())
    {
        std::memset(bloc.get(), '\n', decalage);
        std::memcpy(debut, octets.data(), octets.size());
    }
    std::unique_ptr<char[]> bloc;
    char* debut;
    char* fin;
};

// The searches of a scanner that reads the bytes to their end, each from
// the line after the last found: "offset-offset" of every line found, then
// "| offset" of the unfinished last line.
std::string parcours(T_CHERCHE_LIGNE cherche, const Tampon& tampon)
{
    std::string trace;
    const char* ligne = tampon.debut;
    for (;;) {
        const S_LIGNE_TROUVEE trouvee = cherche(ligne, ligne, tampon.fin);
        if (!trouvee.fin_de_ligne)
            return trace + "| " + std::to_string(trouvee.ligne - tampon.debut);
        trace += std::to_string(trouvee.ligne - tampon.debut) + "-" +
                 std::to_string(trouvee.fin_de_ligne - tampon.debut) + " ";
        ligne = trouvee.fin_de_ligne + 1;
    }
}

TEST(ChercheLigne, CodesDeLigne)
{
    EXPECT_EQ(code_de_ligne('C', 'H'), TOKEN_CH);
    EXPECT_EQ(code_de_ligne('Y', 'T'), TOKEN_YT);
    EXPECT_EQ(code_de_ligne('S', 'N'), TOKEN_SN);
    for (const char* pas_un_code : {"SS", "ch", "C\n", "\nC", "@H", "C[", "\xC3\xC8", "ZZ", "AA"})
        EXPECT_EQ(code_de_ligne(pas_un_code[0], pas_un_code[1]), 0) << pas_un_code;
}

TEST(ChercheLigne, NoyauDeCeProcesseur)
{
    const T_CHERCHE_LIGNE choisi = cherche_ligne_de_ce_processeur();
    EXPECT_EQ(choisi, noyaux().back().cherche);
}

struct CasLignes {
    const char* nom;
    std::string octets;
    std::string trace;
};

const CasLignes cas_lignes[] = {
    {"vide", "", "| 0"},
    {"une ligne", "SN\n", "0-2 | 3"},
    {"sans fin de ligne", "SN", "| 0"},
    {"code d'un octet", "S\nN\n", "| 4"},
    {"code coupe par la fin de ligne", "C\nH", "| 2"},
    {"codes decales", " SN\nxSN\n\nSN", "| 9"},
    {"lettres sans code", "AB\nZZ\nSNX\nDSS", "6-9 | 10"},
    // 0x80 + 'A' .. 0x80 + 'Z' are no letters, nor the bytes around 'A'..'Z'.
    {"octets hauts", "\xC3\xC8\n\xD3\xCE\n@H\nC[\n\xC1\xC1\n", "| 15"},
    {"NUL", std::string("\0CH\nC\0\nCH\0\n", 11), "7-10 | 11"},
    {"retour chariot", "\rCH\nCH\r\n", "4-7 | 8"},
};

TEST(ChercheLigne, TableDesCas)
{
    for (const S_NOYAU& noyau : noyaux())
        for (const CasLignes& cas : cas_lignes)
            for (size_t decalage : {0, 1, 15, 31, 63})
                EXPECT_EQ(parcours(noyau.cherche, Tampon(cas.octets, decalage)), cas.trace)
                    << noyau.nom << ": " << cas.nom << ", offset " << decalage;
}

TEST(ChercheLigne, LignesAChaqueDecalageDesBlocs)
{
    // A coded line after k bytes of an uncoded one, for every k around the
    // blocks of 16, 32 and 64 bytes and two of them; then its newline after
    // j bytes: codes and newlines at every place of a block, and the second
    // letter of a code at the start of the next block.
    for (const S_NOYAU& noyau : noyaux())
        for (size_t k = 0; k <= 140; ++k)
            for (size_t j : {size_t(0), size_t(1), size_t(13), size_t(61), size_t(62), size_t(63), size_t(64),
                             size_t(65), size_t(127), size_t(128)}) {
                const std::string octets = std::string(k, 'y') + "\nPT" + std::string(j, 'z') + "\nAB\nCH";
                const std::string attendu = std::to_string(k + 1) + "-" + std::to_string(k + 3 + j) + " | " +
                                            std::to_string(k + j + 7);
                for (size_t decalage : {0, 7})
                    EXPECT_EQ(parcours(noyau.cherche, Tampon(octets, decalage)), attendu)
                        << noyau.nom << ": k " << k << ", j " << j << ", offset " << decalage;
            }
}

TEST(ChercheLigne, RechercheApresLeDebutDeLaLigne)
{
    // [ligne, recherche) holds no newline: a line whose start was seen in
    // an earlier read, coded or not, and whose newline comes later.
    for (const S_NOYAU& noyau : noyaux())
        for (size_t k = 0; k <= 130; ++k)
            for (const char* debut : {"SN", "sn"}) {
                const std::string octets = debut + std::string(k, 'x') + "\nDS\n";
                const Tampon tampon(octets, 0);
                for (size_t deja_vus = 0; deja_vus <= k + 2; ++deja_vus) {
                    const S_LIGNE_TROUVEE trouvee =
                        noyau.cherche(tampon.debut, tampon.debut + deja_vus, tampon.fin);
                    const size_t attendu = debut[0] == 'S' ? 0 : k + 3;
                    EXPECT_EQ(trouvee.ligne - tampon.debut, ptrdiff_t(attendu))
                        << noyau.nom << ": " << debut << ", k " << k << ", seen " << deja_vus;
                    EXPECT_EQ(trouvee.fin_de_ligne - tampon.debut, ptrdiff_t(attendu ? k + 5 : k + 2))
                        << noyau.nom << ": " << debut << ", k " << k << ", seen " << deja_vus;
                }
            }
}

TEST(ChercheLigne, OctetsAuHasard)
{
    // Bytes drawn among those that make or nearly make lines: newlines, the
    // letters of codes and their neighbours, NUL, CR and high bytes.
    const std::string alphabet = std::string("\n\n\n\nCCHHDSSNPTEVYXIF@[AZcs \r\x80\xC3\xC8\xFF", 32) + '\0';
    std::mt19937 hasard(20240312);
    std::uniform_int_distribution<size_t> longueur(0, 400), lettre(0, alphabet.size() - 1);
    for (int essai = 0; essai < 3000; ++essai) {
        std::string octets(longueur(hasard), ' ');
        for (char& octet : octets)
            octet = alphabet[lettre(hasard)];
        const Tampon tampon(octets, size_t(essai % 64));
        const std::string attendu = parcours(cherche_simplement, tampon);
        for (const S_NOYAU& noyau : noyaux())
            ASSERT_EQ(parcours(noyau.cherche, tampon), attendu)
                << noyau.nom << ": " << ::testing::PrintToString(octets);
        // A search from inside the first line, as after a refill.
        const char* const premiere_fin = static_cast<const char*>(std::memchr(tampon.debut, '\n', octets.size()));
        const char* const recherche = premiere_fin ? premiere_fin : tampon.fin;
        const S_LIGNE_TROUVEE simple = cherche_simplement(tampon.debut, recherche, tampon.fin);
        for (const S_NOYAU& noyau : noyaux()) {
            const S_LIGNE_TROUVEE trouvee = noyau.cherche(tampon.debut, recherche, tampon.fin);
            ASSERT_EQ(trouvee.ligne, simple.ligne) << noyau.nom << ": " << ::testing::PrintToString(octets);
            ASSERT_EQ(trouvee.fin_de_ligne, simple.fin_de_ligne)
                << noyau.nom << ": " << ::testing::PrintToString(octets);
        }
    }
}

}  // namespace
