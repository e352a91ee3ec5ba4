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
    // Set when the text ends in the first window, every quote is closed and
    // no two quotes stand side by side (no doubled quote, no empty
    // parameter), as on nearly every line: then the quotes pair off, the
    // remaining ones in paires, and the text ends at fin_texte.
    bool apparies;
    uint64_t paires;
    const char* fin_texte;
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

// Bit i of *guillemets: byte i of the n bytes from debut (n <=
// TAILLE_FENETRE_PARAMETRES) is a quote; of *nuls: a NUL.
inline void guillemets_et_nuls(const char* debut, size_t n, uint64_t* guillemets, uint64_t* nuls)
{
#if defined(__x86_64__)
    // SSE2 is part of every x86-64 CPU.
    if (n == TAILLE_FENETRE_PARAMETRES) {
        const __m128i guillemet = _mm_set1_epi8('"');
        const __m128i nul = _mm_setzero_si128();
        uint64_t g = 0, z = 0;
        for (unsigned i = 0; i < TAILLE_FENETRE_PARAMETRES; i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(debut + i));
            g |= uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, guillemet)))) << i;
            z |= uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, nul)))) << i;
        }
        *guillemets = g;
        *nuls = z;
        return;
    }
#endif
    uint64_t g = 0, z = 0;
    for (size_t i = 0; i < n; ++i) {
        g |= uint64_t(debut[i] == '"') << i;
        z |= uint64_t(debut[i] == '\0') << i;
    }
    *guillemets = g;
    *nuls = z;
}

// The window of the bytes from debut; answers its NUL bytes.
inline uint64_t place_fenetre(S_CURSEUR_PARAMETRES* parametres, const char* debut)
{
    uint64_t guillemets, nuls;
    guillemets_et_nuls(debut, std::min(TAILLE_FENETRE_PARAMETRES, size_t(parametres->limite - debut)), &guillemets,
                       &nuls);
    parametres->fenetre = debut;
    parametres->guillemets = guillemets | nuls;
    return nuls;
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
    S_CURSEUR_PARAMETRES parametres{texte + 1, nullptr, nullptr, false, nullptr, 0, limite, false, 0, nullptr};
    const uint64_t nuls = place_fenetre(&parametres, parametres.curseur);
    if (nuls) {
        const unsigned fin_texte = unsigned(__builtin_ctzll(nuls));
        const uint64_t guillemets = parametres.guillemets & ((uint64_t(1) << fin_texte) - 1);
        // An odd count leaves the last parameter open.
        parametres.apparies = !(guillemets & (guillemets >> 1)) && !__builtin_parityll(guillemets);
        parametres.paires = guillemets;
        parametres.fin_texte = parametres.curseur + fin_texte;
    }
    return parametres;
}

// The next parameter's content (see S_CURSEUR_PARAMETRES).
inline const char* parametre_suivant(S_CURSEUR_PARAMETRES* parametres)
{
    if (parametres->apparies) {
        uint64_t paires = parametres->paires;
        if (!paires) {
            parametres->fin = parametres->fin_texte;
            return parametres->fin_texte;
        }
        const char* const contenu = parametres->fenetre + __builtin_ctzll(paires) + 1;
        paires &= paires - 1;
        parametres->fin = parametres->fenetre + __builtin_ctzll(paires);
        parametres->paires = paires & (paires - 1);
        return contenu;
    }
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
