// The program run as a user runs it: standard output, standard error and
// exit status.
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Usage cases compare this text byte for byte on standard error, so the escaped quotes and the
// final newline are part of what is checked.
const std::string USAGE = "Vorpex-I-USAGE : vexload -SEPARATOR=\"letters\" [-TITLE] rod_files\n";
const std::string MANQUANT = "/nonexistent/missing.rod";

// Builds the conditions from the output target and leaves the running to
// lance_dans_les_deux_modes. The default environment holds INSTALLATION alone, so a test that
// needs a language passes the whole environment itself, INSTALLATION included.
ResultatProgramme zirozev(const std::vector<std::string>& arguments,
                          const std::vector<std::string>& environnement = {INSTALLATION},
                          const std::string& sortie_vers = "")
{
    Conditions conditions;
    conditions.sortie_vers = sortie_vers;
    return lance_dans_les_deux_modes(ZIROZEV_PROGRAM, arguments, environnement, conditions);
}

// One run and what it must give. The output is compared whole, so an expected banner has to be
// written into sortie, unlike in the campaign table further down.
struct CasProgramme {
    const char* nom;
    std::vector<std::string> arguments;
    std::vector<std::string> environnement;
    std::string sortie;
    std::string erreurs;
    int statut;
};

// Runs the rows in order. The EXPECT macros do not stop at a mismatch, so the remaining rows still
// run, and cas.nom tells which one failed.
void verifie(const std::vector<CasProgramme>& table, const std::string& sortie_vers = "")
{
    for (const CasProgramme& cas : table) {
        const ResultatProgramme r = zirozev(cas.arguments, cas.environnement, sortie_vers);
        EXPECT_EQ(r.sortie, cas.sortie) << cas.nom;
        EXPECT_EQ(r.erreurs, cas.erreurs) << cas.nom;
        EXPECT_EQ(r.statut, cas.statut) << cas.nom;
    }
}

// A refused command line leaves standard output empty: the banner must not appear before the usage
// line. One argument is too few whether it is a file or an option, and option names must match in
// case.
TEST(Programme, LigneDUsage)
{
    verifie({
        {"sans argument", {}, {INSTALLATION}, "", USAGE, 1},
        {"un nom de fichier seul", {MANQUANT}, {INSTALLATION}, "", USAGE, 1},
        {"une option seule", {"-TITLE"}, {INSTALLATION}, "", USAGE, 1},
        {"option inconnue", {"-X", "-TITLE", MANQUANT}, {INSTALLATION}, "", USAGE, 1},
        {"option en minuscules", {"-title", MANQUANT}, {INSTALLATION}, "", USAGE, 1},
        {"separateur sans egal", {"-SEPARATOR", "-TITLE", MANQUANT}, {INSTALLATION}, "", USAGE, 1},
    });
}

// The installation is checked before the arguments. A run without arguments would otherwise end
// with the usage line and status 1, but here it gives the VORPEXDIR message and 255. An empty
// variable counts as an absent one.
TEST(Programme, RepertoireDInstallation)
{
    // The directory exists but has no lib/locale below it, so the message must come from the
    // missing subdirectory and quote the full path.
    const std::string nu = repertoire_temporaire();
    const std::string variable = "Fatal Error: please setup VORPEXDIR environment variable.\n";
    verifie({
        {"variable absente", {MANQUANT, MANQUANT}, {}, "", variable, 255},
        {"variable vide", {MANQUANT, MANQUANT}, {"VORPEXDIR="}, "", variable, 255},
        {"variable absente, usage", {}, {}, "", variable, 255},
        {"variable vide, usage", {"-X"}, {"VORPEXDIR="}, "", variable, 255},
        {"sans lib/locale", {}, {"VORPEXDIR=" + nu},
         "", "Fatal Error: directory doesn't exist '" + nu + "/lib/locale'\n", 255},
    });
}

// Files that cannot be opened are no error here: status 0 and nothing on standard error. The title
// line lists the names as given, and the separator goes between cells, so "a" and "b" with ";;"
// give TYPE;;LABEL;;a;;b. Options are recognised only ahead of the first file name: after one,
// -TITLE is taken as a file and no title line appears.
TEST(Programme, BandeauEtTitre)
{
    verifie({
        {"bandeau seul", {MANQUANT, MANQUANT}, {INSTALLATION}, BANDEAU, "", 0},
        {"locale sans catalogue", {MANQUANT, MANQUANT}, {INSTALLATION, "LANG=ja_JP.UTF-8"}, BANDEAU, "", 0},
        {"titre et fichier manquant", {"-TITLE", MANQUANT}, {INSTALLATION},
         BANDEAU + "TYPE\tLABEL\t" + MANQUANT + "\n", "", 0},
        {"titre sans fichier, point-virgule", {"-TITLE", "-SEPARATOR=;"}, {INSTALLATION}, BANDEAU + "TYPE;LABEL\n",
         "", 0},
        {"separateur de plusieurs caracteres", {"-TITLE", "-SEPARATOR=;;", "a", "b"}, {INSTALLATION},
         BANDEAU + "TYPE;;LABEL;;a;;b\n", "", 0},
        {"separateur vide", {"-SEPARATOR=", "-TITLE", "a", "b"}, {INSTALLATION}, BANDEAU + "TYPELABELab\n", "", 0},
        {"-TITLE apres un fichier est un fichier", {MANQUANT, "-TITLE"}, {INSTALLATION}, BANDEAU, "", 0},
    });
}

// Each accented letter is two bytes in UTF-8. A hexadecimal escape runs on through following
// hexadecimal digits; the n and r that come next are not such digits, so the literal needs no
// split there.
const std::string BANDEAU_FR_UTF8 =
    "Vorpex-I-STARTEXEC, produit de vexgen_fr G\xc3\xa9n\xc3\xa9rateur de rapports de charge " ZIROZEV_VERSION
    "\nVorpex-I-COPYRIGHT, copyright de xelpident_fr\n\n";

// The same text with each accented letter as the single byte e9, which shows that the program
// converts its messages to the output encoding.
const std::string BANDEAU_FR_LATIN1 =
    "Vorpex-I-STARTEXEC, produit de vexgen_fr G\xe9n\xe9rateur de rapports de charge " ZIROZEV_VERSION
    "\nVorpex-I-COPYRIGHT, copyright de xelpident_fr\n\n";

TEST(Programme, Catalogues)
{
    const std::string bandeau_de = "Vorpex-I-STARTEXEC, zirozev Lastberichtgenerator " ZIROZEV_VERSION
                                   "\nVorpex-I-COPYRIGHT, Copyright (C) 2026 The zirozev developers\n\n";
    verifie({
        // xelpident_ is asked before vexgen_, vexgen_ before zirozev_.
        {"trois catalogues", {MANQUANT, MANQUANT}, {INSTALLATION, "LANG=fr_FR.UTF-8"}, BANDEAU_FR_UTF8, "", 0},
        {"un seul catalogue", {MANQUANT, MANQUANT}, {INSTALLATION, "LANG=de_DE.UTF-8"}, bandeau_de, "", 0},
        {"codage ISO-8859-1", {MANQUANT, MANQUANT}, {INSTALLATION, "LANG=fr_FR.ISO-8859-1"}, BANDEAU_FR_LATIN1, "",
         0},
        // LC_ALL sets the encoding, LANG alone chooses the catalogue.
        {"LC_ALL choisit le codage", {MANQUANT, MANQUANT},
         {INSTALLATION, "LANG=fr_FR.UTF-8", "LC_ALL=fr_FR.ISO-8859-1"}, BANDEAU_FR_LATIN1, "", 0},
        {"LC_ALL ne choisit pas le catalogue", {MANQUANT, MANQUANT}, {INSTALLATION, "LC_ALL=fr_FR.UTF-8"}, BANDEAU,
         "", 0},
    });
}

// VORPEXDIR is in the locale's encoding: its bytes name the directory.
TEST(Programme, InstallationAuNomEnIso88591)
{
    // The byte e9 alone at the end of a name is not valid UTF-8. Reading or rebuilding the path in
    // that encoding would change it, and the catalogues behind the link would not be found.
    const std::string installation = repertoire_temporaire() + "/install\xe9";
    std::filesystem::create_directory_symlink(TEST_VORPEXDIR, installation);
    // This directory stays empty, so the run must fail, and the message has to give back the same
    // raw byte in the path.
    const std::string sans_locale = repertoire_temporaire() + "/vide\xe9";
    std::filesystem::create_directory(sans_locale);
    verifie({
        {"catalogues trouves", {MANQUANT, MANQUANT}, {"VORPEXDIR=" + installation, "LANG=fr_FR.ISO-8859-1"},
         BANDEAU_FR_LATIN1, "", 0},
        {"sans lib/locale", {}, {"VORPEXDIR=" + sans_locale, "LANG=fr_FR.ISO-8859-1"}, "",
         "Fatal Error: directory doesn't exist '" + sans_locale + "/lib/locale'\n", 255},
    });
}

TEST(Programme, BandeauBorne)
{
    // A translated title longer than the banner buffer is cut to fit it.
    const ResultatProgramme r = zirozev({MANQUANT, MANQUANT}, {INSTALLATION, "LANG=eo"});
    const std::string debut = "Vorpex-I-STARTEXEC, zirozev ";
    // The newline found is included by the + 1; without any newline, npos + 1 wraps to 0 and the
    // comparison fails on an empty string. After the prefix come 4094 letters and the newline,
    // 4095 bytes together, and the version that normally ends this line is cut off.
    EXPECT_EQ(r.sortie.substr(0, r.sortie.find('\n') + 1), debut + std::string(4095 - 1, 'L') + "\n");
    EXPECT_EQ(r.statut, 0);
}

// Writes to /dev/full fail for lack of space. The run must then report it on standard error and
// end with status 7, even when the banner is all there is to print.
TEST(Programme, SortieStandardInutilisable)
{
    const std::string fichier = fichier_temporaire("VEX_\nDS\nFS \"scenario\" \"1\"\n");
    // With 5000 letters the separator makes a single formatted piece too long, and the message
    // then names the format concerned. With a short separator the parentheses stay empty, so the
    // two failures can be told apart.
    const std::string long_separateur = "-SEPARATOR=" + std::string(5000, ';');
    const std::string message_sans_format = "FATAL ERROR on printf (),\n Please contact your administrative.\n";
    verifie({
        {"bandeau seul", {MANQUANT, MANQUANT}, {INSTALLATION}, "", message_sans_format, 7},
        {"titre et lignes", {"-TITLE", fichier}, {INSTALLATION}, "", message_sans_format, 7},
        {"ligne de titre trop longue", {"-TITLE", long_separateur, fichier}, {INSTALLATION}, "",
         "FATAL ERROR on printf (TYPE%sLABEL),\n Please contact your administrative.\n", 7},
        {"case de libelle trop longue", {long_separateur, fichier, fichier}, {INSTALLATION}, "",
         "FATAL ERROR on printf (%s%s),\n Please contact your administrative.\n", 7},
        {"message traduit", {"-TITLE", long_separateur, fichier}, {INSTALLATION, "LANG=fr_FR.UTF-8"}, "",
         "ERREUR FATALE sur printf (TYPE%sLABEL),\n Contactez votre administrateur.\n", 7},
    },
           "/dev/full");
    // Here standard output is closed rather than full. The message and the status must be the same
    // as for /dev/full.
    const ResultatProgramme ferme = zirozev({"-TITLE", fichier}, {INSTALLATION}, "-");
    EXPECT_EQ(ferme.erreurs, message_sans_format);
    EXPECT_EQ(ferme.statut, 7);
}

}  // namespace

namespace {

// A run over report files given by their content; a null content names a
// file that does not exist.
struct CasCampagne {
    const char* nom;
    std::vector<std::string> options;
    std::vector<const char*> fichiers;
    std::string lignes;  // standard output after the banner
    std::string erreurs;
};

// Puts the options first, then one argument per file, since options after a file name would be
// read as files. Status 0 is required of all rows, which is why the table has no field for it. A
// row needs at least two arguments, or the program answers with the usage line.
void verifie_campagnes(const std::vector<CasCampagne>& table)
{
    for (const CasCampagne& cas : table) {
        std::vector<std::string> arguments = cas.options;
        // Null and "" differ: null passes a path that cannot be opened, while "" creates a real
        // file of zero bytes.
        for (const char* contenu : cas.fichiers)
            arguments.push_back(contenu ? fichier_temporaire(contenu) : MANQUANT);
        const ResultatProgramme r = zirozev(arguments);
        EXPECT_EQ(r.sortie, BANDEAU + cas.lignes) << cas.nom;
        EXPECT_EQ(r.erreurs, cas.erreurs) << cas.nom;
        EXPECT_EQ(r.statut, 0) << cas.nom;
    }
}

// The four reports share the labels and differ in order, in content and in their numbers, so a
// cell in the expected rows shows which file it came from.
const char* const AB = "VEX_\nDS\nSN \"A\" \"x\" \"0\" \"1\"\nSN \"B\" \"x\" \"0\" \"2\"\nFS \"S\" \"9\"\n";
const char* const BA = "VEX_\nDS\nSN \"B\" \"x\" \"0\" \"3\"\nSN \"A\" \"x\" \"0\" \"4\"\nFS \"S\" \"8\"\n";
const char* const AC = "VEX_\nDS\nSN \"A\" \"x\" \"0\" \"1\"\nSN \"C\" \"x\" \"0\" \"2\"\nFS \"S\" \"9\"\n";
const char* const ABC =
    "VEX_\nDS\nSN \"A\" \"x\" \"0\" \"3\"\nSN \"B\" \"x\" \"0\" \"4\"\nSN \"C\" \"x\" \"0\" \"5\"\nFS \"S\" \"8\"\n";

// The rows fit a search that goes forward from the last match. For AB then BA, B is found in the
// second row and gets 3; A now lies behind that point, so it is added at the end with 4. For AC
// then ABC, B is not found and is added at the end, and the C that follows it gets a new row too,
// although a C row exists.
TEST(Campagne, ExemplesDeFusion)
{
    verifie_campagnes({
        {"ordre inverse", {}, {AB, BA}, "SCENARIO\tS\t9\t8\nSEND\tA\t1\t\nSEND\tB\t2\t3\nSEND\tA\t\t4\n", ""},
        {"element en plus", {}, {AC, ABC},
         "SCENARIO\tS\t9\t8\nSEND\tA\t1\t3\nSEND\tC\t2\t\nSEND\tB\t\t4\nSEND\tC\t\t5\n", ""},
        {"element en moins", {}, {ABC, AC}, "SCENARIO\tS\t8\t9\nSEND\tA\t3\t1\nSEND\tB\t4\t\nSEND\tC\t5\t2\n", ""},
    });
}

TEST(Campagne, ChargementDesFichiers)
{
    // A first file that opens but lacks VEX_ on its first line ends the loading: nothing is
    // printed, even for the valid files after it. A first file that cannot be opened just leaves
    // its column empty.
    const char* const sans_marque = "REPORT\nDS\nFS \"never\" \"1\"\n";
    // The mark is accepted, but its line is consumed with the DS on it. FS then has no scenario to
    // close, which is the one syntax error expected.
    const char* const marque_sur_ds = "DS VEX_\nFS \"S\" \"1\"\n";
    // The PT line before the error must not show up: a file with a syntax error gives an empty
    // column, not the part read so far.
    const char* const erreur_de_syntaxe = "VEX_\nDS\nPT \"lost\" \"x\" \"1\"\nYT\nFS \"S\" \"1\"\n";
    // Placed second, this file needs no mark and its opening DS counts. "second" matches no
    // earlier scenario, so it gets a row of its own at the end.
    const char* const premiere_ligne_codee = "DS\nFS \"second\" \"2\"\n";
    verifie_campagnes({
        {"premier fichier manquant", {}, {nullptr, AB}, "SCENARIO\tS\t\t9\nSEND\tA\t\t1\nSEND\tB\t\t2\n", ""},
        {"premier fichier lisible sans marque", {}, {sans_marque, AB, AB}, "", ""},
        {"fichier vide en premier", {}, {"", AB}, "", ""},
        {"marque sur la ligne DS", {}, {marque_sur_ds, AB}, "SCENARIO\tS\t\t9\nSEND\tA\t\t1\nSEND\tB\t\t2\n",
         "yyerror: syntax error\n"},
        {"seul le premier fichier perd sa premiere ligne", {}, {AB, premiere_ligne_codee},
         "SCENARIO\tS\t9\t\nSEND\tA\t1\t\nSEND\tB\t2\t\nSCENARIO\tsecond\t\t2\n", ""},
        {"erreur de syntaxe puis fichier valide", {}, {erreur_de_syntaxe, AB},
         "SCENARIO\tS\t\t9\nSEND\tA\t\t1\nSEND\tB\t\t2\n", "yyerror: syntax error\n"},
        {"separateurs", {"-SEPARATOR=;;"}, {AB, nullptr},
         "SCENARIO;;S;;9;;\nSEND;;A;;1;;\nSEND;;B;;2;;\n", ""},
        {"separateur vide", {"-SEPARATOR="}, {AB, AB}, "SCENARIOS99\nSENDA11\nSENDB22\n", ""},
    });
}

TEST(Campagne, EntreeStandardFermee)
{
    // The first report file then opens as descriptor 0, a file like any
    // other.
    Conditions sans_entree;
    sans_entree.entree_vers = "-";
    const std::vector<std::string> arguments = {fichier_temporaire(AB), fichier_temporaire(BA), MANQUANT,
                                                fichier_temporaire(AC)};
    // Called directly because the zirozev helper sets the output target alone, not the input.
    const ResultatProgramme r = lance_dans_les_deux_modes(ZIROZEV_PROGRAM, arguments, {INSTALLATION}, sans_entree);
    // The missing third file keeps its empty column. The fourth file's A joins the first A row,
    // and its C, found nowhere, goes to the end.
    EXPECT_EQ(r.sortie, BANDEAU + "SCENARIO\tS\t9\t8\t\t9\nSEND\tA\t1\t\t\t1\nSEND\tB\t2\t3\t\t\n"
                                  "SEND\tA\t\t4\t\t\nSEND\tC\t\t\t\t2\n");
    EXPECT_EQ(r.erreurs, "");
    EXPECT_EQ(r.statut, 0);
}

TEST(Campagne, MemeTubeNommeDeuxFois)
{
    // A pipe named twice (or by two names) is read as one thread reads it:
    // its first name takes all that comes down it, the later ones find it
    // at its end and give an empty column, whatever the threads. The pipe
    // carries a report large enough for two threads to share it out.
    std::string rapport = "VEX_\n";
    // Scenario names repeat every 7 while the PT labels and values stay distinct, so a block lost,
    // doubled or moved between threads changes the output.
    for (int s = 0; s < 3000; ++s)
        rapport += "DS\nPT \"p" + std::to_string(s) + "\" \"\" \"" + std::to_string(s) + "\"\nFS \"s" +
                   std::to_string(s % 7) + "\" \"" + std::to_string(s) + "\"\n";
    const std::string tube = fichier_temporaire(rapport);
    const std::string autre = fichier_temporaire(AB);
    const std::string vide = fichier_temporaire("");
    struct Cas {
        std::vector<std::string> noms;         // read with the pipe on standard input
        std::vector<std::string> comme_ceux;   // the files that one thread reads alike
    };
    // An empty regular file plays the part of each later mention of the pipe. The last row reaches
    // the same pipe through another path, so comparing names would not be enough.
    const std::vector<Cas> table = {
        {{"/dev/stdin", "/dev/stdin"}, {tube, vide}},
        {{autre, "/dev/stdin", "/dev/stdin"}, {autre, tube, vide}},
        {{"/dev/stdin", autre, "/dev/stdin"}, {tube, autre, vide}},
        {{"/dev/stdin", "/proc/self/fd/0", autre}, {tube, vide, autre}},
    };
    for (const Cas& cas : table) {
        // The shell takes tube as $0 and the program as $1; shift drops the program, leaving the
        // report names in "$@". The program is last in the pipeline, so its exit status is the one
        // returned.
        std::vector<std::string> arguments{"-c", "f=$0; p=$1; shift; cat \"$f\" | exec \"$p\" \"$@\"", tube,
                                           ZIROZEV_PROGRAM};
        arguments.insert(arguments.end(), cas.noms.begin(), cas.noms.end());
        const ResultatProgramme r = lance_dans_les_deux_modes("/bin/sh", arguments, {INSTALLATION});
        const ResultatProgramme attendu = zirozev(cas.comme_ceux);
        // The runs name different files, so -TITLE is left out: its line would differ. Comparing
        // inside EXPECT_TRUE keeps a failure from printing both large outputs.
        EXPECT_TRUE(r.sortie == attendu.sortie) << ::testing::PrintToString(cas.noms);
        EXPECT_EQ(r.erreurs, attendu.erreurs) << ::testing::PrintToString(cas.noms);
        EXPECT_EQ(r.statut, 0) << ::testing::PrintToString(cas.noms);
    }
}

// Unlike a pipe, a regular file named twice is read in full both times, so both columns are
// filled.
TEST(Campagne, MemeFichierDeuxFoisEtTitre)
{
    const std::string fichier = fichier_temporaire(AB);
    const ResultatProgramme r = zirozev({"-TITLE", fichier, fichier});
    EXPECT_EQ(r.sortie, BANDEAU + "TYPE\tLABEL\t" + fichier + "\t" + fichier +
                            "\nSCENARIO\tS\t9\t9\nSEND\tA\t1\t1\nSEND\tB\t2\t2\n");
    EXPECT_EQ(r.statut, 0);
}

TEST(Campagne, LabelsDistinctsParMilliers)
{
    // Each text is stored once however many labels the store takes past its
    // first tables: two copies of a file give one row per label, both cells
    // filled.
    for (int nombre : {20000, 40000}) {
        std::string fichier = "VEX_\nDS\n";
        std::string lignes = "SCENARIO\tS\t1\t1\n";
        for (int i = 0; i < nombre; ++i) {
            // Labels are all distinct while values repeat after 1000, so rows can be told apart by
            // label and must stay in file order.
            const std::string label = "l" + std::to_string(i), valeur = std::to_string(i % 1000);
            fichier += "PT \"" + label + "\" \"x\" \"" + valeur + "\"\n";
            lignes += "PRINT\t" + label + "\t" + valeur + "\t" + valeur + "\n";
        }
        // The scenario line closes the block in the file, yet its row comes first in the expected
        // output.
        fichier += "FS \"S\" \"1\"\n";
        const std::string chemin = fichier_temporaire(fichier);
        const ResultatProgramme r = zirozev({chemin, chemin});
        EXPECT_TRUE(r.sortie == BANDEAU + lignes) << nombre << " labels";
        EXPECT_EQ(r.erreurs, "") << nombre << " labels";
        EXPECT_EQ(r.statut, 0) << nombre << " labels";
    }
}

TEST(Campagne, BaseDeTempsDUnFichierAuSuivant)
{
    // The second file's MESSAGE comes before any CH line of its own: it
    // takes the time base that the first file left, also over a file that
    // cannot be opened.
    const char* const premier = "VEX_\nDS\nSN \"A\" \"x\" \"100\" \"1\"\nCH\nFS \"S\" \"1\"\n";
    // As second file it may start with DS directly. The DW line gives no row, and its 7 is not
    // added: MESSAGE shows 100 + 5 = 105, where 100 is the base left by the first file's SN and CH
    // lines. Starting again from zero would give 5.
    const char* const second = "DS\nDW \"w\" \"x\" \"7\"\nEV \"e\" \"M\" \"5\"\nFS \"S\" \"1\"\n";
    verifie_campagnes({
        {"temps reportes", {}, {premier, second}, "SCENARIO\tS\t1\t1\nSEND\tA\t101\t\nMESSAGE\tM\t\t105\n", ""},
        {"par-dessus un fichier manquant", {}, {premier, nullptr, second},
         "SCENARIO\tS\t1\t\t1\nSEND\tA\t101\t\t\nMESSAGE\tM\t\t\t105\n", ""},
    });
}

}  // namespace
