// The schema of the store, one SQL text per version, the same for both
// engines, and the migration of a store from each version to the next.
#ifndef ZIROZEV_HISTORY_SCHEMA_H
#define ZIROZEV_HISTORY_SCHEMA_H

#include "history/engine.h"

#include <cstdint>

// The version that this program writes.
constexpr int64_t VERSION_SCHEMA = 1;
// SQLite's application id of a history store ("ZRHS").
constexpr uint32_t ID_APPLICATION_SQLITE = 0x5A524853;

// The statements that take a store of version n - 1 to version n; version 0
// is an empty store.
const char* migration_vers(int64_t version);

// Makes the store current: an empty one (without the marker table) gets
// the whole schema; an older one is migrated, step by step, in one
// transaction. The version of a newer store, or a database where tables of
// the store stand without the marker, is refused with status 5. Answers the
// store's version; without modification, only reads it (0: an empty store).
int64_t prepare_schema(S_MOTEUR_SQL& moteur, const std::string& nom_de_l_historique, bool modification = true);

#endif
