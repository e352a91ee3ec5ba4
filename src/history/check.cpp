// The window of each row, its baseline cells and the candidate's, and the
// report of zirozev-compare over them.
#include "history/check.h"

#include "compare/statistics.h"
#include "history/change_points.h"
#include "history/check_table.h"
#include "history/errors.h"
#include "history/series.h"

namespace {

// One campaign of the window as read.
struct S_NUIT {
    std::string nom;
    std::vector<uint32_t> position;  // per key of the reading, its place in the night's lists (AUCUN: none)
    std::vector<S_VALEURS_RUN> runs;
    std::vector<std::string> fichiers;
};

// The level at which a change point cuts a row's window.
constexpr double SIGNIFICATIVITE_DE_COUPURE = 0.01;

// Twice the median of the night's runs for key k; false when none has it.
bool mediane_de_nuit(const S_NUIT& nuit, uint32_t cle, std::vector<int64_t>& valeurs, int64_t* mediane2)
{
    // position has one entry per key known when this night was read, so the number of a key met
    // later can lie past its end; that counts as absent.
    if (cle >= nuit.position.size() || nuit.position[cle] == AUCUN)
        return false;
    valeurs.clear();
    // A run without the key is left out rather than counted as 0. Runs of 4 and 7 give 11, twice
    // their median of 5.5.
    for (const S_VALEURS_RUN& run : nuit.runs)
        if (run.presents[nuit.position[cle]])
            valeurs.push_back(run.valeurs[nuit.position[cle]]);
    if (valeurs.empty())
        return false;
    *mediane2 = mediane_double(valeurs.data(), uint32_t(valeurs.size()));
    return true;
}

}  // namespace

// The result points into this object's etats and runs, so it holds only while the object lives and
// those vectors stay as they are.
S_PRESENTATION S_CONTROLE::presentation() const
{
    S_PRESENTATION presentation;
    presentation.runs = runs.data();
    presentation.etats = &etats;
    return presentation;
}

void prepare_controle(S_HISTORIQUE& historique, const S_REGLAGES_CONTROLE& reglages, S_CONTROLE& controle)
{
    std::vector<S_CLE_HISTOIRE> cles;
    std::vector<S_NUIT> nuits;
    std::vector<uint32_t> cles_du_candidat;
    const std::string nom_candidat = reglages.campagne ? reglages.campagne : "";
    S_PORTEE portee;
    portee.jusqua = reglages.campagne ? &nom_candidat : nullptr;
    // One more than the window, for the candidate itself: a window of 30 asks for 31 campaigns.
    portee.nombre = reglages.fenetre + 1;
    historique.lit(portee, cles, [&](const S_CAMPAGNE_LUE& lue) {
        S_NUIT nuit{lue.campagne->nom, std::vector<uint32_t>(cles.size(), AUCUN), lue.runs, lue.fichiers};
        // Turns the night's list of keys round, from a key's number to its place in the night's
        // runs; keys not in the list keep AUCUN.
        for (uint32_t k = 0; k < lue.cles.size(); ++k)
            nuit.position[lue.cles[k]] = k;
        nuits.push_back(std::move(nuit));
        // Overwritten at each campaign, so that the last one read, the candidate, leaves its keys
        // here.
        cles_du_candidat = lue.cles;
    });
    const uint32_t nb_nuits = uint32_t(nuits.size() - 1);
    if (!nb_nuits)
        echoue(STATUT_USAGE, "campaign %1 has no campaign before it to check against", {nuits.back().nom});
    const S_NUIT& candidat = nuits.back();
    const uint32_t nb_runs = uint32_t(candidat.runs.size());

    // The candidate's keys, then those of the last night that it lacks.
    std::vector<uint32_t> lignes = cles_du_candidat;
    const S_NUIT& veille = nuits[nb_nuits - 1];
    for (uint32_t k = 0; k < veille.position.size(); ++k)
        if (veille.position[k] != AUCUN && (k >= candidat.position.size() || candidat.position[k] == AUCUN))
            lignes.push_back(k);
    // Only the added tail is sorted, from key number back to the order the last night had; the
    // candidate's keys before it keep their own order.
    std::sort(lignes.begin() + long(cles_du_candidat.size()), lignes.end(),
              [&](uint32_t a, uint32_t b) { return veille.position[a] < veille.position[b]; });

    // Each row's baseline medians from its window's start on.
    std::vector<std::vector<int64_t>> medianes(lignes.size(), std::vector<int64_t>(nb_nuits));
    std::vector<std::vector<uint8_t>> prises(lignes.size(), std::vector<uint8_t>(nb_nuits, 0));
    std::vector<int64_t> valeurs;
    std::vector<double> y;
    std::vector<uint32_t> nuits_du_point;
    for (size_t l = 0; l < lignes.size(); ++l) {
        y.clear();
        nuits_du_point.clear();
        for (uint32_t n = 0; n < nb_nuits; ++n) {
            if (mediane_de_nuit(nuits[n], lignes[l], valeurs, &medianes[l][n])) {
                y.push_back(echelle_de_rupture(medianes[l][n]));
                nuits_du_point.push_back(n);
            }
        }
        const std::vector<S_POINT_DE_RUPTURE> ruptures = trouve_ruptures(y, SIGNIFICATIVITE_DE_COUPURE);
        // position counts points of y, and a night without a median has no point, hence
        // nuits_du_point. With medians in nights 0, 2, 3, 5, 6 and 7 and the last change at point
        // 3, only nights 5, 6 and 7 stay in the baseline.
        const uint32_t debut = ruptures.empty() ? 0 : ruptures.back().position;
        for (size_t p = debut; p < nuits_du_point.size(); ++p)
            prises[l][nuits_du_point[p]] = 1;
    }

    S_COMPARAISON comparaison;
    comparaison.seuils = reglages.seuils;
    // Nights first, then runs: 2 nights and 3 runs make columns 0 and 1 the references and 2 to 4
    // the candidates. valeur and noms keep to the same layout.
    for (uint32_t colonne = 0; colonne < nb_nuits + nb_runs; ++colonne)
        (colonne < nb_nuits ? comparaison.references : comparaison.candidats).push_back(colonne);
    std::vector<const S_CLE_HISTOIRE*> cles_des_lignes;
    for (const uint32_t k : lignes)
        cles_des_lignes.push_back(&cles[k]);
    const auto valeur = [&](uint32_t ligne, uint32_t colonne, int64_t* nombre) {
        // A night's cell is its doubled median halved: 7 gives (7 + 1) / 2 = 4 and -7 gives -4,
        // while 6 gives 7 / 2 = 3, as the division drops the added 1.
        if (colonne < nb_nuits) {
            if (!prises[ligne][colonne])
                return false;
            // Half away from zero, as a whole number.
            const int64_t mediane2 = medianes[ligne][colonne];
            *nombre = (mediane2 + (mediane2 > 0 ? 1 : mediane2 < 0 ? -1 : 0)) / 2;
            return true;
        }
        const uint32_t k = lignes[ligne];
        if (k >= candidat.position.size() || candidat.position[k] == AUCUN)
            return false;
        const S_VALEURS_RUN& run = candidat.runs[colonne - nb_nuits];
        *nombre = run.valeurs[candidat.position[k]];
        return run.presents[candidat.position[k]] != 0;
    };
    if (!construit_table_de_controle(controle.table, cles_des_lignes, nb_nuits + nb_runs, valeur, comparaison,
                                     reglages.parallelisme))
        echoue(STATUT_PAS_UN_HISTORIQUE, "the store is damaged: a key that does not read as one");

    for (uint32_t n = 0; n < nb_nuits; ++n)
        controle.noms.push_back(nuits[n].nom);
    controle.noms.insert(controle.noms.end(), candidat.fichiers.begin(), candidat.fichiers.end());
    // Done only once noms is complete: adding a name could move the strings and leave the pointers
    // in runs dangling.
    for (std::string& nom : controle.noms)
        controle.runs.push_back(nom.data());
    controle.etats.assign(controle.noms.size(), S_ETAT_RUN());
}
