#include "programs/StudentT.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace orvek {
namespace {

// The continued fraction of the regularized incomplete beta function (modified Lentz), which
// converges quickly for x < (a + 1) / (a + b + 2).
double BetaFraction(double a, double b, double x) {
    constexpr double Tiny = 1e-300;
    constexpr double Epsilon = 1e-15;
    double c = 1;
    double d = 1 - (a + b) * x / (a + 1);
    if (std::fabs(d) < Tiny) d = Tiny;
    d = 1 / d;
    double result = d;
    for (int m = 1; m <= 10000; ++m) {
        const double m2 = 2.0 * m;
        double step = m * (b - m) * x / ((a + m2 - 1) * (a + m2));
        d = 1 + step * d;
        c = 1 + step / c;
        if (std::fabs(d) < Tiny) d = Tiny;
        if (std::fabs(c) < Tiny) c = Tiny;
        d = 1 / d;
        result *= d * c;
        step = -(a + m) * (a + b + m) * x / ((a + m2) * (a + m2 + 1));
        d = 1 + step * d;
        c = 1 + step / c;
        if (std::fabs(d) < Tiny) d = Tiny;
        if (std::fabs(c) < Tiny) c = Tiny;
        d = 1 / d;
        const double change = d * c;
        result *= change;
        if (std::fabs(change - 1) < Epsilon) break;
    }
    return result;
}

// The regularized incomplete beta function I_x(a, b).
double IncompleteBeta(double a, double b, double x) {
    if (x <= 0) return 0;
    if (x >= 1) return 1;
    const double front =
        std::exp(std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) + a * std::log(x) + b * std::log1p(-x));
    if (x < (a + 1) / (a + b + 2)) return front * BetaFraction(a, b, x) / a;
    return 1 - front * BetaFraction(b, a, 1 - x) / b;
}

} // namespace

double StudentTDistribution(double t, int degrees) {
    if (degrees < 1) throw std::invalid_argument("Student's t needs at least one degree of freedom");
    if (std::isnan(t)) return t;
    const double v = degrees;
    // The tail beyond |t|, halved: I_{v/(v+t^2)}(v/2, 1/2) / 2.
    const double tail = 0.5 * IncompleteBeta(v / 2, 0.5, v / (v + t * t));
    return t > 0 ? 1 - tail : tail;
}

double StudentTQuantile(double p, int degrees) {
    if (degrees < 1) throw std::invalid_argument("Student's t needs at least one degree of freedom");
    if (!(p > 0 && p < 1)) throw std::invalid_argument("a quantile needs a probability between 0 and 1");
    if (p == 0.5) return 0;
    if (p < 0.5) return -StudentTQuantile(1 - p, degrees);
    // Bisection on the distribution function: slow next to a closed approximation, but exact
    // to the last digits, and a report asks for a handful of quantiles.
    double low = 0;
    double high = 1;
    while (StudentTDistribution(high, degrees) < p)
        high *= 2;
    for (int i = 0; i < 200 && high - low > 1e-14 * high; ++i) {
        const double middle = (low + high) / 2;
        (StudentTDistribution(middle, degrees) < p ? low : high) = middle;
    }
    return (low + high) / 2;
}

} // namespace orvek
