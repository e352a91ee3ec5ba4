// The report-line format: the quoted parameters of a line text and the
// numbers they hold.
#ifndef ZIROZEV_REPORT_LINE_H
#define ZIROZEV_REPORT_LINE_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#if defined(__x86_64__)
#include <emmintrin.h>
#endif

// Every parameter taken from a line goes into a buffer of this size.
constexpr int TAILLE_PARAMETRE = 80;

// Quoted parameters of a line text, walked one after the other: after a
// parameter that the text ends in, the walk answers that one again.
struct S_CURSEUR_PARAMETRES {
    const char* curseur;
    const char* dernier;  // set once the text has ended
    // Of the parameter last answered: where its content ends (its closing
    // quote or the end of the text) and whether it holds a doubled quote.
    const char* fin;
    bool doubles;
    // The quotes and NUL bytes of the TAILLE_FENETRE_PARAMETRES bytes from
    // fenetre (fewer when limite comes first), bit i for byte i: each byte
    // is looked at once. No byte from limite on is read.
    const char* fenetre;
    uint64_t guillemets;
    const char* limite;
};
// The walk of a NUL-terminated text's parameters, for the reference
// extraction (arblod.h).
S_CURSEUR_PARAMETRES parametres_de(const char* chaine_origine);

// Copies the parameter whose content starts at debut (null: none) into the
// TAILLE_PARAMETRE bytes of destination, cut to fit; answers its length.
size_t copie_parametre(const char* debut, char* destination);

// A value text read as strtol reads base 10, saturating at 64 bits, then
// taken as a signed 32-bit integer; reading stops after longueur bytes.
int32_t extrait_entier_borne(const char* texte, size_t longueur);

// extrait_entier_borne, inline for the value most lines carry: one to nine
// digits from the first byte on, then a byte that is no digit or the end of
// the longueur bytes.
inline int32_t extrait_entier_court(const char* texte, size_t longueur)
{
    const size_t chiffres_max = std::min(longueur, size_t(9));
    uint32_t valeur = 0;
    size_t i = 0;
    for (; i < chiffres_max && unsigned(static_cast<unsigned char>(texte[i]) - '0') < 10; ++i)
        valeur = valeur * 10 + unsigned(static_cast<unsigned char>(texte[i]) - '0');
    if (i > 0 && (i == longueur || unsigned(static_cast<unsigned char>(texte[i]) - '0') >= 10))
        return int32_t(valeur);
    return extrait_entier_borne(texte, longueur);
}

// The walk is inline: the scanner takes a few parameters of every coded
// line. A window of the text marks its quotes and NUL bytes.

constexpr size_t TAILLE_FENETRE_PARAMETRES = 64;

// Bit i: byte i of the n bytes from debut (n <= TAILLE_FENETRE_PARAMETRES)
// is a quote or a NUL.
inline uint64_t guillemets_ou_nul(const char* debut, size_t n)
{
#if defined(__x86_64__)
    // SSE2 is part of every x86-64 CPU.
    if (n == TAILLE_FENETRE_PARAMETRES) {
        const __m128i guillemet = _mm_set1_epi8('"');
        const __m128i nul = _mm_setzero_si128();
        uint64_t masque = 0;
        for (unsigned i = 0; i < TAILLE_FENETRE_PARAMETRES; i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(debut + i));
            masque |= uint64_t(unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, guillemet),
                                                                        _mm_cmpeq_epi8(v, nul)))))
                      << i;
        }
        return masque;
    }
#endif
    uint64_t masque = 0;
    for (size_t i = 0; i < n; ++i)
        masque |= uint64_t(debut[i] == '"' || debut[i] == '\0') << i;
    return masque;
}

// The window of the bytes from debut.
inline void place_fenetre(S_CURSEUR_PARAMETRES* parametres, const char* debut)
{
    parametres->fenetre = debut;
    parametres->guillemets =
        guillemets_ou_nul(debut, std::min(TAILLE_FENETRE_PARAMETRES, size_t(parametres->limite - debut)));
}

// The first quote at or after c, else the NUL that ends the text, as
// strchrnul finds it; the window moves forward when c has left it.
inline const char* guillemet_ou_fin(S_CURSEUR_PARAMETRES* parametres, const char* c)
{
    for (;;) {
        if (size_t(c - parametres->fenetre) >= TAILLE_FENETRE_PARAMETRES)
            place_fenetre(parametres, c);
        if (const uint64_t apres = parametres->guillemets >> (c - parametres->fenetre))
            return c + __builtin_ctzll(apres);
        c = parametres->fenetre + TAILLE_FENETRE_PARAMETRES;
    }
}

// The walk of a line text's parameters (the text is borrowed, the contents
// answered point into it); the text ends at its first NUL, which comes before
// limite (no byte from limite on is read). The line code stands first, so its
// first byte never opens a parameter (nor ends the text).
inline S_CURSEUR_PARAMETRES parametres_de(const char* texte, const char* limite)
{
    // The line code stands first: its first byte never opens a parameter.
    S_CURSEUR_PARAMETRES parametres{texte + 1, nullptr, nullptr, false, nullptr, 0, limite};
    place_fenetre(&parametres, parametres.curseur);
    return parametres;
}

// The next parameter's content (see S_CURSEUR_PARAMETRES).
inline const char* parametre_suivant(S_CURSEUR_PARAMETRES* parametres)
{
    if (parametres->dernier)
        return parametres->dernier;
    const char* curseur = guillemet_ou_fin(parametres, parametres->curseur);
    if (*curseur == '"')
        ++curseur;
    const char* const contenu = curseur;
    bool doubles = false;
    for (;;) {
        curseur = guillemet_ou_fin(parametres, curseur);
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

#endif
