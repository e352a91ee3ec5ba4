/*
 * Runs jobs on a team of threads and works out how many threads a stage gets. travaille publishes
 * a job by raising generation, runs part 0 itself, closes the job, waits until no member is inside
 * it, then throws the first failure again. Two locks split the shared state: verrou guards how the
 * job ended, verrou_equipe guards its handing out and the count of active members. Members sleep
 * in attend_travail between jobs, and a team takes one job at a time.
 */
#include "work_team.h"

#include <new>
#include <sched.h>
#include <sys/resource.h>
#include <system_error>

void S_EQUIPE::demarre()
{
    // Set before any thread starts, so a team cut short by a refusal keeps its size: later jobs do
    // not try again.
    demarree = true;
    for (uint32_t ouvrier = 1; ouvrier < voulus; ++ouvrier) {
        try {
            ouvriers.emplace_back([this, ouvrier] { attend_travail(ouvrier); });
        } catch (const std::system_error&) {
            // Refused by the system: the others do what none takes.
            return;
        } catch (const std::bad_alloc&) {
            // No memory for one more thread: the same.
            return;
        }
    }
}

S_EQUIPE::~S_EQUIPE()
{
    arrete();
}

void S_EQUIPE::arrete()
{
    {
        std::lock_guard<std::mutex> garde(verrou_equipe);
        // Changed under the lock that the members' wait tests it under. Otherwise a member could
        // read false, miss the notification and sleep on, and join would never return.
        arret_equipe = true;
    }
    travail.notify_all();
    for (std::thread& ouvrier : ouvriers)
        ouvrier.join();
    ouvriers.clear();
}

void S_EQUIPE::termine(const std::exception_ptr& erreur)
{
    {
        std::lock_guard<std::mutex> garde(verrou);
        if (erreur) {
            // Later failures are dropped. travaille also calls this with null after a failure,
            // which adds fermee but leaves echouee and echec as they are.
            if (!echec)
                echec = erreur;
            echouee = true;
            echec_signale.store(true, std::memory_order_relaxed);
        } else {
            fermee = true;
        }
        fin_du_travail.store(true, std::memory_order_relaxed);
    }
    pour_ouvriers.notify_all();
    pour_appelant.notify_all();
}

void S_EQUIPE::execute(uint32_t ouvrier, const std::function<void(uint32_t)>& traite) noexcept
{
    try {
        traite(ouvrier);
    } catch (const S_ARRET_EQUIPE&) {
        // Stopped by the job's end: the failure, if any, is another part's.
    } catch (...) {
        termine(std::current_exception());
    }
}

void S_EQUIPE::attend_travail(uint32_t ouvrier)
{
    uint64_t vue = 0;
    std::unique_lock<std::mutex> garde(verrou_equipe);
    for (;;) {
        // A member that gets here after the notification still finds generation 1 against its 0
        // and does not sleep. Comparing numbers also keeps it from taking one job twice.
        travail.wait(garde, [&] { return arret_equipe || generation != vue; });
        if (arret_equipe)
            return;
        vue = generation;
        if (!tache || ouvrier >= parts_tache)
            continue;
        const std::function<void(uint32_t)>& traite = *tache;
        // Counted before the lock is released: travaille waits for 0 under the same lock, so the
        // borrowed traite outlives the call.
        ++actifs;
        garde.unlock();
        execute(ouvrier, traite);
        garde.lock();
        if (--actifs == 0)
            fin.notify_all();
    }
}

void S_EQUIPE::travaille(uint32_t parts, const std::function<void(uint32_t ouvrier)>& traite)
{
    if (parts == 0)
        return;
    if (parts > 1 && !demarree)
        demarre();
    {
        std::lock_guard<std::mutex> garde(verrou);
        // Cleared before the job is published, since a fermee left from the previous job would end
        // waits in attend too early.
        echouee = fermee = false;
        echec = nullptr;
        fin_du_travail.store(false, std::memory_order_relaxed);
        echec_signale.store(false, std::memory_order_relaxed);
    }
    const bool en_equipe = !ouvriers.empty() && parts > 1;
    if (en_equipe) {
        {
            std::lock_guard<std::mutex> garde(verrou_equipe);
            tache = &traite;
            parts_tache = parts;
            ++generation;
        }
        travail.notify_all();
    }
    execute(0, traite);
    termine(nullptr);
    if (en_equipe) {
        // Closed: the members that wake from here on leave it alone.
        std::unique_lock<std::mutex> garde(verrou_equipe);
        tache = nullptr;
        fin.wait(garde, [&] { return actifs == 0; });
    }
    std::exception_ptr erreur;
    {
        std::lock_guard<std::mutex> garde(verrou);
        erreur = echec;
        echec = nullptr;
    }
    if (erreur)
        std::rethrow_exception(erreur);
}

void en_parallele(uint32_t parts, const std::function<void(uint32_t ouvrier)>& traite)
{
    S_EQUIPE equipe(parts);
    equipe.travaille(parts, traite);
}

uint32_t debut_part(uint32_t nb, uint32_t parts, uint32_t part)
{
    // The product is taken in 64 bits so that it cannot wrap. 10 elements in 3 parts start at 0, 3
    // and 6, and part 3 gives 10.
    return uint32_t(uint64_t(nb) * part / parts);
}

uint32_t nombre_d_ouvriers(const char* demande, uint32_t cpus)
{
    if (!demande || !*demande)
        return cpus;
    uint64_t nombre = 0;
    for (const char* chiffre = demande; *chiffre; ++chiffre) {
        if (*chiffre < '0' || *chiffre > '9')
            return cpus;
        // Capped at each digit, so a long number cannot overflow: with 8 cpus, "12" goes 1, then
        // min(12, 8) = 8.
        nombre = std::min<uint64_t>(nombre * 10 + uint64_t(*chiffre - '0'), cpus);
    }
    return nombre ? uint32_t(nombre) : cpus;
}

uint32_t cpus_disponibles()
{
    cpu_set_t cpus;
    if (sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) > 0)
        return uint32_t(CPU_COUNT(&cpus));
    const unsigned materiel = std::thread::hardware_concurrency();
    return materiel ? materiel : 1;
}

uint32_t ouvriers_possibles()
{
    for (const int ressource : {RLIMIT_AS, RLIMIT_DATA}) {
        struct rlimit limite;
        if (getrlimit(ressource, &limite) == 0 && limite.rlim_cur != RLIM_INFINITY)
            return 1;
    }
    return cpus_disponibles();
}

S_PARTAGE_CHARGEMENT partage_du_chargement(uint32_t nb_ouvriers, uint32_t fichiers_apres)
{
    const uint32_t n = std::max<uint32_t>(nb_ouvriers, 1);
    S_PARTAGE_CHARGEMENT partage;
    // With n = 8 and 2 files after the first: min(7, 2, 8) = 2 workers, 8 / 3 = 2 threads per
    // large file, 3 preparers. With n = 1 the results are 0, 1 and 0.
    partage.ouvriers_d_analyse = std::min({n - 1, fichiers_apres, FENETRE_D_ANALYSE});
    partage.ouvriers_par_morceaux = std::max<uint32_t>(1, n / (partage.ouvriers_d_analyse + 1));
    partage.preparateurs = n > 1 ? partage.ouvriers_d_analyse + 1 : 0;
    return partage;
}
