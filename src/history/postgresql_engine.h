// The PostgreSQL engine: a store on a server, reached through libpq.
// Writers take a lock of the store's own (an advisory lock held until the
// transaction ends), so that they run one at a time as on SQLite.
#ifndef ZIROZEV_HISTORY_POSTGRESQL_ENGINE_H
#define ZIROZEV_HISTORY_POSTGRESQL_ENGINE_H

#include "history/engine.h"

#include <memory>
#include <string>

// Connects to the server of a postgresql:// or postgres:// URI. nom gets
// the URI without its password, for messages.
std::unique_ptr<S_MOTEUR_SQL> ouvre_postgresql(const std::string& adresse, std::string* nom);

#endif
