// The SQL engines behind the store: SQLite's embedded files and PostgreSQL
// servers, reached through one interface. Statements are the same text for
// both: '?' stands for each parameter in order, every parameter and column
// is a 64-bit integer or a blob of bytes, so that no text ever goes through
// an encoding or a collation of the server.
#ifndef ZIROZEV_HISTORY_ENGINE_H
#define ZIROZEV_HISTORY_ENGINE_H

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// One bound parameter: an integer, or bytes that the caller keeps alive
// until the statement has run.
struct S_PARAMETRE_SQL {
    bool est_entier;
    int64_t entier;
    std::string_view octets;
};
inline S_PARAMETRE_SQL entier_sql(int64_t n)
{
    return {true, n, {}};
}
inline S_PARAMETRE_SQL octets_sql(std::string_view octets)
{
    return {false, 0, octets};
}

// A row of a result, valid during the call that gets it.
class S_RANGEE_SQL {
public:
    virtual int64_t entier(int colonne) const = 0;
    virtual std::string_view octets(int colonne) const = 0;

protected:
    ~S_RANGEE_SQL() = default;
};

enum class T_TRANSACTION : uint8_t {
    lecture,   // one consistent view of the store
    ecriture,  // writers one at a time, from its start to its end
};

// A connection. Every failure throws S_ERREUR_HISTOIRE: status 7 for what
// the engine could not do (a full disk, an I/O error, a server that cannot
// be reached), 5 for a damaged store.
class S_MOTEUR_SQL {
public:
    virtual ~S_MOTEUR_SQL() = default;
    // Runs one statement; rangee gets each row of its result in order.
    virtual void execute(const char* sql, const std::vector<S_PARAMETRE_SQL>& parametres,
                         const std::function<void(const S_RANGEE_SQL&)>& rangee = {}) = 0;
    // Runs statements without parameters, divided by ';'.
    virtual void execute_script(const std::string& sql) = 0;
    virtual bool table_existe(const char* nom) = 0;
    virtual void commence(T_TRANSACTION transaction) = 0;
    virtual void valide() = 0;
    // Never throws: called on the way out of a failure.
    virtual void annule() noexcept = 0;
};

// A transaction that is rolled back unless it is committed.
class S_TRANSACTION {
public:
    S_TRANSACTION(S_MOTEUR_SQL& moteur, T_TRANSACTION transaction) : moteur(moteur)
    {
        moteur.commence(transaction);
        ouverte = true;
    }
    S_TRANSACTION(const S_TRANSACTION&) = delete;
    S_TRANSACTION& operator=(const S_TRANSACTION&) = delete;
    ~S_TRANSACTION()
    {
        if (ouverte)
            moteur.annule();
    }
    void valide()
    {
        moteur.valide();
        ouverte = false;
    }

private:
    S_MOTEUR_SQL& moteur;
    bool ouverte = false;
};

#endif
