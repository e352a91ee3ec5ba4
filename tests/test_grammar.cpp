// The scenario grammar: per-file trees, time values and parse errors.
#include "grammar.hpp"
#include "scanner.h"
#include "test_support.h"
#include "trees.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Analyse {
    int resultat;
    std::string arbre;
    std::string erreurs;
};

// The tree is described unless asked not to (very deep trees).
Analyse analyse(const std::string& contenu, bool decrire = true)
{
    FILE* flux = fmemopen(const_cast<char*>(contenu.data()), contenu.size(), "r");
    relance_lecture(flux);
    rapport_courant.u_elt = nullptr;
    ::testing::internal::CaptureStderr();
    Analyse a;
    a.resultat = analyse_rod();
    a.erreurs = ::testing::internal::GetCapturedStderr();
    a.arbre = decrire ? decrit(rapport_courant) : "";
    detruit_rapport(&rapport_courant);
    std::fclose(flux);
    return a;
}

const char ERREUR_SYNTAXE[] = "yyerror: syntax error\n";
const char DEBORDEMENT[] = "yyerror: yacc stack overflow\n";
const char AVERTISSEMENT[] = "Unable to find message name. Please contact your administrative.\n";

struct CasGrammaire {
    const char* nom;
    std::string contenu;
    std::string arbre;
    std::string erreurs;
};

const CasGrammaire cas_grammaire[] = {
    {"sans ligne codee", "log line\nanother\n", "", ""},
    {"scenario minimal", "DS \"ignored\" \"x\"\nFS \"scen\" \"42\"\n", "SCENARIO scen [42]\n", ""},
    {"blocs de debut, corps et terminaison",
     "XI\nSN \"s1\" \"x\" \"10\" \"2\"\nCH\nYI\nDS\nPT \"p1\" \"x\" \"7\"\nFS \"S\" \"1\"\nDT\nPT \"p2\" \"x\" \"8\"\nYT\n",
     "SCENARIO S [1]\n  SEND s1 [12]\n  PRINT p1 [7]\n  PRINT p2 [8]\n", ""},
    {"bloc d'exception",
     "XI\nSN \"s1\" \"x\" \"10\" \"2\"\nCH\nYI\nDS\nPT \"p1\" \"x\" \"7\"\nFS \"S\" \"1\"\nXE\nPT \"p2\" \"x\" \"8\"\nFE\n",
     "SCENARIO S [1]\n  SEND s1 [12]\n  PRINT p1 [7]\n  PRINT p2 [8]\n", ""},
    {"blocs vides", "XI\nYI\nDS\nFS \"S\" \"\"\nDT\nYT\nXI\nYI\nDS\nFS \"T\" \"\"\nXE\nFE\n",
     "SCENARIO S []\nSCENARIO T []\n", ""},
    {"waittil avec blocs EV et DX",
     "DS\nDW \"w\" \"x\" \"30\"\nEV \"e\" \"m1\" \"5\"\nCH\nDX\nCH\nEV \"e\" \"m2\" \"6\"\nDW \"w2\"\nPT \"p\"\nFS \"S\" \"1\"\n",
     "SCENARIO S [1]\n  WAITTIL w\n    MESSAGE m1 [35]\n    MESSAGE m2 [36]\n  WAITTIL w2\n  PRINT p []\n", ""},
    {"procedures imbriquees et vides",
     "DS\nDP \"outer\"\nDP \"inner\"\nSN \"a\" \"x\" \"1\" \"1\"\nFP\nFP\nDP \"empty\"\nFP\nFS \"S\" \"1\"\n",
     "SCENARIO S [1]\n  PROCEDURE outer\n    PROCEDURE inner\n      SEND a [1]\n  PROCEDURE empty\n", ""},
    {"scenarios imbriques",
     "DS\nPT \"a\"\nXI\nYI\nDS\nPT \"b\"\nFS \"inner\" \"2\"\nDT\nYT\nPT \"c\"\nFS \"outer\" \"1\"\n",
     "SCENARIO outer [1]\n  PRINT a []\n  SCENARIO inner [2]\n    PRINT b []\n  PRINT c []\n", ""},
    {"libelle de message de repli",
     "DS\nDW \"w\"\nEV \"fallback\" \"?\" \"1\"\nEV \"unused\" \"\" \"2\"\nFS \"S\" \"1\"\n",
     "SCENARIO S [1]\n  WAITTIL w\n    MESSAGE fallback [1]\n    MESSAGE  [2]\n", ""},
    {"SEND sans nom de message", "DS\nSN \"?\" \"x\" \"1\" \"2\"\nFS \"S\" \"1\"\n", "SCENARIO S [1]\n  SEND ? [2]\n",
     AVERTISSEMENT},
    {"base de temps",
     "DS\nSN \"t\" \"x\" \"100\" \"0\"\nCH\nSN \"a\" \"x\" \"1\" \"25\"\nSN \"b\" \"x\" \"2\" \"none\"\nSN \"c\" \"x\" \"3\" \"-5\"\n"
     "PT \"p\" \"x\" \"12abc\"\nFS \"S\" \"1\"\n",
     "SCENARIO S [1]\n  SEND t [100]\n  SEND a [125]\n  SEND b [100]\n  SEND c [95]\n  PRINT p [12abc]\n", ""},
    // A CH line under an instruction counts from the latest DW or SN line
    // scanned, even when that is the instruction after it in the file.
    {"base de temps et ligne CH sous un SEND",
     "DS\nSN \"a\" \"x\" \"10\" \"1\"\nCH\nCH\nSN \"b\" \"x\" \"50\" \"1\"\nCH\nFS \"S\" \"1\"\n",
     "SCENARIO S [1]\n  SEND a [11]\n  SEND b [51]\n", ""},
    {"temps qui deborde 32 bits", "DS\nSN \"t\" \"x\" \"2147483647\" \"0\"\nCH\nSN \"a\" \"x\" \"0\" \"1\"\nFS \"S\" \"1\"\n",
     "SCENARIO S [1]\n  SEND t [2147483647]\n  SEND a [-2147483648]\n", ""},
    {"FS sans DS apres deux scenarios", "DS\nFS \"a\" \"1\"\nDS\nFS \"b\" \"2\"\nFS \"c\" \"3\"\nDS\nFS \"d\" \"4\"\n",
     "SCENARIO a [1]\nSCENARIO b [2]\n", ERREUR_SYNTAXE},
    {"YT dans un corps", "DS\nFS \"a\" \"1\"\nDS\nYT\nFS \"b\" \"2\"\n", "", ERREUR_SYNTAXE},
    {"terminaison puis exception", "DS\nFS \"a\" \"1\"\nDS\nFS \"b\" \"2\"\nDT\nYT\nXE\nFE\n",
     "SCENARIO a [1]\nSCENARIO b [2]\n", ERREUR_SYNTAXE},
    {"premiere ligne CH", "CH\nDS\nFS \"a\" \"1\"\n", "", ERREUR_SYNTAXE},
    {"fin de fichier dans un corps", "DS\nPT \"a\"\n", "", ERREUR_SYNTAXE},
    {"fin de fichier dans un bloc de debut", "XI\nPT \"a\"\n", "", ERREUR_SYNTAXE},
    {"avertissement avant l'erreur", "DS\nSN \"?\" \"x\" \"1\" \"2\"\nYT\n", "",
     std::string(AVERTISSEMENT) + ERREUR_SYNTAXE},
};

TEST(Grammaire, TableDesCas)
{
    for (const CasGrammaire& cas : cas_grammaire) {
        base_temps = dernier_temps = 0;
        const Analyse a = analyse(cas.contenu);
        EXPECT_EQ(a.arbre, cas.arbre) << cas.nom;
        EXPECT_EQ(a.erreurs, cas.erreurs) << cas.nom;
        EXPECT_EQ(a.resultat, cas.erreurs.find("yyerror") == std::string::npos ? 0 : 1) << cas.nom;
    }
}

TEST(Grammaire, ListesLonguesSansLimite)
{
    const int n = 20000;
    const Analyse scenarios = analyse(repete("DS\nFS \"s\" \"1\"\n", n));
    EXPECT_EQ(scenarios.erreurs, "");
    EXPECT_EQ(scenarios.arbre, repete("SCENARIO s [1]\n", n));

    const Analyse waittil =
        analyse("DS\nDW \"w\"\n" + repete("EV \"e\" \"m\" \"1\"\nCH\nDX\n", n) + "FS \"S\" \"1\"\n");
    EXPECT_EQ(waittil.erreurs, "");
    EXPECT_EQ(waittil.arbre, "SCENARIO S [1]\n  WAITTIL w\n" + repete("    MESSAGE m [1]\n", n));

    const Analyse instructions = analyse("DS\nDP \"p\"\n" + repete("SN \"a\" \"x\" \"1\" \"2\"\nCH\nPT \"b\"\n", n) + "FP\nFS \"S\" \"1\"\n");
    EXPECT_EQ(instructions.erreurs, "");
    EXPECT_EQ(instructions.resultat, 0);
}

TEST(Grammaire, ImbricationProfonde)
{
    const int profondeur = 10000;
    const Analyse scenarios =
        analyse(repete("DS\n", profondeur) + repete("FS \"s\" \"1\"\n", profondeur), false);
    EXPECT_EQ(scenarios.erreurs, "");
    EXPECT_EQ(scenarios.resultat, 0);

    const Analyse procedures =
        analyse("DS\n" + repete("DP \"p\"\n", profondeur) + repete("FP\n", profondeur) + "FS \"S\" \"1\"\n", false);
    EXPECT_EQ(procedures.erreurs, "");
    EXPECT_EQ(procedures.resultat, 0);
}

TEST(Grammaire, ImbricationTropProfonde)
{
    // Nothing of the file is kept, and what was built is freed.
    const int trop = 200000;
    const Analyse a = analyse("DS\nFS \"kept?\" \"1\"\n" + repete("DS\nPT \"p\"\n", trop));
    EXPECT_EQ(a.erreurs, DEBORDEMENT);
    EXPECT_EQ(a.resultat, 1);
    EXPECT_EQ(a.arbre, "");
}

}  // namespace
