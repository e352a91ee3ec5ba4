// The time rule of a run, stated and applied here.
//
// A SEND or MESSAGE value is the number its line carries plus the time base.
// Each CH line sets the time base to the time of the latest DW or SN line
// (its parameter 3). Both times start at 0 when the run starts and carry
// over from one report file to the next; nothing resets them.
//
// A file is scanned before the files ahead of it are merged (in a thread of
// its own), so it does not know what they leave: until its first DW or SN
// line its latest time is the one carried in, and until its first CH line
// so is its time base. Values built on a carried time are resolved when the
// file is merged, in command-line order, and the run's times then move past
// the file.
#ifndef ZIROZEV_TIME_CARRY_H
#define ZIROZEV_TIME_CARRY_H

#include <cstdint>
#include <vector>

struct S_ELT_ROD;

// Where a time of a file stands: a number of the file, or a number to add to
// the latest time, or to the time base, carried into the file.
enum T_ORIGINE_TEMPS : uint8_t {
    TEMPS_DU_FICHIER,
    TEMPS_DERNIER_HERITE,
    TEMPS_BASE_HERITEE
};

struct S_TEMPS_ROD {
    int32_t valeur;
    T_ORIGINE_TEMPS origine;
};

// The two times as the scan of one file has them.
struct S_TEMPS_FICHIER {
    S_TEMPS_ROD dernier;  // time of the latest DW or SN line
    S_TEMPS_ROD base;     // dernier as it was at the latest CH line
};

// At the start of a file: both times are those carried in.
S_TEMPS_FICHIER temps_au_debut_du_fichier();

// A CH line.
inline void temps_ligne_ch(S_TEMPS_FICHIER* temps)
{
    temps->base = temps->dernier;
}

// A DW or SN line with its time.
inline void temps_ligne_datee(S_TEMPS_FICHIER* temps, int32_t valeur)
{
    temps->dernier = S_TEMPS_ROD{valeur, TEMPS_DU_FICHIER};
}

// The value of a SEND or MESSAGE element whose line carries nombre: nombre
// plus the time base, 32-bit wrap-around, with the time base's origin.
S_TEMPS_ROD temps_d_element(const S_TEMPS_FICHIER& temps, int32_t nombre);

// The time once the times carried into the file are known (32-bit wrap).
int32_t temps_resolu(S_TEMPS_ROD temps, int32_t dernier_herite, int32_t base_heritee);

// A file read in chunks: each chunk is scanned as a file of its own, its
// times carried in from the chunk before it. These are the times of the
// chunk seen from the file, where the chunk before it ended with avant.
S_TEMPS_ROD temps_apres(S_TEMPS_ROD temps, const S_TEMPS_FICHIER& avant);
S_TEMPS_FICHIER temps_apres(const S_TEMPS_FICHIER& temps, const S_TEMPS_FICHIER& avant);

// An element of a file whose value waits for a carried time.
struct S_TEMPS_A_RESOUDRE {
    S_ELT_ROD* elt;
    T_ORIGINE_TEMPS origine;
};

// The times that the files merged so far leave to the next.
struct S_TEMPS_RUN {
    int32_t dernier = 0;
    int32_t base = 0;
};

// When a file is merged: resolves the values of its elements that wait
// (borrowed), then moves the run's times past the file, whose scan ended
// with fin.
void passe_fichier(S_TEMPS_RUN* run, const std::vector<S_TEMPS_A_RESOUDRE>& a_resoudre,
                   const S_TEMPS_FICHIER& fin);

#endif
