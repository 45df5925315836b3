// The cubic through a frame's grey wedges, and the least-squares fit under it.
#include "apt/APT.h"
#include "apt/TelemetryFrame.h"

#include <algorithm>
#include <cmath>

using namespace apt;

bool TAPT::FitWedgeCubic(const double* raw, Cubic& cubic)
{
    return FitPolynomial(raw, kReferenceWedges, 9, 3, cubic.c);
}

double TAPT::EvalCubic(const Cubic& cubic, double x)
{
    return cubic.c[0] + x * (cubic.c[1] + x * (cubic.c[2] + x * cubic.c[3]));
}

bool TAPT::FitPolynomial(const double* x, const double* y, int n, int degree, double* coefficients)
{
    const int size = degree + 1;
    if (size > 8)
        return false;
    double m[64] = {};
    double b[8] = {};
    for (int r = 0; r < size; ++r) {
        for (int c = 0; c < size; ++c) {
            double sum = 0;
            for (int i = 0; i < n; ++i)
                sum += std::pow(x[i], r + c);
            m[r * size + c] = sum;
        }
        double sum = 0;
        for (int i = 0; i < n; ++i)
            sum += y[i] * std::pow(x[i], r);
        b[r] = sum;
    }
    if (!SolveLinear(m, b, size))
        return false;
    std::copy(b, b + size, coefficients);
    return true;
}

bool TAPT::SolveLinear(double* m, double* b, int n)
{
    // Gaussian elimination with row pivoting, row-major n x n; b becomes the
    // solution. A pivot that is zero, or lost in rounding against its column,
    // means the system has no unique solution.
    for (int k = 0; k < n; ++k) {
        int pivot = k;
        for (int r = k + 1; r < n; ++r)
            if (std::fabs(m[r * n + k]) > std::fabs(m[pivot * n + k]))
                pivot = r;
        double rowScale = 0;
        for (int c = k; c < n; ++c)
            rowScale = std::max(rowScale, std::fabs(m[pivot * n + c]));
        if (m[pivot * n + k] == 0 || std::fabs(m[pivot * n + k]) <= 1e-12 * rowScale)
            return false;
        if (pivot != k) {
            for (int c = 0; c < n; ++c)
                std::swap(m[k * n + c], m[pivot * n + c]);
            std::swap(b[k], b[pivot]);
        }
        for (int r = k + 1; r < n; ++r) {
            const double factor = m[r * n + k] / m[k * n + k];
            m[r * n + k] = factor;  // multiplier kept in place
            for (int c = k + 1; c < n; ++c)
                m[r * n + c] -= factor * m[k * n + c];
            b[r] -= factor * b[k];
        }
    }
    for (int k = n - 1; k >= 0; --k) {
        double sum = b[k];
        for (int c = k + 1; c < n; ++c)
            sum -= m[k * n + c] * b[c];
        b[k] = sum / m[k * n + k];
        if (!std::isfinite(b[k]))
            return false;
    }
    return true;
}
