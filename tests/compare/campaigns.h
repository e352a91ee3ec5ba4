// Campaigns written by the tests of zirozev-compare's rows: report texts of
// scenarios, SENDs, procedures and WAITTIL commands, a campaign of such
// texts loaded into its table, and the keys and compared numbers of its
// rows.
#ifndef ZIROZEV_TESTS_COMPARE_CAMPAIGNS_H
#define ZIROZEV_TESTS_COMPARE_CAMPAIGNS_H

#include "compare/load.h"
#include "compare/rows.h"
#include "../test_support.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

inline const std::string ENTETE = "VEX_REPORT \"test\"\n";

inline S_COMPARAISON contre_le_premier(uint32_t nb_runs)
{
    S_COMPARAISON comparaison;
    comparaison.references = {0};
    for (uint32_t run = 1; run < nb_runs; ++run)
        comparaison.candidats.push_back(run);
    return comparaison;
}

// verifie on the table of the report texts given, one run each; the merges
// take a thread per temps_par_ouvrier own times.
inline void avec_table(const std::vector<std::string>& rapports,
                       const std::function<void(const S_TABLE&)>& verifie, S_COMPARAISON comparaison = {},
                       uint32_t ouvriers = 4, size_t temps_par_ouvrier = TEMPS_PAR_OUVRIER_DE_FUSION)
{
    if (comparaison.references.empty())
        comparaison = contre_le_premier(uint32_t(rapports.size()));
    std::vector<std::string> noms;
    for (const std::string& rapport : rapports)
        noms.push_back(fichier_temporaire(ENTETE + rapport));
    std::vector<char*> runs;
    for (std::string& nom : noms)
        runs.push_back(nom.data());
    S_REGLAGES_CHARGEMENT reglages;
    reglages.nb_ouvriers = ouvriers;
    S_CAMPAGNE campagne;
    charge_campagne(runs.data(), uint32_t(runs.size()), comparaison.references[0], reglages, campagne,
                    temps_par_ouvrier);
    S_PARALLELISME parallelisme;
    parallelisme.nb_ouvriers = ouvriers;
    verifie(construit_table(campagne.runs, comparaison, parallelisme));
}

inline std::vector<std::string> cles(const S_TABLE& table)
{
    std::vector<std::string> resultat;
    for (uint32_t ligne = 0; ligne < table.lignes.size(); ++ligne)
        resultat.push_back(cle(table, ligne));
    return resultat;
}

// "key=m1,m2": the compared number of each run, empty for an empty cell.
inline std::vector<std::string> mesures(const S_TABLE& table)
{
    std::vector<std::string> resultat;
    for (uint32_t ligne = 0; ligne < table.lignes.size(); ++ligne) {
        std::string texte = cle(table, ligne) + "=";
        for (uint32_t run = 0; run < table.nb_runs; ++run) {
            int64_t valeur;
            texte += (run ? "," : "") + (mesure(table, ligne, run, &valeur) ? std::to_string(valeur) : "");
        }
        resultat.push_back(texte);
    }
    return resultat;
}

inline std::string sn(const std::string& label, int temps, int delai = 0)
{
    return "SN \"" + label + "\" \"\" \"" + std::to_string(temps) + "\" \"" + std::to_string(delai) +
           "\"\nCH \"x\" \"y\"\n";
}

inline std::string scenario(const std::string& label, const std::string& contenu, int valeur = 1)
{
    return "DS \"" + label + "\"\n" + contenu + "FS \"" + label + "\" \"" + std::to_string(valeur) + "\"\n";
}

inline std::string waittil(const std::string& label, const std::string& message, int delai)
{
    return "DW \"" + label + "\" \"\" \"0\"\nEV \"src\" \"" + message + "\" \"" + std::to_string(delai) +
           "\"\nCH \"src\" \"x\"\nDX \"t\" \"1\"\nCH \"src\" \"z\"\n";
}

inline std::string procedure(const std::string& label, const std::string& contenu)
{
    return "DP \"" + label + "\"\n" + contenu + "FP\n";
}

// SENDs of the labels given, each of own time d: "a b c" -> SN a, b, c.
inline std::string sends(const std::vector<std::string>& labels, int delai)
{
    std::string texte;
    for (const std::string& label : labels)
        texte += sn(label, 0, delai);
    return texte;
}

#endif
