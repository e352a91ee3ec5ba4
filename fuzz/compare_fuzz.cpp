// libFuzzer target of zirozev-compare: a campaign (fuzz_campaign.h) loaded,
// aligned and compared, then written in every format, each report checked
// for what its format promises (format_checks.h).
//
// Every input goes through two comparisons: the first run against the
// others, one by one; the first half of the runs against the rest as sides,
// with a floor, a rise of any counter failing, the rows sorted by change and
// only the flagged ones written. Each is made with one thread and with
// several; the batches of rows are kept to a few cells, so that several
// threads format the rows of even a small input. Every report must be the
// same bytes whatever the threads.
#include "format_checks.h"
#include "fuzz_campaign.h"

#include "compare/load.h"
#include "compare/selection.h"
#include "compare/writers.h"
#include "fatal_errors.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <regex.h>
#include <string>
#include <vector>

namespace {

constexpr uint32_t OUVRIERS_MAX = 4;

struct S_ESSAI {
    bool par_cotes;
};

// The reports of one comparison of the campaign, in the order of the
// formats; empty when the loading ended early (the same in every mode). A
// run of OUVRIERS_D_UN_GRAND_RUN * temps_par_ouvrier own times or more is merged by
// a team, a thread per temps_par_ouvrier own times.
std::vector<std::string> rapports(char** noms, uint32_t nb_runs, const S_ESSAI& essai, uint32_t nb_ouvriers,
                                  size_t temps_par_ouvrier, const regex_t& toute_cle)
{
    S_COMPARAISON comparaison;
    const uint32_t nb_references = essai.par_cotes ? std::max<uint32_t>(1, nb_runs / 2) : 1;
    for (uint32_t run = 0; run < nb_runs; ++run)
        (run < nb_references ? comparaison.references : comparaison.candidats).push_back(run);
    if (essai.par_cotes)
        comparaison.seuils.changement_minimum = 1;
    S_REGLAGES_CHARGEMENT reglages;
    reglages.nb_ouvriers = nb_ouvriers;
    reglages.temps_propres = true;
    S_CAMPAGNE campagne;
    try {
        charge_campagne(noms, nb_runs, comparaison.references[0], reglages, campagne, temps_par_ouvrier);
    } catch (...) {
        // A loading that ends early ends with its message and status in
        // every mode alike.
        return {"status " + std::to_string(ecrit_erreur_de_fin())};
    }
    S_PARALLELISME parallelisme;
    parallelisme.nb_ouvriers = nb_ouvriers;
    parallelisme.cellules_par_part = 4;
    parallelisme.cellules_par_lot = 8;
    S_TABLE table = construit_table(campagne.runs, comparaison, parallelisme);
    S_SELECTION selection;
    if (essai.par_cotes) {
        marque_hausses_fatales(table, toute_cle);
        selection.seulement_signalees = true;
        selection.tri = T_TRI::changement;
    }
    std::vector<uint32_t> lignes;
    S_PRESENTATION presentation;
    presentation.runs = noms;
    presentation.etats = &campagne.etats;
    presentation.lignes = selectionne_lignes(table, selection, lignes) ? &lignes : nullptr;
    // The sides' tables with each run's columns, the others with their
    // summaries alone.
    presentation.par_run = essai.par_cotes;
    using T_ECRIVAIN = void (*)(S_TAMPON&, const S_TABLE&, const S_PRESENTATION&);
    std::vector<std::string> resultat;
    for (const T_ECRIVAIN ecrit : {T_ECRIVAIN(ecrit_texte), T_ECRIVAIN(ecrit_csv), T_ECRIVAIN(ecrit_json),
                                   T_ECRIVAIN(ecrit_html), T_ECRIVAIN(ecrit_markdown)}) {
        S_TAMPON tampon = tampon_en_memoire();
        ecrit(tampon, table, presentation);
        resultat.emplace_back(contenu(tampon));
    }
    return resultat;
}

void verifie(const char* format, const std::string& erreur, const std::string& rapport)
{
    if (erreur.empty())
        return;
    std::fprintf(stderr, "compare_fuzz: %s report: %s\n%s\n", format, erreur.c_str(), rapport.c_str());
    std::abort();
}

void verifie_formats(const std::vector<std::string>& r)
{
    const char* const formats[] = {"text", "CSV", "JSON", "HTML", "Markdown"};
    for (size_t f = 0; f < r.size(); ++f) {
        verifie(formats[f], verifie_utf8(r[f]), r[f]);
        verifie(formats[f], verifie_sans_controles(r[f], f == 3), r[f]);
    }
    verifie("CSV", verifie_csv(r[1]), r[1]);
    verifie("JSON", verifie_json(r[2]), r[2]);
    verifie("HTML", verifie_balises_html(r[3], BALISES_RAPPORT_HTML), r[3]);
    verifie("Markdown", verifie_tableaux_markdown(r[4]), r[4]);
}

regex_t toute_cle;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    cree_repertoire_de_campagne();
    if (regcomp(&toute_cle, "^", REG_EXTENDED | REG_NOSUB))
        echec("cannot compile", "^");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    char* noms[NB_FICHIERS_MAX];
    const uint32_t nb_runs = ecrit_campagne(donnees, taille, noms);
    for (const S_ESSAI essai : {S_ESSAI{false}, S_ESSAI{true}}) {
        const std::vector<std::string> seul = rapports(noms, nb_runs, essai, 1, 1, toute_cle);
        if (seul.size() > 1)
            verifie_formats(seul);
        // The runs of 8 own times or more merged by a team (a thread per own
        // time), or of 64 or more, the merges of the others overlapping.
        for (const size_t temps_par_ouvrier : {size_t(1), size_t(8)}) {
            if (rapports(noms, nb_runs, essai, OUVRIERS_MAX, temps_par_ouvrier, toute_cle) != seul) {
                std::fprintf(stderr, "compare_fuzz: the reports differ with %u threads, a team from %zu own times\n",
                             OUVRIERS_MAX, temps_par_ouvrier);
                std::abort();
            }
        }
    }
    return 0;
}
