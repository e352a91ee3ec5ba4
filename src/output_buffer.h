// Standard output through one large buffer, for the rows of the table.
#ifndef ZIROZEV_OUTPUT_BUFFER_H
#define ZIROZEV_OUTPUT_BUFFER_H

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

constexpr size_t TAILLE_SORTIE = 1 << 20;
// The longest number of a cell: "-2147483648".
constexpr size_t TAILLE_NOMBRE = 11;

// A write of the buffer that standard output refused; the writer then
// replays its pieces to name the one that failed.
struct S_ECRITURE_REFUSEE {};

struct S_SORTIE_ROD {
    char* octets;
    size_t utilises;
    uint64_t acceptes;   // bytes of the output that standard output took
    size_t place_flux;   // free room of standard output's own buffer at the start
    // Replay: pieces are only counted, up to the byte on which standard
    // output, written piece by piece through its own buffer, would have
    // failed.
    bool recompte;
    uint64_t compte;
    uint64_t limite;
};

// A new output, its buffer from malloc_verifie; pieces written before it
// through stdio (banner, title row) stay ahead of it.
S_SORTIE_ROD ouvre_sortie();
// One piece, with the format that a printf of it would have had. Throws
// S_ECRITURE_REFUSEE when a write is refused; while replaying, ends the
// program with the printf fatal message naming format when the piece holds
// the byte that failed.
void ecrit_piece_hors_tampon(S_SORTIE_ROD* sortie, const char* texte, size_t longueur, const char* format);
inline void ecrit_piece(S_SORTIE_ROD* sortie, const char* texte, size_t longueur, const char* format)
{
    if (sortie->recompte || TAILLE_SORTIE - sortie->utilises < longueur)
        return ecrit_piece_hors_tampon(sortie, texte, longueur, format);
    std::memcpy(sortie->octets + sortie->utilises, texte, longueur);
    sortie->utilises += longueur;
}

// The text of a number in plain decimal into place, which has room for
// TAILLE_NOMBRE bytes; answers its end. Two digits at a time.
inline char* decimal(char* place, int32_t nombre)
{
    static constexpr char PAIRES[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                                     "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                                     "8081828384858687888990919293949596979899";
    uint32_t reste = uint32_t(nombre);
    if (nombre < 0) {
        *place++ = '-';
        reste = 0u - reste;
    }
    const size_t chiffres = reste < 10u           ? 1
                            : reste < 100u        ? 2
                            : reste < 1000u       ? 3
                            : reste < 10000u      ? 4
                            : reste < 100000u     ? 5
                            : reste < 1000000u    ? 6
                            : reste < 10000000u   ? 7
                            : reste < 100000000u  ? 8
                            : reste < 1000000000u ? 9
                                                  : 10;
    char* const fin = place + chiffres;
    char* chiffre = fin;
    for (; reste >= 100u; reste /= 100u) {
        chiffre -= 2;
        std::memcpy(chiffre, PAIRES + 2 * (reste % 100u), 2);
    }
    if (reste >= 10u)
        std::memcpy(chiffre - 2, PAIRES + 2 * reste, 2);
    else
        chiffre[-1] = char('0' + reste);
    return fin;
}

// A number in plain decimal: the piece "%d".
inline void ecrit_nombre(S_SORTIE_ROD* sortie, int32_t nombre)
{
    if (sortie->recompte || TAILLE_SORTIE - sortie->utilises < TAILLE_NOMBRE) {
        char texte[TAILLE_NOMBRE];
        return ecrit_piece_hors_tampon(sortie, texte, size_t(decimal(texte, nombre) - texte), "%d");
    }
    char* place = sortie->octets + sortie->utilises;
    sortie->utilises = size_t(decimal(place, nombre) - sortie->octets);
}

// Bytes of whole pieces that the caller knows to fit in the buffer, each
// piece no nearer its end than ecrit_piece and ecrit_nombre let it come.
inline void ajoute_octets(S_SORTIE_ROD* sortie, const char* octets, size_t longueur)
{
    assert(!sortie->recompte && longueur <= TAILLE_SORTIE - sortie->utilises);
    std::memcpy(sortie->octets + sortie->utilises, octets, longueur);
    sortie->utilises += longueur;
}
// Hands what the buffer holds to standard output, as a piece that does not
// fit does; throws S_ECRITURE_REFUSEE.
void vide_sortie(S_SORTIE_ROD* sortie);

// Hands what the buffer holds to standard output and releases the buffer.
void ferme_sortie(S_SORTIE_ROD* sortie);
// Releases the buffer, if it is still there, without writing it.
void ferme_sortie_sans_ecrire(S_SORTIE_ROD* sortie);
// Turns the output into its replay after S_ECRITURE_REFUSEE and releases
// the buffer, which a replay does not use. A replay that meets no failing
// byte leaves the failure to the final flush.
void recompte_sortie(S_SORTIE_ROD* sortie);

#endif
