// The report format and the front end at their edges, as the program shows
// them: standard output, standard error and status of runs over small files.
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

const std::string MANQUANT = "/nonexistent/missing.rod";
const std::string DEBORDEMENT = "yyerror: yacc stack overflow\n";

#ifdef ZIROZEV_SANITIZE
const std::vector<std::string> ENVIRONNEMENT_OUTILS = {"LD_PRELOAD=" DEFAILLANCES,
                                                       "ASAN_OPTIONS=verify_asan_link_order=0"};
#else
const std::vector<std::string> ENVIRONNEMENT_OUTILS = {"LD_PRELOAD=" DEFAILLANCES};
#endif

ResultatProgramme zirozev(const std::vector<std::string>& arguments,
                          const std::vector<std::string>& environnement = {INSTALLATION},
                          const Conditions& conditions = Conditions())
{
    return lance_dans_les_deux_modes(ZIROZEV_PROGRAM, arguments, environnement, conditions);
}

// The environment with the failure library and its rules.
std::vector<std::string> avec_defaillances(std::vector<std::string> environnement)
{
    environnement.insert(environnement.end(), ENVIRONNEMENT_OUTILS.begin(), ENVIRONNEMENT_OUTILS.end());
    return environnement;
}

// One run over report files given by their content (a null content names a
// missing file), behind the default separator given as an option.
struct CasFichiers {
    const char* nom;
    std::vector<const char*> fichiers;
    std::string lignes;  // standard output after the banner
    std::string erreurs;
    int statut;
};

void verifie_fichiers(const std::vector<CasFichiers>& table,
                      const std::vector<std::string>& environnement = {INSTALLATION})
{
    for (const CasFichiers& cas : table) {
        std::vector<std::string> arguments{"-SEPARATOR=\t"};
        for (const char* contenu : cas.fichiers)
            arguments.push_back(contenu ? fichier_temporaire(contenu) : MANQUANT);
        const ResultatProgramme r = zirozev(arguments, environnement);
        EXPECT_EQ(r.sortie, BANDEAU + cas.lignes) << cas.nom;
        EXPECT_EQ(r.erreurs, cas.erreurs) << cas.nom;
        EXPECT_EQ(r.statut, cas.statut) << cas.nom;
    }
}

TEST(FormatDesRapports, LigneDEntete)
{
    // The header read keeps 2046 bytes of the first line; what is left of a
    // longer line is scanned as the start of a line.
    const std::string corps = "\nDS\nFS \"S\" \"1\"\n";
    const std::string trouvee = std::string(2042, 'x') + "VEX_" + corps;
    const std::string trop_loin = std::string(2043, 'x') + "VEX_" + corps;
    const std::string reste_lu = std::string(2042, 'x') + "VEX_DS\nFS \"S\" \"1\"\n";
    const std::string trois_lettres = "VEX" + corps;
    const std::string minuscules = "vex_" + corps;
    const std::string au_milieu = "report VEX_ 1" + corps;
    verifie_fichiers({
        {"VEX_ aux octets 2043 a 2046", {trouvee.c_str()}, "SCENARIO\tS\t1\n", "", 0},
        {"VEX_ aux octets 2044 a 2047", {trop_loin.c_str()}, "", "", 0},
        {"la suite d'une longue ligne est une ligne", {reste_lu.c_str()}, "SCENARIO\tS\t1\n", "", 0},
        {"VEX sans souligne", {trois_lettres.c_str()}, "", "", 0},
        {"vex_ en minuscules", {minuscules.c_str()}, "", "", 0},
        {"VEX_ au milieu de la ligne", {au_milieu.c_str()}, "SCENARIO\tS\t1\n", "", 0},
    });
}

TEST(FormatDesRapports, ParametresEtNombres)
{
    const std::string a79 = std::string(79, 'a');
    const std::string a78 = std::string(78, 'a');
    // 79 bytes then a doubled quote: the copy stops at 79 bytes, the buffer
    // of 80 is not overrun (the sanitized suite runs this too).
    const std::string apres_79 = "VEX_\nDS\nPT \"" + a79 + "\"\"z\" \"x\" \"5\"\nFS \"S\" \"1\"\n";
    const std::string apres_78 = "VEX_\nDS\nPT \"" + a78 + "\"\"z\" \"x\" \"5\"\nFS \"S\" \"1\"\n";
    // A carriage return is leading white space; only what lies beyond the
    // 64-bit range saturates, then the low 32 bits are kept.
    const char* const nombres =
        "VEX_\nDS\nPT \"p\" \"x\" \"\r5\"\nPT \"q\" \"x\" \"9223372036854775800\"\n"
        "PT \"r\" \"x\" \"9223372036854775808\"\nSN \"s\" \"x\" \"\r5\" \"1\"\nCH\nSN \"t\" \"x\" \"0\" \"2\"\n"
        "FS \"S\" \"\r7\"\n";
    // What the README and the manual page say of numbers beyond 32 bits.
    const char* const nombres_du_readme =
        "VEX_\nDS\nPT \"a\" \"x\" \"2147483648\"\nPT \"b\" \"x\" \"4294967296\"\nPT \"c\" \"x\" \"1766053800000\"\n"
        "PT \"d\" \"x\" \"9223372036854775808\"\nPT \"e\" \"x\" \"-9223372036854775809\"\n"
        "SN \"f\" \"x\" \"2147483647\" \"1\"\nCH\nFS \"S\" \"1\"\n";
    verifie_fichiers({
        {"79 octets puis un guillemet double", {apres_79.c_str()}, "SCENARIO\tS\t1\nPRINT\t" + a79 + "\t5\n", "", 0},
        {"78 octets puis un guillemet double", {apres_78.c_str()}, "SCENARIO\tS\t1\nPRINT\t" + a78 + "\"\t5\n", "",
         0},
        {"retour chariot et saturation", {nombres},
         "SCENARIO\tS\t7\nPRINT\tp\t5\nPRINT\tq\t-8\nPRINT\tr\t-1\nSEND\ts\t6\nSEND\tt\t7\n", "", 0},
        {"les nombres du README", {nombres_du_readme},
         "SCENARIO\tS\t1\nPRINT\ta\t-2147483648\nPRINT\tb\t0\nPRINT\tc\t822241344\nPRINT\td\t-1\n"
         "PRINT\te\t0\nSEND\tf\t-2147483648\n",
         "", 0},
    });
}

TEST(FormatDesRapports, CasesVidesDesFichiersAbsents)
{
    // Lines of many lengths, freed as they are read, leave their bytes in
    // the blocks that the value slots of later elements reuse: each slot of
    // a file that gave nothing must be empty all the same.
    std::string fichier = "VEX_\nDS\n";
    std::string lignes = "SCENARIO\tS\t1\t\t\n";
    for (int i = 1; i <= 40; ++i) {
        const std::string label(size_t(i), char('a' + i % 26));
        fichier += "PT \"" + label + "\" \"" + std::string(size_t(i * 3), 'v') + "\" \"" + std::to_string(i) + "\"\n";
        lignes += "PRINT\t" + label + "\t" + std::to_string(i) + "\t\t\n";
    }
    fichier += "FS \"S\" \"1\"\n";
    verifie_fichiers({
        {"deux fichiers absents apres le premier", {fichier.c_str(), nullptr, nullptr}, lignes, "", 0},
    });
}

TEST(FormatDesRapports, ProfondeurDAnalyse)
{
    const auto procedures = [](int n) {
        return "VEX_\nDS\n" + repete("DP \"p\"\n", n) + "PT \"deep\" \"x\" \"1\"\n" + repete("FP\n", n) +
               "FS \"S\" \"1\"\n";
    };
    const auto scenarios = [](int n) { return "VEX_\n" + repete("DS\n", n) + repete("FS \"s\" \"1\"\n", n); };
    const std::string p_max = procedures(99993), p_trop = procedures(99994);
    const std::string s_max = scenarios(49998), s_trop = scenarios(49999);
    // CH lines only move the time base: any number of them takes no stack.
    const std::string ch = "VEX_\nDS\nSN \"a\" \"x\" \"10\" \"1\"\n" + repete("CH\n", 100000) + "FS \"S\" \"2\"\n";
    verifie_fichiers({
        {"procedures au plus profond", {p_max.c_str(), p_max.c_str()}, "SCENARIO\tS\t1\t1\nPRINT\tdeep\t1\t1\n", "",
         0},
        {"une procedure de trop", {p_trop.c_str(), p_trop.c_str()}, "", DEBORDEMENT + DEBORDEMENT, 0},
        {"scenarios au plus profond", {s_max.c_str()}, repete("SCENARIO\ts\t1\n", 49998), "", 0},
        {"un scenario de trop", {s_trop.c_str()}, "", DEBORDEMENT, 0},
        {"100000 lignes CH sous une ligne SN", {ch.c_str()}, "SCENARIO\tS\t2\nSEND\ta\t11\n", "", 0},
    });
}

TEST(FormatDesRapports, TamponDuScannerDeborde)
{
    // Blocks of two megabytes or more refused, as under a tight limit on the
    // address space: the buffer (one megabyte) cannot double for a line of
    // 3 MB.
    const std::string longue = "VEX_\nDS\nPT \"" + std::string(3000000, 'x') + "\" \"\" \"1\"\nFS \"S\" \"1\"\n";
    verifie_fichiers({{"ligne codee de 3 Mo", {longue.c_str()}, "", "fatal error - scanner input buffer overflow\n", 2}},
                     avec_defaillances({INSTALLATION, "DEFAILLANCE_GRANDES=2000000"}));
}

// An installation directory of its own, with lib/locale as given.
std::string installation_avec(const std::function<void(const std::string& locale)>& prepare)
{
    const std::string installation = repertoire_temporaire();
    std::filesystem::create_directory(installation + "/lib");
    prepare(installation + "/lib/locale");
    return installation;
}

TEST(FormatDesRapports, LocalesEtCatalogues)
{
    // The French catalogue under the name of the locale "C".
    const std::string catalogue_c = installation_avec([](const std::string& locale) {
        std::filesystem::create_directory(locale);
        std::filesystem::copy_file(TEST_VORPEXDIR "/lib/locale/xelpident_fr.qm", locale + "/xelpident_C.qm");
    });
    const std::string fichier_locale = installation_avec([](const std::string& locale) {
        std::filesystem::copy_file(fichier_temporaire("not a directory"), locale);
    });
    // One "?" for each character that ASCII lacks, not one per byte.
    const std::string bandeau_ascii = "Vorpex-I-STARTEXEC, zirozev G?n?rateur de rapports de charge " ZIROZEV_VERSION
                                      "\nVorpex-I-COPYRIGHT, copyright de xelpident_fr\n\n";
    const std::string bandeau_ascii_fr = "Vorpex-I-STARTEXEC, produit de vexgen_fr G?n?rateur de rapports de charge " ZIROZEV_VERSION
                                         "\nVorpex-I-COPYRIGHT, copyright de xelpident_fr\n\n";
    struct Cas {
        const char* nom;
        std::vector<std::string> environnement;
        std::string sortie;
        std::string erreurs;
        int statut;
    };
    const Cas table[] = {
        {"LANG vide est C", {"VORPEXDIR=" + catalogue_c, "LANG="}, bandeau_ascii, "", 0},
        {"LANG absent est C", {"VORPEXDIR=" + catalogue_c}, bandeau_ascii, "", 0},
        {"LANG=C", {"VORPEXDIR=" + catalogue_c, "LANG=C"}, bandeau_ascii, "", 0},
        {"catalogue francais, codage ASCII", {INSTALLATION, "LANG=fr_FR.UTF-8", "LC_ALL=C"}, bandeau_ascii_fr, "", 0},
        {"lib/locale est un fichier", {"VORPEXDIR=" + fichier_locale}, "",
         "Fatal Error: directory doesn't exist '" + fichier_locale + "/lib/locale'\n", 255},
    };
    for (const Cas& cas : table) {
        const ResultatProgramme r = zirozev({MANQUANT, MANQUANT}, cas.environnement);
        EXPECT_EQ(r.sortie, cas.sortie) << cas.nom;
        EXPECT_EQ(r.erreurs, cas.erreurs) << cas.nom;
        EXPECT_EQ(r.statut, cas.statut) << cas.nom;
    }
}

TEST(FormatDesRapports, AvertissementDUnMessageSansNom)
{
    // Looked up in the context "ZIROZEV" only: xelpident_fr, asked first,
    // has the same text in another context.
    const char* const sans_nom = "VEX_\nDS\nSN \"?\" \"x\" \"0\" \"1\"\nFS \"S\" \"1\"\n";
    verifie_fichiers({{"anglais", {sans_nom}, "SCENARIO\tS\t1\nSEND\t?\t1\n",
                       "Unable to find message name. Please contact your administrative.\n", 0}});
    const std::string bandeau_fr =
        "Vorpex-I-STARTEXEC, produit de vexgen_fr G\xc3\xa9n\xc3\xa9rateur de rapports de charge " ZIROZEV_VERSION
        "\nVorpex-I-COPYRIGHT, copyright de xelpident_fr\n\n";
    const ResultatProgramme r = zirozev({fichier_temporaire(sans_nom), MANQUANT}, {INSTALLATION, "LANG=fr_FR.UTF-8"});
    EXPECT_EQ(r.sortie, bandeau_fr + "SCENARIO\tS\t1\t\nSEND\t?\t1\t\n");
    EXPECT_EQ(r.erreurs, "Nom de message introuvable.\n");
    EXPECT_EQ(r.statut, 0);
}

TEST(FormatDesRapports, ErreursStandardInutilisables)
{
    Conditions plein;
    plein.erreurs_vers = "/dev/full";
    const ResultatProgramme r = zirozev({"-X"}, {INSTALLATION}, plein);
    EXPECT_EQ(r.sortie, "");
    EXPECT_EQ(r.statut, 7);
}

// Regressions of faults of the loading.

TEST(FormatDesRapports, PileDAnalyseSansGrandsBlocsEstUnEchecDAllocation)
{
    // Growing the parse stack of 40000 nested scenarios to its last size
    // needs a block of about 1.8 MB, which is refused while the blocks of the
    // trees (256 KB), of the scanner (1 MB) and the stack's earlier sizes are
    // served: the malloc message and status 7, not the overflow message and
    // status 0.
    const std::string profond = "VEX_\n" + repete("DS\n", 40000) + repete("FS \"s\" \"1\"\n", 40000);
    verifie_fichiers({{"40000 scenarios imbriques", {profond.c_str()}, "",
                       "FATAL ERROR on malloc,\n Please contact your administrative.\n", 7}},
                     avec_defaillances({INSTALLATION, "DEFAILLANCE_GRANDES=1500000"}));
}

TEST(FormatDesRapports, LectureDEnteteInterrompueEstReprise)
{
    const std::string premier = fichier_temporaire("VEX_\nDS\nFS \"S\" \"1\"\n");
    const std::string second = fichier_temporaire("DS\nFS \"S\" \"2\"\n");
    const ResultatProgramme r =
        zirozev({premier, second}, avec_defaillances({INSTALLATION, "DEFAILLANCE_EINTR=" + premier}));
    EXPECT_EQ(r.sortie, BANDEAU + "SCENARIO\tS\t1\t2\n");
    EXPECT_EQ(r.erreurs, "");
    EXPECT_EQ(r.statut, 0);
}

// A bad block of the disk in a large file, which several threads scan in
// chunks: the parse ends on the read that meets it, after the same lines,
// whatever the chunk the block falls in (the warnings of the SEND lines
// before it tell how far the parse went).
TEST(FormatDesRapports, BlocDefectueuxDansUnGrandFichier)
{
    std::string grand = "VEX_ header\n";
    for (int bloc = 0; grand.size() < 5 * 1024 * 1024; ++bloc)
        grand += "DS\nSN \"?\" \"x\" \"" + std::to_string(bloc) + "\" \"2\"\nCH\n" + std::string(200, '.') +
                 "\nCH\nPT \"p\" \"x\" \"1\"\nFS \"S\" \"1\"\n";
    const std::string chemin = fichier_temporaire(grand);
    const std::string petit = fichier_temporaire("VEX_\nDS\nFS \"S\" \"2\"\n");
    // Parsed in chunks by a worker when the loading ends on the bad block:
    // its helpers stop.
    const std::string sain = fichier_temporaire(grand);
    const std::string avertissement = "Unable to find message name. Please contact your administrative.\n";
    for (const size_t octet : {size_t(5), size_t(1024 * 1024 + 3), size_t(3500007), grand.size() - 10}) {
        // An unnamed SEND warns once the parser has the line after its CH
        // lines, whole before the block.
        size_t avertissements = 0;
        for (size_t sn = grand.find("SN ", 0); sn != std::string::npos; sn = grand.find("SN ", sn + 1))
            if (grand.find('\n', grand.find("PT ", sn)) < octet)
                ++avertissements;
        for (const std::vector<std::string>& fichiers :
             {std::vector<std::string>{chemin, petit}, std::vector<std::string>{petit, chemin},
              std::vector<std::string>{chemin, sain}}) {
            const ResultatProgramme r =
                zirozev(fichiers, avec_defaillances({INSTALLATION, "DEFAILLANCE_EIO=" + chemin + ":" +
                                                                       std::to_string(octet)}));
            EXPECT_TRUE(r.erreurs == repete(avertissement, int(avertissements)) + "input in flex scanner failed\n")
                << "bad block at " << octet << ": " << r.erreurs.size() << " bytes on standard error";
            EXPECT_EQ(r.statut, 2) << "bad block at " << octet;
        }
    }
}

}  // namespace
