// Bad and odd input, byte for byte: whatever the files hold, the program
// ends with one of its statuses and messages.
#include "test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

const std::string ERREUR_SYNTAXE = "yyerror: syntax error\n";
// As second file it fills the second column, so rows reading S, empty, 2 and A, empty, 1 show that
// the first file gave nothing while this one was still read.
const std::string VALIDE = "VEX_\nDS\nSN \"A\" \"x\" \"0\" \"1\"\nFS \"S\" \"2\"\n";

// Bytes from a fixed seed, without upper-case letters so that no line code
// can appear by chance.
std::string octets_aleatoires(size_t taille)
{
    std::string octets;
    // Unsigned arithmetic wraps modulo 2^32, so each run gets the same sequence. The first step
    // gives 3554416254; shifted by 23 that is 423, of which the conversion to char keeps the low
    // eight bits, 167.
    uint32_t etat = 12345;
    while (octets.size() < taille) {
        etat = etat * 1103515245u + 12345u;
        const char octet = char(etat >> 23);
        if (octet < 'A' || octet > 'Z')
            octets += octet;
    }
    return octets;
}

// A literal with its NUL bytes.
template <size_t N>
std::string octets(const char (&litteral)[N])
{
    // N counts the literal's final NUL, hence N - 1; a string built from the pointer alone would
    // stop at the first inner NUL. For "a\0b", N is 4 and three bytes are kept.
    return std::string(litteral, N - 1);
}

struct CasMauvaiseEntree {
    const char* nom;
    std::vector<std::string> fichiers;  // contents
    std::string lignes;                  // standard output after the banner
    std::string erreurs;
    int statut;
};

TEST(MauvaisesEntrees, Table)
{
    const std::string x50mo(50 * 1000 * 1000, 'x');
    const std::string long_label(300, 'l');
    // Past 64 bits: the -1 expected for it is the low 32 bits of the largest signed 64-bit
    // integer, and the SEND adds two such numbers into -2.
    const std::string long_nombre(300, '9');
    // In the limits case a SEND is worth its last number plus a time: its own first number when a
    // CH line follows, else the time carried from before. So max gives 2147483647 + 1, which wraps
    // to -2147483648, and over gives 0 plus the carried 2147483647. In the first two cases the
    // first file opens without VEX_, and not even VALIDE then gets a row.
    const std::vector<CasMauvaiseEntree> table = {
        {"fichier vide", {"", VALIDE}, "", "", 0},
        {"octets aleatoires", {octets_aleatoires(5000), VALIDE}, "", "", 0},
        {"octets aleatoires apres la marque", {"VEX_\n" + octets_aleatoires(5000), VALIDE},
         "SCENARIO\tS\t\t2\nSEND\tA\t\t1\n", "", 0},
        {"NUL et CR dans les lignes codees",
         {octets("VEX_\r\nDS\r\nPT \"a\0b\" \"x\" \"5\"\r\nSN \"s\r\" \"x\" \"3\" \"4\"\r\nFS \"S\" \"1\"\r\n")},
         "SCENARIO\tS\t1\nPRINT\ta\t0\nSEND\ts\r\t4\n", "", 0},
        {"fin de fichier au milieu d'une ligne", {"VEX_\nDS\nFS \"S\" \"1\"", VALIDE},
         "SCENARIO\tS\t\t2\nSEND\tA\t\t1\n", ERREUR_SYNTAXE, 0},
        {"ligne codee de 50 Mo", {"VEX_\nDS\nPT \"" + x50mo + "\" \"x\" \"5\"\nFS \"S\" \"1\"\n"},
         "SCENARIO\tS\t1\nPRINT\t" + std::string(79, 'x') + "\t5\n", "", 0},
        {"ligne non codee de 50 Mo", {"VEX_\nDS\n#" + x50mo + "\nFS \"S\" \"1\"\n"}, "SCENARIO\tS\t1\n", "", 0},
        {"parametres de plusieurs centaines d'octets",
         {"VEX_\nDS\nSN \"" + long_label + "\" \"x\" \"" + long_nombre + "\" \"" + long_nombre + "\"\nCH\nFS \"" +
          long_label + "\" \"" + long_nombre + "\"\n"},
         "SCENARIO\t" + std::string(79, 'l') + "\t-1\nSEND\t" + std::string(79, 'l') + "\t-2\n", "", 0},
        {"guillemets doubles partout",
         {"VEX_\nDS\nSN \"\"\"a\"\"\" \"\"\"b\"\" \"\"\"\" \"\"7\"\"\"\nFS \"\"\"S\"\"\" \"\"\"\"\n"},
         "SCENARIO\t\"S\"\t0\nSEND\t\"a\"\t0\n", "", 0},
        {"imbrication trop profonde", {"VEX_\n" + repete("DS\nPT \"p\"\n", 100001), VALIDE},
         "SCENARIO\tS\t\t2\nSEND\tA\t\t1\n", "yyerror: yacc stack overflow\n", 0},
        {"temps aux limites de 32 et 64 bits",
         {"VEX_\nDS\nSN \"max\" \"x\" \"2147483647\" \"1\"\nCH\nSN \"over\" \"x\" \"0\" \"0\"\n"
          "SN \"min\" \"x\" \"-2147483648\" \"0\"\nCH\nSN \"under\" \"x\" \"0\" \"-1\"\n"
          "SN \"digits\" \"x\" \"99999999999999999999\" \"0\"\nCH\nPT \"p\" \"x\" \"-99999999999999999999\"\n"
          "FS \"S\" \"2147483648\"\n"},
         "SCENARIO\tS\t-2147483648\nSEND\tmax\t-2147483648\nSEND\tover\t2147483647\nSEND\tmin\t-2147483648\n"
         "SEND\tunder\t2147483647\nSEND\tdigits\t-1\nPRINT\tp\t0\n",
         "", 0},
    };
    for (const CasMauvaiseEntree& cas : table) {
        // The default separator given as an option: one file is then enough.
        std::vector<std::string> arguments{"-SEPARATOR=\t"};
        for (const std::string& contenu : cas.fichiers)
            arguments.push_back(fichier_temporaire(contenu));
        const ResultatProgramme r = lance_dans_les_deux_modes(ZIROZEV_PROGRAM, arguments, {INSTALLATION});
        // Output of 1000 bytes or more is cut before the comparison, so that a mismatch in the 50
        // MB cases does not print megabytes.
        EXPECT_EQ(r.sortie.size() < 1000 ? r.sortie : r.sortie.substr(0, 1000), BANDEAU + cas.lignes) << cas.nom;
        EXPECT_EQ(r.erreurs, cas.erreurs) << cas.nom;
        EXPECT_EQ(r.statut, cas.statut) << cas.nom;
    }
}

TEST(MauvaisesEntrees, RepertoireCommeFichier)
{
    // A directory opens but cannot be read: a fatal error of the scanner,
    // whether its header line or its body was to be read.
    const std::string repertoire = repertoire_temporaire();
    const std::string valide = fichier_temporaire(VALIDE);
    const std::vector<std::vector<std::string>> campagnes = {
        {repertoire, valide},
        {"/nonexistent/missing.rod", repertoire, valide},
        {valide, repertoire},
    };
    for (const std::vector<std::string>& campagne : campagnes) {
        const ResultatProgramme r = lance_dans_les_deux_modes(ZIROZEV_PROGRAM, campagne, {INSTALLATION});
        // The banner alone: no table follows, although each campaign also names a valid file.
        EXPECT_EQ(r.sortie, BANDEAU) << ::testing::PrintToString(campagne);
        EXPECT_EQ(r.erreurs, "input in flex scanner failed\n") << ::testing::PrintToString(campagne);
        EXPECT_EQ(r.statut, 2) << ::testing::PrintToString(campagne);
    }
}

TEST(MauvaisesEntrees, FichierSansDroitDeLecture)
{
    const std::string interdit = fichier_temporaire(VALIDE);
    // Root passes over the mode bits and would read the file, hence the run without privileges
    // below.
    chmod(interdit.c_str(), 0);
    const std::string valide = fichier_temporaire(VALIDE);
    // The checkout may lie where nobody cannot go (root's home, say).
    Conditions sans_privileges;
    sans_privileges.sans_privileges = true;
    const ResultatProgramme r =
        lance_dans_les_deux_modes(copie_accessible(ZIROZEV_PROGRAM), {interdit, valide},
                        {"VORPEXDIR=" + copie_accessible(TEST_VORPEXDIR)}, sans_privileges);
    if (r.statut == 126)
        GTEST_SKIP() << "cannot drop root privileges to user nobody here";
    // A file refused at opening keeps its empty column and leaves standard error empty, unlike the
    // directory, which ends the run.
    EXPECT_EQ(r.sortie, BANDEAU + "SCENARIO\tS\t\t2\nSEND\tA\t\t1\n");
    EXPECT_EQ(r.erreurs, "");
    EXPECT_EQ(r.statut, 0);
}

TEST(MauvaisesEntrees, ImbricationLaPlusProfondeAcceptee)
{
    // As deep as the parser goes: merged, written and freed without trouble.
    const int procedures = 99990;
    const int scenarios = 49990;
    const std::string fichier_procedures = fichier_temporaire(
        "VEX_\nDS\n" + repete("DP \"p\"\n", procedures) + "PT \"deep\" \"x\" \"1\"\n" + repete("FP\n", procedures) +
        "FS \"S\" \"1\"\n");
    const std::string fichier_scenarios =
        fichier_temporaire("VEX_\n" + repete("DS\n", scenarios) + repete("FS \"s\" \"1\"\n", scenarios));
    // The same file given twice makes the merge find a match at each depth and fills both columns.
    const ResultatProgramme r =
        lance_dans_les_deux_modes(ZIROZEV_PROGRAM, {fichier_procedures, fichier_procedures}, {INSTALLATION});
    // The nested procedures have no rows of their own: only the scenario and the PRINT at the
    // bottom show.
    EXPECT_EQ(r.sortie, BANDEAU + "SCENARIO\tS\t1\t1\nPRINT\tdeep\t1\t1\n");
    EXPECT_EQ(r.erreurs, "");
    EXPECT_EQ(r.statut, 0);
    const ResultatProgramme s = lance_dans_les_deux_modes(ZIROZEV_PROGRAM, {fichier_scenarios, fichier_scenarios}, {INSTALLATION});
    // Nested scenarios do have rows, one per level, alike because they share one label and one
    // time.
    EXPECT_EQ(s.sortie, BANDEAU + repete("SCENARIO\ts\t1\t1\n", scenarios));
    EXPECT_EQ(s.erreurs, "");
    EXPECT_EQ(s.statut, 0);
}

}  // namespace
