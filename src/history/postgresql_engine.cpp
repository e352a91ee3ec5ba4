// libpq behind the engine interface: parameters and results in binary, so
// that integers and blobs go through as they are.
#include "history/postgresql_engine.h"

#include "checked_calls.h"
#include "history/errors.h"

#include <libpq-fe.h>

#include <cstring>

namespace {

// The types of the parameters: int8 and bytea.
constexpr Oid OID_INT8 = 20;
// The oids of built-in types are fixed in PostgreSQL's catalogue, so they need no lookup on the
// server.
constexpr Oid OID_BYTEA = 17;
// The key of the advisory lock of the store's writers.
constexpr long long VERROU_DES_ECRIVAINS = 0x5A524853;
// The binary format of parameters and results.
constexpr int BINAIRE = 1;

// Folds the bytes in with the most significant first, the order of PostgreSQL's binary integers:
// 00 00 01 02 gives 258, and the int4 FF FF FF FE gives -2. A length above 8 would push the first
// bytes out.
int64_t lit_grand_boutiste(const char* octets, int longueur)
{
    uint64_t nombre = 0;
    for (int k = 0; k < longueur; ++k)
        nombre = nombre << 8 | uint8_t(octets[k]);
    // An int4 is widened with its sign.
    return longueur == 4 ? int64_t(int32_t(uint32_t(nombre))) : int64_t(nombre);
}

// A view of one row in a result that it does not own. The row and the views that octets returns
// hold only while execute keeps its S_RESULTAT, that is during the callback; a callback that keeps
// bytes must copy them.
class S_RANGEE_POSTGRESQL final : public S_RANGEE_SQL {
public:
    S_RANGEE_POSTGRESQL(const PGresult* resultat, int ligne) : resultat(resultat), ligne(ligne) {}
    int64_t entier(int colonne) const override
    {
        return lit_grand_boutiste(PQgetvalue(resultat, ligne, colonne), PQgetlength(resultat, ligne, colonne));
    }
    std::string_view octets(int colonne) const override
    {
        // The length is asked of libpq because a bytea may hold zero bytes, which would cut a C
        // string short.
        return std::string_view(PQgetvalue(resultat, ligne, colonne), size_t(PQgetlength(resultat, ligne, colonne)));
    }

private:
    const PGresult* resultat;
    int ligne;
};

// Clears the result on every way out of the scope, including when verifie or a row callback
// throws. PQclear accepts a null pointer.
struct S_RESULTAT {
    PGresult* resultat;
    ~S_RESULTAT() { PQclear(resultat); }
};

class S_MOTEUR_POSTGRESQL final : public S_MOTEUR_SQL {
public:
    S_MOTEUR_POSTGRESQL(PGconn* connexion, std::string nom) : connexion(connexion), nom(std::move(nom)) {}
    ~S_MOTEUR_POSTGRESQL() override { PQfinish(connexion); }

    // PQexecParams takes a single statement and returns once the whole result is in the client's
    // memory, so the callbacks walk rows already received. Several statements at once have to go
    // through execute_script.
    void execute(const char* sql, const std::vector<S_PARAMETRE_SQL>& parametres,
                 const std::function<void(const S_RANGEE_SQL&)>& rangee) override
    {
        // '?' becomes $1, $2...: the statements hold no '?' of their own.
        std::string texte;
        int rang = 0;
        // The marks are numbered from left to right, so the parameters must stand in the order of
        // their marks: "a = ? AND b = ?" becomes "a = $1 AND b = $2".
        for (const char* c = sql; *c; ++c) {
            if (*c == '?')
                texte += "$" + std::to_string(++rang);
            else
                texte += *c;
        }
        const size_t nb = parametres.size();
        std::vector<Oid> types(nb);
        std::vector<const char*> valeurs(nb);
        std::vector<int> longueurs(nb), formats(nb, BINAIRE);
        // Sized in full before the loop takes pointers into it: growing it on the way could move
        // the bytes and leave the entries of valeurs dangling.
        std::vector<char> entiers(8 * nb);
        for (size_t p = 0; p < nb; ++p) {
            if (parametres[p].est_entier) {
                types[p] = OID_INT8;
                const uint64_t n = uint64_t(parametres[p].entier);
                // Most significant byte first: k = 0 shifts by 56 and k = 7 by 0, so 258 ends in
                // the bytes 01 02.
                for (int k = 0; k < 8; ++k)
                    entiers[8 * p + size_t(k)] = char(n >> (56 - 8 * k));
                valeurs[p] = &entiers[8 * p];
                longueurs[p] = 8;
            } else {
                types[p] = OID_BYTEA;
                // A null pointer would be SQL's NULL, not an empty blob.
                valeurs[p] = parametres[p].octets.empty() ? "" : parametres[p].octets.data();
                longueurs[p] = int(parametres[p].octets.size());
            }
        }
        const S_RESULTAT resultat{PQexecParams(connexion, texte.c_str(), int(nb), types.data(), valeurs.data(),
                                               longueurs.data(), formats.data(), BINAIRE)};
        verifie(resultat.resultat);
        // The callback may be empty, for statements run only for their effect; calling an empty
        // std::function would throw.
        if (rangee)
            for (int ligne = 0; ligne < PQntuples(resultat.resultat); ++ligne)
                rangee(S_RANGEE_POSTGRESQL(resultat.resultat, ligne));
    }

    void execute_script(const std::string& sql) override
    {
        // PQexec accepts several statements separated by semicolons, which the migrations and the
        // BEGIN with its lock need. It stops at the first error, and that is the result verifie
        // then sees.
        const S_RESULTAT resultat{PQexec(connexion, sql.c_str())};
        verifie(resultat.resultat);
    }

    bool table_existe(const char* table) override
    {
        bool existe = false;
        // The name travels as bytea like every other blob parameter, hence convert_from to compare
        // it as text. Only the current schema counts, the one where an unqualified CREATE TABLE
        // puts its tables.
        execute("SELECT 1 FROM information_schema.tables WHERE table_schema = current_schema() "
                "AND table_name = convert_from(?, 'UTF8')",
                {octets_sql(table)}, [&](const S_RANGEE_SQL&) { existe = true; });
        return existe;
    }

    void commence(T_TRANSACTION transaction) override
    {
        // The advisory lock belongs to the transaction: COMMIT or ROLLBACK releases it, so there
        // is no unlock to write. A reader takes no such lock; REPEATABLE READ gives all its
        // statements one snapshot, so the campaigns, keys and runs it reads agree even if a writer
        // commits in between.
        if (transaction == T_TRANSACTION::ecriture)
            execute_script("BEGIN; SELECT pg_advisory_xact_lock(" + std::to_string(VERROU_DES_ECRIVAINS) + ")");
        else
            execute_script("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
    }
    void valide() override { execute_script("COMMIT"); }
    void annule() noexcept override
    {
        // Idle means that no transaction is open, as after a COMMIT. The result of the ROLLBACK is
        // cleared unread, since a noexcept function has no way to report it.
        if (PQtransactionStatus(connexion) != PQTRANS_IDLE)
            PQclear(PQexec(connexion, "ROLLBACK"));
    }

private:
    void verifie(const PGresult* resultat)
    {
        const ExecStatusType etat = PQresultStatus(resultat);
        if (etat == PGRES_COMMAND_OK || etat == PGRES_TUPLES_OK)
            return;
        // libpq gives a null result when memory runs out or when the statement could not be sent;
        // with the connection still good, memory is the cause taken.
        if (!resultat && PQstatus(connexion) == CONNECTION_OK)
            erreur_malloc();
        std::string raison = resultat ? PQresultErrorMessage(resultat) : PQerrorMessage(connexion);
        // libpq ends its messages with a newline, which would break the line of the message built
        // here.
        while (!raison.empty() && raison.back() == '\n')
            raison.pop_back();
        echoue(STATUT_ERREUR_FATALE, "%1: the store failed: %2", {nom, raison});
    }

    PGconn* connexion;
    std::string nom;
};

// The URI without the password of its user information.
std::string sans_mot_de_passe(const std::string& adresse)
{
    // The address must contain "://", which est_postgresql has checked for the caller in the
    // store.
    const size_t debut = adresse.find("://") + 3;
    const size_t arobase = adresse.find('@', debut);
    // An '@' after the first '/' or '?' belongs to the path or the parameters, not to the user
    // information.
    const size_t fin_hote = adresse.find_first_of("/?", debut);
    if (arobase == std::string::npos || (fin_hote != std::string::npos && arobase > fin_hote))
        return adresse;
    // A ':' after the '@' introduces the port, so there is no password to remove.
    const size_t deux_points = adresse.find(':', debut);
    if (deux_points == std::string::npos || deux_points > arobase)
        return adresse;
    return adresse.substr(0, deux_points) + adresse.substr(arobase);
}

void ignore_notice(void*, const char*) {}

}  // namespace

std::unique_ptr<S_MOTEUR_SQL> ouvre_postgresql(const std::string& adresse, std::string* nom)
{
    *nom = sans_mot_de_passe(adresse);
    PGconn* connexion = PQconnectdb(adresse.c_str());
    if (!connexion)
        erreur_malloc();
    // A failed connection still yields an object, which holds the message: it is copied before
    // PQfinish frees it.
    if (PQstatus(connexion) != CONNECTION_OK) {
        std::string raison = PQerrorMessage(connexion);
        PQfinish(connexion);
        while (!raison.empty() && raison.back() == '\n')
            raison.pop_back();
        echoue(STATUT_ERREUR_FATALE, "%1: the store cannot be reached: %2", {*nom, raison});
    }
    // The server's notices (a table already there...) are not the user's.
    PQsetNoticeProcessor(connexion, ignore_notice, nullptr);
    // From here the engine owns the connection, so a failure of the next statement closes it too.
    auto moteur = std::make_unique<S_MOTEUR_POSTGRESQL>(connexion, *nom);
    moteur->execute_script("SET client_min_messages = warning");
    return moteur;
}
