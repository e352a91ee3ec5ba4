#include "compare/distributions.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace {

// Below this the polygamma functions are shifted up by their recurrences
// before their asymptotic series, which is then exact to double precision.
constexpr double DEBUT_SERIE = 10;

// psi''(x), x > 0.
double tetragamma(double x)
{
    double decalage = 0;
    for (; x < DEBUT_SERIE; x += 1)
        decalage -= 2 / (x * x * x);
    const double i = 1 / x, i2 = i * i;
    return decalage - i2 * (1 + i * (1 + i * (0.5 - i2 * (1.0 / 6 - i2 * (1.0 / 6 - i2 * (3.0 / 10 - i2 * 5.0 / 6))))));
}

double log_gamma(double x)
{
    int signe;
    return lgamma_r(x, &signe);
}

// Below this x the incomplete beta is summed as a series rather than as a
// continued fraction.
constexpr double SERIE_BETA_MAXIMUM = 0.3;

// The regularized incomplete beta I_x(a, b) by its continued fraction
// (modified Lentz), for x < (a + 1) / (a + b + 2), where it converges fast;
// 1 - x given apart so that it keeps its digits near 1, and log B(a, b).
double beta_incomplete(double a, double b, double x, double un_moins_x, double log_beta)
{
    constexpr double MINUSCULE = 1e-300;
    constexpr double PRECISION = 1e-15;
    const double facteur = std::exp(a * std::log(x) + b * std::log(un_moins_x) - log_beta) / a;
    // Small x: the power series of 2F1(a + b, 1; a + 1; x), one division a
    // term. Its ratio of terms (a + b + n) x / (a + 1 + n) tends to x from
    // its largest value at n = 0 when b > 1; below 1/2 there, the terms at
    // least halve.
    if (x < SERIE_BETA_MAXIMUM && (a + b) * x < (a + 1) / 2) {
        double terme = 1, somme = 1;
        for (int n = 0; n < 200 && terme > PRECISION * somme; ++n) {
            terme *= (a + b + n) / (a + 1 + n) * x;
            somme += terme;
        }
        return facteur * somme;
    }
    double c = 1, d = 1 - (a + b) * x / (a + 1);
    d = 1 / (std::fabs(d) < MINUSCULE ? MINUSCULE : d);
    double fraction = d;
    for (int m = 1; m <= 10000; ++m) {
        const double pair = m * (b - m) * x / ((a + 2 * m - 1) * (a + 2 * m));
        d = 1 + pair * d;
        c = 1 + pair / c;
        d = 1 / (std::fabs(d) < MINUSCULE ? MINUSCULE : d);
        c = std::fabs(c) < MINUSCULE ? MINUSCULE : c;
        fraction *= d * c;
        const double impair = -(a + m) * (a + b + m) * x / ((a + 2 * m) * (a + 2 * m + 1));
        d = 1 + impair * d;
        c = 1 + impair / c;
        d = 1 / (std::fabs(d) < MINUSCULE ? MINUSCULE : d);
        c = std::fabs(c) < MINUSCULE ? MINUSCULE : c;
        const double pas = d * c;
        fraction *= pas;
        if (std::fabs(pas - 1) < PRECISION)
            break;
    }
    return facteur * fraction;
}

// The density of Student's t: Gamma(1 / 2) = sqrt(pi) turns the gammas of
// its constant into 1 / B(ddl / 2, 1 / 2).
double densite_student(double t, const S_LOI_STUDENT& loi)
{
    return std::exp(-loi.log_beta - 0.5 * std::log(loi.ddl) - (loi.ddl + 1) / 2 * std::log1p(t * t / loi.ddl));
}

}  // namespace

double digamma(double x)
{
    assert(x > 0);
    double decalage = 0;
    for (; x < DEBUT_SERIE; x += 1)
        decalage -= 1 / x;
    const double i2 = 1 / (x * x);
    return decalage + std::log(x) - 0.5 / x -
           i2 * (1.0 / 12 - i2 * (1.0 / 120 - i2 * (1.0 / 252 - i2 * (1.0 / 240 - i2 * (1.0 / 132)))));
}

double trigamma(double x)
{
    assert(x > 0);
    double decalage = 0;
    for (; x < DEBUT_SERIE; x += 1)
        decalage += 1 / (x * x);
    const double i = 1 / x, i2 = i * i;
    return decalage +
           i * (1 + i * (0.5 + i * (1.0 / 6 - i2 * (1.0 / 30 - i2 * (1.0 / 42 - i2 * (1.0 / 30 - i2 * 5.0 / 66))))));
}

double inverse_trigamma(double x)
{
    assert(x > 0);
    if (x > 1e7)
        return 1 / std::sqrt(x);
    if (x < 1e-6)
        return 1 / x;
    double y = 0.5 + 1 / x;
    for (int iteration = 0; iteration < 50; ++iteration) {
        const double tri = trigamma(y);
        const double pas = tri * (1 - tri / x) / tetragamma(y);
        y += pas;
        if (-pas / y < 1e-8)
            break;
    }
    return y;
}

S_LOI_STUDENT loi_student(double ddl)
{
    assert(ddl > 0);
    return {ddl, log_gamma(ddl / 2) + log_gamma(0.5) - log_gamma((ddl + 1) / 2)};
}

double p_student_bilateral(double t, const S_LOI_STUDENT& loi)
{
    const double ddl = loi.ddl;
    if (std::isnan(t))
        return std::nan("");
    if (std::isinf(t))
        return 0;
    // Beyond 4e5 degrees of freedom, R's normal approximation of pt.
    if (ddl > 4e5) {
        const double v = 1 / (4 * ddl);
        return std::min(1.0, std::erfc(std::fabs(t) * (1 - v) / std::sqrt(1 + t * t * 2 * v) / std::sqrt(2.0)));
    }
    // P(|T| >= |t|) = I_x(ddl / 2, 1 / 2) with x = ddl / (ddl + t^2).
    const double t2 = t * t;
    const double x = ddl / (ddl + t2), un_moins_x = t2 / (ddl + t2);
    const double a = ddl / 2, b = 0.5;
    const double p = x < (a + 1) / (a + b + 2) ? beta_incomplete(a, b, x, un_moins_x, loi.log_beta)
                                               : 1 - beta_incomplete(b, a, un_moins_x, x, loi.log_beta);
    return std::clamp(p, 0.0, 1.0);
}

double quantile_student(double probabilite, const S_LOI_STUDENT& loi)
{
    assert(probabilite >= 0.5 && probabilite < 1);
    const double ddl = loi.ddl;
    // The normal quantile by Newton's method, Cornish-Fisher's expansion from
    // it, then Newton's method on the t distribution, which converges from
    // either side: its distribution function is concave above 0.
    const double queue = 2 * (1 - probabilite);
    double z = 0;
    for (int iteration = 0; iteration < 100; ++iteration) {
        const double pas = (0.5 * std::erfc(-z / std::sqrt(2.0)) - probabilite) /
                           (std::exp(-z * z / 2) / std::sqrt(2 * M_PI));
        z -= pas;
        if (std::fabs(pas) <= 1e-15 * std::fabs(z))
            break;
    }
    double q = z + (z * z * z + z) / (4 * ddl) + (5 * std::pow(z, 5) + 16 * z * z * z + 3 * z) / (96 * ddl * ddl);
    for (int iteration = 0; iteration < 200; ++iteration) {
        const double pas = (p_student_bilateral(q, loi) - queue) / (2 * densite_student(q, loi));
        const double suivant = std::max(0.0, q + pas);
        const bool fini = std::fabs(suivant - q) <= 1e-14 * suivant;
        q = suivant;
        if (fini)
            break;
    }
    return q;
}
