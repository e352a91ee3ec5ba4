// The store's reads and writes, the same statements for both engines.
#include "history/store.h"

#include "arblod.h"
#include "history/errors.h"
#include "history/packing.h"
#include "history/postgresql_engine.h"
#include "history/schema.h"
#include "history/sqlite_engine.h"

#include <algorithm>
#include <unistd.h>
#include <unordered_map>

namespace {

// New keys go in by statements of this many rows.
constexpr size_t CLES_PAR_INSERTION = 256;

// nb must be at least 1; 2 gives "... VALUES (?, ?, ?), (?, ?, ?)". The text depends on nb alone,
// so all full batches, of 768 parameters each, share one prepared statement in SQLite.
std::string insertion_de_cles(size_t nb)
{
    std::string sql = "INSERT INTO history_keys (id, kind, key_text) VALUES ";
    for (size_t k = 0; k < nb; ++k)
        sql += k ? ", (?, ?, ?)" : "(?, ?, ?)";
    return sql;
}

[[noreturn]] void echoue_abime(const std::string& nom, const std::string& campagne)
{
    echoue(STATUT_PAS_UN_HISTORIQUE, "%1: the store is damaged: the packed values of campaign %2 do not read", {nom, campagne});
}

}  // namespace

// Answers 0 when no campaign has the name: enregistre numbers campaigns from 1. No index keeps
// names unique, so a writer must call this inside its write transaction for the answer to stay
// true until it writes.
int64_t S_HISTORIQUE::id_de(const std::string& nom_campagne)
{
    int64_t id = 0;
    moteur->execute("SELECT id FROM history_campaigns WHERE name = ?", {octets_sql(nom_campagne)},
                    [&](const S_RANGEE_SQL& rangee) { id = rangee.entier(0); });
    return id;
}

// Runs and tags refer to the campaign, so they go before it. The keys stay, since other campaigns
// may use them. The caller holds the transaction.
void S_HISTORIQUE::efface(int64_t id)
{
    moteur->execute("DELETE FROM history_tags WHERE campaign = ?", {entier_sql(id)});
    moteur->execute("DELETE FROM history_runs WHERE campaign = ?", {entier_sql(id)});
    moteur->execute("DELETE FROM history_campaigns WHERE id = ?", {entier_sql(id)});
}

// Brings the cache up to date by reading only the keys above the highest id it knows. This works
// because ids only grow and nothing here deletes a key. The index holds views into textes, which
// is why that container must not move its elements.
void S_HISTORIQUE::lit_cles(S_CLES_DE_L_HISTORIQUE& cles)
{
    // Texts first, then the index over them: the deque's texts never move.
    struct S_LUE {
        int64_t id;
        uint32_t type;
    };
    std::vector<S_LUE> lues;
    const size_t deja = cles.textes.size();
    moteur->execute("SELECT id, kind, key_text FROM history_keys WHERE id > ?", {entier_sql(cles.dernier_id)},
                    [&](const S_RANGEE_SQL& rangee) {
                        lues.push_back({rangee.entier(0), uint32_t(rangee.entier(1))});
                        cles.textes.emplace_back(rangee.octets(2));
                    });
    cles.ids.reserve(cles.ids.size() + lues.size());
    // deja is where the new texts start: with 5 texts already cached, lues[0] goes with textes[5].
    for (size_t k = 0; k < lues.size(); ++k) {
        cles.ids.emplace(std::make_pair(lues[k].type, std::string_view(cles.textes[deja + k])), lues[k].id);
        cles.dernier_id = std::max(cles.dernier_id, lues[k].id);
    }
}

// Records a campaign in one write transaction, opened before the first read: the check of the
// name, the new key ids and the campaign's id all rest on what the store holds, and no other
// writer can change that in between.
void S_HISTORIQUE::enregistre(const S_CAMPAGNE_HISTOIRE& campagne, const S_MESURES_CAMPAGNE& mesures, bool remplace,
                                    S_CLES_DE_L_HISTORIQUE& connues)
{
    S_TRANSACTION transaction(*moteur, T_TRANSACTION::ecriture);
    if (const int64_t ancien = id_de(campagne.nom)) {
        if (!remplace)
            echoue(STATUT_USAGE, "campaign %1 is already in the store (--replace records it anew)", {campagne.nom});
        efface(ancien);
    }
    // Read under the write lock, so it includes the keys that other writers have added since
    // connues was last filled.
    lit_cles(connues);
    std::vector<uint64_t> ids;
    ids.reserve(mesures.cles.size());
    std::vector<size_t> nouvelles;
    for (size_t k = 0; k < mesures.cles.size(); ++k) {
        const S_CLE_HISTOIRE& cle = mesures.cles[k];
        const std::pair<uint32_t, std::string_view> cherchee(cle.type, cle.texte);
        auto place = connues.ids.find(cherchee);
        if (place == connues.ids.end()) {
            // The key is indexed at once, so that a second occurrence in the same campaign finds
            // the same id and is not inserted twice. The view added points at the text in mesures,
            // which must therefore outlive the use of connues.
            place = connues.ids.emplace(cherchee, ++connues.dernier_id).first;
            nouvelles.push_back(k);
        }
        // ids runs parallel to mesures.cles, new keys and old, and its order is that of the values
        // in each run.
        ids.push_back(uint64_t(place->second));
    }
    std::vector<S_PARAMETRE_SQL> parametres;
    // 600 new keys go in as batches of 256, 256 and 88; with none, no statement is sent.
    for (size_t debut = 0; debut < nouvelles.size(); debut += CLES_PAR_INSERTION) {
        const size_t nb = std::min(CLES_PAR_INSERTION, nouvelles.size() - debut);
        parametres.clear();
        for (size_t k = debut; k < debut + nb; ++k) {
            const S_CLE_HISTOIRE& cle = mesures.cles[nouvelles[k]];
            parametres.push_back(entier_sql(int64_t(ids[nouvelles[k]])));
            parametres.push_back(entier_sql(cle.type));
            parametres.push_back(octets_sql(cle.texte));
        }
        moteur->execute(insertion_de_cles(nb).c_str(), parametres);
    }
    int64_t id = 0;
    // An empty table gives 1. The id of an erased last campaign may be given again, which is
    // harmless because efface has removed its runs and tags.
    moteur->execute("SELECT COALESCE(MAX(id), 0) + 1 FROM history_campaigns", {},
                    [&](const S_RANGEE_SQL& rangee) { id = rangee.entier(0); });
    const std::string liste_cles = empaquette_cles(ids);
    moteur->execute("INSERT INTO history_campaigns (id, name, time_us, incomplete, nb_runs, nb_keys, key_ids) "
                    "VALUES (?, ?, ?, ?, ?, ?, ?)",
                    {entier_sql(id), octets_sql(campagne.nom), entier_sql(campagne.temps_us),
                     entier_sql(campagne.incomplete), entier_sql(int64_t(mesures.runs.size())),
                     entier_sql(int64_t(ids.size())), octets_sql(liste_cles)});
    // Runs are numbered from 0 without gaps, which lit checks when it reads them back.
    for (size_t run = 0; run < mesures.runs.size(); ++run) {
        const std::string valeurs = empaquette_valeurs(mesures.runs[run].presents, mesures.runs[run].valeurs);
        moteur->execute("INSERT INTO history_runs (campaign, run, file, packed) VALUES (?, ?, ?, ?)",
                        {entier_sql(id), entier_sql(int64_t(run)), octets_sql(mesures.fichiers[run]), octets_sql(valeurs)});
    }
    for (size_t tag = 0; tag < campagne.etiquettes.size(); ++tag)
        moteur->execute("INSERT INTO history_tags (campaign, tag, name, value) VALUES (?, ?, ?, ?)",
                        {entier_sql(id), entier_sql(int64_t(tag)), octets_sql(campagne.etiquettes[tag].nom),
                         octets_sql(campagne.etiquettes[tag].valeur)});
    // The COMMIT comes only here, so a failure on the way leaves no half-recorded campaign, and a
    // replaced one is not lost.
    transaction.valide();
}

// Needs an open transaction, so that its two SELECTs see the same campaigns. The id settles the
// order of campaigns with equal times.
std::vector<S_CAMPAGNE_HISTOIRE> S_HISTORIQUE::liste_dans_la_transaction()
{
    std::vector<S_CAMPAGNE_HISTOIRE> campagnes;
    moteur->execute("SELECT id, name, time_us, incomplete, nb_runs, nb_keys FROM history_campaigns "
                    "ORDER BY time_us, id",
                    {}, [&](const S_RANGEE_SQL& rangee) {
                        S_CAMPAGNE_HISTOIRE campagne;
                        campagne.id = rangee.entier(0);
                        campagne.nom = std::string(rangee.octets(1));
                        campagne.temps_us = rangee.entier(2);
                        campagne.incomplete = rangee.entier(3) != 0;
                        campagne.nb_runs = uint32_t(rangee.entier(4));
                        campagne.nb_cles = uint32_t(rangee.entier(5));
                        campagnes.push_back(std::move(campagne));
                    });
    // Positions by id let a single query over all the tags fill the list, instead of one query per
    // campaign.
    std::unordered_map<int64_t, size_t> rangs;
    for (size_t c = 0; c < campagnes.size(); ++c)
        rangs[campagnes[c].id] = c;
    moteur->execute("SELECT campaign, name, value FROM history_tags ORDER BY campaign, tag", {},
                    [&](const S_RANGEE_SQL& rangee) {
                        const auto rang = rangs.find(rangee.entier(0));
                        if (rang != rangs.end())
                            campagnes[rang->second].etiquettes.push_back(
                                {std::string(rangee.octets(1)), std::string(rangee.octets(2))});
                    });
    return campagnes;
}

std::vector<S_CAMPAGNE_HISTOIRE> S_HISTORIQUE::liste()
{
    S_TRANSACTION transaction(*moteur, T_TRANSACTION::lecture);
    std::vector<S_CAMPAGNE_HISTOIRE> campagnes = liste_dans_la_transaction();
    transaction.valide();
    return campagnes;
}

void S_HISTORIQUE::oublie(const std::string& nom_campagne)
{
    S_TRANSACTION transaction(*moteur, T_TRANSACTION::ecriture);
    const int64_t id = id_de(nom_campagne);
    // An unknown name is an error, thrown before anything is deleted.
    if (!id)
        echoue(STATUT_USAGE, "no campaign %1 in the store", {nom_campagne});
    efface(id);
    transaction.valide();
}

// Hands the chosen campaigns to lit_campagne one by one, oldest first, all from one read
// transaction. lue is reused from one campaign to the next and points into local data, so the
// callback must copy what it wants to keep.
void S_HISTORIQUE::lit(const S_PORTEE& portee, std::vector<S_CLE_HISTOIRE>& cles,
                    const std::function<void(const S_CAMPAGNE_LUE&)>& lit_campagne)
{
    S_TRANSACTION transaction(*moteur, T_TRANSACTION::lecture);
    const std::vector<S_CAMPAGNE_HISTOIRE> campagnes = liste_dans_la_transaction();
    size_t fin = campagnes.size();
    // The search leaves fin on the named campaign, and the increment after it makes the bound
    // inclusive.
    if (portee.jusqua) {
        fin = 0;
        while (fin < campagnes.size() && campagnes[fin].nom != *portee.jusqua)
            ++fin;
        if (fin == campagnes.size())
            echoue(STATUT_USAGE, "no campaign %1 in the store", {*portee.jusqua});
        ++fin;
    }
    if (!fin)
        echoue(STATUT_USAGE, "%1: no campaign in the store", {nom});
    // With fin at 7 and nombre at 3, debut is 4, and campaigns 4, 5 and 6 are read. A nombre of 0,
    // or one not below fin, reads from the first.
    const size_t debut = portee.nombre && portee.nombre < fin ? fin - portee.nombre : 0;

    // Store ids to the reading's numbers, given as keys first appear.
    std::unordered_map<int64_t, std::pair<uint32_t, std::string>> textes;
    // All key texts are loaded once, whichever campaigns are chosen, and then looked up by store
    // id.
    moteur->execute("SELECT id, kind, key_text FROM history_keys", {}, [&](const S_RANGEE_SQL& rangee) {
        const int64_t type = rangee.entier(1);
        if (type != ELT_MESSAGE && type != ELT_SEND && type != ELT_PRINT && type != ELT_SCENARIO)
            echoue(STATUT_PAS_UN_HISTORIQUE, "%1: the store is damaged: a key of kind %2", {nom, std::to_string(type)});
        textes.emplace(rangee.entier(0), std::make_pair(uint32_t(type), std::string(rangee.octets(2))));
    });
    std::unordered_map<int64_t, uint32_t> numeros;
    std::vector<uint64_t> ids;
    S_CAMPAGNE_LUE lue;
    for (size_t c = debut; c < fin; ++c) {
        const S_CAMPAGNE_HISTOIRE& campagne = campagnes[c];
        lue.campagne = &campagne;
        // Stays false if the query yields no row, so a missing key list is reported like an
        // unreadable one.
        bool lisible = false;
        moteur->execute("SELECT key_ids FROM history_campaigns WHERE id = ?", {entier_sql(campagne.id)},
                        [&](const S_RANGEE_SQL& rangee) {
                            lisible = depaquette_cles(rangee.octets(0), campagne.nb_cles, ids);
                        });
        if (!lisible)
            echoue_abime(nom, campagne.nom);
        lue.cles.clear();
        for (const uint64_t id : ids) {
            const auto texte = textes.find(int64_t(id));
            if (texte == textes.end())
                echoue_abime(nom, campagne.nom);
            // emplace keeps the number of an id already met: store ids 40, 7, 40 get the numbers
            // 0, 1, 0, and cles grows by two. The number is the size of cles before the push,
            // hence the key's place in it.
            const auto [numero, nouveau] = numeros.emplace(int64_t(id), uint32_t(cles.size()));
            if (nouveau)
                cles.push_back({texte->second.second, texte->second.first});
            lue.cles.push_back(numero->second);
        }
        lue.runs.resize(campagne.nb_runs);
        lue.fichiers.resize(campagne.nb_runs);
        uint32_t nb_lus = 0;
        moteur->execute("SELECT run, packed, file FROM history_runs WHERE campaign = ? ORDER BY run",
                        {entier_sql(campagne.id)}, [&](const S_RANGEE_SQL& rangee) {
                            const int64_t run = rangee.entier(0);
                            // Rows must come as 0, 1, 2...: with runs 0 and 2, the second row has
                            // run 2 where nb_lus is 1. These tests stand before the unpacking
                            // because run indexes lue.runs.
                            if (run != nb_lus || run >= campagne.nb_runs ||
                                !depaquette_valeurs(rangee.octets(1), ids.size(), lue.runs[size_t(run)].presents,
                                                    lue.runs[size_t(run)].valeurs))
                                echoue_abime(nom, campagne.nom);
                            lue.fichiers[size_t(run)] = rangee.octets(2);
                            ++nb_lus;
                        });
        // Catches runs missing at the end, which the test on each row cannot see.
        if (nb_lus != campagne.nb_runs)
            echoue_abime(nom, campagne.nom);
        // By now cles holds every key that lue.cles refers to, which lit_series relies on to
        // extend its series.
        lit_campagne(lue);
    }
    transaction.valide();
}

namespace {

// rfind from position 0 looks at the start only, so a file path with such a text further on still
// goes to SQLite.
bool est_postgresql(const std::string& adresse)
{
    return adresse.rfind("postgresql://", 0) == 0 || adresse.rfind("postgres://", 0) == 0;
}

// The store's connection and name, its schema made current, or only read
// without modification; answers its version.
int64_t connecte(const std::string& adresse, bool modification, std::unique_ptr<S_MOTEUR_SQL>& moteur, std::string& nom)
{
    if (est_postgresql(adresse)) {
        moteur = ouvre_postgresql(adresse, &nom);
    } else {
        nom = adresse;
        // The callback runs only for an absent file and builds the schema before the file gets its
        // name; the call below then finds the store current.
        moteur = ouvre_sqlite(adresse, ID_APPLICATION_SQLITE,
                              [&](S_MOTEUR_SQL& nouveau) { prepare_schema(nouveau, adresse); });
    }
    return prepare_schema(*moteur, nom, modification);
}

}  // namespace

// May create or migrate the store, unlike ouvre_historique_existant.
S_HISTORIQUE ouvre_historique(const std::string& adresse)
{
    std::unique_ptr<S_MOTEUR_SQL> moteur;
    std::string nom;
    connecte(adresse, true, moteur, nom);
    return S_HISTORIQUE(std::move(moteur), nom);
}

// Opens a store without creating a file or changing its schema. Nothing is returned for an absent
// file, an empty store or one of an older version; a newer one throws in prepare_schema.
std::optional<S_HISTORIQUE> ouvre_historique_existant(const std::string& adresse)
{
    // An absent file would be made.
    if (!est_postgresql(adresse) && access(adresse.c_str(), F_OK) != 0)
        return std::nullopt;
    std::unique_ptr<S_MOTEUR_SQL> moteur;
    std::string nom;
    if (connecte(adresse, false, moteur, nom) != VERSION_SCHEMA)
        return std::nullopt;
    return S_HISTORIQUE(std::move(moteur), nom);
}

S_HISTORIQUE ouvre_historique_en_memoire()
{
    std::unique_ptr<S_MOTEUR_SQL> moteur = ouvre_sqlite_en_memoire();
    // A new database in memory has no tables, so this runs every migration from version 0.
    prepare_schema(*moteur, ":memory:");
    return S_HISTORIQUE(std::move(moteur), ":memory:");
}
