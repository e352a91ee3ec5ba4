// The report-line format: quoted parameters "..." with "" standing for one
// quote inside, walked one after the other, and the numbers they hold.
#include "report_line.h"

#include <algorithm>
#include <cstdint>
#include <string.h>

S_CURSEUR_PARAMETRES parametres_de(const char* chaine_origine)
{
    // The line code stands first: its first byte never opens a parameter.
    return S_CURSEUR_PARAMETRES{chaine_origine + 1, nullptr, nullptr, false};
}

const char* parametre_suivant(S_CURSEUR_PARAMETRES* parametres)
{
    if (parametres->dernier)
        return parametres->dernier;
    const char* curseur = strchrnul(parametres->curseur, '"');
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
    parametres->fin = curseur;
    parametres->doubles = doubles;
    // An unterminated parameter answers for every higher number too.
    if (*curseur)
        parametres->curseur = curseur + 1;
    else
        parametres->dernier = contenu;
    return contenu;
}

size_t copie_parametre(const char* source, char* destination)
{
    char* copie = destination;
    // Content beyond the buffer is cut, the terminator always fits.
    char* const limite = destination + TAILLE_PARAMETRE - 1;
    while (source && copie < limite) {
        const char* const guillemet = strchrnul(source, '"');
        const size_t morceau = std::min(size_t(guillemet - source), size_t(limite - copie));
        memcpy(copie, source, morceau);
        copie += morceau;
        source += morceau;
        // A doubled quote stands for one; any other quote closes the parameter.
        if (source != guillemet || !*source || source[1] != '"')
            break;
        if (copie < limite)
            *copie++ = '"';
        source += 2;
    }
    *copie = '\0';
    return size_t(copie - destination);
}

int32_t extrait_entier_borne(const char* texte, size_t longueur)
{
    size_t i = 0;
    while (i < longueur && (texte[i] == ' ' || (texte[i] >= '\t' && texte[i] <= '\r')))
        ++i;
    const bool negatif = i < longueur && texte[i] == '-';
    if (i < longueur && (texte[i] == '-' || texte[i] == '+'))
        ++i;
    const uint64_t limite = negatif ? uint64_t(1) << 63 : (uint64_t(1) << 63) - 1;
    uint64_t grandeur = 0;
    // Below this, ten times the magnitude plus a digit cannot reach the limit.
    constexpr uint64_t sans_risque = ((uint64_t(1) << 63) - 10) / 10;
    for (; i < longueur && texte[i] >= '0' && texte[i] <= '9'; ++i) {
        const unsigned chiffre = unsigned(texte[i] - '0');
        if (grandeur <= sans_risque)
            grandeur = grandeur * 10 + chiffre;
        else
            grandeur = grandeur > (limite - chiffre) / 10 ? limite : grandeur * 10 + chiffre;
    }
    return int32_t(uint32_t(negatif ? 0 - grandeur : grandeur));
}

int32_t extrait_entier(const char* texte)
{
    // The text ends at its NUL, which stops the reading like any other byte.
    return extrait_entier_borne(texte, SIZE_MAX);
}
