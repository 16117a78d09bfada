/*
 * Makes a CSV text of random draws and times its way through the X clipboard. MeasurePaste has one
 * xclip child own the text for the whole measurement, then alternates a bare `xclip -o` with the
 * paste reader, both timed through Launcher::Run. The reader hands its two times back in a file
 * under the work folder.
 */
#include "paste_figures.h"

#include "process.h"

#include <QFile>

#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

namespace kivora::bench {

namespace {

const std::vector<std::string> kTransfer = {"xclip", "-o", "-selection", "clipboard"};

// Ends the clipboard's owner however the measurement ends.
struct Owner {
    pid_t pid;
    ~Owner() { StopChild(pid); }
};

} // namespace

QByteArray PastedLines(int lines)
{
    std::mt19937 random(7); // not the histories' seed: every line is a draw to offer
    std::array<int, 43> numbers;
    std::iota(numbers.begin(), numbers.end(), 1);
    QByteArray text;
    // A row is its number's digits plus 30 bytes, so 32 fits two-digit numbers; for longer ones
    // the array grows by itself.
    text.reserve(qsizetype(lines) * 32);
    char line[64];
    for (int n = 1; n <= lines; ++n) {
        std::shuffle(numbers.begin(), numbers.end(), random);
        std::array<int, 6> d;
        // The first six of a shuffled 1 to 43 are distinct; sorted, they make an ascending draw.
        std::copy_n(numbers.begin(), 6, d.begin());
        std::sort(d.begin(), d.end());
        std::snprintf(line, sizeof line, "%d,2024/01/01,%02d,%02d,%02d,%02d,%02d,%02d\n", n, d[0], d[1], d[2], d[3],
                      d[4], d[5]);
        text += line;
    }
    return text;
}

bool MeasurePaste(const QByteArray& text, int lines, const QString& history, const std::string& display,
                  const QString& work, int runs, PasteFigures* figures, std::string* error)
{
    const QString textFile = work + QStringLiteral("/pasted.csv");
    const QString outFile = work + QStringLiteral("/paste-figures.txt");
    if (!WriteFile(textFile, text)) {
        *error = "cannot write the pasted text";
        return false;
    }
    Environment env = NeutralEnvironment();
    env.push_back("DISPLAY=" + display);
    env.push_back("QT_QPA_PLATFORM=xcb");
    // With -quiet xclip stays in the foreground, so this pid is the clipboard's owner and Owner
    // can end it.
    const Owner owner{StartChild({"xclip", "-quiet", "-selection", "clipboard", "-i", textFile.toStdString()}, env)};
    bool owned = false;
    // xclip needs a moment to take the selection; a transfer that succeeds proves it has. A failed
    // start skips the loop and ends in the same error.
    for (int tries = 0; owner.pid > 0 && !owned && tries < 100; ++tries) {
        owned = Launcher::Run(kTransfer, env, 5000).ok;
        if (!owned)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!owned) {
        *error = "xclip did not take the clipboard (scripts/deps installs it)";
        return false;
    }
    const std::vector<std::string> paste = {KIVORA_PASTE_READER, history.toStdString(), outFile.toStdString(),
                                            std::to_string(lines)};
    for (int r = 0; r < runs; ++r) {
        const ChildRun transfer = Launcher::Run(kTransfer, env, 10000);
        // Removed so that a reader which writes nothing cannot pass off the previous run's times
        // as its own.
        QFile::remove(outFile);
        const ChildRun pasted = Launcher::Run(paste, env, 60000);
        // pasteMs is the second number read, so it stays NaN unless both were there.
        double textMs = NAN, pasteMs = NAN;
        if (const QByteArray out = ReadAll(outFile); pasted.ok)
            std::sscanf(out.constData(), "%lf %lf", &textMs, &pasteMs);
        if (!transfer.ok || !pasted.ok || !std::isfinite(pasteMs)) {
            *error = "the paste of " + std::to_string(lines) + " lines failed: " + transfer.error + pasted.error;
            return false;
        }
        figures->transfer.Add(transfer.ms);
        figures->text.Add(textMs);
        figures->paste.Add(pasteMs);
    }
    return true;
}

} // namespace kivora::bench
