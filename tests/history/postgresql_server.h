// A throwaway PostgreSQL server for one test program: a cluster that
// initdb makes in a temporary directory, listening on a Unix socket there
// and on no network address, run by user nobody when the tests run as root.
// It starts on first use and stops when the test program ends, however it
// ends: a watchdog process stops it once the program's end of a pipe
// closes.
#ifndef ZIROZEV_TESTS_POSTGRESQL_SERVER_H
#define ZIROZEV_TESTS_POSTGRESQL_SERVER_H

#include <string>

struct S_SERVEUR_POSTGRESQL {
    bool demarre = false;
    // Why it did not start: the binaries are missing (scripts/setup installs
    // them), or what initdb or pg_ctl wrote.
    std::string raison;
    std::string socket;  // the directory of its socket
};
const S_SERVEUR_POSTGRESQL& serveur_postgresql();

// Makes a new, empty database on the server; answers its postgresql:// URI.
std::string base_postgresql_neuve();

#endif
