// Work of zirozev-compare spread over threads: parts that run at the same
// time, and rows formatted by several threads while the calling thread
// writes them in order.
#ifndef ZIROZEV_COMPARE_PARALLEL_H
#define ZIROZEV_COMPARE_PARALLEL_H

#include "compare/output.h"
#include "work_team.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Runs traite(part) for every part from 0 to parts - 1 at the same time,
// part 0 in the calling thread, and returns once all are done; what a part
// throws (an exhausted heap) is thrown again here then. Answers false, having
// run no part, when the system refused a thread; a thread that could not be
// started for want of memory throws std::bad_alloc, having run no part.
bool en_meme_temps(uint32_t parts, const std::function<void(uint32_t part)>& traite);

// The same for parts that do not wait for one another: without threads they
// run one after another in the calling thread. A part keeps what it counts in
// its own variables and stores it once at its end (results side by side in
// one vector would share cache lines between threads).
void en_parallele(uint32_t parts, const std::function<void(uint32_t part)>& traite);

// The first row of part `part` when nb_lignes rows are cut into `parts`
// consecutive ranges (part == parts gives nb_lignes).
uint32_t debut_part(uint32_t nb_lignes, uint32_t parts, uint32_t part);

// Formats rows 0 to nb_lignes - 1 into tampon in their order with
// formate(sortie, premiere, derniere, formateur), which writes rows
// [premiere, derniere) into sortie. With formateurs >= 1, that many threads
// (formateur 0 to formateurs - 1) each take the next batch of lignes_par_lot
// rows as they come free and format it into a buffer of its own, while the
// calling thread hands the batches to tampon in order; the formatting
// threads are done before a failed write ends the program (status 7). With
// none, or when threads cannot be had, the calling thread formats everything
// as formateur 0.
void formate_en_ordre(
    S_TAMPON& tampon, uint32_t nb_lignes, uint32_t lignes_par_lot, uint32_t formateurs,
    const std::function<void(S_TAMPON& sortie, uint32_t premiere, uint32_t derniere, uint32_t formateur)>&
        formate);

#endif
