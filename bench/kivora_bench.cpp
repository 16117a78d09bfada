// The benchmark: every figure of the program next to a baseline measured in
// the same run, as medians of interleaved runs, printed as a Markdown table.
//
//   kivora_bench [--quick] [--runs N] [--display :N]
//
// Whole processes (spawn to the first paint done, peak RSS; process.h): the program under
// --quit-when-ready against the bare window and the window with the
// layout's fonts (baseline_window.cpp), offscreen and on Xvfb without and
// with openbox, where the first full drawing of the window is also read as
// X DAMAGE reports it (screen_figures.h). On the screen too: the Return and
// the spinner's recount, keys through XTEST to the chart drawn
// (screen_figures.h). In this process, on the offscreen platform: RefreshGraph and the Return
// that adds a draw until the chart is painted (window_figures.h), the
// history file's load and the window's save of it at close
// (storage_figures.h); the draw import on texts made to slow it
// down (import_figures.h), at two sizes, so that the cost per byte shows
// whether it grows with the size; the history list's view beside QListView
// at 9,999 and 100,000 rows (list_figures.h). --quick runs each figure once
// at small sizes and only checks that every figure was produced; no timing
// is judged anywhere.

#include "figures.h"
#include "import_figures.h"
#include "list_figures.h"
#include "paste_figures.h"
#include "process.h"
#include "screen_figures.h"
#include "storage_figures.h"
#include "window_figures.h"

#include "storage/history_file.h"
#include "ui/toolkit/units.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <map>

namespace kivora::bench {

namespace {

// ---- The run ----

struct Options {
    // Shrinks the sizes and forces a single run, whatever `runs` says.
    bool quick = false;
    // At least 1 when it comes from main; the other run counts are derived from it.
    int runs = 11;
    // Empty leaves the choice of the display to the X server's start.
    std::string display;
};

// Collects samples in its members step by step, then reports them. Run() fixes the order: the
// folders come first because the later steps read their files and bodies_, and the tables come
// last because Rows() takes the samples with at(), which throws for a size that was never
// measured. Rows hold pointers to these members, so they are valid only while this object lives
// and its maps keep their entries.
class Benchmark {
public:
    // Reads the choices from o_, not from `options`, which has been moved from by the time the
    // body runs.
    Benchmark(Options options, const QString& work) : o_(std::move(options)), work_(work)
    {
        draws_ = o_.quick ? 300 : 9999;
        sizes_ = o_.quick ? std::vector<int>{100, 1000} : std::vector<int>{1000, 10000, 100000, 1000000};
        // Uses draws_, so it must follow it. Both sizes must also be among those PrepareFolders
        // makes: the second, 1,000 or 100,000, is in sizes_ of the same mode, and Lists() looks it
        // up there.
        listSizes_ = {draws_, o_.quick ? 1000 : 100000};
        pasteLines_ = o_.quick ? std::vector<int>{1000} : std::vector<int>{10000, 100000};
        // The smaller size must stay in front and the larger at the back, as the report takes them
        // by position. The step is 4 times in short mode and 16 times otherwise.
        importSizes_ = o_.quick ? std::vector<qsizetype>{64 << 10, 256 << 10}
                                : std::vector<qsizetype>{1 << 20, 16 << 20};
        // With the default of 11 runs, StartRuns() gives 33 and InProcessRuns() 21, an odd count,
        // so that the median there is a measured value and not a mean of two. In short mode each
        // gives 1.
        if (o_.quick)
            o_.runs = 1;
    }

    // Returns the process's exit code. A step that fails has already printed its reason, so this
    // only stops; a run that is stopped prints no tables, since some of their samples would be
    // missing.
    int Run()
    {
        std::printf("Machine: %s\n", Machine().c_str());
        std::printf("Runs: %d interleaved (starts: %d), %d in process%s\n\n", o_.runs, StartRuns(), InProcessRuns(),
                    o_.quick ? " (short mode)" : "");
        // The measuring takes long, and output sent to a file or pipe is buffered: without the
        // flush these lines would show only much later.
        std::fflush(stdout);
        if (!PrepareFolders())
            return Fail("cannot write the histories under " + work_.toStdString());
        if (!Starts())
            return 1;
        if (!Pastes())
            return 1;
        if (!OnScreen())
            return 1;
        if (!InProcess())
            return 1;
        if (!Files())
            return 1;
        if (!Lists())
            return 1;
        Imports();
        PrintTables();
        return CheckEveryFigure();
    }

private:
    // In-process runs are short, so there are more of them.
    int InProcessRuns() const { return o_.quick ? 1 : 2 * o_.runs - 1; }
    // A start varies by several milliseconds from one run to the next on a
    // shared machine, a tenth of the figure: its median needs more runs
    // than the others, and the warm-up more than one round.
    int StartRuns() const { return o_.quick ? 1 : 3 * o_.runs; }
    int StartWarmUps() const { return o_.quick ? 1 : 3; }

    // Returns 1 so that a caller can print the reason and give the exit code in one statement.
    static int Fail(const std::string& why)
    {
        std::fprintf(stderr, "kivora_bench: %s\n", why.c_str());
        return 1;
    }
    // The same for the steps that return bool: Fail() returns 1, so the comparison is false, which
    // is what a failed step returns.
    static bool Failed(const std::string& why) { return Fail(why) == 0; }

    // The name depends on the count alone, so all figures with the same number of draws share one
    // folder: 9999 gives draws-9999.
    QString Folder(int draws) const { return work_ + QStringLiteral("/draws-%1").arg(draws); }

    // Writes one folder for each size and keeps the bodies in memory, so that baselines can work
    // on the same draws the program loads from the file. Returns false at the first folder or file
    // that cannot be written.
    bool PrepareFolders()
    {
        std::vector<int> all = sizes_;
        // The empty folder is the baseline of the growth figures and has no kvr.dat at all, rather
        // than one of zero bytes.
        all.push_back(0);
        all.push_back(draws_);
        for (int n : all) {
            if (!QDir().mkpath(Folder(n)))
                return false;
            // kTyped is kept out so that the draw typed by the Return figure is new to each
            // history.
            bodies_[n] = RandomBodies(n, kTyped);
            if (n > 0 && !WriteFile(Folder(n) + QStringLiteral("/kvr.dat"), FileBytes(bodies_[n])))
                return false;
        }
        return true;
    }

    // ---- whole processes ----

    struct Program {
        std::string name;
        // The executable's path, then its arguments.
        std::vector<std::string> argv;
        // One sample for each run, spawn to the first paint done.
        Samples ms;
        // Peak memory of the same runs, in the same order as `ms`.
        Samples mib;
        Samples drawnMs; // on X: spawn to the first drawing X DAMAGE reports
    };

    // Each call gives a Program with empty samples, so two groups can time the same command
    // without mixing their figures.
    Program Kivora(int draws) const
    {
        return {"kivora", {KIVORA_PROGRAM, "--quit-when-ready", "--data-dir", Folder(draws).toStdString()}, {}, {}, {}};
    }

    // Runs the programs in turn and throws the results away. A failure is ignored here, because
    // the measured runs that follow start the same commands and report it.
    void WarmUp(std::vector<Program*> programs, const Environment& env) const
    {
        for (int r = 0; r < StartWarmUps(); ++r)
            for (Program* p : programs)
                (void)Launcher::Run(p->argv, env, 60000);
    }

    // Takes the programs in turns, A B C A B C rather than A A B B C C, so that a slow spell of
    // the machine falls on the program and its baselines alike. The pointers must stay valid
    // throughout, as the samples are added through them. The first failed run ends the whole
    // group.
    bool RunAll(std::vector<Program*> programs, const Environment& env, int runs, FirstDrawings* drawings = nullptr)
    {
        for (int r = 0; r < runs; ++r)
            for (Program* p : programs) {
                const ChildRun run = Launcher::Run(p->argv, env, 60000);
                if (!run.ok)
                    return Failed(run.error);
                p->ms.Add(run.readyMs); // spawn to the first paint done, not to the exit
                p->mib.Add(run.peakMiB);
                // Counted from the spawn as readyMs is, so the two figures of a run can be
                // compared directly.
                if (drawings)
                    p->drawnMs.Add(drawings->FirstSince(run.spawnedNs, 2000));
            }
        return true;
    }

    // Measures three groups, each with baselines of its own: offscreen with an empty and a full
    // folder, offscreen over growing histories, and on an X server without and with a window
    // manager. A figure is compared only with others of its group, which ran interleaved with it.
    bool Starts()
    {
        Environment offscreen = NeutralEnvironment();
        offscreen.push_back("QT_QPA_PLATFORM=offscreen");
        offscreenEmpty_ = Kivora(0);
        offscreenDraws_ = Kivora(draws_);
        bareOffscreen_ = {"bare", {KIVORA_BARE_WINDOW}, {}, {}, {}};
        fontsOffscreen_ = {"fonts", {KIVORA_FONT_WINDOW}, {}, {}, {}};
        // Warmed up first, so that the first figures do not pay for a cold page cache.
        WarmUp({&offscreenEmpty_, &offscreenDraws_, &bareOffscreen_, &fontsOffscreen_}, offscreen);
        if (!RunAll({&offscreenEmpty_, &offscreenDraws_, &bareOffscreen_, &fontsOffscreen_}, offscreen, StartRuns()))
            return false;

        // sized_ is filled completely before the addresses of its elements are taken below; a map
        // does not move its elements, so the pointers hold.
        for (int n : sizes_)
            sized_.emplace(n, Kivora(n));
        // The empty folder is timed once more within this group: offscreenEmpty_ was measured
        // earlier, perhaps under another load, and would shift every difference taken from it.
        sizedEmpty_ = Kivora(0);
        std::vector<Program*> growth = {&sizedEmpty_};
        for (auto& [n, program] : sized_)
            growth.push_back(&program);
        if (!RunAll(growth, offscreen, StartRuns()))
            return false;

        // Each pass has a server of its own, ended with the pass, so that nothing from the first
        // is left over in the second.
        for (const bool windowManager : {false, true}) {
            const XServer x(o_.display, work_.toStdString(), windowManager);
            if (!x.Ready())
                return Failed(x.Error());
            // Declared after the server and so destroyed before it, while the display it watches
            // is still there. The size is that of the window, the same 716 × 418 as the bare one.
            FirstDrawings drawings(x.Display(), QSize(716, 418));
            if (!drawings.Ok())
                return Failed("cannot watch the X server on " + x.Display() + " for X DAMAGE");
            Environment onScreen = NeutralEnvironment();
            onScreen.push_back("DISPLAY=" + x.Display());
            onScreen.push_back("QT_QPA_PLATFORM=xcb");
            // operator[] makes the entry, and the reference stays valid when the second pass adds
            // another.
            OnX& on = onX_[windowManager];
            on.draws = Kivora(draws_);
            on.bare = {"bare", {KIVORA_BARE_WINDOW}, {}, {}, {}};
            on.fonts = {"fonts", {KIVORA_FONT_WINDOW}, {}, {}, {}};
            // Warmed up again: the xcb platform and the server use files the offscreen runs did
            // not need.
            WarmUp({&on.draws, &on.bare, &on.fonts}, onScreen);
            if (!RunAll({&on.draws, &on.bare, &on.fonts}, onScreen, StartRuns(), &drawings))
                return false;
        }
        return true;
    }

    // The paste from a clipboard another program owns, on a server of its own.
    bool Pastes()
    {
        const XServer x(o_.display, work_.toStdString());
        if (!x.Ready())
            return Failed(x.Error());
        // The entry for a line count is made by paste_[lines] as the call is set up, and the
        // measurement fills it in. The history offered against is the one of draws_ draws.
        for (int lines : pasteLines_) {
            std::string error;
            if (!MeasurePaste(PastedLines(lines), lines, Folder(draws_) + QStringLiteral("/kvr.dat"), x.Display(),
                              work_, o_.runs, &paste_[lines], &error))
                return Failed(error);
        }
        return true;
    }

    // The Return and the recount on a real screen, without and with a window manager.
    bool OnScreen()
    {
        // Only the chart's rectangle is wanted from the probe. The inner block closes that window
        // before the measuring on screen begins.
        QRect chart;
        {
            FormUnderTest probe(Folder(0), QStringLiteral("15"));
            if (!probe.Ok())
                return Failed("a window did not come up offscreen");
            chart = probe.Form().ShpBase->Rect();
            // QRect::bottom() is the last row inside the rectangle, hence the + 1: a label at y =
            // 100 with a height of 20 has bottom() 119, and the chart then starts at 120. setTop()
            // leaves the lower edge where it is. With the status line left out, a change to its
            // text is not taken for the chart.
            chart.setTop(probe.Form().LabSta->Rect().bottom() + 1); // the chart below the status line
        }
        // Everything but the window manager is the same in both passes, so their figures differ by
        // that alone.
        for (const bool windowManager : {false, true}) {
            ScreenSetup setup;
            setup.display = o_.display;
            setup.windowManager = windowManager;
            setup.work = work_;
            setup.history = Folder(draws_) + QStringLiteral("/kvr.dat");
            setup.draws = draws_;
            setup.chart = chart;
            setup.runs = o_.runs;
            std::string error;
            if (!MeasureOnScreen(setup, &screen_[windowManager], &error))
                return Failed(error);
        }
        return true;
    }

    // ---- in this process ----

    bool InProcess()
    {
        // The windows are made once and stay open through all runs, so that no figure below
        // includes a window's start or the load of its history.
        FormUnderTest full(Folder(draws_), QStringLiteral("9999"));
        FormUnderTest empty(Folder(0), QStringLiteral("9999"));
        LabelWindow label;
        if (!full.Ok() || !empty.Ok() || !label.Ok())
            return Failed("a window did not come up offscreen");
        // Parsed from the bodies that were written to the window's own file, so the plain loops
        // count the history the window loaded.
        const std::vector<ParsedDraw> parsed = Parse(bodies_[draws_]);
        // One run of each figure per pass, for the same reason as in RunAll: drift of the machine
        // spreads over all of them.
        for (int r = 0; r < InProcessRuns(); ++r) {
            // Set anew in each pass, because the previous one left the count at 15.
            full.SetTallyCount(QStringLiteral("9999"));
            // Overwritten by each timing. Only the values for 9999 are kept, and each must be
            // stored before the next call.
            int paints = 0;
            refreshAll_.Add(full.TimeRefresh(&paints));
            paintsInRefresh_.push_back(paints);
            returnAll_.Add(full.TimeReturn(&paints));
            paintsInReturn_.push_back(paints);
            full.SetTallyCount(QStringLiteral("15"));
            refresh15_.Add(full.TimeRefresh(&paints));
            return15_.Add(full.TimeReturn(&paints));
            plainLoop_.Add(TimePlainLoop(parsed, 9999));
            plainLoopPumped_.Add(TimePlainLoopWithPump(parsed, 9999));
            countPart_.Add(TimeCountPart(parsed));
            // The same keys on an empty history: what the Return costs when there is next to
            // nothing to count.
            returnEmpty_.Add(empty.TimeReturn(&paints));
            returnLabel_.Add(label.TimeReturn());
        }
        return true;
    }

    // For each size, times the load and the save beside a plain read and a plain write of the same
    // draws. The window stays open over all runs of a size, and the file it saves into is also the
    // one being loaded, so each save is checked in passing by the load that follows it.
    bool Files()
    {
        const QString out = work_ + QStringLiteral("/saved.dat");
        for (int n : sizes_) {
            const QString path = Folder(n) + QStringLiteral("/kvr.dat");
            // The expected content of the file, made from the bodies and not read from disk, so
            // that the checks below do not depend on the code being measured.
            const QByteArray bytes = FileBytes(bodies_[n]);
            const std::vector<ParsedDraw> parsed = Parse(bodies_[n]);
            // The save at close: the window's own, of the history it loaded
            // (it writes the same bytes back into its folder).
            FormUnderTest form(Folder(n), QStringLiteral("15"));
            // A window that loaded fewer draws would save a smaller file and give a flattering
            // figure.
            if (!form.Ok() || form.Form().List1->ListCount() != n)
                return Failed("the window did not come up on " + std::to_string(n) + " draws");
            for (int r = 0; r < InProcessRuns(); ++r) {
                auto start = Clock::now();
                // What the window's load reads through: the bytes, a view and a parsed draw per line.
                const storage::Result<storage::HistoryText> loaded = storage::ReadHistoryText(path);
                // Taken before the result is looked at, so that the checks are not timed.
                const double loadMs = MsSince(start);
                // Without the count, a load that stopped early would pass for a fast one.
                if (loaded.outcome != storage::Outcome::Done || int(loaded.value.views.draws.size()) != n)
                    return Failed("the history of " + std::to_string(n) + " draws did not read back");
                load_[n].Add(loadMs);

                start = Clock::now();
                // A new QFile in each run, so that opening the file and allocating the buffer
                // count here as well as in the load.
                QFile file(path);
                const bool read = file.open(QIODevice::ReadOnly) && file.readAll().size() == bytes.size();
                readBytes_[n].Add(MsSince(start));

                QString error;
                start = Clock::now();
                const bool saved = form.Form().SaveHistory(&error);
                // Added before the outcome is known, which does no harm: a failed save ends the
                // run and its sample is never shown.
                save_[n].Add(MsSince(start));
                if (!saved)
                    return Failed("saving failed: " + error.toStdString());

                // Written to another file, so that the history under test is replaced only by the
                // window's own save.
                writeBytes_[n].Add(TimePlainSave(parsed, out));
                // Valid() looks at all samples so far and needs each to be finite and above zero,
                // so one bad write is enough to stop.
                if (!read || !writeBytes_[n].Valid())
                    return Failed("the plain read or write failed");
            }
            // Checked once after all runs. Each save starts from the same loaded history, so a
            // change made by any save that the last one did not undo shows here.
            if (ReadAll(path) != bytes)
                return Failed("the window's save of " + std::to_string(n) + " draws did not give the file back");
        }
        return true;
    }

    // Gives the program's view and Qt's the same bodies in one call. at() needs every list size to
    // have been prepared.
    bool Lists()
    {
        for (int n : listSizes_)
            if (!MeasureListViews(bodies_.at(n), InProcessRuns(), &fixedRows_[n], &qtList_[n]))
                return Failed("a list of " + std::to_string(n) + " draws was never painted");
        return true;
    }

    // Each text at both sizes, interleaved; the history is the one of the
    // in-process figures.
    void Imports()
    {
        std::vector<DrawNumbers> history;
        for (const std::string& body : bodies_[draws_])
            history.push_back(ParseDrawBody(body));
        // Fewer than InProcessRuns(), since each run works through up to 16 MiB of text, for six
        // texts at two sizes.
        const int runs = o_.quick ? 1 : 5;
        // ImportTexts is called once for each size, and its texts are freed before those of the
        // next are built, so at most about 6 × 16 MiB are held.
        for (const qsizetype size : importSizes_)
            for (const ImportText& text : ImportTexts(size))
                for (int r = 0; r < runs; ++r) {
                    // The floor is timed straight after the import of the same bytes, so the two
                    // see similar conditions.
                    import_[text.name][size].Add(TimeImport(text.bytes, history));
                    importFloor_[text.name][size].Add(TimeImportFloor(text.bytes));
                }
    }

    // Sets a single separator, which suits the counts below a million it is called with: 9999
    // gives 9,999 and 100000 gives 100,000. The %03d keeps the zeros: 1005 gives 1,005, not 1,5.
    static std::string Thousands(int n)
    {
        char text[32];
        if (n >= 1000)
            std::snprintf(text, sizeof text, "%d,%03d", n / 1000, n % 1000);
        else
            std::snprintf(text, sizeof text, "%d", n);
        return text;
    }

    // The shifts divide by 1,024 or 1,048,576 and drop the rest, which is exact for the sizes in
    // use: 65,536 bytes give 64 KiB and 16,777,216 give 16 MiB.
    static std::string SizeText(qsizetype bytes)
    {
        return bytes >= (1 << 20) ? std::to_string(bytes >> 20) + " MiB" : std::to_string(bytes >> 10) + " KiB";
    }

    // ---- the report ----

    std::vector<Row> Rows() const
    {
        // The full run's text is a literal, so it must be changed together with draws_ in the
        // constructor.
        const std::string d = o_.quick ? std::to_string(draws_) : "9,999";
        // A row pairs one figure with one baseline, so a figure with several baselines appears in
        // several rows. The first four must stay the offscreen starts, since the insertion below
        // counts on them.
        std::vector<Row> rows = {
            {"Start to first paint, offscreen, empty folder", &offscreenEmpty_.ms, "bare 716 × 418 window",
             &bareOffscreen_.ms, "ms"},
            {"Start to first paint, offscreen, empty folder", &offscreenEmpty_.ms, "window with the layout's fonts",
             &fontsOffscreen_.ms, "ms"},
            {"Start to first paint, offscreen, " + d + " draws", &offscreenDraws_.ms, "bare window", &bareOffscreen_.ms,
             "ms"},
            {"Start to first paint, offscreen, " + d + " draws", &offscreenDraws_.ms, "window with the fonts",
             &fontsOffscreen_.ms, "ms"},
            {"Peak RSS, offscreen, " + d + " draws", &offscreenDraws_.mib, "bare window", &bareOffscreen_.mib, "MiB"},
            {"Peak RSS, offscreen, " + d + " draws", &offscreenDraws_.mib, "window with the fonts",
             &fontsOffscreen_.mib, "MiB"},
            {"RefreshGraph, " + d + " draws, N = 9,999", &refreshAll_, "N = 15", &refresh15_, "ms"},
            {"RefreshGraph, " + d + " draws, N = 9,999", &refreshAll_, "plain loop counting the same parsed draws",
             &plainLoop_, "ms"},
            {"RefreshGraph, " + d + " draws, N = 9,999", &refreshAll_,
             "the plain loop with Qt's event pump, nothing waiting, at every 30th draw", &plainLoopPumped_, "ms"},
            {"Counting part of it (core tally, no pump), N = 9,999", &countPart_,
             "plain loop counting the same parsed draws", &plainLoop_, "ms"},
            {"Return after six numbers to chart painted, " + d + " draws, N = 9,999", &returnAll_, "empty history",
             &returnEmpty_, "ms"},
            {"Return after six numbers to chart painted, " + d + " draws, N = 9,999", &returnAll_, d + " draws, N = 15",
             &return15_, "ms"},
            {"Return after six numbers to chart painted, " + d + " draws, N = 9,999", &returnAll_,
             "a label changed on Return", &returnLabel_, "ms"},
        };
        // The on-screen starts after the offscreen ones, Xvfb alone first.
        auto at = rows.begin() + 4;
        // insert() returns the first of the four new rows, and adding 4 moves past them. The
        // second pass therefore lands behind the first, and false sorts before true, so Xvfb alone
        // comes first. Adding or removing a row in the block means changing the 4 as well; the
        // iterator must be taken from insert(), as the old one is no longer valid.
        for (const auto& [windowManager, on] : onX_) {
            const std::string where = (windowManager ? "Xvfb + openbox, " : "Xvfb, ") + d + " draws";
            const std::string synced = "Start to first paint on the screen (X synced after it), " + where;
            const std::string drawn = "Start to the first drawing of all of the window, reported by X DAMAGE, " + where;
            at = rows.insert(at, {{synced, &on.draws.ms, "bare window", &on.bare.ms, "ms"},
                                  {synced, &on.draws.ms, "window with the fonts", &on.fonts.ms, "ms"},
                                  {drawn, &on.draws.drawnMs, "bare window", &on.bare.drawnMs, "ms"},
                                  {drawn, &on.draws.drawnMs, "window with the fonts", &on.fonts.drawnMs, "ms"}})
                + 4;
        }
        // Each screen setup gives six rows for the program and one that compares the floor itself
        // with a still simpler one, to show how much of it is the emptied edit.
        for (const auto& [windowManager, f] : screen_) {
            const std::string where = windowManager ? "Xvfb + openbox" : "Xvfb";
            const std::string onScreen = " on the screen (XTEST key to X DAMAGE), " + where + ", " + d + " draws";
            const std::string floor = "a line edit emptied and a label changed on Return, on the screen";
            const std::string label = "a label changed on Return, on the screen";
            const std::string returned = "Return after six numbers to chart drawn" + onScreen;
            const std::string stepped = "Spinner key to chart drawn (N − 1 to N)" + onScreen;
            rows.push_back({returned + ", N = 9,999", &f.returnAll, "N = 15", &f.return15, "ms"});
            rows.push_back({returned + ", N = 9,999", &f.returnAll, floor, &f.editAndLabel, "ms"});
            rows.push_back({returned + ", N = 15", &f.return15, floor, &f.editAndLabel, "ms"});
            rows.push_back({stepped + ", N = 9,999", &f.stepAll, "N = 15", &f.step15, "ms"});
            rows.push_back({stepped + ", N = 9,999", &f.stepAll, floor, &f.editAndLabel, "ms"});
            rows.push_back({stepped + ", N = 15", &f.step15, floor, &f.editAndLabel, "ms"});
            rows.push_back({"The floor: " + floor + " (two digits typed first), " + where, &f.editAndLabel,
                            "the label alone (its edit empty)", &f.label, "ms"});
        }
        // The map is ordered by its key, so the rows run from the smallest history to the largest.
        for (const auto& [n, program] : sized_) {
            const std::string size = std::to_string(n);
            rows.push_back({"Start to first paint, offscreen, " + size + " draws", &program.ms, "empty folder",
                            &sizedEmpty_.ms, "ms"});
            rows.push_back(
                {"Peak RSS, offscreen, " + size + " draws", &program.mib, "empty folder", &sizedEmpty_.mib, "MiB"});
        }
        // at() and not operator[], which could add an entry and so cannot be used in a const
        // method.
        for (int n : sizes_) {
            const std::string size = std::to_string(n);
            rows.push_back({"Load kvr.dat (storage), " + size + " draws", &load_.at(n), "reading its bytes",
                            &readBytes_.at(n), "ms"});
            rows.push_back({"Save kvr.dat at close (Form1), " + size + " draws", &save_.at(n),
                            "the parsed draws formatted into one buffer, written with QSaveFile", &writeBytes_.at(n),
                            "ms"});
        }
        for (int n : listSizes_) {
            const std::string list = "History list (FixedRowView), " + Thousands(n) + " draws, ";
            const std::string qt = "QListView with uniform item sizes, the same rows";
            // References into the map, not copies: the rows keep the addresses of these samples
            // beyond this loop.
            const ListFigures& ours = fixedRows_.at(n);
            const ListFigures& theirs = qtList_.at(n);
            rows.push_back(
                {list + "start: rows added, the newest shown, painted", &ours.start, qt, &theirs.start, "ms"});
            rows.push_back({list + "scroll from the top to the newest, painted", &ours.scrollToEnd, qt,
                            &theirs.scrollToEnd, "ms"});
            rows.push_back({list + "delete of the newest, painted", &ours.deleteLast, qt, &theirs.deleteLast, "ms"});
        }
        // Two baselines for each paste: another program fetching the same text, and the fetch
        // alone within this process, without the reading that follows.
        for (const auto& [lines, figures] : paste_) {
            const std::string figure = "Paste of " + Thousands(lines) + " CSV lines on Xvfb, read and offered against "
                + d + " draws";
            rows.push_back(
                {figure, &figures.paste, "xclip -o of the same text, spawn to exit", &figures.transfer, "ms"});
            rows.push_back(
                {figure, &figures.paste, "the clipboard's text alone, in the same process", &figures.text, "ms"});
        }
        // Only the larger size gets a row here; PrintTables sets it against the smaller one.
        const qsizetype largest = importSizes_.back();
        for (const auto& [name, bySize] : import_)
            rows.push_back(
                {"Import of " + SizeText(largest) + " (read, then what to offer against " + d + " draws): " + name,
                 &bySize.at(largest), "decoding the same bytes as UTF-8 and counting its lines",
                 &importFloor_.at(name).at(largest), "ms"});
        return rows;
    }

    // Works out everything from the medians and changes no sample, so it can be called before
    // CheckEveryFigure. Missing samples do not stop it: Format shows them as a dash.
    void PrintTables() const
    {
        std::printf("| Figure | Kivora median (min–max) | Baseline | Baseline median (min–max) | Ratio |\n");
        std::printf("|---|---|---|---|---|\n");
        // The ratio is the program's median over the baseline's, so 2.00× means twice the time or
        // memory of the baseline.
        for (const Row& row : Rows())
            std::printf("| %s | %s | %s | %s | %s× |\n", row.figure.c_str(), Cell(*row.kivora, row.unit).c_str(),
                        row.baseline.c_str(), Cell(*row.base, row.unit).c_str(),
                        Format(row.kivora->Median() / row.base->Median()).c_str());

        // Linear growth shows as a constant cost per draw down each column.
        // The start of a history with any draws also paints a chart with
        // bars, a fixed cost the empty start has not, so the added cost
        // since the row above is the one to read for growth.
        std::printf("\n| Draws | start − empty start, µs a draw | start, µs a draw added since the row above | "
                    "peak RSS − empty, bytes a draw | peak RSS, bytes a draw added since the row above | "
                    "load, ns a draw | save, ns a draw |\n|---|---|---|---|---|---|---|\n");
        // Before the first row stands the empty folder, so in that row the "added" columns equal
        // the ones that subtract the empty start. With medians of 50 ms empty, 52 ms at 1,000
        // draws and 70 ms at 10,000, the second row gives 20 × 1000 / 10000 = 2 µs a draw overall
        // and 18 × 1000 / 9000 = 2 µs a draw added.
        int before = 0;
        double msBefore = sizedEmpty_.ms.Median();
        double mibBefore = sizedEmpty_.mib.Median();
        for (const auto& [n, program] : sized_) {
            const double ms = program.ms.Median();
            const double mib = program.mib.Median();
            const double startUs = (ms - sizedEmpty_.ms.Median()) * 1000.0 / n;
            // The sizes are distinct keys in ascending order, so n − before is above zero. The
            // result may still be negative when noise makes the larger start the faster one.
            const double addedUs = (ms - msBefore) * 1000.0 / (n - before);
            // From MiB back to bytes, then spread over the draws.
            const double bytes = (mib - sizedEmpty_.mib.Median()) * 1024.0 * 1024.0 / n;
            const double addedBytes = (mib - mibBefore) * 1024.0 * 1024.0 / (n - before);
            // The factor 1e6 turns milliseconds into nanoseconds.
            std::printf("| %d | %s | %s | %s | %s | %s | %s |\n", n, Format(startUs).c_str(), Format(addedUs).c_str(),
                        Format(bytes).c_str(), Format(addedBytes).c_str(),
                        Format(load_.at(n).Median() * 1e6 / n).c_str(), Format(save_.at(n).Median() * 1e6 / n).c_str());
            // Moved on only after the row is printed, as its differences need the values of the
            // row above.
            before = n;
            msBefore = ms;
            mibBefore = mib;
        }
        // Linear reading shows as the same cost per byte at both sizes; a
        // reader that grew with the square of the input would show 16 times.
        // The floor's own growth is what the memory adds at the larger size.
        const qsizetype small = importSizes_.front(), large = importSizes_.back();
        // Milliseconds to nanoseconds a byte: 10.48576 ms for 1 MiB, which is 1,048,576 bytes,
        // gives 10 ns.
        const auto perByte = [](const Samples& ms, qsizetype size) { return ms.Median() * 1e6 / double(size); };
        std::printf("\n| Import text | %s, ns a byte | %s, ns a byte | growth a byte | floor %s, ns a byte | "
                    "floor %s, ns a byte | floor's growth a byte |\n|---|---|---|---|---|---|---|\n",
                    SizeText(small).c_str(), SizeText(large).c_str(), SizeText(small).c_str(), SizeText(large).c_str());
        for (const auto& [name, bySize] : import_) {
            const auto& floor = importFloor_.at(name);
            // In pairs, small then large: the import's two come first and the floor's after, so
            // ns[1] / ns[0] and ns[3] / ns[2] are the growths.
            const double ns[] = {perByte(bySize.at(small), small), perByte(bySize.at(large), large),
                                 perByte(floor.at(small), small), perByte(floor.at(large), large)};
            std::printf("| %s | %s | %s | %s× | %s | %s | %s× |\n", name.c_str(), Format(ns[0]).c_str(),
                        Format(ns[1]).c_str(), Format(ns[1] / ns[0]).c_str(), Format(ns[2]).c_str(),
                        Format(ns[3]).c_str(), Format(ns[3] / ns[2]).c_str());
        }
        std::printf("\n");
        // The same figures as in the table, per line: 50 ms for 10,000 lines are 5 µs a line.
        for (const auto& [lines, figures] : paste_)
            std::printf("Paste of %s lines: %s µs a line (xclip -o: %s µs a line).\n", Thousands(lines).c_str(),
                        Format(figures.paste.Median() * 1000.0 / lines).c_str(),
                        Format(figures.transfer.Median() * 1000.0 / lines).c_str());
        // The pairs hold copies of the vectors, which is what lets a const method sort them. They
        // count paint events, not time, and so are not part of Rows() or its check.
        for (auto [paints, what] : {std::pair{paintsInRefresh_, "a timed RefreshGraph at N = 9,999"},
                                    std::pair{paintsInReturn_, "the Return at N = 9,999, before the chart changed"}}) {
            std::sort(paints.begin(), paints.end());
            // An empty vector has no front() or back() to print. The element at size / 2 is the
            // true median for an odd count, which InProcessRuns() always gives.
            if (!paints.empty())
                std::printf("Paint events of the window inside %s: median %d (min %d, max %d).\n", what,
                            paints[paints.size() / 2], paints.front(), paints.back());
        }
        std::fflush(stdout);
    }

    // Goes through the same rows as the report, so a figure added to Rows() is checked without
    // further work. It names each sample set that is empty or holds a value that is not finite and
    // positive, and goes on to the end so that all are listed at once. No limit is applied to the
    // values.
    int CheckEveryFigure() const
    {
        int missing = 0;
        for (const Row& row : Rows())
            for (const auto& [samples, what] : {std::pair{row.kivora, row.figure}, std::pair{row.base, row.baseline}})
                if (!samples->Valid()) {
                    // A baseline shared by several rows is reported once for each of them; the
                    // row's figure in brackets tells which.
                    std::fprintf(stderr, "kivora_bench: no figure for \"%s\" (%s)\n", what.c_str(), row.figure.c_str());
                    ++missing;
                }
        return missing == 0 ? 0 : 1;
    }

    // Initialised before the other members, and read by the constructor to set them.
    Options o_;
    QString work_;
    int draws_;
    std::vector<int> sizes_;
    // By number of draws; the same bodies, in the same order, as in that folder's kvr.dat.
    std::map<int, std::vector<std::string>> bodies_;

    Program offscreenEmpty_, offscreenDraws_, bareOffscreen_, fontsOffscreen_;
    // The empty folder timed together with sized_; the growth figures subtract this one and not
    // offscreenEmpty_.
    Program sizedEmpty_;
    std::map<int, Program> sized_;
    // The three programs measured together on one X server, so comparable with each other.
    struct OnX {
        Program draws, bare, fonts;
    };
    std::map<bool, OnX> onX_; // by whether a window manager ran
    // One count for each in-process run, at N = 9,999 only.
    std::vector<int> paintsInRefresh_, paintsInReturn_;
    Samples refreshAll_, refresh15_, plainLoop_, plainLoopPumped_, countPart_, returnAll_, return15_, returnEmpty_,
        returnLabel_;
    // By number of draws, each figure next to its baseline: load and plain read, save and plain
    // write.
    std::map<int, Samples> load_, readBytes_, save_, writeBytes_;
    std::vector<int> listSizes_;
    std::map<int, ListFigures> fixedRows_, qtList_;
    std::vector<int> pasteLines_;
    std::map<int, PasteFigures> paste_;
    std::map<bool, ScreenFigures> screen_; // by whether a window manager ran
    std::vector<qsizetype> importSizes_;
    // By the text's name, then its size in bytes. Being ordered by name, the tables list the texts
    // alphabetically and not as ImportTexts gives them.
    std::map<std::string, std::map<qsizetype, Samples>> import_, importFloor_;
};

} // namespace

} // namespace kivora::bench

int main(int argc, char** argv)
{
    kivora::bench::Launcher::Start();
    // The in-process figures are measured offscreen, as the window tests run.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt picks its platform while this object is built, so the variable must be set by then. The
    // measured child processes get a QT_QPA_PLATFORM of their own in Starts().
    QApplication app(argc, argv);
    // The in-process figures open and close windows as they go, and closing the last one would
    // otherwise ask the application to quit between two figures.
    QApplication::setQuitOnLastWindowClosed(false);
    // Done before any window is made, so that the in-process windows find their fonts as the
    // program's do.
    kivora::toolkit::UseJapanese();

    QCommandLineParser parser;
    const QCommandLineOption quick(QStringLiteral("quick"), QStringLiteral("Each figure once, at small sizes."));
    const QCommandLineOption runs(QStringLiteral("runs"), QStringLiteral("Interleaved runs of each figure (11)."),
                                  QStringLiteral("n"), QStringLiteral("11"));
    const QCommandLineOption display(QStringLiteral("display"),
                                     QStringLiteral("X display for the on-screen start, e.g. :88 (else the first free "
                                                    "one)."),
                                     QStringLiteral("display"));
    parser.addHelpOption();
    parser.addOptions({quick, runs, display});
    // Ends the process itself for --help or an unknown option, so nothing below runs then.
    parser.process(app);

    kivora::bench::Options options;
    options.quick = parser.isSet(quick);
    // toInt() gives 0 for text that is no number, so that, a zero and a negative count all become
    // one run; without a run there would be no samples.
    options.runs = std::max(1, parser.value(runs).toInt());
    options.display = parser.value(display).toStdString();
    // The command line wins over the environment variable; with neither set the display stays
    // empty.
    if (options.display.empty())
        options.display = qEnvironmentVariable("KIVORA_TEST_DISPLAY").toStdString();

    // Holds all histories and saved files, and is removed with them when main returns. The
    // Benchmark is a temporary that ends with the return statement, before its folder goes.
    QTemporaryDir work;
    if (!work.isValid())
        return 1;
    return kivora::bench::Benchmark(options, work.path()).Run();
}
