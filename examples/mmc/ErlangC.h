#pragma once
// The exact long-run values of the M/M/c queue: Poisson arrivals at rate lambda, c servers
// each serving at rate mu (exponential service), first come first served, lambda < c * mu.
//
// The probability of waiting is Erlang's C formula C(c, a) for the offered load a = lambda / mu.
// Written with factorials it overflows long before c = 1000 (a^c / c!), so it goes through
// Erlang's B formula by its recursion B(0) = 1, B(k) = a B(k-1) / (k + a B(k-1)), whose
// terms all lie between 0 and 1, and then C = B / (1 - rho (1 - B)) with rho = a / c.

#include <cstdint>

namespace mmc {

struct ErlangCValues {
    double WaitProbability; // C(c, a): an arrival finds every server busy
    double MeanWait;        // W_q = C / (c mu - lambda), time in the queue before service
    double MeanQueueLength; // L_q = lambda W_q (Little), customers waiting, not in service
    double Utilisation;     // rho = lambda / (c mu), the share of servers busy
};

// The values for a stable queue: lambda > 0, mu > 0, servers >= 1 and lambda < servers * mu
// (the caller checks; see ValidateParameters).
inline ErlangCValues ErlangC(double lambda, double mu, std::int32_t servers) {
    const double a = lambda / mu;
    const double c = servers;
    double b = 1.0;
    for (std::int32_t k = 1; k <= servers; ++k)
        b = a * b / (k + a * b);
    const double rho = a / c;
    const double waitProbability = b / (1.0 - rho * (1.0 - b));
    const double meanWait = waitProbability / (c * mu - lambda);
    return {waitProbability, meanWait, lambda * meanWait, rho};
}

} // namespace mmc
