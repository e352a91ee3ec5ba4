// Report line scanner: one token per coded line of a report file.
#ifndef ZIROZEV_SCANNER_H
#define ZIROZEV_SCANNER_H

#include "labels.h"
#include "line_finder.h"
#include "time_carry.h"

#include <atomic>
#include <exception>
#include <cstddef>
#include <cstdint>

// What a valued line hands to the grammar, taken from its quoted
// parameters: the label (in the reader's label store) and the number the line
// carries (a delay, a value or a count, by line code).
struct S_LIGNE_ROD {
    const char* label;
    int32_t nombre;
};

// A fatal condition of reading: the scanner throws it, with its message.
struct S_ERREUR_LECTURE {
    const char* message;
};

// The reading stopped because no more tokens are wanted (S_LECTEUR_ROD's
// arret): no error, and nothing to write.
struct S_ARRET_LECTURE {};

// One reader per thread that scans: its buffer serves every file it reads.
struct S_LECTEUR_ROD {
    int fichier_rod;  // descriptor of the report file, borrowed
    // A reader of a byte range (relance_plage) reads with pread from
    // octet_suivant, up to fin_plage; else it reads the stream on.
    bool par_plage;
    uint64_t octet_suivant;
    uint64_t fin_plage;
    // texte[position, fin) is read and not yet scanned; one byte always
    // stays free for a terminator.
    char* texte;
    size_t capacite;
    size_t position;
    size_t fin;
    bool saute_ligne;          // the bytes at position continue an uncoded line
    size_t sans_fin_de_ligne;  // bytes from position on known to hold no newline
    // The kernel that finds coded lines, the fastest of the CPU, chosen
    // when the reader is made (lecteur_vide) and kept for every file.
    T_CHERCHE_LIGNE cherche_ligne;
    S_TEMPS_FICHIER temps;
    // Offset in the file of texte[0], and of the line of the token last
    // answered: where a parse that stops on that token stopped.
    uint64_t octets_avant_texte;
    uint64_t debut_token;
    S_MAGASIN_LABELS* magasin;  // where labels go, borrowed
    S_CACHE_LABELS* cache;     // the reader's own, made by relance_lecture
    // Set when no more tokens are wanted: the next refill throws
    // S_ARRET_LECTURE. Borrowed, may be null.
    const std::atomic<bool>* arret;
    // A run of CH lines is one token: the line after it is read with it and
    // waits here, with the times as they were before it, or the failure
    // that reading it met, which comes out with the next request.
    int token_en_attente;  // -1: none
    S_LIGNE_ROD valeur_en_attente;
    uint64_t debut_token_en_attente;
    S_TEMPS_FICHIER temps_avant_attente;
    std::exception_ptr erreur_en_attente;
};

// Where the scan stands once it has answered a token: the times of the
// lines read (a line read ahead after a CH run counts), the times as the
// parser has seen the file (temps_de_fin) and the offset of the token's
// line (debut_token).
struct S_APRES_TOKEN {
    S_TEMPS_FICHIER temps;
    S_TEMPS_FICHIER temps_de_fin;
    uint64_t debut_token;
};

// An empty reader, with the line kernel of this CPU; it gets its buffer from
// relance_lecture.
S_LECTEUR_ROD lecteur_vide();
// Makes the descriptor the input, with an empty buffer at beginning of line
// and the times of the file not yet set. Throws S_ERREUR_LECTURE when the
// buffer cannot be made, std::bad_alloc when the label cache cannot.
void relance_lecture(S_LECTEUR_ROD* lecteur, int fichier);
// Makes the bytes [debut, fin) of the regular file the input, as
// relance_lecture does, read with pread; debut is at the start of a line
// and the offsets of the tokens are those of the file. fin may be past the
// end of the file. Throws as relance_lecture does.
void relance_plage(S_LECTEUR_ROD* lecteur, int fichier, uint64_t debut, uint64_t fin);
// Whether the reader of a range met the end of its file before the end of
// its range.
bool fin_du_fichier_lue(const S_LECTEUR_ROD* lecteur);
// Offset in the file of the first byte not yet scanned.
uint64_t octet_non_lu(const S_LECTEUR_ROD* lecteur);
// Reads the first line as fgets would with that limit: at most limite - 1
// bytes, up to and with its newline, NUL-terminated in destination. Throws
// S_ERREUR_LECTURE as lit_token does on a read error.
void lit_entete(S_LECTEUR_ROD* lecteur, char* destination, size_t limite);
// Next token code (TOKEN_CH .. TOKEN_YT), 0 at the end of the stream; a
// valued token's label and number go to *valeur_token. Throws
// S_ERREUR_LECTURE on a fatal read error, S_ARRET_LECTURE when the reading
// is stopped, std::bad_alloc when the arena is exhausted.
int lit_token(S_LECTEUR_ROD* lecteur, S_LIGNE_ROD* valeur_token);
// The times as the parser has seen the file: a line read ahead and not yet
// taken does not count.
S_TEMPS_FICHIER temps_de_fin(const S_LECTEUR_ROD* lecteur);
S_APRES_TOKEN apres_token(const S_LECTEUR_ROD* lecteur);
// Releases the buffer and the label cache.
void libere_lecteur(S_LECTEUR_ROD* lecteur);

#endif
