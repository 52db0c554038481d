#include "geometry/Dashing.h"

#include <cmath>

#include "foundation/log/Log.h"

namespace talvo::geometry {
namespace {

// Bounds the output when the dashes are tiny against the path (a corrupt scale or pattern).
constexpr size_t kMaxPieces = size_t{1} << 20;

struct Pattern {
    std::vector<double> lengths;
    size_t n() const { return lengths.size(); }
    size_t Next(size_t i) const { return (i + 1) % n(); }
    size_t Previous(size_t i) const { return i == 0 ? n() - 1 : i - 1; }
};

// The entry and what is left of it at `offset` into the pattern.
void StartAt(const Pattern& p, double o, size_t& i, double& remaining) {
    i = 0;
    if (o >= 0.0) {
        remaining = p.lengths[0] - o;
        while (remaining < 0.0) {
            o -= p.lengths[i];
            i = p.Next(i);
            remaining = p.lengths[i] - o;
        }
        return;
    }
    double before;
    do {
        before = o;
        i = p.Previous(i);
        o = p.lengths[i] + before;
    } while (o < 0.0);
    remaining = -before;
}

// Appends the dashes of one polyline to `pieces`; false once the piece budget is spent.
bool DashOne(const Polyline& line, const Pattern& p, double offset, std::vector<Polyline>& pieces) {
    size_t i;
    double remaining;
    StartAt(p, offset, i, remaining);
    glm::dvec2 c = line[0];
    size_t v = 1;
    Polyline* piece = nullptr;
    while (true) {
        while (remaining == 0.0) {
            if (i % 2 == 0) piece = nullptr;
            i = p.Next(i);
            remaining = p.lengths[i];
        }
        if (!piece) {
            if (pieces.size() >= kMaxPieces) return false;
            piece = &pieces.emplace_back(Polyline{c});
        }
        glm::dvec2 to = line[v] - c;
        double d = std::sqrt(to.x * to.x + to.y * to.y);
        glm::dvec2 e = d == 0.0 ? c : c + to * (std::fmin(remaining, d) / d);
        if (i % 2 == 0 && e != c) {
            piece->push_back(e);
        } else {
            piece->back() = e;  // a gap carries the next dash's start along
        }
        c = e;
        if (remaining <= d) {
            remaining = 0.0;
        } else {
            remaining -= d;
            if (++v == line.size()) break;
        }
    }
    if (i % 2 == 1 || piece->size() == 1) pieces.pop_back();
    return true;
}

}  // namespace

std::vector<Polyline> DashPolylines(const std::vector<Polyline>& polylines, const std::vector<float>& lengths,
                                    float offset, float scale) {
    Pattern p;
    double period = 0.0;
    for (size_t copy = 0; copy < (lengths.size() % 2 == 1 ? 2 : 1); ++copy) {
        for (float l : lengths) {
            // Negative lengths would walk the pattern backwards for ever; they count as 0.
            double len = l > 0.0f ? static_cast<double>(l * scale) : 0.0;
            if (!(len > 0.0)) len = 0.0;
            p.lengths.push_back(len);
            period += len;
        }
    }
    std::vector<Polyline> pieces;
    if (!(period > 0.0) || !std::isfinite(period)) return pieces;
    double o = static_cast<double>(offset * scale);
    if (!std::isfinite(o)) return pieces;
    // Whole periods of offset change nothing; dropping them keeps the start search short.
    o = std::fmod(o, period);
    for (const Polyline& line : polylines) {
        if (line.size() < 2) continue;
        if (!DashOne(line, p, o, pieces)) {
            log::Warn("DashPolylines: dashes too small for the path - stroke cut after %s dashes", kMaxPieces);
            break;
        }
    }
    return pieces;
}

}  // namespace talvo::geometry
