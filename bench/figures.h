#pragma once
// What every figure of the benchmark shares: samples and their median, the
// table's rows and cells, the synthetic histories and the machine's name.

#include "core/history.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

namespace kivora::bench {

using Clock = std::chrono::steady_clock;

inline double MsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Samples {
    std::vector<double> values;

    void Add(double v) { values.push_back(v); }
    bool Valid() const
    {
        return !values.empty()
            && std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v) && v > 0.0; });
    }
    double Median() const
    {
        if (values.empty())
            return NAN;
        std::vector<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        const std::size_t m = sorted.size() / 2;
        return sorted.size() % 2 ? sorted[m] : (sorted[m - 1] + sorted[m]) / 2.0;
    }
    double Min() const { return values.empty() ? NAN : *std::min_element(values.begin(), values.end()); }
    double Max() const { return values.empty() ? NAN : *std::max_element(values.begin(), values.end()); }
};

struct Row {
    std::string figure;
    const Samples* kivora;
    std::string baseline;
    const Samples* base;
    std::string unit; // "ms", "MiB"
};

std::string Format(double v);
// The median with the minimum and maximum in brackets.
std::string Cell(const Samples& s, const std::string& unit);

// The draw the Return figure types; no synthetic history holds it.
constexpr std::array<int, 6> kTyped = {11, 22, 33, 38, 40, 43};

// Bodies of `count` random draws; never the draw `avoided`.
std::vector<std::string> RandomBodies(int count, const std::array<int, 6>& avoided);
// The bodies as a history file's bytes.
QByteArray FileBytes(const std::vector<std::string>& bodies);
bool WriteFile(const QString& path, const QByteArray& bytes);
QByteArray ReadAll(const QString& path); // empty when it cannot be read

using ParsedDraw = DrawNumbers;
std::vector<ParsedDraw> Parse(const std::vector<std::string>& bodies);

// Cores, CPU, memory, kernel and Qt of this machine.
std::string Machine();

} // namespace kivora::bench
