// The test server: initdb, pg_ctl and a watchdog shell.
#include "postgresql_server.h"

#include <libpq-fe.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const std::string BINAIRES = "/usr/lib/postgresql/15/bin";
const char UTILISATEUR_BASE[] = "zirozev";

// A file that cannot be opened gives an empty string, so a missing log merely leaves the reason
// without details.
std::string lit(const std::string& chemin)
{
    std::ifstream flux(chemin, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(flux), std::istreambuf_iterator<char>());
}

// A command of the server's own user.
std::string en_tant_que_serveur(const std::string& commande)
{
    // PostgreSQL's programs refuse to run as root. runuser starts the command without a shell, so
    // redirections are appended after this call and belong to the calling shell.
    return getuid() == 0 ? "runuser -u nobody -- " + commande : commande;
}

// Each early return leaves demarre false and puts the cause in raison.
S_SERVEUR_POSTGRESQL demarre()
{
    S_SERVEUR_POSTGRESQL serveur;
    if (access((BINAIRES + "/initdb").c_str(), X_OK) || access((BINAIRES + "/pg_ctl").c_str(), X_OK)) {
        // SERVEUR_REQUIS looks for the words "is not installed" to tell a skip from a failure;
        // keep them here and out of the other reasons.
        serveur.raison = "no " + BINAIRES + "/initdb or pg_ctl: postgresql-15 is not installed (scripts/setup installs it)";
        return serveur;
    }
    // mkdtemp writes the chosen name over the X's, which is why this is a writable array.
    char modele[] = "/tmp/zirozev-pg-XXXXXX";
    if (!mkdtemp(modele)) {
        serveur.raison = "no temporary directory for the cluster";
        return serveur;
    }
    const std::string repertoire = modele;
    if (getuid() == 0 && std::system(("chown nobody: " + repertoire).c_str()) != 0) {
        serveur.raison = "cannot give " + repertoire + " to user nobody";
        return serveur;
    }
    // mkdtemp makes the directory with mode 0700; others must pass through it to reach the socket.
    chmod(repertoire.c_str(), 0755);
    const std::string donnees = repertoire + "/data";
    const std::string journal = repertoire + "/server.log";
    // The watchdog: its standard input is the read end of a pipe whose write
    // end only this process holds; when this process ends, read returns and
    // the server is stopped, its directory removed.
    int tube[2];
    if (pipe(tube) != 0) {
        serveur.raison = "no pipe for the watchdog";
        return serveur;
    }
    const std::string arret = "read ignore; " +
                              en_tant_que_serveur(BINAIRES + "/pg_ctl -D " + donnees + " -m immediate stop") +
                              " >/dev/null 2>&1; rm -rf " + repertoire;
    // Forked before initdb, so that a failed start is cleaned up as well: the commands are joined
    // by semicolons, and rm runs even when there is no server to stop.
    const pid_t gardien = fork();
    if (gardien == 0) {
        dup2(tube[0], 0);
        // This also closes the child's copy of the write end. With it open, the shell would hold
        // its own pipe and read would never see the end.
        close_range(3, ~0U, 0);
        // A session of its own keeps an interrupt typed at the terminal from ending the watchdog
        // along with the tests.
        setsid();
        execl("/bin/sh", "sh", "-c", arret.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(tube[0]);
    // The write end stays open, and is not inherited by the programs tested.
    fcntl(tube[1], F_SETFD, FD_CLOEXEC);

    const std::string initdb = en_tant_que_serveur(BINAIRES + "/initdb -D " + donnees + " -U " + UTILISATEUR_BASE +
                                                   " --auth=trust -E UTF8 --no-locale") +
                               " >" + repertoire + "/initdb.log 2>&1";
    if (std::system(initdb.c_str()) != 0) {
        serveur.raison = "initdb failed:\n" + lit(repertoire + "/initdb.log");
        return serveur;
    }
    // -w waits for the server to accept connections, up to 60 seconds. fsync is off because the
    // cluster is never kept.
    const std::string pg_ctl =
        en_tant_que_serveur(BINAIRES + "/pg_ctl -D " + donnees + " -l " + journal + " -w -t 60 -o \"-k " +
                            repertoire + " -c listen_addresses='' -c fsync=off -c max_connections=50\" start") +
        " >/dev/null 2>&1";
    if (std::system(pg_ctl.c_str()) != 0) {
        serveur.raison = "pg_ctl could not start the server:\n" + lit(journal);
        return serveur;
    }
    serveur.demarre = true;
    // libpq takes a host that begins with a slash as the directory of a Unix socket.
    serveur.socket = repertoire;
    return serveur;
}

}  // namespace

const S_SERVEUR_POSTGRESQL& serveur_postgresql()
{
    // Started once, even with several threads calling; a failed start is remembered and not tried
    // again.
    static const S_SERVEUR_POSTGRESQL serveur = demarre();
    return serveur;
}

std::string base_postgresql_neuve()
{
    static std::atomic<int> compteur{0};
    const S_SERVEUR_POSTGRESQL& serveur = serveur_postgresql();
    const std::string nom = "store" + std::to_string(++compteur);
    const std::string racine = "host=" + serveur.socket + " user=" + UTILISATEUR_BASE + " dbname=postgres";
    PGconn* connexion = PQconnectdb(racine.c_str());
    // Without a connection PQexec returns null, which PQresultStatus reports as a fatal error, so
    // one test below covers both failures.
    PGresult* resultat = PQexec(connexion, ("CREATE DATABASE " + nom).c_str());
    const bool fait = PQresultStatus(resultat) == PGRES_COMMAND_OK;
    // Copied now, because the message belongs to the connection that PQfinish frees.
    const std::string raison = PQerrorMessage(connexion);
    PQclear(resultat);
    PQfinish(connexion);
    if (!fait)
        throw std::runtime_error("CREATE DATABASE failed: " + raison);
    return "postgresql:///" + nom + "?host=" + serveur.socket + "&user=" + UTILISATEUR_BASE;
}
