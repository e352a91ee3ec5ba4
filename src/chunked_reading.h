// One regular report file scanned by several threads: cut into chunks at
// line starts, each chunk scanned into tokens by a reader of its own, the
// tokens then handed to the parser in the file's order, each with what one
// reader of the whole file would have had when it answered it.
#ifndef ZIROZEV_CHUNKED_READING_H
#define ZIROZEV_CHUNKED_READING_H

#include "scanner.h"

#include <cstdint>
#include <functional>

// How a file is cut; the loading's settings give them.
struct S_REGLAGES_MORCEAUX {
    uint64_t taille_morceau;        // nominal bytes of a chunk
    uint32_t nb_ouvriers;               // threads that scan, the parsing one among them
};

// Whether the bytes [debut, taille) of a regular file are worth cutting.
bool vaut_d_etre_coupe(uint64_t taille, uint64_t debut, const S_REGLAGES_MORCEAUX& reglages);

struct S_LECTURE_MORCEAUX;

// Reads the regular file (borrowed) in chunks from debut, a line start, to
// its end of taille bytes, while analyse(lecture) parses it in the calling
// thread, taking its tokens from token_des_morceaux: a team of up to
// reglages.nb_ouvriers threads, the calling one included, whose members
// scan chunks a few ahead of the parse. lecteur (borrowed, the parsing
// thread's) scans those that none has taken when the parse needs them, and
// tells by its stop flag when the parse is to end. Returns once the parse
// has returned and the members are out; throws what the parse throws, and
// std::bad_alloc.
void lit_en_morceaux(int fichier, uint64_t debut, uint64_t taille, const S_REGLAGES_MORCEAUX& reglages,
                     S_LECTEUR_ROD* lecteur, const std::function<void(S_LECTURE_MORCEAUX* lecture)>& analyse);
// The next token of the file, as lit_token answers it from one reader of
// the whole file; *apres gets the scan's state as that reader would have it
// then. Throws the failure of a chunk's scan once its tokens are taken, and
// S_ARRET_LECTURE when the parsing reader's stop is asked.
int token_des_morceaux(S_LECTURE_MORCEAUX* lecture, S_LIGNE_ROD* valeur_token, S_APRES_TOKEN* apres);

#endif
