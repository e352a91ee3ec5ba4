// Quoted parameters of line texts and the reading of value texts.
#include "arblod.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

std::string parametre(T_ENTIER_POSITIF n, const std::string& ligne)
{
    char tampon[TAILLE_PARAMETRE];
    std::fill(std::begin(tampon), std::end(tampon), 'X');
    extrait_nieme_parametre(n, tampon, ligne.c_str());
    return tampon;
}

struct CasParametre {
    const char* ligne;
    T_ENTIER_POSITIF n;
    const char* attendu;
};

const CasParametre cas_parametres[] = {
    {R"(SN "a" "b" "c" "d")", 1, "a"},
    {R"(SN "a" "b" "c" "d")", 4, "d"},
    {R"(SN "a" "b" "c" "d")", 5, ""},
    {R"(SN "a""b" "c")", 1, "a\"b"},
    {R"(SN "a""b" "c")", 2, "c"},
    // The first byte never opens a parameter: the closing quote of a does.
    {R"("a" "b")", 1, " "},
    {R"("a" "b")", 2, ""},
    // A text that ends inside a parameter answers it for every higher number.
    {R"(SN "a" "b)", 1, "a"},
    {R"(SN "a" "b)", 2, "b"},
    {R"(SN "a" "b)", 3, "b"},
    {R"(SN "a" "b)", 9, "b"},
    {"SN no quotes at all", 1, ""},
    {"SN no quotes at all", 2, ""},
    {R"(SN "" "x")", 1, ""},
    {R"(SN "" "x")", 2, "x"},
    {R"(SN "ab""")", 1, "ab\""},
    {R"(SN "a" "b")", 0, ""},
    {"", 1, ""},
    {"\"", 1, ""},
    // Words between parameters are skipped.
    {R"(PT label "p1" then "p2" and "p3")", 3, "p3"},
};

TEST(Parametres, TableDesCas)
{
    for (const CasParametre& cas : cas_parametres)
        EXPECT_EQ(parametre(cas.n, cas.ligne), cas.attendu) << cas.ligne << " parameter " << cas.n;
}

TEST(Parametres, ContenuTropLongCoupeA79Octets)
{
    const std::string long_contenu(200, 'x');
    EXPECT_EQ(parametre(1, "SN \"" + long_contenu + "\""), std::string(79, 'x'));
    EXPECT_EQ(parametre(1, "SN \"" + std::string(79, 'y') + "\""), std::string(79, 'y'));
    // A doubled quote counts once towards the limit.
    EXPECT_EQ(parametre(1, "SN \"" + std::string(78, 'z') + "\"\"tail\""), std::string(78, 'z') + "\"");
    // The parameters after a long one are still found.
    EXPECT_EQ(parametre(2, "SN \"" + long_contenu + "\" \"next\""), "next");
}

TEST(Parametres, RecherchePosition)
{
    const char* ligne = R"(EV "one" "two")";
    EXPECT_EQ(recherche_nieme_parametre(2, ligne), ligne + 10);
    EXPECT_EQ(recherche_nieme_parametre(3, ligne), ligne + 14);  // the terminator
    EXPECT_EQ(recherche_nieme_parametre(0, ligne), nullptr);
    EXPECT_EQ(recherche_nieme_parametre(1, ""), nullptr);
}

// The walk of the parameters one after the other: each content up to where
// it ends, marked * when it holds a doubled quote.
struct CasParcours {
    const char* ligne;
    std::vector<std::string> parametres;
};

const CasParcours cas_parcours[] = {
    {R"(SN "a" "b")", {"a", "b", "", ""}},
    {R"(SN "a""b" "c)", {"a\"\"b*", "c", "c"}},
    {R"(SN "" "x")", {"", "x", ""}},
    {"SN no quotes", {"", ""}},
    {R"(PT w "p1" w "p2")", {"p1", "p2", ""}},
};

TEST(Parametres, ParcoursUnParUn)
{
    for (const CasParcours& cas : cas_parcours) {
        S_CURSEUR_PARAMETRES parametres = parametres_de(cas.ligne);
        for (size_t i = 0; i < cas.parametres.size(); ++i) {
            const char* debut = parametre_suivant(&parametres);
            const std::string contenu = std::string(debut, parametres.fin) + (parametres.doubles ? "*" : "");
            EXPECT_EQ(contenu, cas.parametres[i]) << cas.ligne << " parameter " << i + 1;
        }
    }
}

// The walk as strchrnul reads the text, one quote after the other.
std::vector<std::string> parcours_simple(const char* texte, size_t nombre)
{
    std::vector<std::string> parametres;
    const char* curseur = texte + 1;
    const char* dernier = nullptr;
    while (parametres.size() < nombre) {
        if (dernier) {
            parametres.push_back(parametres.back());
            continue;
        }
        curseur = strchrnul(curseur, '"');
        if (*curseur == '"')
            ++curseur;
        const char* const contenu = curseur;
        bool doubles = false;
        for (;;) {
            curseur = strchrnul(curseur, '"');
            if (!*curseur || curseur[1] != '"')
                break;
            doubles = true;
            curseur += 2;
        }
        parametres.push_back(std::to_string(contenu - texte) + ":" + std::string(contenu, curseur) +
                             (doubles ? "*" : ""));
        if (*curseur)
            ++curseur;
        else
            dernier = contenu;
    }
    return parametres;
}

// The walk of a text of the bytes given, in a heap block of exactly their
// size: the text ends at the first NUL, the bytes after it may be read.
std::vector<std::string> parcours_fenetre(const std::string& octets, size_t nombre)
{
    const std::unique_ptr<char[]> bloc(new char[octets.size()]);
    std::memcpy(bloc.get(), octets.data(), octets.size());
    S_CURSEUR_PARAMETRES parametres = parametres_de(bloc.get(), bloc.get() + octets.size());
    std::vector<std::string> resultat;
    for (size_t i = 0; i < nombre; ++i) {
        const char* const debut = parametre_suivant(&parametres);
        resultat.push_back(std::to_string(debut - bloc.get()) + ":" + std::string(debut, parametres.fin) +
                           (parametres.doubles ? "*" : ""));
    }
    return resultat;
}

// Lines of every form a report line takes, whose quotes pair off or not:
// empty and doubled quotes, an unterminated parameter, NUL and carriage
// return in the line, quotes outside parameters, too few parameters, a
// line as long as the window of 64 bytes and longer; each with bytes after
// its NUL that must not count.
TEST(Parametres, LignesAppariesOuNon)
{
    const std::string lignes[] = {
        R"(SN "a" "b" "c" "d")", R"(SN "" "x" "1" "2")", R"(SN "a""b" "c" "1" "2")", R"(EV "s" "?" "3")",
        R"(SN "a" "b)", R"(SN "a" "b" "c)", "SN no quotes", R"(PT w "p1" w "p2" "p3")", "SN \"a\r\"\r",
        std::string("SN \"a\0\" \"b\"", 11), R"(DW "w" "x" "-2147483649")", R"(FS "S")", R"(DP "p""")",
        "\"a\" \"b\"", "SN \"" + std::string(57, 'x') + "\" \"y\"", "SN \"" + std::string(58, 'x') + "\" \"y\"",
        "SN \"" + std::string(59, 'x') + "\"", "SN \"" + std::string(60, 'x') + "\"",
        "SN \"" + std::string(100, 'x') + "\" \"1\"",
        "SN \"" + std::string(79, 'x') + "\" \"" + std::string(79, 'y') + "\"",
    };
    for (const std::string& ligne : lignes)
        for (const std::string& apres : {std::string(), std::string("\"x\" \"y\""), std::string(70, '"')}) {
            const std::string octets = ligne + '\0' + apres;
            EXPECT_EQ(parcours_fenetre(octets, 5), parcours_simple(octets.c_str(), 5))
                << ::testing::PrintToString(octets);
        }
}

TEST(Parametres, FenetreAChaqueDecalage)
{
    // Quotes, doubled quotes and the end of the text at every place around
    // the window of 64 bytes and the next one; after the NUL, bytes that the
    // walk may read and must not take.
    for (size_t k = 0; k <= 140; ++k)
        for (const char* suite : {"\"b\"\"c\" \"d", "\" \"\"", "\"", ""})
            for (const std::string& apres : {std::string(), std::string("\"x\"\"\""), std::string(70, '"')}) {
                const std::string texte = "SN \"" + std::string(k, 'a') + suite;
                EXPECT_EQ(parcours_fenetre(texte + '\0' + apres, 5), parcours_simple(texte.c_str(), 5))
                    << "k " << k << ", " << suite << ", after the text: " << apres;
            }
}

TEST(Parametres, FenetreSurDesOctetsAuHasard)
{
    std::mt19937 hasard(20240312);
    const char alphabet[] = "\"\"\"a b\xE9";
    std::uniform_int_distribution<size_t> longueur(0, 300), lettre(0, sizeof alphabet - 2), nul(0, 40);
    for (int essai = 0; essai < 2000; ++essai) {
        std::string octets = "P";
        for (size_t n = longueur(hasard); n > 0; --n)
            octets += nul(hasard) ? alphabet[lettre(hasard)] : '\0';
        octets += '\0';
        for (size_t n = longueur(hasard) % 70; n > 0; --n)
            octets += alphabet[lettre(hasard)];
        ASSERT_EQ(parcours_fenetre(octets, 8), parcours_simple(octets.c_str(), 8)) << ::testing::PrintToString(octets);
    }
}

TEST(Parametres, CopieDUnParametre)
{
    char tampon[TAILLE_PARAMETRE];
    const char* ligne = R"(EV "a""b" "c")";
    EXPECT_EQ(copie_parametre(recherche_nieme_parametre(1, ligne), tampon), 3u);
    EXPECT_STREQ(tampon, "a\"b");
    EXPECT_EQ(copie_parametre(nullptr, tampon), 0u);
    EXPECT_STREQ(tampon, "");
    const std::string longue = "SN \"" + std::string(100, 'x') + "\"";
    EXPECT_EQ(copie_parametre(recherche_nieme_parametre(1, longue.c_str()), tampon), 79u);
}

TEST(Parametres, SansDestinationRienNEstLu)
{
    extrait_nieme_parametre(1, nullptr, nullptr);
}

TEST(ParametresDeathTest, TexteAbsent)
{
    char tampon[TAILLE_PARAMETRE];
    EXPECT_DEATH(extrait_nieme_parametre(1, tampon, nullptr),
                 "src/arblod.cpp:[0-9]+: const char\\* recherche_nieme_parametre\\(T_ENTIER_POSITIF, "
                 "const char\\*\\): Assertion `chaine_origine' failed");
}

// A whole value text read as strtol reads it, to its NUL.
int32_t extrait_entier(const char* texte)
{
    return extrait_entier_borne(texte, SIZE_MAX);
}

struct CasEntier {
    const char* texte;
    int32_t attendu;
};

const CasEntier cas_entiers[] = {
    {"12", 12},
    {"12abc", 12},
    {" -7", -7},
    {"\t\n+42", 42},
    {"007", 7},
    {"abc", 0},
    {"", 0},
    {"-", 0},
    {"+-3", 0},
    {"2147483647", 2147483647},
    {"2147483648", -2147483648},
    {"-2147483648", -2147483648},
    {"-2147483649", 2147483647},
    {"4294967296", 0},
    // Beyond 64 bits the reading saturates, then keeps the low 32 bits.
    {"99999999999999999999", -1},
    {"-99999999999999999999", 0},
    {"9223372036854775807", -1},
    {"-9223372036854775808", 0},
};

TEST(Entiers, CommeStrtolPuis32Bits)
{
    for (const CasEntier& cas : cas_entiers)
        EXPECT_EQ(extrait_entier(cas.texte), cas.attendu) << '"' << cas.texte << '"';
}

// A value text read no further than its first longueur bytes, as the
// scanner reads a parameter cut to 79 bytes.
struct CasEntierBorne {
    std::string texte;
    size_t longueur;
    int32_t attendu;
};

const CasEntierBorne cas_entiers_bornes[] = {
    {"\r5", 79, 5},
    {" \t\n\v\f\r-6", 79, -6},
    {"9223372036854775800", 79, -8},
    {"9223372036854775807", 79, -1},
    {"9223372036854775808", 79, -1},
    {"-9223372036854775808", 79, 0},
    {"-9223372036854775809", 79, 0},
    // Saturation, not wrap-around: 2^64 + 5 and 2^65 + 5.
    {"18446744073709551621", 79, -1},
    {"36893488147419103237", 79, -1},
    {"-18446744073709551621", 79, 0},
    {"12345", 3, 123},
    {"12345", 0, 0},
    {"-5", 1, 0},
    {"  7", 2, 0},
    {std::string(77, '0') + "12", 79, 12},
    // Around the eighteen digits read without a check, after zeros too.
    {"999999999999999999", 79, -1486618625},
    {"1000000000000000000", 79, -1486618624},
    {"9999999999999999999", 79, -1},
    {"-9999999999999999999", 79, 0},
    {std::string(17, '0') + "9223372036854775808", 79, -1},
    // Digits that pass byte 79 are cut.
    {std::string(78, '0') + "12", 79, 1},
    {std::string(79, ' ') + "5", 79, 0},
    {std::string(78, ' ') + "-5", 79, 0},
    // The bytes before the bound decide, whatever follows them.
    {std::string("4\0" "2", 3), 3, 4},
    // Around the nine digits read inline.
    {"123456789\"", 79, 123456789},
    {"1234567890", 79, 1234567890},
    {"3000000000", 79, -1294967296},
    {"123456789", 9, 123456789},
    {"1234567890", 9, 123456789},
    {"12345678901", 10, 1234567890},
    {"5", 1, 5},
};

TEST(Entiers, LectureBornee)
{
    for (const CasEntierBorne& cas : cas_entiers_bornes) {
        EXPECT_EQ(extrait_entier_borne(cas.texte.data(), cas.longueur), cas.attendu)
            << ::testing::PrintToString(cas.texte) << " within " << cas.longueur << " bytes";
        EXPECT_EQ(extrait_entier_court(cas.texte.data(), cas.longueur), cas.attendu)
            << "inline: " << ::testing::PrintToString(cas.texte) << " within " << cas.longueur << " bytes";
    }
}

}  // namespace
