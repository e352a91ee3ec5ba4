#include "work_team.h"

#include <new>
#include <system_error>

void S_EQUIPE::demarre()
{
    demarree = true;
    try {
        for (uint32_t ouvrier = 1; ouvrier < voulus; ++ouvrier)
            ouvriers.emplace_back([this, ouvrier] { attend_travail(ouvrier); });
    } catch (const std::system_error&) {
        // Fewer threads: the others do what none takes.
    } catch (const std::bad_alloc&) {
        arrete();
        throw;
    }
}

S_EQUIPE::~S_EQUIPE()
{
    arrete();
}

void S_EQUIPE::arrete()
{
    {
        std::lock_guard<std::mutex> garde(verrou);
        arret = true;
    }
    travail.notify_all();
    for (std::thread& f : ouvriers)
        f.join();
    ouvriers.clear();
}

void S_EQUIPE::attend_travail(uint32_t ouvrier)
{
    uint64_t vue = 0;
    std::unique_lock<std::mutex> garde(verrou);
    for (;;) {
        travail.wait(garde, [&] { return arret || generation != vue; });
        if (arret)
            return;
        vue = generation;
        if (!tache || ouvrier >= parts_tache)
            continue;
        const std::function<void(uint32_t)>& traite = *tache;
        ++actifs;
        garde.unlock();
        std::exception_ptr erreur;
        try {
            traite(ouvrier);
        } catch (...) {
            erreur = std::current_exception();
        }
        garde.lock();
        if (erreur && !echec)
            echec = erreur;
        if (--actifs == 0)
            fin.notify_all();
    }
}

void S_EQUIPE::travaille(uint32_t parts, const std::function<void(uint32_t ouvrier)>& traite)
{
    if (parts > 1 && !demarree)
        demarre();
    const bool en_equipe = !ouvriers.empty() && parts > 1;
    if (en_equipe) {
        {
            std::lock_guard<std::mutex> garde(verrou);
            tache = &traite;
            parts_tache = parts;
            ++generation;
        }
        travail.notify_all();
    }
    std::exception_ptr erreur;
    try {
        traite(0);
    } catch (...) {
        erreur = std::current_exception();
    }
    if (en_equipe) {
        // Closed: the threads that wake from here on leave it alone.
        std::unique_lock<std::mutex> garde(verrou);
        tache = nullptr;
        fin.wait(garde, [&] { return actifs == 0; });
        if (!erreur)
            erreur = echec;
        echec = nullptr;
    }
    if (erreur)
        std::rethrow_exception(erreur);
}
