#include "compare/parallel.h"

#include "checked_calls.h"

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

bool en_meme_temps(uint32_t parts, const std::function<void(uint32_t part)>& traite)
{
    // The threads wait at a gate until all of them are started, so that
    // either every part runs or none does.
    enum class T_DEPART { attente, partez, annule };
    std::mutex verrou;
    std::condition_variable ouverture;
    T_DEPART depart = T_DEPART::attente;
    std::vector<std::exception_ptr> echecs(parts);
    const auto fait = [&](uint32_t part) {
        try {
            traite(part);
        } catch (...) {
            echecs[part] = std::current_exception();
        }
    };
    std::vector<std::thread> ouvriers;
    ouvriers.reserve(parts);
    bool tous_partis = true;
    // A thread that cannot be started for want of memory: the threads
    // already started are called off and joined before the failure goes on
    // up (a joinable thread destroyed would end the process).
    std::exception_ptr memoire_epuisee;
    for (uint32_t part = 1; part < parts && tous_partis; ++part) {
        try {
            ouvriers.emplace_back([&, part] {
                {
                    std::unique_lock<std::mutex> garde(verrou);
                    ouverture.wait(garde, [&] { return depart != T_DEPART::attente; });
                    if (depart == T_DEPART::annule)
                        return;
                }
                fait(part);
            });
        } catch (const std::system_error&) {
            tous_partis = false;
        } catch (const std::bad_alloc&) {
            tous_partis = false;
            memoire_epuisee = std::current_exception();
        }
    }
    {
        std::lock_guard<std::mutex> garde(verrou);
        depart = tous_partis ? T_DEPART::partez : T_DEPART::annule;
    }
    ouverture.notify_all();
    if (tous_partis)
        fait(0);
    for (std::thread& f : ouvriers)
        f.join();
    if (memoire_epuisee)
        std::rethrow_exception(memoire_epuisee);
    if (!tous_partis)
        return false;
    for (const std::exception_ptr& echec : echecs)
        if (echec)
            std::rethrow_exception(echec);
    return true;
}

void en_parallele(uint32_t parts, const std::function<void(uint32_t part)>& traite)
{
    if (parts > 1 && en_meme_temps(parts, traite))
        return;
    for (uint32_t part = 0; part < parts; ++part)
        traite(part);
}

uint32_t debut_part(uint32_t nb_lignes, uint32_t parts, uint32_t part)
{
    return uint32_t(uint64_t(nb_lignes) * part / parts);
}

namespace {

// Batches formatted ahead of the one being written, per formatting thread:
// while one thread is held up by the system, the others go on with the
// batches after its own.
constexpr uint32_t LOTS_EN_VOL_PAR_FORMATEUR = 4;

struct alignas(64) S_LOT {
    S_TAMPON tampon = tampon_en_memoire();
    bool pret = false;  // formatted, not yet written
};

// The formatting threads and the writing thread meet here. Batch k goes
// into lots[k % lots.size()], free once batch k - lots.size() is written.
struct S_CHAINE {
    std::mutex verrou;
    std::condition_variable lot_pret, place_libre;
    std::vector<S_LOT> lots;
    uint32_t prochain_lot = 0;  // the next batch a formatting thread takes
    uint32_t lots_ecrits = 0;
    bool arret = false;  // a thread failed: the others stop

    void arrete()
    {
        {
            std::lock_guard<std::mutex> garde(verrou);
            arret = true;
        }
        lot_pret.notify_all();
        place_libre.notify_all();
    }
};

}  // namespace

void formate_en_ordre(
    S_TAMPON& tampon, uint32_t nb_lignes, uint32_t lignes_par_lot, uint32_t formateurs,
    const std::function<void(S_TAMPON& sortie, uint32_t premiere, uint32_t derniere, uint32_t formateur)>&
        formate)
{
    if (formateurs == 0) {
        formate(tampon, 0, nb_lignes, 0);
        return;
    }
    const uint32_t nb_lots = uint32_t((uint64_t(nb_lignes) + lignes_par_lot - 1) / lignes_par_lot);
    const auto premiere_ligne = [&](uint32_t lot) {
        return uint32_t(std::min<uint64_t>(nb_lignes, uint64_t(lot) * lignes_par_lot));
    };
    S_CHAINE chaine;
    chaine.lots.resize(size_t(LOTS_EN_VOL_PAR_FORMATEUR) * formateurs);
    const uint32_t en_vol = uint32_t(chaine.lots.size());
    bool ecriture_refusee = false;

    const auto ecrit_les_lots = [&] {
        for (uint32_t numero = 0; numero < nb_lots; ++numero) {
            S_LOT& lot = chaine.lots[numero % en_vol];
            {
                std::unique_lock<std::mutex> garde(chaine.verrou);
                chaine.lot_pret.wait(garde, [&] { return lot.pret || chaine.arret; });
                if (chaine.arret)
                    return;
            }
            if (!envoie_suite(tampon, lot.tampon)) {
                ecriture_refusee = true;
                chaine.arrete();
                return;
            }
            {
                std::lock_guard<std::mutex> garde(chaine.verrou);
                lot.pret = false;
                chaine.lots_ecrits = numero + 1;
            }
            chaine.place_libre.notify_one();
        }
    };
    const auto formate_des_lots = [&](uint32_t formateur) {
        for (;;) {
            uint32_t numero;
            {
                std::unique_lock<std::mutex> garde(chaine.verrou);
                chaine.place_libre.wait(garde, [&] {
                    return chaine.arret || chaine.prochain_lot >= nb_lots ||
                           chaine.prochain_lot < chaine.lots_ecrits + en_vol;
                });
                if (chaine.arret || chaine.prochain_lot >= nb_lots)
                    return;
                numero = chaine.prochain_lot++;
            }
            // The threads still waiting for a place have nothing left to take.
            if (numero + 1 == nb_lots)
                chaine.place_libre.notify_all();
            S_LOT& lot = chaine.lots[numero % en_vol];
            formate(lot.tampon, premiere_ligne(numero), premiere_ligne(numero + 1), formateur);
            {
                std::lock_guard<std::mutex> garde(chaine.verrou);
                lot.pret = true;
            }
            chaine.lot_pret.notify_one();
        }
    };
    // Part 0, the calling thread, writes; part f + 1 is formateur f.
    const bool en_threads = en_meme_temps(formateurs + 1, [&](uint32_t part) {
        try {
            if (part == 0)
                ecrit_les_lots();
            else
                formate_des_lots(part - 1);
        } catch (...) {
            chaine.arrete();
            throw;
        }
    });
    if (!en_threads) {
        formate(tampon, 0, nb_lignes, 0);
        return;
    }
    if (ecriture_refusee)
        erreur_printf("%s");
}
