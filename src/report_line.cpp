// The report-line format: the parameters of a text whose end is not known,
// the copy of a parameter and the numbers parameters hold.
#include "report_line.h"

#include <algorithm>
#include <cstdint>
#include <string.h>

S_CURSEUR_PARAMETRES parametres_de(const char* chaine_origine)
{
    return parametres_de(chaine_origine, chaine_origine + strlen(chaine_origine) + 1);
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
    while (i < longueur && (texte[i] == ' ' || unsigned(texte[i] - '\t') <= unsigned('\r' - '\t')))
        ++i;
    const bool negatif = i < longueur && texte[i] == '-';
    if (i < longueur && (texte[i] == '-' || texte[i] == '+'))
        ++i;
    // Eighteen digits stay below 2^63: they need no check.
    const size_t sans_risque = i + std::min(longueur - i, size_t(18));
    uint64_t grandeur = 0;
    for (; i < sans_risque && unsigned(texte[i] - '0') < 10; ++i)
        grandeur = grandeur * 10 + unsigned(texte[i] - '0');
    const uint64_t limite = negatif ? uint64_t(1) << 63 : (uint64_t(1) << 63) - 1;
    for (; i < longueur && unsigned(texte[i] - '0') < 10; ++i) {
        const unsigned chiffre = unsigned(texte[i] - '0');
        grandeur = grandeur > (limite - chiffre) / 10 ? limite : grandeur * 10 + chiffre;
    }
    return int32_t(uint32_t(negatif ? 0 - grandeur : grandeur));
}
