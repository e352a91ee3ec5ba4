/*
 * Gathers pieces in one buffer and passes it to stdout when the next piece does not fit. A refused
 * write throws; after recompte_sortie, the pieces sent again from the first are only counted,
 * until one crosses the limit.
 */
#include "output_buffer.h"

#include "checked_calls.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdio_ext.h>

namespace {

// Hands bytes to standard output, counting what it took.
void ecrit_sur_stdout(S_SORTIE_ROD* sortie, const char* octets, size_t longueur)
{
    if (fwrite_unlocked(octets, 1, longueur, stdout) != longueur)
        throw S_ECRITURE_REFUSEE{};
    // Reached only after a full write, so a refused block adds nothing, even if part of it was
    // taken.
    sortie->acceptes += longueur;
}

// While replaying: counts the piece, and fails on it when it holds the byte
// that standard output could not take.
void compte(S_SORTIE_ROD* sortie, size_t longueur, const char* format)
{
    sortie->compte += longueur;
    if (sortie->compte > sortie->limite)
        erreur_printf(format);
}

}  // namespace

void vide_sortie(S_SORTIE_ROD* sortie)
{
    if (!sortie->utilises)
        return;
    ecrit_sur_stdout(sortie, sortie->octets, sortie->utilises);
    sortie->utilises = 0;
}

S_SORTIE_ROD ouvre_sortie()
{
    S_SORTIE_ROD sortie{};
    sortie.octets = static_cast<char*>(malloc_verifie(TAILLE_SORTIE));
    const size_t taille_flux = __fbufsize(stdout);
    const size_t en_attente = __fpending(stdout);
    // A 4096-byte stream buffer with 100 bytes pending leaves 3996.
    sortie.place_flux = taille_flux > en_attente ? taille_flux - en_attente : 0;
    return sortie;
}

void ecrit_piece_hors_tampon(S_SORTIE_ROD* sortie, const char* texte, size_t longueur, const char* format)
{
    if (sortie->recompte)
        return compte(sortie, longueur, format);
    vide_sortie(sortie);
    // The flush came first, so an oversized piece written directly keeps its place.
    if (longueur > TAILLE_SORTIE)
        return ecrit_sur_stdout(sortie, texte, longueur);
    std::memcpy(sortie->octets, texte, longueur);
    sortie->utilises = longueur;
}

void ferme_sortie(S_SORTIE_ROD* sortie)
{
    vide_sortie(sortie);
    ferme_sortie_sans_ecrire(sortie);
}

void ferme_sortie_sans_ecrire(S_SORTIE_ROD* sortie)
{
    std::free(sortie->octets);
    // Null lets a second release pass, since free ignores it.
    sortie->octets = nullptr;
}

void recompte_sortie(S_SORTIE_ROD* sortie)
{
    ferme_sortie_sans_ecrire(sortie);
    sortie->recompte = true;
    sortie->compte = 0;
    // With 1048576 bytes taken and 3996 free, the piece reaching byte 1052573 fails.
    sortie->limite = sortie->acceptes + sortie->place_flux;
}
