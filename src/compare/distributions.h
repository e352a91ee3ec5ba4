// Student's t distribution and the polygamma functions that the empirical
// Bayes prior of the row variances needs.
#ifndef ZIROZEV_COMPARE_DISTRIBUTIONS_H
#define ZIROZEV_COMPARE_DISTRIBUTIONS_H

// psi(x) and psi'(x), x > 0.
double digamma(double x);
double trigamma(double x);
// The y > 0 such that trigamma(y) = x, x > 0 (Newton's method as limma
// does it).
double inverse_trigamma(double x);

// The two-sided p-value of a t statistic with ddl degrees of freedom
// (ddl > 0, infinite for the normal distribution): P(|T| >= |t|).
double p_student_bilateral(double t, double ddl);
// The quantile q such that P(T <= q) = probabilite, 0.5 <= probabilite < 1.
double quantile_student(double probabilite, double ddl);

#endif
