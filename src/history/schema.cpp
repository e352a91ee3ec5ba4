// The schema, version by version. Texts of any bytes (campaign names, tags,
// file names, keys) are blobs, compared byte for byte by both engines; no
// blob has a unique index, which PostgreSQL caps at a few kilobytes: the
// writers, one at a time, keep names and keys unique themselves.
#include "history/schema.h"

#include "history/errors.h"

#include <string>

namespace {

// MIGRATIONS[n - 1] takes a store from version n - 1 to n.
const char* const MIGRATIONS[] = {
    // 1: the marker, the keys met so far, the campaigns with their key list,
    // their runs with their packed values, and their tags.
    "CREATE TABLE zirozev_history (version BIGINT NOT NULL);"
    "INSERT INTO zirozev_history (version) VALUES (0);"
    "CREATE TABLE history_keys ("
    "  id BIGINT PRIMARY KEY,"
    "  kind BIGINT NOT NULL,"
    "  key_text BYTEA NOT NULL);"
    "CREATE TABLE history_campaigns ("
    "  id BIGINT PRIMARY KEY,"
    "  name BYTEA NOT NULL,"
    "  time_us BIGINT NOT NULL,"
    "  incomplete BIGINT NOT NULL,"
    "  nb_runs BIGINT NOT NULL,"
    "  nb_keys BIGINT NOT NULL,"
    "  key_ids BYTEA NOT NULL);"
    "CREATE INDEX history_campaigns_by_time ON history_campaigns (time_us, id);"
    "CREATE TABLE history_runs ("
    "  campaign BIGINT NOT NULL REFERENCES history_campaigns (id),"
    "  run BIGINT NOT NULL,"
    "  file BYTEA NOT NULL,"
    "  packed BYTEA NOT NULL,"
    "  PRIMARY KEY (campaign, run));"
    "CREATE TABLE history_tags ("
    "  campaign BIGINT NOT NULL REFERENCES history_campaigns (id),"
    "  tag BIGINT NOT NULL,"
    "  name BYTEA NOT NULL,"
    "  value BYTEA NOT NULL,"
    "  PRIMARY KEY (campaign, tag))",
};
static_assert(sizeof MIGRATIONS / sizeof *MIGRATIONS == VERSION_SCHEMA);

const char* const TABLES_DU_MAGASIN[] = {"history_keys", "history_campaigns", "history_runs", "history_tags"};

int64_t lit_version(S_MOTEUR_SQL& moteur)
{
    int64_t version = -1;
    moteur.execute("SELECT version FROM zirozev_history", {},
                   [&](const S_RANGEE_SQL& rangee) { version = rangee.entier(0); });
    return version;
}

void refuse_si_plus_recent(int64_t version, const std::string& nom)
{
    if (version > VERSION_SCHEMA || version < 0)
        echoue(STATUT_PAS_UN_HISTORIQUE, "%1: a history store of version %2, which this version (%3) cannot read",
               {nom, std::to_string(version), std::to_string(VERSION_SCHEMA)});
}

}  // namespace

const char* migration_vers(int64_t version)
{
    return MIGRATIONS[version - 1];
}

int64_t prepare_schema(S_MOTEUR_SQL& moteur, const std::string& nom_de_l_historique, bool modification)
{
    // Most opens find a current store: a read is enough.
    {
        S_TRANSACTION lecture(moteur, T_TRANSACTION::lecture);
        const int64_t version = moteur.table_existe("zirozev_history") ? lit_version(moteur) : 0;
        refuse_si_plus_recent(version, nom_de_l_historique);
        if (version == VERSION_SCHEMA || !modification)
            return version;
    }
    S_TRANSACTION ecriture(moteur, T_TRANSACTION::ecriture);
    int64_t version = 0;
    if (moteur.table_existe("zirozev_history")) {
        version = lit_version(moteur);
        refuse_si_plus_recent(version, nom_de_l_historique);
    } else {
        for (const char* table : TABLES_DU_MAGASIN)
            if (moteur.table_existe(table))
                echoue(STATUT_PAS_UN_HISTORIQUE, "%1: not a history store: it has a table %2 but no version",
                       {nom_de_l_historique, table});
    }
    for (int64_t suivante = version + 1; suivante <= VERSION_SCHEMA; ++suivante)
        moteur.execute_script(migration_vers(suivante));
    if (version != VERSION_SCHEMA)
        moteur.execute("UPDATE zirozev_history SET version = ?", {entier_sql(VERSION_SCHEMA)});
    ecriture.valide();
    return VERSION_SCHEMA;
}
