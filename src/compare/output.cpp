/*
 * Formats integers, fixed-point quotients, doubles and escaped JSON or HTML text straight into a
 * growable byte buffer, and hands the gathered bytes to standard output. The state lives in the
 * S_TAMPON that the caller passes: zone's size is the room available, taille the part in use. The
 * writers reserve room at the end first, then fill it, and those that can't know their length
 * beforehand give back what they did not use. The two escapers share one walker, which relies on
 * the UTF-8 check to tell whole sequences from stray bytes.
 */
#include "compare/output.h"

#include "checked_calls.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cstdio>

void agrandit_tampon(S_TAMPON& tampon, size_t n)
{
    // Doubling from a page: the many small buffers (keys, cells, batches of
    // few rows) stay small, the output's own reaches its blocks in a few
    // steps.
    constexpr size_t TAILLE_MINIMUM = 4096;
    // taille + n wins when one append outgrows the doubling: 4096 bytes of room, 4000 used and
    // 10000 wanted give 14000. The resize may move the bytes, so a pointer got earlier from
    // ajoute_place must not be used after another append.
    tampon.zone.resize(std::max(2 * tampon.zone.size(), std::max(tampon.taille + n, TAILLE_MINIMUM)));
}

namespace {

// The bytes gathered in t to standard output; false for a failed write.
bool ecrit_octets_du_tampon(const S_TAMPON& t)
{
    return std::fwrite(t.zone.data(), 1, t.taille, stdout) == t.taille;
}

}  // namespace

void ecrit_tampon(S_TAMPON& tampon)
{
    // A buffer kept in memory returns with its bytes intact.
    if (!tampon.vers_sortie)
        return;
    if (!ecrit_octets_du_tampon(tampon))
        erreur_printf("%s");
    tampon.taille = 0;
}

bool envoie_suite(S_TAMPON& tampon, S_TAMPON& suite)
{
    bool envoye = true;
    if (tampon.vers_sortie) {
        // The order is that of the final text, and a failed first write skips the second. Both
        // buffers end up empty even then, so the result is the only trace of the failure.
        envoye = ecrit_octets_du_tampon(tampon) && ecrit_octets_du_tampon(suite);
        tampon.taille = 0;
    } else {
        ajoute_texte(tampon, contenu(suite));
    }
    efface(suite);
    return envoye;
}

char* ecrit_entier(char* place, int64_t valeur)
{
    // No terminating zero is written. The error code needs no test, since 20 bytes hold any
    // int64_t.
    return std::to_chars(place, place + CARACTERES_ENTIER_MAX, valeur).ptr;
}

void ajoute_entier(S_TAMPON& tampon, int64_t valeur)
{
    // The full 20 bytes are reserved, then ajoute_ecrit takes back the rest: 17 of them for "-42".
    ajoute_ecrit(tampon, CARACTERES_ENTIER_MAX, [&](char* place) { return ecrit_entier(place, valeur); });
}

namespace {

uint64_t echelle_de(int decimales)
{
    uint64_t echelle = 1;
    for (int i = 0; i < decimales; ++i)
        echelle *= 10;
    return echelle;
}

// The size of numerateur / denominateur scaled by echelle, rounded half away
// from zero.
uint64_t quotient_arrondi(int64_t numerateur, int64_t denominateur, uint64_t echelle)
{
    // Negating in unsigned arithmetic gives INT64_MIN its size, 2^63, where a signed negation
    // would overflow.
    const uint64_t taille = numerateur < 0 ? 0 - uint64_t(numerateur) : uint64_t(numerateur);
    const uint64_t diviseur = uint64_t(denominateur);
    if (taille <= UINT64_MAX / echelle) {
        // The common case in 64 bits: a 128-bit division is a call.
        const uint64_t produit = taille * echelle;
        // The remainder decides the rounding: 1/8 at 2 decimals is 100/8 = 12, remainder 4, and 2
        // * 4 >= 8 makes it 13, hence "0.13". Doubling cannot overflow, as the remainder is below
        // a divisor that came from a positive int64_t.
        return produit / diviseur + (2 * (produit % diviseur) >= diviseur);
    }
    const unsigned __int128 produit = static_cast<unsigned __int128>(taille) * echelle;
    const uint64_t quotient = uint64_t(produit / diviseur);
    return quotient + (2 * static_cast<unsigned __int128>(produit % diviseur) >= diviseur);
}

// Whether the quotient's text starts with a sign.
bool quotient_signe(int64_t numerateur, uint64_t quotient, bool signe)
{
    // A result rounded to zero has no sign: -1/1000 at 2 decimals is "0.00", not "-0.00".
    return quotient && (numerateur < 0 || signe);
}

}  // namespace

char* ecrit_quotient(char* place, int64_t numerateur, int64_t denominateur, int decimales, bool signe)
{
    // CARACTERES_QUOTIENT_MAX counts on this bound.
    assert(decimales >= 0 && decimales <= DECIMALES_MAX);
    const uint64_t echelle = echelle_de(decimales);
    const uint64_t quotient = quotient_arrondi(numerateur, denominateur, echelle);
    if (quotient_signe(numerateur, quotient, signe))
        *place++ = numerateur < 0 ? '-' : '+';
    place = ecrit_entier(place, int64_t(quotient / echelle));
    if (decimales > 0) {
        *place++ = '.';
        uint64_t reste = quotient % echelle;
        // Filled from the right so that leading zeros stay: a quotient of 1205 at scale 100 leaves
        // 5, written "05" after "12.".
        for (int i = decimales - 1; i >= 0; --i, reste /= 10)
            place[i] = char('0' + reste % 10);
        place += decimales;
    }
    return place;
}

void ajoute_quotient(S_TAMPON& tampon, int64_t numerateur, int64_t denominateur, int decimales, bool signe)
{
    ajoute_ecrit(tampon, CARACTERES_QUOTIENT_MAX, [&](char* place) {
        return ecrit_quotient(place, numerateur, denominateur, decimales, signe);
    });
}

size_t nb_caracteres(int64_t valeur)
{
    size_t caracteres = valeur < 0 ? 2 : 1;
    // The first digit, and the sign if any, are already counted: -120 starts at 2 and two
    // divisions bring it to 4.
    for (uint64_t reste = valeur < 0 ? 0 - uint64_t(valeur) : uint64_t(valeur); reste >= 10; reste /= 10)
        ++caracteres;
    return caracteres;
}

void ajoute_nombre(S_TAMPON& tampon, double nombre)
{
    char texte[64];
    // Fifteen significant digits hide the binary error of a decimal input: 0.1 comes out as "0.1".
    // This format drops trailing zeros, and its longest text is far below 64 bytes.
    const char* fin = std::to_chars(texte, texte + sizeof texte, nombre, std::chars_format::general, 15).ptr;
    ajoute_texte(tampon, std::string_view(texte, size_t(fin - texte)));
}

size_t nb_suites_utf8(std::string_view texte)
{
    // Eight bytes at a time: a 1 in each byte whose bit 7 is set and bit 6
    // clear, then the eight bytes summed by a multiplication.
    constexpr uint64_t UNS = 0x0101010101010101u;
    size_t suites = 0;
    size_t i = 0;
    for (; i + 8 <= texte.size(); i += 8) {
        uint64_t mot;
        // Copied because the text may start at any alignment.
        std::memcpy(&mot, texte.data() + i, 8);
        // The shift brings each byte's bit 6 under its bit 7; what crosses into the next byte
        // lands in bit 0, which the mask drops. The sum is at most 8, so it fits the top byte, and
        // byte order does not matter.
        suites += size_t((((mot & ~(mot << 1)) >> 7 & UNS) * UNS) >> 56);
    }
    for (; i < texte.size(); ++i)
        suites += (static_cast<unsigned char>(texte[i]) & 0xC0) == 0x80;
    return suites;
}

// The text must not be empty, since its first byte is read without a test. The later ones go
// through suite, so a sequence cut short by the end answers 0.
size_t longueur_utf8(std::string_view texte)
{
    const auto octet = [&](size_t i) { return static_cast<unsigned char>(texte[i]); };
    const auto suite = [&](size_t i) { return i < texte.size() && (octet(i) & 0xC0) == 0x80; };
    const unsigned char premier = octet(0);
    if (premier < 0x80)
        return 1;
    if (premier >= 0xC2 && premier <= 0xDF)
        return suite(1) ? 2 : 0;
    if (premier >= 0xE0 && premier <= 0xEF) {
        if (!suite(1) || !suite(2))
            return 0;
        // After E0, a second byte below A0 would encode a point under U+0800, which is overlong;
        // after ED, one from A0 up is a surrogate (ED A0 80 is U+D800).
        if ((premier == 0xE0 && octet(1) < 0xA0) || (premier == 0xED && octet(1) >= 0xA0))
            return 0;
        return 3;
    }
    if (premier >= 0xF0 && premier <= 0xF4) {
        if (!suite(1) || !suite(2) || !suite(3))
            return 0;
        // The same test at the ends of the four-byte range: below U+10000 after F0, above U+10FFFF
        // after F4.
        if ((premier == 0xF0 && octet(1) < 0x90) || (premier == 0xF4 && octet(1) >= 0x90))
            return 0;
        return 4;
    }
    return 0;
}

namespace {

// The UTF-8 form of a code point below U+0800.
void ajoute_point_de_code(S_TAMPON& tampon, unsigned point)
{
    if (point < 0x80) {
        ajoute_octet(tampon, char(point));
    } else if (point < 0x800) {
        ajoute_octet(tampon, char(0xC0 | (point >> 6)));
        ajoute_octet(tampon, char(0x80 | (point & 0x3F)));
    } else {
        // Three bytes, for the Control Pictures: 0x2421 becomes E2 90 A1.
        ajoute_octet(tampon, char(0xE0 | (point >> 12)));
        ajoute_octet(tampon, char(0x80 | ((point >> 6) & 0x3F)));
        ajoute_octet(tampon, char(0x80 | (point & 0x3F)));
    }
}

// Walks a text by valid UTF-8 sequences and single other bytes: runs of
// bytes that need nothing go out whole, the rest through echappe.
template <typename Echappe>
void ajoute_transcrit(S_TAMPON& tampon, std::string_view texte, bool (*garde)(unsigned char), Echappe echappe)
{
    // The bytes from debut to i are accepted but not copied yet.
    size_t debut = 0;
    size_t i = 0;
    while (i < texte.size()) {
        const unsigned char octet = static_cast<unsigned char>(texte[i]);
        if (octet < 0x80 && garde(octet)) {
            ++i;
            continue;
        }
        // An invalid byte gets 0 and is escaped alone, the walk resuming at the very next one: in
        // E2 82 41, E2 and 82 each go to echappe and "A" is kept.
        const size_t longueur = octet < 0x80 ? 1 : longueur_utf8(texte.substr(i));
        if (longueur > 1) {
            i += longueur;
            continue;
        }
        // The pending run must go out before the escape to keep the text's order.
        ajoute_texte(tampon, texte.substr(debut, i - debut));
        echappe(octet);
        debut = ++i;
    }
    ajoute_texte(tampon, texte.substr(debut));
}

}  // namespace

void ajoute_json(S_TAMPON& tampon, std::string_view texte)
{
    ajoute_transcrit(
        tampon, texte, [](unsigned char o) { return o >= 0x20 && o != '"' && o != '\\' && o != 0x7F; },
        [&](unsigned char octet) {
            switch (octet) {
            case '"': ajoute_texte(tampon, "\\\""); return;
            case '\\': ajoute_texte(tampon, "\\\\"); return;
            case '\n': ajoute_texte(tampon, "\\n"); return;
            case '\t': ajoute_texte(tampon, "\\t"); return;
            case '\r': ajoute_texte(tampon, "\\r"); return;
            default:
                const char code[] = {'\\', 'u', '0', '0', CHIFFRES_HEXA[octet >> 4], CHIFFRES_HEXA[octet & 15]};
                ajoute_texte(tampon, std::string_view(code, sizeof code));
            }
        });
}

void ajoute_html(S_TAMPON& tampon, std::string_view texte)
{
    ajoute_transcrit(
        tampon, texte,
        [](unsigned char o) {
            return (o >= 0x20 || o == '\t' || o == '\n') && o != '&' && o != '<' && o != '>' && o != '"' &&
                   o != '\'' && o != 0x7F;
        },
        [&](unsigned char octet) {
            switch (octet) {
            case '&': ajoute_texte(tampon, "&amp;"); return;
            case '<': ajoute_texte(tampon, "&lt;"); return;
            case '>': ajoute_texte(tampon, "&gt;"); return;
            case '"': ajoute_texte(tampon, "&quot;"); return;
            case '\'': ajoute_texte(tampon, "&#39;"); return;
            case 0x7F: ajoute_point_de_code(tampon, 0x2421); return;
            // Below 0x20 the picture is shown, 0x0D as U+240D; what remains is 0x80 or more, so a
            // lone E9 becomes C3 A9.
            default: ajoute_point_de_code(tampon, octet < 0x20 ? 0x2400 + octet : octet);
            }
        });
}
