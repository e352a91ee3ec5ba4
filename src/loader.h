// Loading of the report files named on the command line.
#ifndef ZIROZEV_LOADER_H
#define ZIROZEV_LOADER_H

#include "arblod.h"
#include "grammar_actions.h"
#include "work_team.h"

#include <cstdint>
#include <functional>
#include <vector>

// How a loading runs; main reads them once.
struct S_REGLAGES_CHARGEMENT {
    // Threads that may parse report files at the same time, the helpers
    // that scan chunks counted (partage_du_chargement, work_team.h); 1
    // parses everything in the calling thread.
    T_ENTIER_POSITIF nb_ouvriers = 1;
    // Nominal bytes of a chunk of a large regular file, whose chunks are
    // scanned by several threads when the threads outnumber the files.
    uint64_t taille_morceau = 256 * 1024;
    // Keep the own time of every SEND and MESSAGE element (S_FICHIER_ROD).
    bool temps_propres = false;
    // Hand the grammar runs of leaf lines (leaf_runs.h); off, one token per
    // line: the reference that tests hold the runs to.
    bool suites_de_feuilles = true;
};

enum class T_ISSUE_FICHIER : uint8_t {
    non_ouvert,      // the file could not be opened
    sans_marque,  // the first file that opened, whose first line lacks "VEX_": the loading ends
    non_lu,          // a file after that one, never opened
    lu,              // parsed
};

// What became of one report file.
struct S_FICHIER_ROD {
    T_ENTIER_POSITIF numero;  // its column, from 0
    T_ISSUE_FICHIER issue;
    int erreur_ouverture;  // non_ouvert: errno of the open
    // lu: whether the parse stopped on a syntax error or a stack overflow,
    // and the line (from 1) of the token where it stopped, one past the
    // last line when it stopped at the end of the file; 0 when it cannot be
    // told (a stream that cannot be read again).
    bool analyse_arretee;
    uint64_t ligne_arret;
    // lu: the file's tree, its times resolved; freed once the consumer
    // returns, which may take its root and its arena.
    S_ARBRE_ROD* arbre;
    // lu, when the loading keeps own times: those of the tree's SEND and
    // MESSAGE elements, in the file's order (and the elements that a stopped
    // parse built and that are not in the tree); freed once the consumer
    // returns, which may move them out.
    std::vector<S_TEMPS_PROPRE>* temps_propres;
};

// Loads the report files and hands each to consomme in command-line order,
// in the calling thread, once every file before it was handed over; a
// file's parser diagnostics are written on standard error just before.
// Whatever the number of threads and the descriptor limit, the calls, the
// messages and their order are those of one file after the other: a file
// that is not regular and that several names give (a pipe as /dev/stdin
// twice) is read by the calling thread alone, each name in its turn. The
// labels of the trees are stored once for the whole loading (the same text
// is the same pointer) and go into the arena labels, which holds them as
// long as it lives. Throws
// S_ERREUR_LECTURE for a fatal read error of the scanner and std::bad_alloc
// for an exhausted heap, at the file that met it, after the files before it.
void charge_fichiers_rod(char** noms_rods, T_ENTIER_POSITIF nb_rods, const S_REGLAGES_CHARGEMENT& reglages,
                         S_ARENE_ROD* labels, const std::function<void(const S_FICHIER_ROD& fichier)>& consomme);

// The comparison tree of the files, one column per name, empty when nothing
// was merged; the caller owns it. Throws as charge_fichiers_rod does.
S_ARBRE_ROD lit_fichiers_rod(char** noms_rods, T_ENTIER_POSITIF nb_rods, const S_REGLAGES_CHARGEMENT& reglages);

#endif
