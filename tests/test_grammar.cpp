// The scenario grammar: per-file trees, time values and parse messages.
#include "grammar.hpp"
#include "scanner.h"
#include "test_support.h"
#include "trees.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <string>
#include <unistd.h>

namespace {

// Compared byte for byte with the parser's messages. It lacks "yyerror", so a case with this text
// alone still expects result 0.
const char AVERTISSEMENT[] = "Unable to find message name. Please contact your administrative.\n";

struct Analyse {
    int resultat;
    std::string arbre;
    std::string messages;
    // The elements whose value waits for the times carried into the file.
    std::string a_resoudre;
    // The times of the file at its end, latest/base.
    std::string temps_de_fin;
    // Where a stopped parse stopped, and the own times kept (label time).
    std::string arret;
    std::string temps_propres;
};

// How a file is parsed: runs of leaf lines or one token per line, own times
// kept or not.
struct Mode {
    bool suites = true;
    bool temps_propres = false;
};

// The parse of the open file from its start with the reader given
// (borrowed, kept), as the loader runs it for file numero of nb_rods. The
// tree is described unless asked not to (very deep trees).
Analyse analyse_fichier(int fichier, S_LECTEUR_ROD* lecteur, bool decrire, T_ENTIER_POSITIF numero,
                        T_ENTIER_POSITIF nb_rods, Mode mode)
{
    static const std::string avertissement = AVERTISSEMENT;
    lseek(fichier, 0, SEEK_SET);
    relance_lecture(lecteur, fichier);
    S_ANALYSE_ROD etat{};
    etat.lecteur = lecteur;
    lecteur->magasin = magasin_des_essais();
    etat.numero = numero;
    etat.nb_rods = nb_rods;
    etat.avertissement = &avertissement;
    etat.regroupement.actif = mode.suites;
    etat.garde_temps_propres = mode.temps_propres;
    Analyse a;
    a.resultat = analyse_rod(&etat);
    a.messages = etat.messages;
    a.arbre = decrire ? decrit(etat.rapport_courant.racine, nb_rods) : "";
    for (const S_TEMPS_A_RESOUDRE& attente : etat.a_resoudre)
        a.a_resoudre += std::string(attente.elt->label) + " " +
                        decrit(S_TEMPS_ROD{attente.elt->valeur, attente.origine}) + "\n";
    // The times the loader carries into the next file.
    const S_TEMPS_FICHIER fin = etat.vu.temps_de_fin;
    a.temps_de_fin = decrit(fin.dernier) + "/" + decrit(fin.base);
    a.arret = etat.arretee ? "stopped at " + std::to_string(etat.octet_arret) : "";
    for (const S_TEMPS_PROPRE& propre : etat.temps_propres)
        a.temps_propres += std::string(propre.elt->label) + " " + std::to_string(propre.temps) + "\n";
    detruit_rapport(&etat.rapport_courant);
    return a;
}

// The parse of a file holding the bytes given, with a reader of its own.
Analyse analyse(const std::string& contenu, bool decrire = true, T_ENTIER_POSITIF numero = 0,
                T_ENTIER_POSITIF nb_rods = 1, Mode mode = Mode())
{
    const int fichier = open(fichier_temporaire(contenu).c_str(), O_RDONLY);
    S_LECTEUR_ROD lecteur = lecteur_vide();
    const Analyse a = analyse_fichier(fichier, &lecteur, decrire, numero, nb_rods, mode);
    libere_lecteur(&lecteur);
    close(fichier);
    return a;
}

// The "yyerror" prefix matters: TableDesCas looks for it to decide which result a case expects.
const char ERREUR_SYNTAXE[] = "yyerror: syntax error\n";
const char DEBORDEMENT[] = "yyerror: yacc stack overflow\n";

// There is no field for the expected result, since it follows from messages.
struct CasGrammaire {
    const char* nom;
    std::string contenu;
    std::string arbre;
    std::string messages;
};

// SEND and MESSAGE values add the base set by a CH line: after t at 100 and CH, "25" gives 125,
// "none" 100 and "-5" 95. PRINT takes its own time unshifted, so "12abc" gives 12. A CH just below
// an SN counts for it too: 10 + 2 = 12. An error between scenarios keeps the finished ones, while
// an error inside an open one leaves an empty tree, even if a scenario was complete before it.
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
     "SCENARIO S [0]\nSCENARIO T [0]\n", ""},
    {"waittil avec blocs EV et DX",
     "DS\nDW \"w\" \"x\" \"30\"\nEV \"e\" \"m1\" \"5\"\nCH\nDX\nCH\nEV \"e\" \"m2\" \"6\"\nDW \"w2\"\nPT \"p\"\nFS \"S\" \"1\"\n",
     "SCENARIO S [1]\n  WAITTIL w\n    MESSAGE m1 [35]\n    MESSAGE m2 [36]\n  WAITTIL w2\n  PRINT p [0]\n", ""},
    {"procedures imbriquees et vides",
     "DS\nDP \"outer\"\nDP \"inner\"\nSN \"a\" \"x\" \"1\" \"1\"\nFP\nFP\nDP \"empty\"\nFP\nFS \"S\" \"1\"\n",
     "SCENARIO S [1]\n  PROCEDURE outer\n    PROCEDURE inner\n      SEND a [1]\n  PROCEDURE empty\n", ""},
    {"scenarios imbriques",
     "DS\nPT \"a\"\nXI\nYI\nDS\nPT \"b\"\nFS \"inner\" \"2\"\nDT\nYT\nPT \"c\"\nFS \"outer\" \"1\"\n",
     "SCENARIO outer [1]\n  PRINT a [0]\n  SCENARIO inner [2]\n    PRINT b [0]\n  PRINT c [0]\n", ""},
    {"libelle de message de repli",
     "DS\nDW \"w\"\nEV \"fallback\" \"?\" \"1\"\nEV \"unused\" \"\" \"2\"\nFS \"S\" \"1\"\n",
     "SCENARIO S [1]\n  WAITTIL w\n    MESSAGE fallback [1]\n    MESSAGE  [2]\n", ""},
    {"SEND sans nom de message", "DS\nSN \"?\" \"x\" \"1\" \"2\"\nFS \"S\" \"1\"\n", "SCENARIO S [1]\n  SEND ? [2]\n",
     AVERTISSEMENT},
    // Only a label of exactly "?" is unnamed.
    {"SEND nomme ?x ou ??", "DS\nSN \"?x\" \"x\" \"1\" \"2\"\nSN \"??\" \"x\" \"1\" \"3\"\nFS \"S\" \"1\"\n",
     "SCENARIO S [1]\n  SEND ?x [2]\n  SEND ?? [3]\n", ""},
    {"base de temps",
     "DS\nSN \"t\" \"x\" \"100\" \"0\"\nCH\nSN \"a\" \"x\" \"1\" \"25\"\nSN \"b\" \"x\" \"2\" \"none\"\nSN \"c\" \"x\" \"3\" \"-5\"\n"
     "PT \"p\" \"x\" \"12abc\"\nFS \"S\" \"1\"\n",
     "SCENARIO S [1]\n  SEND t [100]\n  SEND a [125]\n  SEND b [100]\n  SEND c [95]\n  PRINT p [12]\n", ""},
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
        const Analyse a = analyse(cas.contenu);
        EXPECT_EQ(a.arbre, cas.arbre) << cas.nom;
        EXPECT_EQ(a.messages, cas.messages) << cas.nom;
        // The search covers the whole text, so a warning followed by a syntax error still expects
        // 1.
        EXPECT_EQ(a.resultat, cas.messages.find("yyerror") == std::string::npos ? 0 : 1) << cas.nom;
    }
}

// The times a file takes from the files before it: the values that wait for
// them, and the file's own times at its end as the parser has seen them.
struct CasTemps {
    const char* nom;
    std::string contenu;
    std::string a_resoudre;
    std::string temps_de_fin;
};

// In the expected text, "b" is the inherited base and "d" the inherited latest time. An SN at 10
// without CH gives "10/b+0": its own latest time, but a base still inherited. A leading CH turns
// the inherited latest time into the base, hence "d+0/d+0".
const CasTemps cas_temps[] = {
    {"SEND avant toute ligne CH", "DS\nSN \"a\" \"x\" \"10\" \"3\"\nFS \"S\" \"1\"\n", "a b+3\n", "10/b+0"},
    {"MESSAGE avant toute ligne CH", "DS\nDW \"w\"\nEV \"e\" \"m\" \"5\"\nFS \"S\" \"1\"\n", "m b+5\n", "0/b+0"},
    {"apres une ligne CH",
     "DS\nSN \"a\" \"x\" \"10\" \"1\"\nCH\nSN \"b\" \"x\" \"20\" \"2\"\nFS \"S\" \"1\"\n", "", "20/10"},
    {"sans ligne DW ni SN", "DS\nPT \"p\"\nFS \"S\" \"1\"\n", "", "d+0/b+0"},
    // The line read ahead after CH lines does not count when the parse
    // stops at them.
    {"arret sur une ligne CH", "CH\nSN \"a\" \"x\" \"7\" \"1\"\n", "", "d+0/d+0"},
    {"arret apres des lignes CH", "DS\nSN \"a\" \"x\" \"10\" \"1\"\nCH\nSN \"b\" \"x\" \"20\" \"1\"\nYT\n", "",
     "20/10"},
};

// Messages and result are not compared, because the last two cases stop on a syntax error and only
// their times matter here.
TEST(Grammaire, TempsHerites)
{
    for (const CasTemps& cas : cas_temps) {
        const Analyse a = analyse(cas.contenu);
        EXPECT_EQ(a.a_resoudre, cas.a_resoudre) << cas.nom;
        EXPECT_EQ(a.temps_de_fin, cas.temps_de_fin) << cas.nom;
    }
}

TEST(Grammaire, ColonneDuFichier)
{
    // File 1 of 3 fills the middle column and leaves its neighbours empty. No CH precedes the
    // SEND, so the tree shows just its own 5 although the base is still to come.
    EXPECT_EQ(analyse("DS\nDP \"P\"\nSN \"a\" \"x\" \"1\" \"5\"\nFP\nFS \"S\" \"1\"\n", true, 1, 3).arbre,
              "SCENARIO S [,1,]\n  PROCEDURE P\n    SEND a [,5,]\n");
}

TEST(Grammaire, ListesLonguesSansLimite)
{
    // Siblings must not use up parser stack: a list that kept an entry per item would risk the
    // overflow message. The items are identical, so comparing trees catches a lost or repeated
    // one, not a changed order.
    const int n = 20000;
    const Analyse scenarios = analyse(repete("DS\nFS \"s\" \"1\"\n", n));
    EXPECT_EQ(scenarios.messages, "");
    EXPECT_EQ(scenarios.arbre, repete("SCENARIO s [1]\n", n));

    // The DW line has no time and no DW or SN follows, so the base stays 0 however many CH lines
    // pass, and every message keeps the value 1.
    const Analyse waittil =
        analyse("DS\nDW \"w\"\n" + repete("EV \"e\" \"m\" \"1\"\nCH\nDX\n", n) + "FS \"S\" \"1\"\n");
    EXPECT_EQ(waittil.messages, "");
    EXPECT_EQ(waittil.arbre, "SCENARIO S [1]\n  WAITTIL w\n" + repete("    MESSAGE m [1]\n", n));

    // The third kind of list, instructions inside a procedure. Its tree is not compared, only that
    // the parse ends without a message.
    const Analyse instructions = analyse("DS\nDP \"p\"\n" + repete("SN \"a\" \"x\" \"1\" \"2\"\nCH\nPT \"b\"\n", n) + "FP\nFS \"S\" \"1\"\n");
    EXPECT_EQ(instructions.messages, "");
    EXPECT_EQ(instructions.resultat, 0);
}

TEST(Grammaire, ImbricationProfonde)
{
    // Each DS stays open until its FS, so the parser holds 10000 unfinished scenarios at once.
    // This depth must pass, while the 200000 of the next test must overflow.
    const int profondeur = 10000;
    const Analyse scenarios =
        analyse(repete("DS\n", profondeur) + repete("FS \"s\" \"1\"\n", profondeur), false);
    EXPECT_EQ(scenarios.messages, "");
    EXPECT_EQ(scenarios.resultat, 0);

    // Procedures nest through their own lines inside a single scenario, so their depth is tried
    // separately.
    const Analyse procedures =
        analyse("DS\n" + repete("DP \"p\"\n", profondeur) + repete("FP\n", profondeur) + "FS \"S\" \"1\"\n", false);
    EXPECT_EQ(procedures.messages, "");
    EXPECT_EQ(procedures.resultat, 0);
}

// Runs of leaf lines against one token per line: every place a run can
// start, stop or meet an error, each file parsed both ways must give the
// same tree, messages, stop, own times and times at the end.
const char* const avants[] = {
    "",  // the top level: no instruction may stand there
    "DS\n",
    "XI\n",
    "DS\nDP \"p\"\n",
    "DS\nDW \"w0\" \"x\" \"7\"\n",
    "DS\nEV \"s\" \"m0\" \"1\"\n",
    "DS\nFS \"a\" \"1\"\nDT\n",
    "DS\nFS \"a\" \"1\"\nXE\n",
    "XI\nYI\n",
    "DS\nDS\nFS \"in\" \"2\"\n",
};
const char* const feuilles[] = {
    "SN \"s\" \"x\" \"100\" \"5\"\n",
    "SN \"?\" \"x\" \"2147483647\" \"1\"\n",
    "PT \"p\" \"x\" \"12abc\"\n",
    "DW \"w\" \"x\" \"-30\"\n",
    "EV \"src\" \"?\" \"3\"\n",
    "EV \"src\" \"m\" \"4\"\n",
    "DX\n",
    "CH\n",
    "CH\r\nCH\n",
    "log line\n",
};
const char* const apres[] = {
    "", "FS \"S\" \"1\"\n", "FP\nFS \"S\" \"1\"\n", "YI\nDS\nFS \"S\" \"1\"\n", "YT\n", "FE\n",
    "DP \"q\"\nFP\nFS \"S\" \"1\"\n", "PT \"cut", "DS\nFS \"S\" \"1\"\n",
};

// One file in memory, written anew for each content, and one reader for
// every parse: the table's tens of thousands of files cost no more than
// their bytes.
struct S_BANC {
    int fichier = memfd_create("report", MFD_CLOEXEC);
    S_LECTEUR_ROD lecteur = lecteur_vide();
    ~S_BANC()
    {
        libere_lecteur(&lecteur);
        close(fichier);
    }
};

void compare_les_deux_analyses(S_BANC* banc, const std::string& contenu, bool temps_propres)
{
    ASSERT_EQ(ftruncate(banc->fichier, 0), 0);
    ASSERT_EQ(pwrite(banc->fichier, contenu.data(), contenu.size(), 0), ssize_t(contenu.size()));
    Mode suites, lignes;
    suites.temps_propres = lignes.temps_propres = temps_propres;
    lignes.suites = false;
    const Analyse a = analyse_fichier(banc->fichier, &banc->lecteur, true, 0, 1, suites);
    const Analyse b = analyse_fichier(banc->fichier, &banc->lecteur, true, 0, 1, lignes);
    EXPECT_EQ(a.resultat, b.resultat) << contenu;
    EXPECT_EQ(a.arbre, b.arbre) << contenu;
    EXPECT_EQ(a.messages, b.messages) << contenu;
    EXPECT_EQ(a.a_resoudre, b.a_resoudre) << contenu;
    EXPECT_EQ(a.temps_de_fin, b.temps_de_fin) << contenu;
    EXPECT_EQ(a.arret, b.arret) << contenu;
    EXPECT_EQ(a.temps_propres, b.temps_propres) << contenu;
}

TEST(Grammaire, SuitesDeFeuillesCommeLigneParLigne)
{
    S_BANC banc;
    ASSERT_GE(banc.fichier, 0);
    const size_t nb = sizeof feuilles / sizeof feuilles[0];
    for (const char* avant : avants)
        for (const char* fin : apres)
            for (size_t i = 0; i < nb; ++i)
                for (size_t j = 0; j <= nb; ++j)
                    for (size_t k = 0; k <= nb; k += 3) {
                        std::string contenu = std::string(avant) + feuilles[i];
                        if (j < nb)
                            contenu += feuilles[j];
                        if (k < nb)
                            contenu += feuilles[k];
                        compare_les_deux_analyses(&banc, contenu + fin, (i + j) % 2 == 0);
                    }
}

TEST(Grammaire, SuitesDansUnePileProfonde)
{
    // Near the stack's limit the runs go line by line: the overflow comes at
    // the same line, also where a run's lines would have needed a few
    // entries more than the run (from 49997 on here).
    for (int profondeur = 49994; profondeur < 50000; ++profondeur) {
        const std::string contenu = repete("DS\n", profondeur) + "SN \"s\" \"x\" \"1\" \"2\"\nCH\n" +
                                    repete("DW \"w\"\nEV \"e\" \"m\" \"1\"\nCH\n", 3) + "FS \"s\" \"1\"\n";
        Mode lignes;
        lignes.suites = false;
        const Analyse a = analyse(contenu, false);
        const Analyse b = analyse(contenu, false, 0, 1, lignes);
        EXPECT_EQ(a.messages, b.messages) << profondeur;
        EXPECT_EQ(a.arret, b.arret) << profondeur;
    }
}

TEST(Grammaire, ImbricationTropProfonde)
{
    // Nothing of the file is kept, and what was built is freed.
    const int trop = 200000;
    // The first scenario is complete before the nesting begins, which shows that an overflow
    // discards finished scenarios too. The PT after each DS gives every open level an element to
    // free.
    const Analyse a = analyse("DS\nFS \"kept?\" \"1\"\n" + repete("DS\nPT \"p\"\n", trop));
    // Equality rather than a search: the overflow is reported once, with no syntax error after it.
    EXPECT_EQ(a.messages, DEBORDEMENT);
    EXPECT_EQ(a.resultat, 1);
    // Meaningful only because the description was left on; with it off, this string would be empty
    // whatever the parser kept.
    EXPECT_EQ(a.arbre, "");
}

}  // namespace
