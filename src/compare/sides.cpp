/*
 * Puts each report file on the baseline or candidate side in one pass over the files, while one
 * mark per pattern records whether it has matched yet; a pass over those marks then finds a
 * pattern that took no file.
 */
#include "compare/sides.h"

#include <cstddef>
#include <fnmatch.h>

namespace {

bool correspond(const char* motif, const char* fichier)
{
    return fnmatch(motif, fichier, 0) == 0;
}

// Whether any of the patterns matches the file; each one that does is
// marked in trouves.
bool un_motif_correspond(const std::vector<const char*>& motifs, const char* fichier, std::vector<uint8_t>& trouves)
{
    bool trouve = false;
    for (size_t m = 0; m < motifs.size(); ++m)
        if (correspond(motifs[m], fichier)) {
            trouves[m] = 1;
            trouve = true;
        }
    return trouve;
}

}  // namespace

S_REPARTITION repartit_par_motifs(char* const* fichiers, uint32_t nb_fichiers, const S_MOTIFS_COTES& motifs)
{
    S_REPARTITION repartition;
    std::vector<uint8_t> references_trouvees(motifs.references.size(), 0),
        candidats_trouves(motifs.candidats.size(), 0);
    for (uint32_t run = 0; run < nb_fichiers; ++run) {
        const bool reference = un_motif_correspond(motifs.references, fichiers[run], references_trouvees);
        const bool candidat = un_motif_correspond(motifs.candidats, fichiers[run], candidats_trouves);
        // Equal answers mean both sides or neither; runs placed before this one stay in the
        // returned lists, which are then partial.
        if (reference == candidat) {
            repartition.issue = reference ? T_REPARTITION::fichier_des_deux_cotes : T_REPARTITION::fichier_sans_cote;
            repartition.fichier = run;
            return repartition;
        }
        (reference ? repartition.references : repartition.candidats).push_back(run);
    }
    for (const bool reference : {true, false}) {
        const std::vector<uint8_t>& trouves = reference ? references_trouvees : candidats_trouves;
        for (size_t m = 0; m < trouves.size(); ++m)
            if (!trouves[m]) {
                repartition.issue = T_REPARTITION::motif_sans_fichier;
                // The caller's own pointer, not a copy: the string must outlive the result.
                repartition.motif = (reference ? motifs.references : motifs.candidats)[m];
                repartition.motif_de_reference = reference;
                return repartition;
            }
    }
    return repartition;
}
