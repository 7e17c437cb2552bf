#include "dsp/peq_fit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

#include "dsp/filters.h"
#include "dsp/response_grid.h"

namespace dvdsp::dsp {

namespace {

constexpr size_t kPoints = static_cast<size_t>(CURVE_POINTS);
constexpr double kLimitSlackDb = 1e-6;
// Penalty weights of a limit's excess against a point of the error: the fit starts soft
// and hardens while an excess remains.
constexpr double kFirstPenalty = 100.0;
constexpr double kPenaltyGrowth = 30.0;
// Greedy start: band centres every 1/12 octave, these Qs (within the bounds), shapes
// taken at this gain per dB.
constexpr double kCentreStepOctaves = 1.0 / 12.0;
constexpr double kStartQs[] = {0.7, 1.0, 1.4, 2.0, 2.8, 4.0, 5.6, 8.0};
constexpr double kShapeGainDb = 3.0;
// Forward-difference steps of ln f, gain (dB) and ln Q.
constexpr double kStepLogF = 1e-5, kStepGain = 1e-4, kStepLogQ = 1e-5;

using Levels = std::vector<double>;

bool Stop(const PeqProblem& p) { return p.cancel && p.cancel->load(std::memory_order_relaxed); }

void Report(const PeqProblem& p, double f) {
    if (p.progress) p.progress(std::clamp(f, 0.0, 1.0));
}

// Solves M x = b for a symmetric positive definite M (n x n, row-major), in place.
bool SolveCholesky(std::vector<double>& M, std::vector<double>& b, size_t n) {
    for (size_t j = 0; j < n; ++j) {
        double d = M[j * n + j];
        for (size_t k = 0; k < j; ++k) d -= M[j * n + k] * M[j * n + k];
        if (!(d > 0.0)) return false;
        d = std::sqrt(d);
        M[j * n + j] = d;
        for (size_t i = j + 1; i < n; ++i) {
            double s = M[i * n + j];
            for (size_t k = 0; k < j; ++k) s -= M[i * n + k] * M[j * n + k];
            M[i * n + j] = s / d;
        }
    }
    for (size_t i = 0; i < n; ++i) {
        double s = b[i];
        for (size_t k = 0; k < i; ++k) s -= M[i * n + k] * b[k];
        b[i] = s / M[i * n + i];
    }
    for (size_t i = n; i-- > 0;) {
        double s = b[i];
        for (size_t k = i + 1; k < n; ++k) s -= M[k * n + i] * b[k];
        b[i] = s / M[i * n + i];
    }
    return true;
}

class Fitter {
public:
    explicit Fitter(const PeqProblem& p) : p_(p) {
        for (size_t k = 0; k < kPoints; ++k) {
            if (p.fit[k]) fitIdx_.push_back(k);
            if (p.limited[k]) limIdx_.push_back(k);
            if (p.noBoost[k]) nbIdx_.push_back(k);
        }
        lo_ = {std::log(p.freqMin), p.gainMin, std::log(p.qMin)};
        hi_ = {std::log(p.freqMax), p.gainMax, std::log(p.qMax)};
    }

    bool Cancelled() const { return cancelled_; }
    const std::vector<PeqBand>& Bands() const { return bands_; }
    void SetBands(std::vector<PeqBand> b) {
        bands_ = std::move(b);
        levels_.assign(bands_.size(), Levels(kPoints));
        for (size_t j = 0; j < bands_.size(); ++j) PeqBandLevels(bands_[j], levels_[j].data());
        Resum();
    }

    void Greedy(int count, double progressShare);
    // Levenberg-Marquardt over the bands from `first` on.
    void Fit(size_t first, int iterations, double rho, double progressFrom, double progressTo);
    void Harden(int iterations, double progressFrom, double progressTo);
    void Quantise();
    void Enforce();
    void Polish();

    double Cost(const Levels& sum, double rho) const { return Squares(sum) + rho * Excess(sum); }
    double Squares(const Levels& sum, double* mean = nullptr) const;
    double Excess(const Levels& sum) const;
    bool Feasible(const Levels& sum) const;
    const Levels& Sum() const { return sum_; }
    size_t FitPoints() const { return fitIdx_.size(); }

private:
    void Resum() {
        sum_.assign(kPoints, 0.0);
        for (const Levels& l : levels_)
            for (size_t k = 0; k < kPoints; ++k) sum_[k] += l[k];
    }
    static double& Param(PeqBand& b, int i) { return i == 0 ? b.freq : (i == 1 ? b.gainDb : b.q); }
    static double ToX(const PeqBand& b, int i) { return i == 0 ? std::log(b.freq) : (i == 1 ? b.gainDb : std::log(b.q)); }
    static void FromX(PeqBand& b, int i, double x) {
        if (i == 0) b.freq = std::exp(x);
        else if (i == 1) b.gainDb = x;
        else b.q = std::exp(x);
    }
    // The rows of the least-squares problem at `sum`: the error at the fit points (mean
    // removed), then the active limits' excess, scaled by sqrt(rho). `excess` holds each
    // excess row's point and the sign of its derivative.
    void Rows(const Levels& sum, double rho, std::vector<double>& r, std::vector<std::pair<size_t, double>>& excess) const;

    const PeqProblem& p_;
    std::vector<size_t> fitIdx_, limIdx_, nbIdx_;
    std::array<double, 3> lo_{}, hi_{};
    std::vector<PeqBand> bands_;
    std::vector<Levels> levels_;
    Levels sum_;
    bool cancelled_ = false;
};

double Fitter::Squares(const Levels& sum, double* meanOut) const {
    if (fitIdx_.empty()) return 0.0;
    double mean = 0.0;
    for (size_t k : fitIdx_) mean += p_.error[k] + sum[k];
    mean /= static_cast<double>(fitIdx_.size());
    double ss = 0.0;
    for (size_t k : fitIdx_) {
        const double e = p_.error[k] + sum[k] - mean;
        ss += e * e;
    }
    if (meanOut) *meanOut = mean;
    return ss;
}

double Fitter::Excess(const Levels& sum) const {
    double pen = 0.0;
    for (size_t k : limIdx_) {
        const double eq = p_.keptEq[k] + sum[k];
        const double over = eq - p_.maxBoostDb, under = -p_.maxCutDb - eq;
        if (over > 0.0) pen += over * over;
        if (under > 0.0) pen += under * under;
    }
    for (size_t k : nbIdx_) {
        const double over = sum[k] - p_.noBoostDb;
        if (over > 0.0) pen += over * over;
    }
    return pen;
}

bool Fitter::Feasible(const Levels& sum) const {
    for (size_t k : limIdx_) {
        const double eq = p_.keptEq[k] + sum[k];
        if (eq > p_.maxBoostDb + kLimitSlackDb || eq < -p_.maxCutDb - kLimitSlackDb) return false;
    }
    for (size_t k : nbIdx_)
        if (sum[k] > p_.noBoostDb + kLimitSlackDb) return false;
    return true;
}

void Fitter::Rows(const Levels& sum, double rho, std::vector<double>& r,
                  std::vector<std::pair<size_t, double>>& excess) const {
    r.clear();
    excess.clear();
    double mean = 0.0;
    Squares(sum, &mean);
    for (size_t k : fitIdx_) r.push_back(p_.error[k] + sum[k] - mean);
    const double w = std::sqrt(rho);
    for (size_t k : limIdx_) {
        const double eq = p_.keptEq[k] + sum[k];
        if (eq > p_.maxBoostDb) {
            r.push_back(w * (eq - p_.maxBoostDb));
            excess.emplace_back(k, w);
        } else if (eq < -p_.maxCutDb) {
            r.push_back(w * (-p_.maxCutDb - eq));
            excess.emplace_back(k, -w);
        }
    }
    for (size_t k : nbIdx_)
        if (sum[k] > p_.noBoostDb) {
            r.push_back(w * (sum[k] - p_.noBoostDb));
            excess.emplace_back(k, w);
        }
}

void Fitter::Fit(size_t first, int iterations, double rho, double progressFrom, double progressTo) {
    const size_t nb = bands_.size() > first ? bands_.size() - first : 0;
    if (nb == 0 || fitIdx_.empty()) return;
    const size_t n = 3 * nb;
    std::vector<double> x(n), lo(n), hi(n);
    for (size_t j = 0; j < nb; ++j)
        for (int i = 0; i < 3; ++i) {
            const size_t a = 3 * j + static_cast<size_t>(i);
            lo[a] = lo_[static_cast<size_t>(i)];
            hi[a] = hi_[static_cast<size_t>(i)];
            x[a] = std::clamp(ToX(bands_[first + j], i), lo[a], hi[a]);
        }
    double cost = Cost(sum_, rho);
    double lambda = 1e-3;
    std::vector<double> r;
    std::vector<std::pair<size_t, double>> excess;
    std::vector<std::vector<double>> cols(n);
    Levels moved(kPoints);
    std::vector<double> A(n * n), g(n);
    std::vector<Levels> trial(nb, Levels(kPoints));
    for (int it = 0; it < iterations; ++it) {
        if (Stop(p_)) {
            cancelled_ = true;
            return;
        }
        Report(p_, progressFrom + (progressTo - progressFrom) * it / iterations);
        Rows(sum_, rho, r, excess);
        const size_t rows = r.size();
        // Columns: the difference of the band's design at the moved value.
        for (size_t j = 0; j < nb; ++j) {
            for (int i = 0; i < 3; ++i) {
                const size_t a = 3 * j + static_cast<size_t>(i);
                const double h = i == 0 ? kStepLogF : (i == 1 ? kStepGain : kStepLogQ);
                PeqBand b = bands_[first + j];
                FromX(b, i, x[a] + h);
                PeqBandLevels(b, moved.data());
                const Levels& base = levels_[first + j];
                std::vector<double>& c = cols[a];
                c.assign(rows, 0.0);
                double mean = 0.0;
                for (size_t q = 0; q < fitIdx_.size(); ++q) {
                    const size_t k = fitIdx_[q];
                    c[q] = (moved[k] - base[k]) / h;
                    mean += c[q];
                }
                mean /= static_cast<double>(fitIdx_.size());
                for (size_t q = 0; q < fitIdx_.size(); ++q) c[q] -= mean;
                for (size_t e = 0; e < excess.size(); ++e) {
                    const size_t k = excess[e].first;
                    c[fitIdx_.size() + e] = excess[e].second * (moved[k] - base[k]) / h;
                }
            }
        }
        for (size_t a = 0; a < n; ++a) {
            double s = 0.0;
            for (size_t q = 0; q < rows; ++q) s += cols[a][q] * r[q];
            g[a] = s;
            for (size_t b = 0; b <= a; ++b) {
                double t = 0.0;
                const double* ca = cols[a].data();
                const double* cb = cols[b].data();
                for (size_t q = 0; q < rows; ++q) t += ca[q] * cb[q];
                A[a * n + b] = A[b * n + a] = t;
            }
        }
        // Bounds: a value held at a bound by the descent stays there this iteration.
        std::vector<size_t> freeIdx;
        for (size_t a = 0; a < n; ++a) {
            const bool atLo = x[a] <= lo[a] + 1e-12 && g[a] > 0.0;
            const bool atHi = x[a] >= hi[a] - 1e-12 && g[a] < 0.0;
            if (!atLo && !atHi) freeIdx.push_back(a);
        }
        if (freeIdx.empty()) return;
        bool accepted = false;
        double newCost = cost;
        while (!accepted && lambda < 1e10) {
            const size_t f = freeIdx.size();
            std::vector<double> M(f * f), d(f);
            for (size_t u = 0; u < f; ++u) {
                for (size_t v = 0; v < f; ++v) M[u * f + v] = A[freeIdx[u] * n + freeIdx[v]];
                M[u * f + u] += lambda * A[freeIdx[u] * n + freeIdx[u]] + 1e-12;
                d[u] = -g[freeIdx[u]];
            }
            if (!SolveCholesky(M, d, f)) {
                lambda *= 4.0;
                continue;
            }
            std::vector<double> xn = x;
            for (size_t u = 0; u < f; ++u) {
                const size_t a = freeIdx[u];
                xn[a] = std::clamp(x[a] + d[u], lo[a], hi[a]);
            }
            Levels sum = sum_;
            for (size_t j = 0; j < nb; ++j) {
                PeqBand b = bands_[first + j];
                for (int i = 0; i < 3; ++i) FromX(b, i, xn[3 * j + static_cast<size_t>(i)]);
                PeqBandLevels(b, trial[j].data());
                const Levels& old = levels_[first + j];
                for (size_t k = 0; k < kPoints; ++k) sum[k] += trial[j][k] - old[k];
            }
            newCost = Cost(sum, rho);
            if (std::isfinite(newCost) && newCost < cost) {
                accepted = true;
                x = xn;
                for (size_t j = 0; j < nb; ++j) {
                    for (int i = 0; i < 3; ++i) FromX(bands_[first + j], i, x[3 * j + static_cast<size_t>(i)]);
                    levels_[first + j].swap(trial[j]);
                }
                sum_ = std::move(sum);
                lambda = std::max(lambda / 3.0, 1e-9);
            } else {
                lambda *= 4.0;
            }
        }
        if (!accepted) return;
        const bool small = cost - newCost < 1e-9 * cost + 1e-12;
        cost = newCost;
        if (small) return;
    }
}

void Fitter::Greedy(int count, double progressShare) {
    // The candidates' shapes at the fit points, mean removed, with their squared norms.
    struct Shape {
        double centre, q, sign;
        size_t centreIdx;
        std::vector<double> s;
        double norm;
    };
    std::vector<double> qs;
    for (double q : kStartQs)
        if (q >= p_.qMin && q <= p_.qMax) qs.push_back(q);
    if (qs.empty()) qs.push_back(std::sqrt(p_.qMin * p_.qMax));
    std::vector<double> signs;
    if (p_.gainMax > 0.0) signs.push_back(1.0);
    if (p_.gainMin < 0.0) signs.push_back(-1.0);
    const std::vector<double>& grid = StandardResponseGrid().Frequencies();
    std::vector<Shape> shapes;
    Levels l(kPoints);
    for (double c = p_.freqMin; c <= p_.freqMax * 1.0000001; c *= std::exp2(kCentreStepOctaves)) {
        const size_t ci = static_cast<size_t>(std::lower_bound(grid.begin(), grid.end() - 1, c) - grid.begin());
        for (double q : qs)
            for (double sign : signs) {
                PeqBandLevels({c, sign * kShapeGainDb, q}, l.data());
                Shape sh{c, q, sign, ci, std::vector<double>(fitIdx_.size()), 0.0};
                double mean = 0.0;
                for (size_t i = 0; i < fitIdx_.size(); ++i) mean += sh.s[i] = l[fitIdx_[i]] / (sign * kShapeGainDb);
                mean /= static_cast<double>(fitIdx_.size());
                for (double& v : sh.s) {
                    v -= mean;
                    sh.norm += v * v;
                }
                if (sh.norm > 1e-12) shapes.push_back(std::move(sh));
            }
        if (Stop(p_)) {
            cancelled_ = true;
            return;
        }
    }
    std::vector<double> r(fitIdx_.size());
    for (int n = 0; n < count; ++n) {
        if (Stop(p_)) {
            cancelled_ = true;
            return;
        }
        Report(p_, progressShare * n / count);
        double mean = 0.0;
        Squares(sum_, &mean);
        for (size_t i = 0; i < fitIdx_.size(); ++i) r[i] = p_.error[fitIdx_[i]] + sum_[fitIdx_[i]] - mean;
        double best = 0.0;
        const Shape* pick = nullptr;
        double pickGain = 0.0;
        for (const Shape& sh : shapes) {
            double c = 0.0;
            for (size_t i = 0; i < r.size(); ++i) c += r[i] * sh.s[i];
            double gain = -c / sh.norm;
            if (gain * sh.sign <= 0.0) continue;
            const double eq = p_.keptEq[sh.centreIdx] + sum_[sh.centreIdx];
            if (gain > 0.0) {
                if (p_.noBoost[sh.centreIdx]) continue;
                gain = std::min({gain, p_.gainMax, p_.maxBoostDb - eq});
            } else {
                gain = std::max({gain, p_.gainMin, -p_.maxCutDb - eq});
            }
            if (gain * sh.sign <= 0.0) continue;
            const double delta = 2.0 * gain * c + gain * gain * sh.norm;
            if (delta < best) {
                best = delta;
                pick = &sh;
                pickGain = gain;
            }
        }
        if (!pick || -best < 1e-9 * (Squares(sum_) + 1e-12)) break;
        PeqBand b{pick->centre, pickGain, pick->q};
        bands_.push_back(b);
        levels_.emplace_back(kPoints);
        PeqBandLevels(b, levels_.back().data());
        for (size_t k = 0; k < kPoints; ++k) sum_[k] += levels_.back()[k];
        const double from = progressShare * n / count, to = progressShare * (n + 1) / count;
        Fit(bands_.size() - 1, 8, kFirstPenalty, from, from);
        if (cancelled_) return;
        Fit(0, 3, kFirstPenalty, from, to);
        if (cancelled_) return;
    }
}

void Fitter::Harden(int iterations, double progressFrom, double progressTo) {
    double rho = kFirstPenalty;
    const double mid = progressFrom + (progressTo - progressFrom) * 0.7;
    Fit(0, iterations, rho, progressFrom, mid);
    for (int round = 0; round < 3 && !cancelled_; ++round) {
        if (Feasible(sum_)) return;
        rho *= kPenaltyGrowth;
        Fit(0, iterations / 2 + 1, rho, mid, progressTo);
    }
}

double RoundTo(double v, double step) { return step > 0.0 ? std::round(v / step) * step : v; }

// v on the steps of `step` within lo..hi (unrounded when step is 0).
double OnSteps(double v, double step, double lo, double hi) {
    if (step <= 0.0) return std::clamp(v, lo, hi);
    const double first = std::ceil(lo / step - 1e-9) * step, last = std::floor(hi / step + 1e-9) * step;
    return std::clamp(RoundTo(v, step), first, last);
}

void Fitter::Quantise() {
    std::vector<PeqBand> q;
    for (PeqBand b : bands_) {
        b.freq = OnSteps(b.freq, p_.freqStep, p_.freqMin, p_.freqMax);
        b.gainDb = OnSteps(b.gainDb, p_.gainStep, p_.gainMin, p_.gainMax);
        b.q = OnSteps(b.q, p_.qStep, p_.qMin, p_.qMax);
        q.push_back(b);
    }
    SetBands(std::move(q));
}

void Fitter::Enforce() {
    if (Feasible(sum_)) return;
    // First one step at a time: at the worst excess, the band that adds most to it moves
    // its gain one step toward 0.
    const double step = p_.gainStep > 0.0 ? p_.gainStep : 0.1;
    for (int round = 0; round < 400 && !Feasible(sum_); ++round) {
        double worst = 0.0, sign = 0.0;
        size_t at = 0;
        auto consider = [&](size_t k, double excess, double s) {
            if (excess > worst) {
                worst = excess;
                sign = s;
                at = k;
            }
        };
        for (size_t k : limIdx_) {
            const double eq = p_.keptEq[k] + sum_[k];
            consider(k, eq - p_.maxBoostDb, 1.0);
            consider(k, -p_.maxCutDb - eq, -1.0);
        }
        for (size_t k : nbIdx_) consider(k, sum_[k] - p_.noBoostDb, 1.0);
        size_t pick = bands_.size();
        double most = 0.0;
        for (size_t j = 0; j < bands_.size(); ++j)
            if (sign * levels_[j][at] > most && sign * bands_[j].gainDb > 0.0) {
                most = sign * levels_[j][at];
                pick = j;
            }
        if (pick == bands_.size()) break;
        PeqBand& b = bands_[pick];
        b.gainDb = std::fabs(b.gainDb) <= step ? 0.0 : b.gainDb - sign * step;
        if (p_.gainStep > 0.0) b.gainDb = RoundTo(b.gainDb, p_.gainStep);
        for (size_t k = 0; k < kPoints; ++k) sum_[k] -= levels_[pick][k];
        PeqBandLevels(b, levels_[pick].data());
        for (size_t k = 0; k < kPoints; ++k) sum_[k] += levels_[pick][k];
    }
    if (Feasible(sum_)) return;
    // Every fitted gain scaled toward 0 (and on its steps toward 0) until the limits hold;
    // with no fitted gain left only the kept EQ remains.
    const std::vector<PeqBand> full = bands_;
    for (int i = 1; i <= 50; ++i) {
        const double alpha = 1.0 - i / 50.0;
        std::vector<PeqBand> scaled = full;
        for (PeqBand& b : scaled) {
            b.gainDb *= alpha;
            if (p_.gainStep > 0.0) b.gainDb = std::trunc(b.gainDb / p_.gainStep + 1e-9 * (b.gainDb > 0 ? 1 : -1)) * p_.gainStep;
        }
        SetBands(std::move(scaled));
        if (Feasible(sum_)) return;
    }
}

void Fitter::Polish() {
    if (p_.gainStep <= 0.0 || p_.qStep <= 0.0 || p_.freqStep <= 0.0 || !Feasible(sum_)) return;
    double cost = Squares(sum_);
    Levels l(kPoints), sum(kPoints);
    for (int pass = 0; pass < 4; ++pass) {
        bool better = false;
        for (size_t j = 0; j < bands_.size(); ++j) {
            for (int i = 0; i < 3; ++i) {
                const double step = i == 0 ? std::max(p_.freqStep, RoundTo(bands_[j].freq * 0.01, p_.freqStep))
                                           : (i == 1 ? p_.gainStep : p_.qStep);
                const double lo = i == 0 ? p_.freqMin : (i == 1 ? p_.gainMin : p_.qMin);
                const double hi = i == 0 ? p_.freqMax : (i == 1 ? p_.gainMax : p_.qMax);
                const double unit = i == 0 ? p_.freqStep : step;
                const std::vector<double> moves = step > unit ? std::vector<double>{step, -step, unit, -unit}
                                                              : std::vector<double>{unit, -unit};
                {
                    for (double s : moves) {
                        PeqBand b = bands_[j];
                        const double v = RoundTo(Param(b, i) + s, unit);
                        if (v < lo - 1e-9 || v > hi + 1e-9) continue;
                        Param(b, i) = v;
                        PeqBandLevels(b, l.data());
                        for (size_t k = 0; k < kPoints; ++k) sum[k] = sum_[k] - levels_[j][k] + l[k];
                        const double c = Squares(sum);
                        if (c < cost - 1e-12 && Feasible(sum)) {
                            cost = c;
                            bands_[j] = b;
                            levels_[j].swap(l);
                            sum_.swap(sum);
                            better = true;
                        }
                    }
                }
            }
            if (Stop(p_)) {
                cancelled_ = true;
                return;
            }
        }
        if (!better) return;
    }
}

bool ProblemUsable(const PeqProblem& p) {
    if (p.error.size() != kPoints || p.fit.size() != kPoints || p.keptEq.size() != kPoints ||
        p.limited.size() != kPoints || p.noBoost.size() != kPoints)
        return false;
    size_t fitPoints = 0;
    for (size_t k = 0; k < kPoints; ++k) {
        if (p.fit[k]) {
            if (!std::isfinite(p.error[k])) return false;
            ++fitPoints;
        }
        if ((p.limited[k] || p.fit[k]) && !std::isfinite(p.keptEq[k])) return false;
    }
    const double values[] = {p.freqMin, p.freqMax, p.gainMin, p.gainMax, p.qMin, p.qMax, p.maxBoostDb, p.maxCutDb, p.noBoostDb};
    for (double v : values)
        if (!std::isfinite(v)) return false;
    return fitPoints >= 2 && p.bands >= 1 && p.freqMin > 0.0 && p.freqMin <= p.freqMax && p.gainMin <= p.gainMax &&
           p.qMin > 0.0 && p.qMin <= p.qMax;
}

}  // namespace

void PeqBandLevels(const PeqBand& b, double* levels) {
    const PowerSection s = ToPowerSection(DesignPeakingBand(RESPONSE_SAMPLE_RATE, b.freq, b.gainDb, b.q));
    StandardResponseGrid().BandsPower(&s, 1, levels);
    for (size_t k = 0; k < kPoints; ++k) levels[k] = 10.0 * std::log10(levels[k]);
}

double PeqRmsDb(const PeqProblem& p, const std::vector<PeqBand>& bands) {
    Fitter f(p);
    f.SetBands(bands);
    return f.FitPoints() ? std::sqrt(f.Squares(f.Sum()) / static_cast<double>(f.FitPoints())) : 0.0;
}

bool PeqWithinLimits(const PeqProblem& p, const std::vector<PeqBand>& bands) {
    Fitter f(p);
    f.SetBands(bands);
    return f.Feasible(f.Sum());
}

PeqResult FitPeakingBands(const PeqProblem& p) {
    PeqResult out;
    if (!ProblemUsable(p)) return out;
    Fitter f(p);
    f.SetBands({});
    const double greedyShare = p.restarts > 0 ? 0.3 : 0.5;
    f.Greedy(p.bands, greedyShare);
    if (!f.Cancelled()) f.Harden(p.iterations, greedyShare, p.restarts > 0 ? 0.5 : 0.9);
    // Further starts: the best result so far moved at random, fitted again.
    std::mt19937 random(p.seed);
    for (int r = 0; r < p.restarts && !f.Cancelled(); ++r) {
        const std::vector<PeqBand> best = f.Bands();
        const double bestCost = f.Cost(f.Sum(), kFirstPenalty * kPenaltyGrowth * kPenaltyGrowth);
        std::uniform_real_distribution<double> u(-1.0, 1.0);
        std::vector<PeqBand> moved = best;
        for (PeqBand& b : moved) {
            b.freq = std::clamp(b.freq * std::exp2(0.5 * u(random)), p.freqMin, p.freqMax);
            b.gainDb = std::clamp(b.gainDb * (1.0 + 0.5 * u(random)), p.gainMin, p.gainMax);
            b.q = std::clamp(b.q * std::exp2(u(random)), p.qMin, p.qMax);
        }
        f.SetBands(moved);
        f.Harden(p.iterations, 0.5 + 0.4 * r / p.restarts, 0.5 + 0.4 * (r + 1) / p.restarts);
        const bool keep = f.Feasible(f.Sum()) || !PeqWithinLimits(p, best);
        if (!keep || f.Cost(f.Sum(), kFirstPenalty * kPenaltyGrowth * kPenaltyGrowth) >= bestCost) f.SetBands(best);
    }
    if (f.Cancelled()) {
        out.cancelled = true;
        return out;
    }
    if (p.freqStep > 0.0 || p.gainStep > 0.0 || p.qStep > 0.0) f.Quantise();
    f.Enforce();
    f.Polish();
    if (f.Cancelled() || Stop(p)) {
        out.cancelled = true;
        return out;
    }
    for (const PeqBand& b : f.Bands())
        if (std::fabs(b.gainDb) > (p.gainStep > 0.0 ? p.gainStep / 2.0 : 0.0) && std::isfinite(b.freq) &&
            std::isfinite(b.gainDb) && std::isfinite(b.q))
            out.bands.push_back(b);
    std::sort(out.bands.begin(), out.bands.end(), [](const PeqBand& a, const PeqBand& b) { return a.freq < b.freq; });
    double mean = 0.0;
    f.SetBands(out.bands);
    out.rmsDb = std::sqrt(f.Squares(f.Sum(), &mean) / static_cast<double>(f.FitPoints()));
    out.offsetDb = mean;
    out.ok = PeqWithinLimits(p, out.bands);
    Report(p, 1.0);
    return out;
}

}  // namespace dvdsp::dsp
