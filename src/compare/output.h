// The output buffer of zirozev-compare's writers, and the text escapes that
// several formats share.
#ifndef ZIROZEV_COMPARE_OUTPUT_H
#define ZIROZEV_COMPARE_OUTPUT_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

// Bytes gathered for standard output, written in large blocks through the
// checked write. The first taille bytes of zone are written; with
// vers_sortie false everything stays there (drafts, tests).
struct S_TAMPON {
    std::vector<char> zone;
    size_t taille = 0;
    bool vers_sortie = true;
};

constexpr size_t TAILLE_BLOC_SORTIE = size_t(1) << 20;

inline S_TAMPON tampon_en_memoire()
{
    S_TAMPON tampon;
    tampon.vers_sortie = false;
    return tampon;
}

inline std::string_view contenu(const S_TAMPON& tampon)
{
    return std::string_view(tampon.zone.data(), tampon.taille);
}

inline void efface(S_TAMPON& tampon)
{
    tampon.taille = 0;
}

// Room for at least n more bytes. Kept out of line: the appends below, on
// every cell, are then a test and a copy.
[[gnu::noinline]] void agrandit_tampon(S_TAMPON& tampon, size_t n);

// n bytes at the end, for the caller to fill.
inline char* ajoute_place(S_TAMPON& tampon, size_t n)
{
    if (tampon.zone.size() - tampon.taille < n)
        agrandit_tampon(tampon, n);
    char* place = tampon.zone.data() + tampon.taille;
    tampon.taille += n;
    return place;
}

inline void ajoute_texte(S_TAMPON& tampon, std::string_view texte)
{
    if (!texte.empty())
        std::memcpy(ajoute_place(tampon, texte.size()), texte.data(), texte.size());
}

inline void ajoute_octet(S_TAMPON& tampon, char octet)
{
    *ajoute_place(tampon, 1) = octet;
}

inline void ajoute_espaces(S_TAMPON& tampon, size_t nombre)
{
    if (nombre)
        std::memset(ajoute_place(tampon, nombre), ' ', nombre);
}

// Writes the bytes gathered so far (a failed write ends the program, status 7).
void ecrit_tampon(S_TAMPON& tampon);

// Appends the bytes that suite gathered in memory to tampon, and empties
// suite; towards standard output, tampon's bytes then suite's are written as
// they are, and false tells of a failed write (the caller ends the program).
bool envoie_suite(S_TAMPON& tampon, S_TAMPON& suite);

// Called by the writers between rows, so that a block never ends in a row.
inline void vide_si_plein(S_TAMPON& tampon)
{
    if (tampon.vers_sortie && tampon.taille >= TAILLE_BLOC_SORTIE)
        ecrit_tampon(tampon);
}

// Appends what ecrit(place) writes from place on, at most `au_plus` bytes,
// answering where it stopped: a cell written through one pointer, the
// buffer's end taken once.
template <typename T_ECRIT>
inline void ajoute_ecrit(S_TAMPON& tampon, size_t au_plus, T_ECRIT ecrit)
{
    char* place = ajoute_place(tampon, au_plus);
    const char* fin = ecrit(place);
    tampon.taille -= au_plus - size_t(fin - place);
}

// The most bytes ecrit_entier writes: "-9223372036854775808".
constexpr size_t CARACTERES_ENTIER_MAX = 20;
// Writes a decimal integer at place; answers its end.
char* ecrit_entier(char* place, int64_t valeur);
void ajoute_entier(S_TAMPON& tampon, int64_t valeur);
// numerateur / denominateur (denominateur > 0) at a fixed number of
// decimals (at most DECIMALES_MAX), rounded half away from zero, in
// integers: "12.50", "-3.00"; with signe, a positive result that does not
// round to 0 gets a "+". Writes at most CARACTERES_QUOTIENT_MAX bytes at
// place and answers their end.
constexpr int DECIMALES_MAX = 4;
constexpr size_t CARACTERES_QUOTIENT_MAX = 1 + CARACTERES_ENTIER_MAX + 1 + DECIMALES_MAX;
char* ecrit_quotient(char* place, int64_t numerateur, int64_t denominateur, int decimales, bool signe);
void ajoute_quotient(S_TAMPON& tampon, int64_t numerateur, int64_t denominateur, int decimales, bool signe);
// The number of characters of a decimal integer.
size_t nb_caracteres(int64_t valeur);
// Up to 2 decimals, no sign for positive numbers (the threshold as given).
void ajoute_nombre(S_TAMPON& tampon, double nombre);

// The hexadecimal digits of the \xHH and \u00HH escapes.
inline constexpr char CHIFFRES_HEXA[] = "0123456789ABCDEF";

// The bytes of a text that continue UTF-8 sequences (10xxxxxx): the others
// are its characters on a terminal.
size_t nb_suites_utf8(std::string_view texte);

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
