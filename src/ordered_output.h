// Ordered output: parts cut in the calling thread, formatted by a team,
// written in their order by the calling thread, with a bounded window of
// parts in flight. zirozev's table writer and zirozev-compare's writers
// share it.
#ifndef ZIROZEV_ORDERED_OUTPUT_H
#define ZIROZEV_ORDERED_OUTPUT_H

#include "work_team.h"

#include <cstddef>
#include <cstdint>
#include <functional>

// The three steps of one part, on the places 0 to fenetre - 1 of the
// caller's window: part k is in place k % fenetre from its cut to its
// write.
struct S_ETAPES_EN_ORDRE {
    // In the calling thread, in order: cuts the next part into the place;
    // false when nothing is left (the place is then left alone).
    std::function<bool(size_t place)> coupe;
    // In any thread of the team, the calling one included: formats the part
    // of the place; ouvrier is the thread's number, for what it keeps of its
    // own.
    std::function<void(size_t place, uint32_t ouvrier)> formate;
    // In the calling thread, in the parts' order: writes the formatted part
    // of the place, which may then be cut again.
    std::function<void(size_t place)> ecrit;
};

// Cuts, formats and writes every part with the team (borrowed): at most
// fenetre parts (1 or more) are cut and not yet written; the window is
// refilled by halves, each handed to the team at once, so that the members
// are not woken part by part. The calling thread formats the part it is to
// write next itself when no member has taken it: a team that could not
// start a member writes everything alone. Returns once every part is
// written; throws the first failure of any step once no thread works on
// the parts any more.
void ecrit_en_ordre(S_EQUIPE& equipe, size_t fenetre, const S_ETAPES_EN_ORDRE& etapes);

#endif
