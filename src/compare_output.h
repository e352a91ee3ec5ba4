// The output buffer of zirozev-compare's writers, and the text escapes that
// several formats share.
#ifndef ZIROZEV_COMPARE_OUTPUT_H
#define ZIROZEV_COMPARE_OUTPUT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Bytes gathered for standard output, written in large blocks through the
// checked write. With vers_sortie false everything stays in octets (tests).
struct S_TAMPON {
    std::string octets;
    bool vers_sortie = true;
};

constexpr size_t TAILLE_BLOC_SORTIE = size_t(1) << 20;

// Writes the bytes gathered so far (a failed write ends the program, status 7).
void vide_tampon(S_TAMPON& tampon);

inline void ajoute_texte(S_TAMPON& tampon, std::string_view texte)
{
    tampon.octets.append(texte.data(), texte.size());
}

// Called by the writers between rows, so that a block never ends in a row.
inline void vide_si_plein(S_TAMPON& tampon)
{
    if (tampon.vers_sortie && tampon.octets.size() >= TAILLE_BLOC_SORTIE)
        vide_tampon(tampon);
}

inline void ajoute_octet(S_TAMPON& tampon, char octet)
{
    tampon.octets.push_back(octet);
}

void ajoute_entier(S_TAMPON& tampon, int64_t valeur);
// numerateur / denominateur (denominateur > 0) at a fixed number of
// decimals, rounded half away from zero, in integers: "12.50", "-3.00"; with
// signe, a positive result that does not round to 0 gets a "+".
void ajoute_quotient(S_TAMPON& tampon, int64_t numerateur, int64_t denominateur, int decimales, bool signe);
// The number of characters of a decimal integer.
size_t nb_caracteres(int64_t valeur);
// Up to 2 decimals, no sign for positive numbers (the threshold as given).
void ajoute_nombre(S_TAMPON& tampon, double nombre);

// Length of the valid UTF-8 sequence at texte[0], 0 when the byte there does
// not start one (overlong forms, surrogates and code points above U+10FFFF
// are invalid).
size_t longueur_utf8(std::string_view texte);

// A report text in JSON string content: valid UTF-8 is kept, '"', '\\' and
// control bytes are escaped, and every other byte is \u00XX, its Latin-1
// character.
void ajoute_json(S_TAMPON& tampon, std::string_view texte);
// A report text as HTML character data or attribute value: valid UTF-8 is
// kept, & < > " ' are entities, control bytes but tab and newline show as
// their Control Pictures (U+2400 + byte, U+2421 for DEL), and every other
// byte is its Latin-1 character.
void ajoute_html(S_TAMPON& tampon, std::string_view texte);

#endif
