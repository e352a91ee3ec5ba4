// The SQLite engine: a store in a file, in WAL mode with a busy timeout so
// that several writers at once each wait for their turn.
#ifndef ZIROZEV_HISTORY_SQLITE_ENGINE_H
#define ZIROZEV_HISTORY_SQLITE_ENGINE_H

#include "history/engine.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// How long a writer waits for the others before it gives up.
constexpr int ATTENTE_MAXIMUM_MS = 120000;

// Opens the store in the file at chemin. An absent file is made whole
// beside it, with cree (the schema) and the store's application id, then
// linked into place, so that no other process ever sees it half-made. An
// existing file is first read as plain bytes: one that is not an SQLite
// database, or whose application id is not id_application, is refused with
// status 5 and never opened by SQLite.
std::unique_ptr<S_MOTEUR_SQL> ouvre_sqlite(const std::string& chemin, uint32_t id_application,
                                           const std::function<void(S_MOTEUR_SQL&)>& cree);
// A store in memory, for the fuzz target.
std::unique_ptr<S_MOTEUR_SQL> ouvre_sqlite_en_memoire();

#endif
