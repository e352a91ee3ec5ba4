// SQLite's C library behind the engine interface.
#include "history/sqlite_engine.h"

#include "checked_calls.h"
#include "history/errors.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace {

// The first 100 bytes of an SQLite database: its magic text, and the
// application id at byte 68, big-endian.
constexpr size_t TAILLE_ENTETE = 100;
// The terminating zero is part of the magic: sizeof counts 16 bytes, and identifie compares them
// all.
const char MAGIE_SQLITE[] = "SQLite format 3";
constexpr size_t POSITION_ID_APPLICATION = 68;

// A view of the statement's current row: the bytes it returns hold only until the next step or
// reset, so a callback must copy what it keeps.
class S_RANGEE_SQLITE final : public S_RANGEE_SQL {
public:
    explicit S_RANGEE_SQLITE(sqlite3_stmt* requete) : requete(requete) {}
    int64_t entier(int colonne) const override { return sqlite3_column_int64(requete, colonne); }
    std::string_view octets(int colonne) const override
    {
        // The pointer is asked for before the length, the order SQLite recommends, since fetching
        // the blob may convert the value. An empty blob comes back as a null pointer with length
        // 0, an empty view.
        const void* donnees = sqlite3_column_blob(requete, colonne);
        return std::string_view(static_cast<const char*>(donnees), size_t(sqlite3_column_bytes(requete, colonne)));
    }

private:
    sqlite3_stmt* requete;
};

// Owns the connection and a cache of prepared statements, one per SQL text, kept for the engine's
// whole life.
class S_MOTEUR_SQLITE final : public S_MOTEUR_SQL {
public:
    S_MOTEUR_SQLITE(sqlite3* base, std::string nom) : base(base), nom(std::move(nom)) {}
    ~S_MOTEUR_SQLITE() override
    {
        // The statements go first: sqlite3_close_v2 would keep the connection alive as long as one
        // of them remained.
        for (auto& [sql, requete] : preparees)
            sqlite3_finalize(requete);
        sqlite3_close_v2(base);
    }

    void execute(const char* sql, const std::vector<S_PARAMETRE_SQL>& parametres,
                 const std::function<void(const S_RANGEE_SQL&)>& rangee) override
    {
        // Calls with the same text share one statement, so a row callback must not execute that
        // same text on this engine: it would rebind and reset the statement being stepped here.
        sqlite3_stmt* requete = prepare(sql);
        // Reset however the call ends, so that the statement holds no lock.
        struct S_REMISE {
            sqlite3_stmt* requete;
            ~S_REMISE()
            {
                // The code returned is ignored: it only repeats the failure of the last step,
                // which verifie has already thrown.
                sqlite3_reset(requete);
                sqlite3_clear_bindings(requete);
            }
        } remise{requete};
        int rang = 1;
        // SQLITE_STATIC means that SQLite keeps the pointers without copying the bytes: the
        // parameters must live until the bindings are cleared, which remise does before the call
        // returns. Ranks start at 1.
        for (const S_PARAMETRE_SQL& parametre : parametres) {
            // An empty blob needs a pointer that is not null, or it binds NULL.
            const int code = parametre.est_entier
                                 ? sqlite3_bind_int64(requete, rang, parametre.entier)
                                 : sqlite3_bind_blob64(requete, rang, parametre.octets.empty() ? "" : parametre.octets.data(),
                                                       parametre.octets.size(), SQLITE_STATIC);
            verifie(code);
            ++rang;
        }
        const S_RANGEE_SQLITE vue(requete);
        // Rows are produced one step at a time, so the callback runs while the statement is still
        // active. Any code other than a row or the end makes verifie throw, which ends the loop.
        for (int code; (code = sqlite3_step(requete)) != SQLITE_DONE;) {
            if (code != SQLITE_ROW)
                verifie(code);
            if (rangee)
                rangee(vue);
        }
    }

    // sqlite3_exec runs all the statements of the text in turn and stops at the first that fails.
    void execute_script(const std::string& sql) override { verifie(sqlite3_exec(base, sql.c_str(), nullptr, nullptr, nullptr)); }

    bool table_existe(const char* table) override
    {
        // A blob never equals a text in SQLite: the name is cast.
        bool existe = false;
        execute("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = CAST(? AS TEXT)", {octets_sql(table)},
                [&](const S_RANGEE_SQL&) { existe = true; });
        return existe;
    }

    void commence(T_TRANSACTION transaction) override
    {
        // A writer takes the write lock at once: two that read first and
        // then wrote would each wait for the other.
        execute_script(transaction == T_TRANSACTION::ecriture ? "BEGIN IMMEDIATE" : "BEGIN");
    }
    void valide() override { execute_script("COMMIT"); }
    void annule() noexcept override
    {
        // Autocommit is on when no transaction is open, either after a COMMIT or because SQLite
        // rolled back by itself, as it may on a full disk; a ROLLBACK would then be an error.
        if (!sqlite3_get_autocommit(base))
            sqlite3_exec(base, "ROLLBACK", nullptr, nullptr, nullptr);
    }

    // Throws the failure that code tells of.
    void verifie(int code)
    {
        if (code == SQLITE_OK || code == SQLITE_ROW || code == SQLITE_DONE)
            return;
        // Extended codes keep the primary one in their low byte: SQLITE_IOERR_READ, 266 or 0x10A,
        // gives 10, SQLITE_IOERR.
        const int primaire = code & 0xFF;
        if (primaire == SQLITE_NOMEM)
            erreur_malloc();
        const std::string raison = sqlite3_errmsg(base);
        if (primaire == SQLITE_CORRUPT || primaire == SQLITE_NOTADB)
            echoue(STATUT_PAS_UN_HISTORIQUE, "%1: the store is damaged: %2", {nom, raison});
        echoue(STATUT_ERREUR_FATALE, "%1: the store failed: %2", {nom, raison});
    }

private:
    sqlite3_stmt* prepare(const char* sql)
    {
        // The map copies the text, so the caller may pass a temporary string. The reference lets
        // the prepare fill a new, null entry in place; after a failed prepare it is still null,
        // and the next call tries again.
        sqlite3_stmt*& requete = preparees[sql];
        if (!requete)
            verifie(sqlite3_prepare_v3(base, sql, -1, SQLITE_PREPARE_PERSISTENT, &requete, nullptr));
        return requete;
    }

    sqlite3* base;
    std::string nom;
    std::unordered_map<std::string, sqlite3_stmt*> preparees;
};

[[noreturn]] void echoue_fichier(const std::string& chemin, int erreur)
{
    echoue(STATUT_ERREUR_FATALE, "%1: %2", {chemin, std::strerror(erreur)});
}

std::unique_ptr<S_MOTEUR_SQLITE> connecte(const std::string& chemin, int drapeaux)
{
    sqlite3* base = nullptr;
    const int code = sqlite3_open_v2(chemin.c_str(), &base, drapeaux, nullptr);
    // The engine takes the handle before the code is checked: a failed open usually yields one
    // too, which holds the message and must be closed. Only a lack of memory leaves it null.
    auto moteur = std::make_unique<S_MOTEUR_SQLITE>(base, chemin);
    if (!base)
        erreur_malloc();
    moteur->verifie(code);
    sqlite3_extended_result_codes(base, 1);
    sqlite3_busy_timeout(base, ATTENTE_MAXIMUM_MS);
    return moteur;
}

// Reads the header of an existing file; throws when it is not a store.
void identifie(const std::string& chemin, int descripteur, uint32_t id_application)
{
    unsigned char entete[TAILLE_ENTETE];
    size_t lus = 0;
    // read may return fewer bytes than asked or be interrupted by a signal, so it is repeated
    // until the header is full or the file ends. A file shorter than 100 bytes, even an empty one,
    // is refused below.
    while (lus < TAILLE_ENTETE) {
        const ssize_t n = read(descripteur, entete + lus, TAILLE_ENTETE - lus);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            echoue_fichier(chemin, errno);
        if (n == 0)
            break;
        lus += size_t(n);
    }
    if (lus < TAILLE_ENTETE || std::memcmp(entete, MAGIE_SQLITE, sizeof MAGIE_SQLITE))
        echoue(STATUT_PAS_UN_HISTORIQUE, "%1: not a history store (not an SQLite database)", {chemin});
    const unsigned char* id = entete + POSITION_ID_APPLICATION;
    if ((uint32_t(id[0]) << 24 | uint32_t(id[1]) << 16 | uint32_t(id[2]) << 8 | id[3]) != id_application)
        echoue(STATUT_PAS_UN_HISTORIQUE, "%1: not a history store (an SQLite database of another program)", {chemin});
}

// Makes the store in a file of its own beside chemin, then links it to
// chemin unless another process was first.
void cree_a_cote(const std::string& chemin, uint32_t id_application, const std::function<void(S_MOTEUR_SQL&)>& cree)
{
    // A name of this process's own, made with the mode of any new file.
    std::string temporaire;
    // O_EXCL makes open fail when the name is taken, for instance by a file left over from a
    // process with the same number; the next attempt then ends in -1, -2 and so on.
    for (unsigned essai = 0;; ++essai) {
        temporaire = chemin + ".new-" + std::to_string(getpid()) + "-" + std::to_string(essai);
        const int descripteur = open(temporaire.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descripteur >= 0) {
            // The file is left empty, which SQLite takes for a new database.
            close(descripteur);
            break;
        }
        if (errno != EEXIST)
            echoue_fichier(chemin, errno);
    }
    // Removes the temporary name on success and failure alike. Once linked, the file lives on
    // under chemin.
    struct S_GARDE {
        const std::string& chemin;
        ~S_GARDE() { unlink(chemin.c_str()); }
    } garde{temporaire};
    {
        // The block closes the connection before the link: closing the last one brings the
        // write-ahead log back into the main file, and that file is the only one linked.
        auto moteur = connecte(temporaire, SQLITE_OPEN_READWRITE);
        moteur->execute_script("PRAGMA application_id = " + std::to_string(int32_t(id_application)));
        cree(*moteur);
        // WAL mode is recorded in the file, so later connections find it set. It cannot be entered
        // within a transaction, so cree must have ended its own.
        moteur->execute_script("PRAGMA journal_mode = WAL");
    }
    // link, unlike rename, never replaces an existing file: of two processes creating the store at
    // once, the second gets EEXIST, drops its own file and goes on with the first one's.
    if (link(temporaire.c_str(), chemin.c_str()) != 0 && errno != EEXIST)
        echoue_fichier(chemin, errno);
}

}  // namespace

std::unique_ptr<S_MOTEUR_SQL> ouvre_sqlite(const std::string& chemin, uint32_t id_application,
                                           const std::function<void(S_MOTEUR_SQL&)>& cree)
{
    int descripteur = open(chemin.c_str(), O_RDONLY | O_CLOEXEC);
    if (descripteur < 0 && errno == ENOENT) {
        cree_a_cote(chemin, id_application, cree);
        // Whichever process made it, the new file is opened afresh and goes through the same
        // identification as an old one.
        descripteur = open(chemin.c_str(), O_RDONLY | O_CLOEXEC);
    }
    if (descripteur < 0)
        echoue_fichier(chemin, errno);
    struct S_FERMETURE {
        int descripteur;
        ~S_FERMETURE() { close(descripteur); }
    } fermeture{descripteur};
    identifie(chemin, descripteur, id_application);
    // Without SQLITE_OPEN_CREATE, a file that has vanished since the check is an error, not a new
    // empty database.
    return connecte(chemin, SQLITE_OPEN_READWRITE);
}

std::unique_ptr<S_MOTEUR_SQL> ouvre_sqlite_en_memoire()
{
    // Such a database is private to its connection and disappears with it.
    return connecte(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY);
}
