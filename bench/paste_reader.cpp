// The paste as the window runs it, from an X clipboard another program
// owns: the clipboard's text, then the draws read from it and what they
// offer against the history (Form1::PasteDraws, then OfferDraws).
//
//   bench_paste HISTORY OUT LINES
//
// One paste first, unmeasured (the clipboard's first use and the decoders'
// set-up), then one timed; OUT gets "<text ms> <paste ms>", the milliseconds
// of the clipboard's text alone and of the whole paste. Exits 1 when the
// text did not give LINES draws.

#include "core/draw_import.h"
#include "storage/history_file.h"
#include "storage/text_decoding.h"

#include <QClipboard>
#include <QGuiApplication>

#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 4)
        return 2;
    const auto history = kivora::storage::ReadHistoryText(QString::fromLocal8Bit(argv[1]));
    if (history.outcome != kivora::storage::Outcome::Done)
        return 1;
    const std::size_t lines = std::stoul(argv[3]);
    double textMs = 0, pasteMs = 0;
    for (int run = 0; run < 2; ++run) {
        const auto start = Clock::now();
        const QString text = QGuiApplication::clipboard()->text();
        const auto read = Clock::now();
        const kivora::DrawsRead draws = kivora::ReadDrawText(kivora::storage::Utf16Of(text));
        const kivora::DrawsOffer offer = kivora::DrawsToOffer(history.value.views.draws, draws);
        const auto end = Clock::now();
        if (draws.draws.size() != lines || offer.draws.size() != lines)
            return 1;
        textMs = Ms(start, read);
        pasteMs = Ms(start, end);
    }
    FILE* out = std::fopen(argv[2], "w");
    if (!out)
        return 1;
    std::fprintf(out, "%.6f %.6f\n", textMs, pasteMs);
    return std::fclose(out) == 0 ? 0 : 1;
}
