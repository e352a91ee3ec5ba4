// The history store: the campaigns recorded so far, each with its time,
// tags, key list and runs, in an SQLite file or on a PostgreSQL server.
#ifndef ZIROZEV_HISTORY_STORE_H
#define ZIROZEV_HISTORY_STORE_H

#include "history/engine.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct S_ETIQUETTE {
    std::string nom, valeur;
};

// A row's key as zirozev-compare gives it, with the row's kind (T_TYPE_ROD).
struct S_CLE_HISTOIRE {
    std::string texte;
    uint32_t type;
};

// A run's compared values over its campaign's key list.
struct S_VALEURS_RUN {
    std::vector<uint8_t> presents;
    std::vector<int64_t> valeurs;
};

// What record stores of a campaign's runs: its keys in the table's order,
// and per run its file's name and values.
struct S_MESURES_CAMPAGNE {
    std::vector<S_CLE_HISTOIRE> cles;
    std::vector<std::string> fichiers;
    std::vector<S_VALEURS_RUN> runs;
};

// A campaign as the store lists it.
struct S_CAMPAGNE_HISTOIRE {
    std::string nom;
    int64_t temps_us = 0;  // microseconds since 1970-01-01T00:00:00Z
    std::vector<S_ETIQUETTE> etiquettes;
    bool incomplete = false;  // recorded with --allow-incomplete, runs left out
    uint32_t nb_runs = 0;
    uint32_t nb_cles = 0;
    int64_t id = 0;  // its rank in the order of recording
};

// The campaigns read: up to and including the one named (the latest when
// null), at most `nombre` of them, the oldest first (0: all).
struct S_PORTEE {
    const std::string* jusqua = nullptr;
    uint32_t nombre = 0;
};

// What a reader gets of one campaign: indexes into the keys of the whole
// reading (numbered in the order they first appear, oldest campaign
// first, each in its table's order), and its runs' values over them.
struct S_CAMPAGNE_LUE {
    const S_CAMPAGNE_HISTOIRE* campagne;
    std::vector<uint32_t> cles;
    std::vector<S_VALEURS_RUN> runs;
    std::vector<std::string> fichiers;  // the report file of each run
};

// The store's keys by kind and text, and the largest id, read at once into
// one buffer. Keys are never changed nor removed: a reading stays true, and
// one made earlier is brought up to date by the keys past its largest id.
struct S_CLES_DE_L_HISTORIQUE {
    struct S_HACHAGE {
        size_t operator()(const std::pair<uint32_t, std::string_view>& cle) const
        {
            return std::hash<std::string_view>()(cle.second) ^ (size_t(cle.first) * 0x9E3779B97F4A7C15u);
        }
    };
    std::deque<std::string> textes;
    std::unordered_map<std::pair<uint32_t, std::string_view>, int64_t, S_HACHAGE> ids;
    int64_t dernier_id = 0;
};

class S_HISTORIQUE {
public:
    S_HISTORIQUE(std::unique_ptr<S_MOTEUR_SQL> moteur, std::string nom) : moteur(std::move(moteur)), nom(std::move(nom)) {}

    // Reads the keys past cles.dernier_id into cles.
    void lit_cles(S_CLES_DE_L_HISTORIQUE& cles);
    // In one transaction, the keys already read given in cles (which it
    // brings up to date). A campaign of that name already there is refused
    // with status 1, or replaced with remplace.
    void enregistre(const S_CAMPAGNE_HISTOIRE& campagne, const S_MESURES_CAMPAGNE& mesures, bool remplace,
                    S_CLES_DE_L_HISTORIQUE& cles);
    // Every campaign, by time, ties in the order of recording.
    std::vector<S_CAMPAGNE_HISTOIRE> liste();
    // Status 1 when there is none of that name.
    void oublie(const std::string& nom_campagne);
    // The campaigns of portee, in order, each given to lit with its keys
    // (cles grows as new keys appear), in one consistent view of the store.
    // Status 1 when portee names a campaign that is not there, or the store
    // has none.
    void lit(const S_PORTEE& portee, std::vector<S_CLE_HISTOIRE>& cles,
             const std::function<void(const S_CAMPAGNE_LUE&)>& lit_campagne);

    S_MOTEUR_SQL& moteur_sql() { return *moteur; }

private:
    std::vector<S_CAMPAGNE_HISTOIRE> liste_dans_la_transaction();
    int64_t id_de(const std::string& nom_campagne);
    void efface(int64_t id);

    std::unique_ptr<S_MOTEUR_SQL> moteur;
    std::string nom;
};

// The store at adresse: "postgresql://..." or "postgres://..." is a
// PostgreSQL server, anything else an SQLite file, created when absent.
// Its schema is made current (prepare_schema).
S_HISTORIQUE ouvre_historique(const std::string& adresse);
// The same when the store is there and current; nothing (and nothing made
// or changed) when it is absent, empty or older.
std::optional<S_HISTORIQUE> ouvre_historique_existant(const std::string& adresse);
// An SQLite store in memory (the fuzz target).
S_HISTORIQUE ouvre_historique_en_memoire();

#endif
