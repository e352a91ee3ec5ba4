// The report line scanner: tokens, their texts and the time variables.
#include "grammar.hpp"
#include "scanner.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

const char* nom_token(int token)
{
    static const char* const noms[] = {"CH", "DP", "DS", "DT", "DW", "SN", "DX", "EV",
                                       "FE", "FP", "FS", "PT", "XE", "XI", "YI", "YT"};
    return token >= TOKEN_CH && token <= TOKEN_YT ? noms[token - TOKEN_CH] : "?";
}

bool porte_une_valeur(int token)
{
    return token == TOKEN_DP || token == TOKEN_DW || token == TOKEN_SN || token == TOKEN_EV ||
           token == TOKEN_FS || token == TOKEN_PT;
}

// Every token of the stream, one per line: its name, its text when it has
// one, and the time variables after it.
std::string lit_tout(FILE* flux)
{
    relance_lecture(flux);
    std::string resultat;
    while (const int token = lit_token()) {
        resultat += nom_token(token);
        if (porte_une_valeur(token)) {
            resultat += std::string(" [") + valeur_token + "]";
            std::free(valeur_token);
        }
        resultat += " " + std::to_string(dernier_temps) + "/" + std::to_string(base_temps) + "\n";
    }
    return resultat;
}

std::string lit_texte(const std::string& contenu)
{
    FILE* flux = fmemopen(const_cast<char*>(contenu.data()), contenu.size(), "r");
    const std::string resultat = lit_tout(flux);
    std::fclose(flux);
    return resultat;
}

class Scanner : public ::testing::Test {
protected:
    // The time variables carry over by design; each test starts from 0.
    void SetUp() override { dernier_temps = base_temps = 0; }
};

struct CasScanner {
    const char* nom;
    std::string contenu;
    std::string attendu;
};

const CasScanner cas_scanner[] = {
    {"vide", "", ""},
    {"sans ligne codee", "hello\nworld\n\n\n", ""},
    {"tous les codes",
     "CH\nDP\nDS\nDT\nDW\nSN\nDX\nEV\nFE\nFP\nFS\nPT\nXE\nXI\nYI\nYT\n",
     "CH 0/0\nDP [DP] 0/0\nDS 0/0\nDT 0/0\nDW [DW] 0/0\nSN [SN] 0/0\nDX 0/0\nEV [EV] 0/0\nFE 0/0\nFP 0/0\n"
     "FS [FS] 0/0\nPT [PT] 0/0\nXE 0/0\nXI 0/0\nYI 0/0\nYT 0/0\n"},
    {"code suivi de lettres", "CHANGE\nDPS \"p\"\n", "CH 0/0\nDP [DPS \"p\"] 0/0\n"},
    {"codes decales ou en minuscules", " DS\n\tDS\nds\nDs\nD\n", ""},
    {"retour chariot garde", "PT \"a\" \"b\" \"1\"\r\n", "PT [PT \"a\" \"b\" \"1\"\r] 0/0\n"},
    {"NUL dans une ligne codee", std::string("PT \"a\0b\"\nDS\n", 12), "PT [PT \"a] 0/0\nDS 0/0\n"},
    {"NUL en tete de ligne", std::string("\0DS\nFS\n", 7), "FS [FS] 0/0\n"},
    {"derniere ligne sans fin de ligne", "DS\nPT \"x\"", "DS 0/0\n"},
    {"temps des lignes DW, SN et CH",
     "CH\nDW \"w\" \"x\" \"12abc\"\nCH\nSN \"s\" \"x\" \" -7\" \"1\"\nEV\nCH\nSN \"s\" \"x\" \"none\"\nCH\n",
     "CH 0/0\nDW [DW \"w\" \"x\" \"12abc\"] 12/0\nCH 12/12\nSN [SN \"s\" \"x\" \" -7\" \"1\"] -7/12\nEV [EV] -7/12\n"
     "CH -7/-7\nSN [SN \"s\" \"x\" \"none\"] 0/-7\nCH 0/0\n"},
    {"temps aux limites",
     "SN \"a\" \"x\" \"2147483648\"\nCH\nSN \"a\" \"x\" \"99999999999999999999\"\n",
     "SN [SN \"a\" \"x\" \"2147483648\"] -2147483648/0\nCH -2147483648/-2147483648\n"
     "SN [SN \"a\" \"x\" \"99999999999999999999\"] -1/-2147483648\n"},
};

TEST_F(Scanner, TableDesCas)
{
    for (const CasScanner& cas : cas_scanner) {
        dernier_temps = base_temps = 0;
        EXPECT_EQ(lit_texte(cas.contenu), cas.attendu) << cas.nom;
    }
}

TEST_F(Scanner, LigneCodeeTresLongue)
{
    const std::string longue = "PT \"" + std::string(100000, 'x') + "\"";
    const std::string sans_code(100000, 'y');
    EXPECT_EQ(lit_texte("DS\n" + sans_code + "\n" + longue + "\nFS\n"),
              "DS 0/0\nPT [" + longue + "] 0/0\nFS [FS] 0/0\n");
}

TEST_F(Scanner, LignesAuxBordsDesBlocsDeLecture)
{
    // Lines that straddle every position of the 8192-byte reads.
    std::string contenu, attendu;
    for (int i = 0; contenu.size() < 40000; ++i) {
        const std::string ligne = "PT \"" + std::string(size_t(i % 97), 'p') + "\"";
        contenu += ligne + "\n" + std::string(size_t(i % 13), 'z') + "\n";
        attendu += "PT [" + ligne + "] 0/0\n";
    }
    EXPECT_EQ(lit_texte(contenu), attendu);
}

TEST_F(Scanner, DeuxFluxALaSuite)
{
    // What is left of the first stream is dropped; the times carry over.
    const std::string premier = "SN \"a\" \"x\" \"40\"\nCH\nDS\nPT \"never read\"\n";
    FILE* flux = fmemopen(const_cast<char*>(premier.data()), premier.size(), "r");
    relance_lecture(flux);
    ASSERT_EQ(lit_token(), TOKEN_SN);
    std::free(valeur_token);
    ASSERT_EQ(lit_token(), TOKEN_CH);
    ASSERT_EQ(lit_token(), TOKEN_DS);
    std::fclose(flux);
    EXPECT_EQ(lit_texte("CH\nDS\n"), "CH 40/40\nDS 40/40\n");
}

TEST_F(Scanner, ValeurInchangeeParLesTokensSansValeur)
{
    const std::string contenu = "PT \"a\"\nDS\n";
    FILE* flux = fmemopen(const_cast<char*>(contenu.data()), contenu.size(), "r");
    relance_lecture(flux);
    ASSERT_EQ(lit_token(), TOKEN_PT);
    char* const texte_pt = valeur_token;
    ASSERT_EQ(lit_token(), TOKEN_DS);
    EXPECT_EQ(valeur_token, texte_pt);
    EXPECT_EQ(lit_token(), 0);
    std::free(texte_pt);
    std::fclose(flux);
}

TEST(ScannerDeathTest, ErreurDeLecture)
{
    EXPECT_EXIT(
        {
            FILE* repertoire = std::fopen(repertoire_temporaire().c_str(), "r");
            relance_lecture(repertoire);
            lit_token();
        },
        ::testing::ExitedWithCode(2), "^input in flex scanner failed\n$");
}

}  // namespace
