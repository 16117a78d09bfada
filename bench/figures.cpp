/*
 * Gives the other figures their input and their text: seeded random draws become file bytes or
 * parsed numbers, and samples become table cells. RandomBodies makes the bodies that FileBytes and
 * Parse both start from, so a file and the draws parsed in memory hold the same history in the
 * same order. Format chooses the precision and Cell builds on it.
 */
#include "figures.h"

#include "core/runtime.h"

#include <QFile>
#include <QtGlobal>

#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <numeric>
#include <random>

namespace kivora::bench {

std::string Format(double v)
{
    char text[32];
    // An empty Samples has a NaN median, and a ratio to a zero median is not finite either; both
    // show as a dash.
    if (!std::isfinite(v))
        return "—";
    const double size = std::fabs(v); // a difference of medians may fall below zero
    // Keeps about three significant digits: 123.4 gives 123, 12.34 gives 12.3, 1.234 gives 1.23
    // and 0.01234 gives 0.0123.
    std::snprintf(text, sizeof text, size >= 100 ? "%.0f" : size >= 10 ? "%.1f" : size >= 0.1 ? "%.2f" : "%.4f", v);
    return text;
}

std::string Cell(const Samples& s, const std::string& unit)
{
    std::string cell = Format(s.Median()) + " " + unit;
    if (s.values.size() > 1)
        cell += " (" + Format(s.Min()) + "–" + Format(s.Max()) + ")";
    return cell;
}

std::vector<std::string> RandomBodies(int count, const std::array<int, 6>& avoided)
{
    // The fixed seed makes each call start the same sequence, so a shorter history is the
    // beginning of a longer one.
    std::mt19937 random(1);
    std::array<int, 43> numbers;
    std::iota(numbers.begin(), numbers.end(), 1);
    std::vector<std::string> bodies;
    bodies.reserve(std::size_t(count));
    while (int(bodies.size()) < count) {
        std::shuffle(numbers.begin(), numbers.end(), random);
        std::array<int, 6> drawn;
        std::copy_n(numbers.begin(), 6, drawn.begin());
        // The comparison below is by position, so `avoided` must be ascending too.
        std::sort(drawn.begin(), drawn.end());
        if (drawn == avoided)
            continue;
        std::array<std::string, kNumbersPerDraw> texts;
        for (std::size_t j = 0; j < 6; ++j)
            texts[j] = FormatTwoDigits(drawn[j]);
        bodies.push_back(MakeRecordBody(texts));
    }
    return bodies;
}

QByteArray FileBytes(const std::vector<std::string>& bodies)
{
    QByteArray bytes;
    // Two more bytes for each body's CR LF.
    bytes.reserve(qsizetype(bodies.size() * (kBodyLength + 2)));
    for (const std::string& body : bodies)
        bytes += QByteArray::fromStdString(body) + "\r\n";
    return bytes;
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::vector<ParsedDraw> Parse(const std::vector<std::string>& bodies)
{
    std::vector<ParsedDraw> draws;
    draws.reserve(bodies.size());
    for (const std::string& body : bodies)
        draws.push_back(ParseDrawBody(body));
    return draws;
}

std::string Machine()
{
    std::string cpu = "unknown CPU";
    std::ifstream cpuinfo("/proc/cpuinfo");
    for (std::string line; std::getline(cpuinfo, line);)
        if (line.rfind("model name", 0) == 0) {
            cpu = line.substr(line.find(':') + 2);
            break;
        }
    const double ramGiB = double(sysconf(_SC_PHYS_PAGES)) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024 * 1024);
    utsname system{};
    uname(&system);
    char text[512];
    std::snprintf(text, sizeof text, "%ld cores (nproc), %s, %.1f GiB RAM, %s %s, Qt %s", sysconf(_SC_NPROCESSORS_ONLN),
                  cpu.c_str(), ramGiB, system.sysname, system.release, qVersion());
    return text;
}

} // namespace kivora::bench
