/*
 * Holds each time as a number plus an origin, so that sums can be built by temps_d_element and
 * temps_apres before the carried times are known, and passe_fichier can settle them once the run
 * reaches the file.
 */
#include "time_carry.h"

#include "arblod.h"

S_TEMPS_FICHIER temps_au_debut_du_fichier()
{
    return S_TEMPS_FICHIER{{0, TEMPS_DERNIER_HERITE}, {0, TEMPS_BASE_HERITEE}};
}

S_TEMPS_ROD temps_d_element(const S_TEMPS_FICHIER& temps, int32_t nombre)
{
    return S_TEMPS_ROD{int32_t(uint32_t(nombre) + uint32_t(temps.base.valeur)), temps.base.origine};
}

int32_t temps_resolu(S_TEMPS_ROD temps, int32_t dernier_herite, int32_t base_heritee)
{
    return temps_apres(temps, S_TEMPS_FICHIER{{dernier_herite, TEMPS_DU_FICHIER}, {base_heritee, TEMPS_DU_FICHIER}})
        .valeur;
}

// For example, 5 on the carried base, after a chunk that ended with base 100 on its carried latest
// time, becomes 105 on the latest time.
S_TEMPS_ROD temps_apres(S_TEMPS_ROD temps, const S_TEMPS_FICHIER& avant)
{
    if (temps.origine == TEMPS_DU_FICHIER)
        return temps;
    const S_TEMPS_ROD herite = temps.origine == TEMPS_DERNIER_HERITE ? avant.dernier : avant.base;
    return S_TEMPS_ROD{int32_t(uint32_t(temps.valeur) + uint32_t(herite.valeur)), herite.origine};
}

S_TEMPS_FICHIER temps_apres(const S_TEMPS_FICHIER& temps, const S_TEMPS_FICHIER& avant)
{
    return S_TEMPS_FICHIER{temps_apres(temps.dernier, avant), temps_apres(temps.base, avant)};
}

void passe_fichier(S_TEMPS_RUN* run, const std::vector<S_TEMPS_A_RESOUDRE>& a_resoudre,
                   const S_TEMPS_FICHIER& fin)
{
    for (const S_TEMPS_A_RESOUDRE& attente : a_resoudre)
        attente.elt->valeur = temps_resolu(S_TEMPS_ROD{attente.elt->valeur, attente.origine}, run->dernier, run->base);
    // Kept because fin.base may rest on the old latest time, which the next line overwrites.
    const int32_t dernier_herite = run->dernier;
    run->dernier = temps_resolu(fin.dernier, dernier_herite, run->base);
    run->base = temps_resolu(fin.base, dernier_herite, run->base);
}
