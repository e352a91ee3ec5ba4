// The report line scanner: tokens, what valued lines hand to the grammar,
// the times of a file and the reading errors.
#include "grammar.hpp"
#include "scanner.h"
#include "test_support.h"
#include "trees.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const char* nom_token(int token)
{
    static const char* const noms[] = {"CH", "DP", "DS", "DT", "DW", "SN", "DX", "EV",
                                       "FE", "FP", "FS", "PT", "XE", "XI", "YI", "YT"};
    return token >= TOKEN_CH && token <= TOKEN_YT ? noms[token - TOKEN_CH] : "?";
}

bool porte_un_label(int token)
{
    return token == TOKEN_DP || token == TOKEN_DW || token == TOKEN_SN || token == TOKEN_EV ||
           token == TOKEN_FS || token == TOKEN_PT;
}

bool porte_un_nombre(int token)
{
    return token == TOKEN_SN || token == TOKEN_EV || token == TOKEN_FS || token == TOKEN_PT;
}

// The times as the parser has seen them: latest/base.
std::string temps_vus(const S_LECTEUR_ROD* lecteur)
{
    const S_TEMPS_FICHIER fin = temps_de_fin(lecteur);
    return decrit(fin.dernier) + "/" + decrit(fin.base);
}

// One reader for every file of a test, as a thread that parses uses it.
class Scanner : public ::testing::Test {
protected:
    S_LECTEUR_ROD lecteur = lecteur_vide();
    int fichier = -1;

    ~Scanner() override
    {
        ferme();
        libere_lecteur(&lecteur);
    }

    void ferme()
    {
        if (fichier >= 0)
            close(fichier);
        fichier = -1;
    }

    // Makes a file of the bytes given the reader's input.
    void ouvre(const std::string& contenu)
    {
        ferme();
        fichier = open(fichier_temporaire(contenu).c_str(), O_RDONLY);
        ASSERT_GE(fichier, 0);
        relance_lecture(&lecteur, fichier);
        lecteur.magasin = magasin_des_essais();
    }

    // Every token to the end, one per line: its name, the label and number
    // of a valued line, and the times after it; with debuts, the offset of
    // its line too (@offset), and at the end where the stream ended.
    std::string lit_tout(bool debuts = false)
    {
        std::string resultat;
        S_LIGNE_ROD ligne{};
        while (const int token = lit_token(&lecteur, &ligne)) {
            resultat += nom_token(token);
            if (porte_un_label(token))
                resultat += std::string(" [") + ligne.label + "]";
            if (porte_un_nombre(token))
                resultat += " " + std::to_string(ligne.nombre);
            resultat += " " + temps_vus(&lecteur);
            if (debuts)
                resultat += " @" + std::to_string(lecteur.debut_token);
            resultat += "\n";
        }
        if (debuts)
            resultat += "end @" + std::to_string(lecteur.debut_token) + "\n";
        return resultat;
    }

    // The tokens and their offsets of the pieces read through a pipe, one
    // piece per read (each at most PIPE_BUF bytes): a piece is written only
    // once the reader has taken the one before. With the kernel given.
    std::string lit_en_morceaux(const std::vector<std::string>& morceaux, T_CHERCHE_LIGNE noyau)
    {
        ferme();
        int tube[2];
        if (pipe(tube) != 0) {
            ADD_FAILURE() << "pipe";
            return "";
        }
        std::thread ecrivain([&morceaux, entree = tube[1]] {
            for (const std::string& morceau : morceaux) {
                int en_attente = 0;
                while (ioctl(entree, FIONREAD, &en_attente) == 0 && en_attente > 0)
                    usleep(20);
                if (write(entree, morceau.data(), morceau.size()) != ssize_t(morceau.size()))
                    break;
            }
            close(entree);
        });
        fichier = tube[0];
        relance_lecture(&lecteur, fichier);
        lecteur.magasin = magasin_des_essais();
        lecteur.cherche_ligne = noyau;
        const std::string resultat = lit_tout(true);
        ecrivain.join();
        return resultat;
    }

    std::string lit_texte(const std::string& contenu)
    {
        ouvre(contenu);
        return lit_tout();
    }
};

struct CasScanner {
    const char* nom;
    std::string contenu;
    std::string attendu;
};

const CasScanner cas_scanner[] = {
    {"vide", "", ""},
    {"sans ligne codee", "hello\nworld\n\n\n", ""},
    // Until a DW or SN line, the times are those carried into the file.
    {"tous les codes",
     "CH\nDP\nDS\nDT\nDW\nSN\nDX\nEV\nFE\nFP\nFS\nPT\nXE\nXI\nYI\nYT\n",
     "CH d+0/d+0\nDP [] d+0/d+0\nDS d+0/d+0\nDT d+0/d+0\nDW [] 0/d+0\nSN [] 0 0/d+0\nDX 0/d+0\nEV [] 0 0/d+0\n"
     "FE 0/d+0\nFP 0/d+0\nFS [] 0 0/d+0\nPT [] 0 0/d+0\nXE 0/d+0\nXI 0/d+0\nYI 0/d+0\nYT 0/d+0\n"},
    {"code suivi de lettres", "CHANGE\nDPS \"p\"\n", "CH d+0/d+0\nDP [p] d+0/d+0\n"},
    {"codes decales ou en minuscules", " DS\n\tDS\nds\nDs\nD\n", ""},
    // A carriage return is a byte of the line like any other.
    {"retour chariot", "PT \"a\" \"b\" \"1\"\r\nDP \"p\r\nFS \"s\" \"\r5\r\n",
     "PT [a] 1 d+0/b+0\nDP [p\r] d+0/b+0\nFS [s] 5 d+0/b+0\n"},
    {"NUL dans une ligne codee", std::string("PT \"a") + '\0' + "b\" \"x\" \"3\"\nDS\n",
     "PT [a] 0 d+0/b+0\nDS d+0/b+0\n"},
    {"NUL en tete de ligne", std::string("\0DS\nFS\n", 7), "FS [] 0 d+0/b+0\n"},
    {"derniere ligne sans fin de ligne", "DS\nPT \"x\"", "DS d+0/b+0\n"},
    {"parametres des lignes",
     "SN \"s\" \"x\" \"10\" \"25\"\nEV \"src\" \"m\" \"7\"\nEV \"src\" \"?\" \"8\"\nEV \"src\" \"?x\" \"9\"\n"
     "FS \"f\" \"11\"\nPT \"p\" \"x\" \"12abc\"\nDW \"w\" \"x\" \"13\"\nDP \"a\"\"b\"\n",
     "SN [s] 25 10/b+0\nEV [m] 7 10/b+0\nEV [src] 8 10/b+0\nEV [?x] 9 10/b+0\nFS [f] 11 10/b+0\n"
     "PT [p] 12 10/b+0\nDW [w] 13/b+0\nDP [a\"b] 13/b+0\n"},
    {"label coupe a 79 octets", "PT \"" + std::string(100, 'l') + "\"\n",
     "PT [" + std::string(79, 'l') + "] 0 d+0/b+0\n"},
    {"nombre coupe a 79 octets", "PT \"p\" \"x\" \"" + std::string(78, '0') + "12\"\n", "PT [p] 1 d+0/b+0\n"},
    {"temps des lignes DW, SN et CH",
     "CH\nDW \"w\" \"x\" \"12abc\"\nCH\nSN \"s\" \"x\" \" -7\" \"1\"\nEV\nCH\nSN \"s\" \"x\" \"none\"\nCH\n",
     "CH d+0/d+0\nDW [w] 12/d+0\nCH 12/12\nSN [s] 1 -7/12\nEV [] 0 -7/12\nCH -7/-7\nSN [s] 0 0/-7\nCH 0/0\n"},
    // A run of CH lines, uncoded lines between them included, is one token.
    {"suite de lignes CH", "SN \"a\" \"x\" \"5\"\nCH\nCH\nlog\nCHX\nSN \"b\" \"x\" \"9\"\nCH\nDS\nCH\n",
     "SN [a] 0 5/b+0\nCH 5/5\nSN [b] 0 9/5\nCH 9/9\nDS 9/9\nCH 9/9\n"},
    {"temps aux limites",
     "SN \"a\" \"x\" \"2147483648\"\nCH\nSN \"a\" \"x\" \"99999999999999999999\"\n",
     "SN [a] 0 -2147483648/b+0\nCH -2147483648/-2147483648\nSN [a] 0 -1/-2147483648\n"},
};

TEST_F(Scanner, TableDesCas)
{
    // The same reader for every file: each starts afresh.
    for (const CasScanner& cas : cas_scanner)
        EXPECT_EQ(lit_texte(cas.contenu), cas.attendu) << cas.nom;
}

TEST_F(Scanner, LignesTresLongues)
{
    // An uncoded line and a coded one, each longer than the buffer at first;
    // the parameters after a long one are still found.
    const std::string longue = "PT \"" + std::string(600000, 'x') + "\" \"b\" \"42\"";
    const std::string sans_code(600000, 'y');
    EXPECT_EQ(lit_texte("DS\n" + sans_code + "\n" + longue + "\nFS\n"),
              "DS d+0/b+0\nPT [" + std::string(79, 'x') + "] 42 d+0/b+0\nFS [] 0 d+0/b+0\n");
}

TEST_F(Scanner, LignesAuxBordsDesBlocsDeLecture)
{
    // Lines, and runs of CH lines, that straddle the reads at many places.
    std::string contenu = "CH\n", attendu = "CH d+0/d+0\n";
    for (int i = 0; contenu.size() < 800000; ++i) {
        const std::string label(size_t(i % 97), 'p');
        contenu += "PT \"" + label + "\" \"x\" \"" + std::to_string(i) + "\"\n";
        contenu += std::string(size_t(i % 13), 'z') + "\n";
        attendu += "PT [" + label.substr(0, 79) + "] " + std::to_string(i) + " d+0/d+0\n";
        if (i % 7 == 0) {
            contenu += repete("CH\n", i % 3 + 1);
            attendu += "CH d+0/d+0\n";
        }
    }
    EXPECT_EQ(lit_texte(contenu), attendu);
}

TEST_F(Scanner, FichierSuivantRepartAZero)
{
    // What is left of a file, a line read ahead after CH lines included, is
    // dropped; the times start again from those carried into the next file.
    ouvre("SN \"a\" \"x\" \"40\"\nCH\nDS\nPT \"never read\"\n");
    S_LIGNE_ROD ligne{};
    ASSERT_EQ(lit_token(&lecteur, &ligne), TOKEN_SN);
    ASSERT_EQ(lit_token(&lecteur, &ligne), TOKEN_CH);
    EXPECT_EQ(temps_vus(&lecteur), "40/40");
    EXPECT_EQ(lit_texte("CH\nFS\n"), "CH d+0/d+0\nFS [] 0 d+0/d+0\n");
}

TEST_F(Scanner, LabelsDansLArene)
{
    // A label outlives the buffer: the bytes read after it overwrite and
    // move the buffer, not the label.
    ouvre("PT \"premier\"\n" + std::string(1 << 20, 'z') + "\nPT \"" + std::string(600000, 's') + "\"\n");
    S_LIGNE_ROD premier{}, second{};
    ASSERT_EQ(lit_token(&lecteur, &premier), TOKEN_PT);
    ASSERT_EQ(lit_token(&lecteur, &second), TOKEN_PT);
    EXPECT_STREQ(premier.label, "premier");
    EXPECT_EQ(std::string(second.label), std::string(79, 's'));
    // Tokens without a value leave what the grammar was handed alone.
    ouvre("DS\nFS \"f\" \"1\"\n");
    ASSERT_EQ(lit_token(&lecteur, &premier), TOKEN_DS);
    EXPECT_STREQ(premier.label, "premier");
}

// Every kernel that this CPU runs.
std::vector<T_CHERCHE_LIGNE> noyaux()
{
    std::vector<T_CHERCHE_LIGNE> liste{cherche_ligne_portable};
#if ZIROZEV_NOYAUX_X86
    liste.push_back(cherche_ligne_sse2);
    if (__builtin_cpu_supports("avx2"))
        liste.push_back(cherche_ligne_avx2);
#endif
    return liste;
}

TEST_F(Scanner, LignesAChaqueDecalageDesBlocs)
{
    // Line codes and newlines at every place around the blocks of 16, 32
    // and 64 bytes: a coded line after an uncoded one of k bytes, a CH run
    // with an uncoded line inside, a line that is not coded by one byte and
    // an unfinished last line; each token at the offset of its line.
    for (const T_CHERCHE_LIGNE noyau : noyaux())
        for (size_t k = 0; k <= 140; ++k) {
            const std::string nombre = std::to_string(k);
            const std::string pt = "PT \"p\" \"" + std::string(k % 70, 'x') + "\" \"" + nombre + "\"\n";
            const std::string contenu = std::string(k, 'y') + "\n" + pt + "CH\n" + std::string(k, 'C') + "\nCH\n" +
                                        "XS\n" + std::string(k % 3, '\0') + "DS\n" + "FS \"f\" \"1\"";
            const size_t ch = k + 1 + pt.size();
            const size_t ds = ch + 3 + k + 1 + 3 + 3 + k % 3;
            const std::string attendu = "PT [p] " + nombre + " d+0/b+0 @" + std::to_string(k + 1) +
                                        "\nCH d+0/d+0 @" + std::to_string(ch) + "\n" +
                                        (k % 3 ? "" : "DS d+0/d+0 @" + std::to_string(ds) + "\n") + "end @" +
                                        std::to_string(contenu.size()) + "\n";
            ouvre(contenu);
            lecteur.cherche_ligne = noyau;
            EXPECT_EQ(lit_tout(true), attendu) << "k " << k;
        }
}

// Lines of every kind: coded and not, a CH run with an uncoded line inside,
// doubled quotes, an unterminated parameter, CR, NUL and high bytes, and an
// unfinished last line.
const std::string LIGNES_MELEES =
    std::string("log line\nSN \"s\" \"x\" \"10\" \"25\"\n\nCH\nCH\nx\nCH\nDP \"a\"\"b\"\n") +
    "EV \"src\" \"?\" \"8\"\n  PT \"no\"\nPT \"\xC3\xA9t\xC3\xA9\" \"x\" \"7\"\r\n" +
    std::string("FS \"a\0b\" \"3\"\n", 13) + "\xC4\xD3\nDW \"w\" \"x\" \"-4\nCH\nYT\nDS \"last";

TEST_F(Scanner, LigneCoupeeEntreDeuxLectures)
{
    const std::string attendu = "SN [s] 25 10/b+0 @9\nCH 10/10 @31\nDP [a\"b] 10/10 @42\nEV [src] 8 10/10 @52\n"
                                "PT [\xC3\xA9t\xC3\xA9] 7 10/10 @79\nFS [a] 0 10/10 @99\n"
                                "DW [w] -4/10 @115\nCH -4/-4 @130\nYT -4/-4 @133\nend @144\n";
    ouvre(LIGNES_MELEES);
    ASSERT_EQ(lit_tout(true), attendu);
    // Every place of a cut between two reads, then one byte per read.
    for (const T_CHERCHE_LIGNE noyau : noyaux()) {
        for (size_t coupure = 1; coupure < LIGNES_MELEES.size(); ++coupure)
            EXPECT_EQ(lit_en_morceaux({LIGNES_MELEES.substr(0, coupure), LIGNES_MELEES.substr(coupure)}, noyau),
                      attendu)
                << "cut at " << coupure;
        std::vector<std::string> octets;
        for (const char octet : LIGNES_MELEES)
            octets.emplace_back(1, octet);
        EXPECT_EQ(lit_en_morceaux(octets, noyau), attendu) << "one byte per read";
    }
}

TEST_F(Scanner, NoyauxSurDesLignesAuHasard)
{
    // Random lines, read whole and in random pieces: every kernel gives the
    // tokens, values and offsets of the portable one.
    const char* const morceaux_de_ligne[] = {"\n", "CH", "SN", "PT", "DS", "EV", "sn", "S", "N", " ", "\"", "\"\"",
                                             "\"12\"", "\"-3\"", "\"?\"", "lab", "\r", "\xC3\xC8", "\xFF", "ZZ"};
    std::mt19937 hasard(20240312);
    std::uniform_int_distribution<size_t> choix(0, std::size(morceaux_de_ligne) - 1), nombre(0, 600),
        coupure(1, 200);
    for (int essai = 0; essai < 40; ++essai) {
        std::string contenu;
        for (size_t n = nombre(hasard); n > 0; --n)
            contenu += morceaux_de_ligne[choix(hasard)];
        if (essai % 4 == 0)
            contenu += std::string(1, '\0') + "CH\n";
        std::vector<std::string> morceaux;
        for (size_t debut = 0; debut < contenu.size();) {
            const size_t taille = std::min(coupure(hasard), contenu.size() - debut);
            morceaux.push_back(contenu.substr(debut, taille));
            debut += taille;
        }
        ouvre(contenu);
        lecteur.cherche_ligne = cherche_ligne_portable;
        const std::string attendu = lit_tout(true);
        for (const T_CHERCHE_LIGNE noyau : noyaux()) {
            ouvre(contenu);
            lecteur.cherche_ligne = noyau;
            ASSERT_EQ(lit_tout(true), attendu) << ::testing::PrintToString(contenu);
            ASSERT_EQ(lit_en_morceaux(morceaux, noyau), attendu) << ::testing::PrintToString(contenu);
        }
    }
}

struct CasEntete {
    std::string contenu;
    size_t limite;
    std::string entete;
    std::string tokens;
};

const CasEntete cas_entetes[] = {
    {"VEX_1 header\nDS\n", 2047, "VEX_1 header\n", "DS d+0/b+0\n"},
    // The first line is the header even when it is coded.
    {"DS\nFS\n", 2047, "DS\n", "FS [] 0 d+0/b+0\n"},
    {"VEX_1", 2047, "VEX_1", ""},
    {"", 2047, "", ""},
    // As fgets: the rest of a line longer than the limit is read as a line.
    {"abcdefDS\nFS\n", 7, "abcdef", "DS d+0/b+0\nFS [] 0 d+0/b+0\n"},
};

TEST_F(Scanner, LigneDEntete)
{
    for (const CasEntete& cas : cas_entetes) {
        ouvre(cas.contenu);
        std::string entete(cas.limite, 'X');
        lit_entete(&lecteur, entete.data(), cas.limite);
        EXPECT_EQ(entete.c_str(), cas.entete) << ::testing::PrintToString(cas.contenu);
        EXPECT_EQ(lit_tout(), cas.tokens) << ::testing::PrintToString(cas.contenu);
    }
}

TEST_F(Scanner, ErreursDeLecture)
{
    // A read error is thrown with its message, by the header line's read
    // as by a token's.
    fichier = open(repertoire_temporaire().c_str(), O_RDONLY);
    ASSERT_GE(fichier, 0);
    lecteur.magasin = magasin_des_essais();
    S_LIGNE_ROD ligne{};
    for (const bool entete : {true, false}) {
        relance_lecture(&lecteur, fichier);
        try {
            char ligne_d_entete[16];
            if (entete)
                lit_entete(&lecteur, ligne_d_entete, sizeof ligne_d_entete);
            else
                lit_token(&lecteur, &ligne);
            ADD_FAILURE() << "no error, header line: " << entete;
        } catch (const S_ERREUR_LECTURE& erreur) {
            EXPECT_STREQ(erreur.message, "input in flex scanner failed") << "header line: " << entete;
        }
    }

    // An error met while reading past CH lines comes out with the request
    // after their token; the times are those the parser has seen.
    int tube[2];
    ASSERT_EQ(pipe2(tube, O_NONBLOCK), 0);
    const std::string lignes = "SN \"a\" \"x\" \"3\"\nCH\n";
    ASSERT_EQ(write(tube[1], lignes.data(), lignes.size()), ssize_t(lignes.size()));
    relance_lecture(&lecteur, tube[0]);
    EXPECT_EQ(lit_token(&lecteur, &ligne), TOKEN_SN);
    EXPECT_EQ(lit_token(&lecteur, &ligne), TOKEN_CH);
    EXPECT_EQ(temps_vus(&lecteur), "3/3");
    EXPECT_THROW(lit_token(&lecteur, &ligne), S_ERREUR_LECTURE);
    close(tube[0]);
    close(tube[1]);

    // A loader that wants no more tokens stops the reading, without message.
    const std::atomic<bool> arret{true};
    lecteur.arret = &arret;
    ouvre("DS\n");
    EXPECT_THROW(lit_token(&lecteur, &ligne), S_ARRET_LECTURE);
    lecteur.arret = nullptr;
}

struct CasTemps {
    S_TEMPS_ROD temps;
    int32_t dernier_herite;
    int32_t base_heritee;
    int32_t attendu;
};

const CasTemps cas_temps[] = {
    {{5, TEMPS_DU_FICHIER}, 100, 200, 5},
    {{5, TEMPS_DERNIER_HERITE}, 100, 200, 105},
    {{5, TEMPS_BASE_HERITEE}, 100, 200, 205},
    {{-5, TEMPS_DERNIER_HERITE}, 0, 200, -5},
    {{1, TEMPS_DERNIER_HERITE}, INT32_MAX, 0, INT32_MIN},
    {{-1, TEMPS_BASE_HERITEE}, 0, INT32_MIN, INT32_MAX},
};

TEST(Temps, TempsResolu)
{
    for (const CasTemps& cas : cas_temps)
        EXPECT_EQ(temps_resolu(cas.temps, cas.dernier_herite, cas.base_heritee), cas.attendu)
            << decrit(cas.temps) << " after " << cas.dernier_herite << "/" << cas.base_heritee;
}

}  // namespace
