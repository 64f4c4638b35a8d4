#pragma once
// Quantiles of Student's t distribution, for confidence intervals over a few replications.

namespace orvek {

// The p-quantile (0 < p < 1) of Student's t distribution with `degrees` degrees of freedom
// (1 or more): StudentTQuantile(0.975, 9) = 2.262157... gives the half-width of a two-sided
// 95% interval over ten replications. Accurate to about 1e-12.
double StudentTQuantile(double p, int degrees);

// The distribution function: the probability that t with `degrees` degrees of freedom is at
// most `t`.
double StudentTDistribution(double t, int degrees);

} // namespace orvek
