#include "ordered_output.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace {

// What the calling thread and the members share. Members take parts and
// tell when one is formatted without the lock: it is only for sleeping, so
// that the calling thread is not held by a member that lost its processor
// while holding it.
struct S_FENETRE {
    S_EQUIPE& equipe;
    const S_ETAPES_EN_ORDRE& etapes;
    size_t taille;
    std::unique_ptr<std::atomic<bool>[]> formatees;  // per place
    std::atomic<size_t> publiees{0};  // parts handed to the team
    std::atomic<size_t> prises{0};    // parts taken by a thread
    std::atomic<size_t> dormeurs{0};  // members asleep
    std::atomic<bool> appelant_attend{false};
    bool finie = false;  // under the team's lock: every part is written

    S_FENETRE(S_EQUIPE& e, const S_ETAPES_EN_ORDRE& s, size_t t)
        : equipe(e), etapes(s), taille(t), formatees(new std::atomic<bool>[t])
    {
    }

    // Wakes the threads that sleep on the condition: taking the lock
    // between the change and the wake-up lets none miss it.
    void reveille(std::condition_variable& condition)
    {
        { const std::lock_guard<std::mutex> garde(equipe.verrou); }
        condition.notify_all();
    }

    // Hands the parts cut up to coupees to the team.
    void publie(size_t coupees)
    {
        for (size_t k = publiees.load(std::memory_order_relaxed); k < coupees; ++k)
            formatees[k % taille].store(false, std::memory_order_relaxed);
        publiees.store(coupees);
        if (dormeurs.load())
            reveille(equipe.pour_ouvriers);
    }

    void formate(size_t partie, uint32_t ouvrier)
    {
        etapes.formate(partie % taille, ouvrier);
        formatees[partie % taille].store(true);
        if (ouvrier && appelant_attend.load())
            reveille(equipe.pour_appelant);
    }

    // Part k, formatted by a member, or here when none has taken it.
    void attend_formatee(size_t partie)
    {
        size_t prise = partie;
        if (prises.compare_exchange_strong(prise, partie + 1))
            return formate(partie, 0);
        if (formatees[partie % taille].load())
            return;
        std::unique_lock<std::mutex> garde(equipe.verrou);
        appelant_attend.store(true);
        equipe.attend(equipe.pour_appelant, garde, [&] { return formatees[partie % taille].load(); });
        appelant_attend.store(false);
    }

    // The calling thread: cuts, and writes in order.
    void ecrit_tout()
    {
        size_t coupees = 0, ecrites = 0;
        bool reste = true;
        for (;;) {
            if (reste && coupees - ecrites <= taille / 2) {
                while (reste && coupees - ecrites < taille) {
                    reste = etapes.coupe(coupees % taille);
                    coupees += reste;
                }
                publie(coupees);
            }
            if (ecrites == coupees)
                break;
            attend_formatee(ecrites);
            etapes.ecrit(ecrites % taille);
            ++ecrites;
        }
        {
            const std::lock_guard<std::mutex> garde(equipe.verrou);
            finie = true;
        }
        equipe.pour_ouvriers.notify_all();
    }

    // A member: the parts handed over, as they come, until the end.
    void formate_tout(uint32_t ouvrier)
    {
        for (;;) {
            if (equipe.en_echec())
                return;
            size_t prise = prises.load();
            if (prise < publiees.load()) {
                if (prises.compare_exchange_weak(prise, prise + 1))
                    formate(prise, ouvrier);
                continue;
            }
            std::unique_lock<std::mutex> garde(equipe.verrou);
            ++dormeurs;
            struct S_REVEIL {
                std::atomic<size_t>& dormeurs;
                ~S_REVEIL() { --dormeurs; }
            } reveil{dormeurs};
            equipe.attend(equipe.pour_ouvriers, garde,
                          [this] { return finie || prises.load() < publiees.load(); });
            if (finie)
                return;
        }
    }
};

}  // namespace

void ecrit_en_ordre(S_EQUIPE& equipe, size_t fenetre, const S_ETAPES_EN_ORDRE& etapes)
{
    S_FENETRE partagee(equipe, etapes, fenetre ? fenetre : 1);
    equipe.travaille(equipe.taille(), [&](uint32_t ouvrier) {
        if (ouvrier)
            partagee.formate_tout(ouvrier);
        else
            partagee.ecrit_tout();
    });
}
