// Quoted parameters of line texts and the reading of value texts.
#include "arblod.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
