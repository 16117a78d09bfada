/*
 * Measures how long an on-screen program takes from a key press to the drawing it causes, using a
 * private X server, synthetic XTEST keys and DAMAGE reports. MeasureOnScreen starts the server and
 * connects a Screen, then OnScreen launches two instances of the program and a bare label window
 * and drives them in rounds. A step settles its window first, so a timed key is not credited with
 * older drawing. The first failure is kept in error_, and later steps then return NaN until Run
 * gives up. FirstDrawings works apart from this, with its own connection and thread, stamping when
 * new windows of one size have been fully painted.
 */
#include "screen_figures.h"

#include "label_window.h"
#include "process.h"

#include "core/runtime.h"
#include "ui/toolkit/units.h"

#include <xcb/damage.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <poll.h>

#include <QDir>
#include <QFile>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace kivora::bench {

namespace {

constexpr xcb_keysym_t kReturn = 0xff0d, kTab = 0xff09, kShift = 0xffe1, kControl = 0xffe3, kAlt = 0xffe9, kUp = 0xff52,
                       kDown = 0xff54;
constexpr int kWaitMs = 5000;  // the longest any step may take
constexpr int kQuietMs = 40;   // no drawing for this long: the window has done what the keys asked
// Settle applies this only until the first drawing: with none, it returns after 300 ms; a drawing
// at 100 ms lets it return at 140 ms.
constexpr int kSettleMs = 300; // how long a key that draws nothing may still be drawing

// xcb hands out events and replies as malloc'ed blocks that the caller must free, so delete would
// be wrong here.
struct EventFree {
    void operator()(void* p) const { std::free(p); }
};
using Event = std::unique_ptr<xcb_generic_event_t, EventFree>;

// Takes over a reply that may be null when the request failed; callers test the pointer before
// they read it.
template <typename Reply>
std::unique_ptr<Reply, EventFree> Owned(Reply* reply)
{
    return std::unique_ptr<Reply, EventFree>(reply);
}

// One client of the X server: keys through XTEST, drawing read as DAMAGE
// reports of each window watched.
class Screen {
public:
    // A failure leaves error_ set and the object only partly filled, so the caller must look at
    // Error() before using anything else.
    explicit Screen(const std::string& display)
    {
        // xcb_connect returns a connection object even when it fails, which still has to be given
        // to xcb_disconnect; the destructor does so.
        c_ = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(c_)) {
            error_ = "cannot reach the X server on " + display;
            return;
        }
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        const xcb_query_extension_reply_t* damage = xcb_get_extension_data(c_, &xcb_damage_id);
        const xcb_query_extension_reply_t* test = xcb_get_extension_data(c_, &xcb_test_id);
        if (!damage || !damage->present || !test || !test->present) {
            error_ = "the X server has no DAMAGE or no XTEST";
            return;
        }
        // The server assigns extension event numbers at run time, so the code to compare with is
        // first_event plus the offset.
        damageEvent_ = damage->first_event + XCB_DAMAGE_NOTIFY;
        // A client must ask for the version before it uses the extension.
        std::free(xcb_damage_query_version_reply(c_, xcb_damage_query_version(c_, 1, 1), nullptr));
        std::free(xcb_test_get_version_reply(c_, xcb_test_get_version(c_, 2, 2), nullptr));
        // The 0 asks the server to create the atom if no client has named it yet, as may be the
        // case on a fresh server; 11 is the length of the name.
        const auto atom = Owned(xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, 11, "_NET_WM_PID"), nullptr));
        pidAtom_ = atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
        ReadKeyboardMap();
    }
    ~Screen()
    {
        if (c_)
            xcb_disconnect(c_);
    }
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    const std::string& Error() const { return error_; }

    // The mapped window of `size` that the process `pid` made; 0 after the wait.
    xcb_window_t FindWindow(pid_t pid, QSize size)
    {
        // Start-up gets four times the usual step limit, 20 s in all, since the process must load
        // before it has a window.
        const auto deadline = Clock::now() + std::chrono::milliseconds(4 * kWaitMs);
        while (Clock::now() < deadline) {
            // Depth 2 covers both layouts: the window directly under the root, or inside a frame
            // that a window manager has put around it.
            if (const xcb_window_t found = Search(root_, pid, size, 2))
                return found;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return 0;
    }

    // One report an operation that draws into the window (a raw report a
    // rectangle would have the server send a thousand for one repaint of
    // the chart, and the client pay for them): the report of a drawing into
    // an undamaged window, which is damaged again as soon as it is read.
    void Watch(xcb_window_t window)
    {
        const xcb_damage_damage_t damage = xcb_generate_id(c_);
        xcb_damage_create(c_, damage, window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
        // Kept so that PressUntilDrawn can clear the damage of every watched window before it
        // starts its clock.
        damages_.push_back(damage);
        xcb_flush(c_);
    }

    void Focus(xcb_window_t window)
    {
        // XTEST keys go to whichever window has the focus, so this must come before any typing.
        // The request is unchecked; an error would arrive as an event of type 0, which DrawnIn
        // ignores.
        xcb_set_input_focus(c_, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
        xcb_flush(c_);
    }

    void Key(xcb_keysym_t symbol, bool press)
    {
        // XTEST wants a keycode, not a symbol, hence the lookup; the time XCB_CURRENT_TIME asks
        // for no delay.
        xcb_test_fake_input(c_, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, Keycode(symbol), XCB_CURRENT_TIME, XCB_NONE, 0,
                            0, 0);
        xcb_flush(c_);
    }
    void Tap(xcb_keysym_t symbol)
    {
        Key(symbol, true);
        Key(symbol, false);
    }
    // The modifier is pressed before and released after the tap, since the server applies the
    // modifiers that are down when the key arrives.
    void Chord(xcb_keysym_t modifier, xcb_keysym_t symbol)
    {
        Key(modifier, true);
        Tap(symbol);
        Key(modifier, false);
    }
    void Type(const std::string& text)
    {
        // Latin-1 characters are their own keysyms, '1' being 0x31. The cast through unsigned char
        // keeps a byte above 127 from turning into a huge number by sign extension. No Shift is
        // sent, so the text must consist of unshifted characters.
        for (char ch : text)
            Tap(xcb_keysym_t(static_cast<unsigned char>(ch)));
    }

    // Waits until the window has drawn (within kSettleMs) and then drawn
    // nothing for kQuietMs; false when it kept drawing for kWaitMs.
    bool Settle(xcb_window_t window)
    {
        const auto start = Clock::now();
        // Set back by kQuietMs so that the first wait below ends at 260 + 40 = 300 ms, while each
        // drawing seen restarts a wait of just 40 ms.
        auto quietFrom = start + std::chrono::milliseconds(kSettleMs - kQuietMs);
        const auto deadline = start + std::chrono::milliseconds(kWaitMs);
        for (;;) {
            // The deadline caps the wait, so a window that never stops drawing cannot hold the
            // loop for longer than kWaitMs.
            const auto until = std::min(quietFrom + std::chrono::milliseconds(kQuietMs), deadline);
            const Event event = NextEvent(until);
            if (!event)
                return Clock::now() < deadline;
            // The empty rectangle means anywhere in the window. Events of other windows are
            // consumed here but do not prolong the wait.
            if (DrawnIn(event.get(), window, {}))
                quietFrom = Clock::now();
        }
    }

    // Sends the key's press and returns the milliseconds until the server
    // reported the first drawing of `window` that meets `area`; NaN when none
    // came within kWaitMs. The release follows.
    double PressUntilDrawn(xcb_keysym_t symbol, xcb_window_t window, const QRect& area)
    {
        // At the non-empty level a window that is still damaged sends no report for further
        // drawing, so leftover damage would hide the very drawing to be timed.
        for (const xcb_damage_damage_t damage : damages_)
            xcb_damage_subtract(c_, damage, XCB_NONE, XCB_NONE);
        // Waiting for any reply forces the server to have handled the requests above, and brings
        // the events sent before it into xcb's queue.
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); // all of it done
        // Throws away reports from before the press; one left in the queue would be taken for the
        // answer and give a time near zero.
        while (const Event event{xcb_poll_for_event(c_)}) {
        }
        // Taken before the press is sent, so the figure includes the request's way to the server
        // and the report's way back.
        const auto start = Clock::now();
        Key(symbol, true);
        double ms = NAN;
        const auto deadline = start + std::chrono::milliseconds(kWaitMs);
        while (const Event event = NextEvent(deadline))
            if (DrawnIn(event.get(), window, area)) {
                ms = MsSince(start);
                break;
            }
        // Sent after a timeout too, as a key left down would go on repeating into the steps that
        // follow.
        Key(symbol, false);
        return ms;
    }

    // The pixels of `area` of the window as the server's screen holds them.
    QByteArray Pixels(xcb_window_t window, const QRect& area)
    {
        // The area is relative to the window and ~0u selects all planes. The request fails when
        // the window is not viewable or the area reaches outside it, and the result is then empty.
        const auto image = Owned(xcb_get_image_reply(
            c_,
            xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, std::int16_t(area.x()), std::int16_t(area.y()),
                          std::uint16_t(area.width()), std::uint16_t(area.height()), ~0u),
            nullptr));
        if (!image)
            return {};
        // This constructor copies the bytes, which is needed because the reply is freed on return.
        return QByteArray(reinterpret_cast<const char*>(xcb_get_image_data(image.get())),
                          xcb_get_image_data_length(image.get()));
    }

private:
    void ReadKeyboardMap()
    {
        const xcb_setup_t* setup = xcb_get_setup(c_);
        minKeycode_ = setup->min_keycode;
        const auto map = Owned(xcb_get_keyboard_mapping_reply(
            c_,
            xcb_get_keyboard_mapping(c_, setup->min_keycode, std::uint8_t(setup->max_keycode - setup->min_keycode + 1)),
            nullptr));
        if (!map) {
            error_ = "no keyboard map";
            return;
        }
        perKeycode_ = map->keysyms_per_keycode;
        const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(map.get());
        // The table is flat, with perKeycode_ symbols for each keycode in turn, starting at
        // minKeycode_. It is copied because the reply that holds it is freed here.
        symbols_.assign(symbols, symbols + xcb_get_keyboard_mapping_keysyms_length(map.get()));
    }

    // The key whose first (unshifted) symbol it is.
    xcb_keycode_t Keycode(xcb_keysym_t symbol) const
    {
        // Visits only the first symbol of each keycode: with 7 per keycode and a minimum of 8, a
        // match at index 14 is keycode 8 + 14 / 7 = 10. The test of perKeycode_ prevents an
        // endless loop when there is no map.
        for (std::size_t i = 0; perKeycode_ > 0 && i < symbols_.size(); i += perKeycode_)
            if (symbols_[i] == symbol)
                return xcb_keycode_t(minKeycode_ + i / perKeycode_);
        return 0;
    }

    // Depth-first over the window tree, asking the server anew each time because windows come and
    // go while a program starts. With depth 2 it looks at the children of parent and at their
    // children, no deeper.
    xcb_window_t Search(xcb_window_t parent, pid_t pid, QSize size, int depth)
    {
        // A window can vanish between being listed and being asked about; that ends only this
        // branch, and the caller's loop goes on.
        const auto tree = Owned(xcb_query_tree_reply(c_, xcb_query_tree(c_, parent), nullptr));
        if (!tree)
            return 0;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            const xcb_window_t w = children[i];
            const auto property = Owned(
                xcb_get_property_reply(c_, xcb_get_property(c_, 0, w, pidAtom_, XCB_ATOM_CARDINAL, 0, 1), nullptr));
            // One 32-bit value is requested, so a length other than 4 bytes means the property is
            // absent or of another form and must not be read.
            const bool ours = property && xcb_get_property_value_length(property.get()) == 4
                && *static_cast<const std::uint32_t*>(xcb_get_property_value(property.get())) == std::uint32_t(pid);
            // A process may own several windows that carry its pid, so the size and the map state
            // decide. Viewable also requires every ancestor to be mapped, which a window in a
            // still unmapped frame does not meet.
            if (ours) {
                const auto attributes = Owned(
                    xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, w), nullptr));
                const auto geometry = Owned(xcb_get_geometry_reply(c_, xcb_get_geometry(c_, w), nullptr));
                if (attributes && geometry && attributes->map_state == XCB_MAP_STATE_VIEWABLE
                    && geometry->width == size.width() && geometry->height == size.height())
                    return w;
            }
            if (depth > 1)
                if (const xcb_window_t found = Search(w, pid, size, depth - 1))
                    return found;
        }
        return 0;
    }

    // The next event before the deadline; none when the time ran out.
    Event NextEvent(Clock::time_point deadline)
    {
        for (;;) {
            // The queue is looked at before the clock and the socket: events that xcb has already
            // read no longer make the socket readable, so polling first could sleep on a waiting
            // event.
            if (Event event{xcb_poll_for_event(c_)}) {
                // The top bit only marks events sent by another client, so it is masked off before
                // the comparison.
                if ((event->response_type & 0x7f) == damageEvent_) {
                    const auto* report = reinterpret_cast<const xcb_damage_notify_event_t*>(event.get());
                    xcb_damage_subtract(c_, report->damage, XCB_NONE, XCB_NONE); // the next drawing reports again
                    xcb_flush(c_);
                }
                return event;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0 || xcb_connection_has_error(c_))
                return nullptr;
            pollfd readable{xcb_get_file_descriptor(c_), POLLIN, 0};
            // The milliseconds left were rounded down, so one is added: with 3.7 ms to go, left is
            // 3 and the wait 4. Without it the loop would wake early and go round again.
            poll(&readable, 1, int(left) + 1);
        }
    }

    // A report of drawing in `window`, anywhere when `area` is empty.
    bool DrawnIn(const xcb_generic_event_t* event, xcb_window_t window, const QRect& area) const
    {
        if ((event->response_type & 0x7f) != damageEvent_)
            return false;
        const auto* damage = reinterpret_cast<const xcb_damage_notify_event_t*>(event);
        // The drawable is compared first because all watched windows report over the same
        // connection.
        return damage->drawable == window
            && (area.isEmpty()
                || area.intersects(QRect(damage->area.x, damage->area.y, damage->area.width, damage->area.height)));
    }

    xcb_connection_t* c_ = nullptr;
    xcb_window_t root_ = 0;
    std::uint8_t damageEvent_ = 0;
    xcb_atom_t pidAtom_ = XCB_ATOM_NONE;
    xcb_keycode_t minKeycode_ = 0;
    // Stays 0 until the keyboard map has been read; Keycode then finds nothing.
    std::size_t perKeycode_ = 0;
    std::vector<xcb_keysym_t> symbols_;
    std::vector<xcb_damage_damage_t> damages_;
    std::string error_;
};

// A program left running on the server, ended when this goes away.
struct Running {
    pid_t pid = -1;
    xcb_window_t window = 0;
    Running() = default;
    // A copy would end the same process a second time.
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;
    ~Running() { StopChild(pid); }
};

// Keeps references to the setup and the screen and a pointer to the figures, so all three must
// outlive it.
class OnScreen {
public:
    OnScreen(const ScreenSetup& setup, Screen& screen, ScreenFigures* figures)
        : setup_(setup), screen_(screen), figures_(figures)
    {
    }

    bool Run(std::string* error)
    {
        Environment env = NeutralEnvironment();
        env.push_back("DISPLAY=" + setup_.display);
        // Forces Qt onto X11, since the keys and the drawing reports exist only on that server.
        env.push_back("QT_QPA_PLATFORM=xcb");
        // Side by side, so that no window covers another's drawing.
        if (!StartKivora(&at15_, 15, 0, 0, env) || !StartKivora(&atAll_, setup_.draws, 800, 0, env)
            || !StartLabel(0, 520, env)) {
            *error = error_;
            return false;
        }
        // One untimed run of each first: the first key of a process pays for what it loads.
        for (int r = 0; r <= setup_.runs; ++r) {
            Samples* into[] = {&figures_->return15,     &figures_->returnAll, &figures_->label,
                               &figures_->editAndLabel, &figures_->step15,    &figures_->stepAll};
            // Elements in braces are evaluated from left to right, so the measurements run in this
            // order, and ms[i] belongs to into[i]. The order of both lists must be changed
            // together.
            const double ms[] = {TimeReturn(at15_), TimeReturn(atAll_), TimeLabel(""),
                                 TimeLabel("12"),   TimeStep(at15_),    TimeStep(atAll_)};
            // Checked before anything is added, so a round that failed part way leaves no samples
            // behind.
            if (!error_.empty()) {
                *error = error_;
                return false;
            }
            // Round 0 is the untimed one: with runs at 20 the loop makes 21 rounds and keeps 20
            // samples of each figure.
            if (r > 0)
                for (std::size_t i = 0; i < std::size(ms); ++i)
                    into[i]->Add(ms[i]);
        }
        return true;
    }

private:
    bool StartKivora(Running* program, int tallyCount, int x, int y, const Environment& env)
    {
        const QString folder = setup_.work + QStringLiteral("/screen-%1").arg(tallyCount);
        // The window's position is written in twips, hence the factor on the pixel coordinates.
        const QString settings = QStringLiteral("0,%1,%2,%3,7,FF8080\r\n")
                                     .arg(x * toolkit::kTwipsPerPixel)
                                     .arg(y * toolkit::kTwipsPerPixel)
                                     .arg(tallyCount);
        // QFile::copy does not overwrite, so a kvr.dat left by an earlier run would make the copy
        // below fail. Each instance gets its own copy, so the draws it adds and undoes do not
        // touch setup_.history.
        QDir(folder).removeRecursively();
        if (!QDir().mkpath(folder) || !QFile::copy(setup_.history, folder + QStringLiteral("/kvr.dat"))
            || !WriteFile(folder + QStringLiteral("/kvr.ini"), settings.toLatin1()))
            return Failed("cannot make the folder " + folder.toStdString());
        program->pid = StartChild({KIVORA_PROGRAM, "--data-dir", folder.toStdString()}, env);
        return Found(program, "kivora");
    }

    bool StartLabel(int x, int y, const Environment& env)
    {
        label_.pid = StartChild({KIVORA_LABEL_WINDOW, std::to_string(x), std::to_string(y)}, env);
        return Found(&label_, "bench_label_window");
    }

    bool Found(Running* program, const std::string& name)
    {
        if (program->pid < 0)
            return Failed("cannot start " + name);
        // Both kinds of program are searched for by the same size, so their windows must match
        // kLabelWindowSize exactly.
        program->window = screen_.FindWindow(program->pid, kLabelWindowSize);
        if (!program->window)
            return Failed(name + "'s window did not come up on " + setup_.display);
        // Must precede the settling, which learns of drawing only through the damage object
        // created here.
        screen_.Watch(program->window);
        return Settled(*program, "its first paint");
    }

    bool Settled(const Running& program, const std::string& what)
    {
        return screen_.Settle(program.window) || Failed("the window kept drawing after " + what);
    }

    bool Failed(const std::string& why)
    {
        // Only the first reason is kept, since later ones tend to follow from it. The return value
        // is always false, so that callers can return the call itself or chain it with ||.
        if (error_.empty())
            error_ = why + (setup_.windowManager ? " (Xvfb + openbox)" : " (Xvfb)");
        return false;
    }

    // Six numbers typed into the boxes, then Return until the chart is
    // drawn; the draw is undone again from the history list (Ctrl+Z), which
    // must give the same chart back.
    double TimeReturn(const Running& p)
    {
        if (!error_.empty())
            return NAN;
        // This focuses the window only; within it, the first number box must already have the
        // keyboard. The last keys of this method and of TimeStep put it back there for the next
        // round.
        screen_.Focus(p.window);
        if (!Settled(p, "the focus came"))
            return NAN;
        std::string digits;
        for (int number : kTyped)
            digits += FormatTwoDigits(number);
        screen_.Type(digits);
        // The typing must have finished drawing before the picture is taken, or its drawing could
        // be mistaken for that of the Return.
        if (!Settled(p, "typing"))
            return NAN;
        const QByteArray before = screen_.Pixels(p.window, setup_.chart);
        const double ms = screen_.PressUntilDrawn(kReturn, p.window, setup_.chart);
        if (!Settled(p, "the Return"))
            return NAN;
        // Guards the figure: a drawing that touched the chart area without changing it would have
        // stopped the clock too. The steps after a failure still run, but Run discards the round.
        if (screen_.Pixels(p.window, setup_.chart) == before)
            Failed("the chart did not change on Return");
        screen_.Chord(kShift, kTab); // from the first box back to the history list
        if (!Settled(p, "Shift+Tab"))
            return NAN;
        // Undoing the draw lets each round start from the same history, so the samples stay
        // comparable.
        screen_.Chord(kControl, 'z');
        if (!Settled(p, "Ctrl+Z"))
            return NAN;
        if (screen_.Pixels(p.window, setup_.chart) != before)
            Failed("Ctrl+Z in the history list did not give the chart back");
        screen_.Tap(kTab); // to the first box again
        return Settled(p, "Tab") ? ms : NAN;
    }

    // The spinner steps N down and, timed, up again until the chart is drawn.
    double TimeStep(const Running& p)
    {
        if (!error_.empty())
            return NAN;
        screen_.Focus(p.window);
        if (!Settled(p, "the focus came"))
            return NAN;
        screen_.Chord(kAlt, 't'); // the tally-count box
        screen_.Tap(kTab);        // its spinner
        if (!Settled(p, "Alt+T and Tab"))
            return NAN;
        const QByteArray before = screen_.Pixels(p.window, setup_.chart);
        // The untimed step down makes room for the timed step up, which must end at the chart the
        // round began with and so can be checked against it.
        screen_.Tap(kDown);
        if (!Settled(p, "the step down"))
            return NAN;
        if (screen_.Pixels(p.window, setup_.chart) == before)
            Failed("the spinner's step down did not change the chart");
        const double ms = screen_.PressUntilDrawn(kUp, p.window, setup_.chart);
        if (!Settled(p, "the step up"))
            return NAN;
        if (screen_.Pixels(p.window, setup_.chart) != before)
            Failed("the spinner's step up did not give the chart back");
        screen_.Chord(kShift, kTab); // the box again, whose Return goes back to the first number box
        screen_.Tap(kReturn);
        return Settled(p, "Shift+Tab and Return") ? ms : NAN;
    }

    // Return in the floor's line edit after `typed` until the label is drawn.
    double TimeLabel(const std::string& typed)
    {
        if (!error_.empty())
            return NAN;
        screen_.Focus(label_.window);
        if (!Settled(label_, "the focus came"))
            return NAN;
        if (!typed.empty()) {
            screen_.Type(typed);
            if (!Settled(label_, "typing"))
                return NAN;
        }
        // Taken after the typing, so it shows the text that the Return is expected to clear.
        const QByteArray edit = screen_.Pixels(label_.window, kLabelWindowEdit);
        const QByteArray before = screen_.Pixels(label_.window, kLabelWindowLabel);
        // Only the label's rectangle counts, so a redraw of the line edit alone does not stop the
        // clock.
        const double ms = screen_.PressUntilDrawn(kReturn, label_.window, kLabelWindowLabel);
        if (!Settled(label_, "the Return"))
            return NAN;
        if (screen_.Pixels(label_.window, kLabelWindowLabel) == before)
            Failed("the floor's label did not change on Return");
        // With nothing typed the line edit is empty before and after, so there is no change to
        // demand.
        if (!typed.empty() && screen_.Pixels(label_.window, kLabelWindowEdit) == edit)
            Failed("the floor's Return did not empty its line edit");
        return ms;
    }

    const ScreenSetup& setup_;
    Screen& screen_;
    ScreenFigures* figures_;
    Running at15_, atAll_, label_;
    std::string error_;
};

} // namespace

// Lives on the heap behind state_, so the reference held by the reader thread stays valid. Once
// that thread runs, the connection is its alone until it has been joined.
struct FirstDrawings::State {
    xcb_connection_t* c = nullptr;
    std::uint8_t damageEvent = 0;
    QSize size;
    std::mutex mutex;
    std::condition_variable changed;
    struct Seen {
        xcb_window_t window;
        long long createdNs;
        long long drawnNs; // once the drawings since its creation have covered all of it
        // The bounding rectangle of the areas reported so far, not an exact region.
        QRect drawn;
    };
    std::vector<Seen> seen; // guarded by mutex
    // Atomic because the destructor sets it while the reader tests it, without the mutex.
    std::atomic<bool> stop{false};
    std::thread reader;

    // Must be the same clock as the spawnedNs given to FirstSince, as the two are compared and
    // subtracted.
    static long long Now()
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
    }

    void Read()
    {
        while (!stop) {
            pollfd readable{xcb_get_file_descriptor(c), POLLIN, 0};
            // The limit of 50 ms bounds how long the destructor waits for the thread to notice
            // stop.
            poll(&readable, 1, 50);
            while (const Event event{xcb_poll_for_event(c)}) {
                // Taken before any request or lock, so that neither adds to the time recorded.
                const long long now = Now();
                const std::uint8_t type = event->response_type & 0x7f;
                if (type == XCB_CREATE_NOTIFY) {
                    const auto* created = reinterpret_cast<const xcb_create_notify_event_t*>(event.get());
                    // Passes over windows that bypass the window manager, such as menus and
                    // tooltips, and those of another size.
                    if (created->override_redirect || created->width != size.width()
                        || created->height != size.height())
                        continue;
                    // Before the window can be mapped, let alone painted.
                    xcb_damage_create(c, xcb_generate_id(c), created->window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
                    xcb_flush(c);
                    // Locked only for the list, not during the X requests. The new window's first
                    // report cannot overtake this entry, because the same thread reads it later.
                    const std::lock_guard lock(mutex);
                    seen.push_back({created->window, now, -1, {}});
                } else if (type == damageEvent) {
                    const auto* damage = reinterpret_cast<const xcb_damage_notify_event_t*>(event.get());
                    xcb_damage_subtract(c, damage->damage, XCB_NONE, XCB_NONE); // the next drawing reports again
                    xcb_flush(c);
                    const QRect area(damage->area.x, damage->area.y, damage->area.width, damage->area.height);
                    const std::lock_guard lock(mutex);
                    for (Seen& s : seen)
                        if (s.window == damage->drawable && s.drawnNs < 0) {
                            // Painting may come in pieces: in an 800 x 500 window, a strip of 800
                            // x 100 at the top and then 800 x 400 below it unite to the full size,
                            // and the second one's time is recorded. After that the entry no
                            // longer changes.
                            s.drawn |= area;
                            if (s.drawn.contains(QRect(QPoint(0, 0), size)))
                                s.drawnNs = now;
                        }
                    changed.notify_all();
                }
            }
            // On a broken connection poll would return at once each time, and the loop would spin
            // until stop.
            if (xcb_connection_has_error(c))
                return;
        }
    }
};

FirstDrawings::FirstDrawings(const std::string& display, QSize size) : state_(std::make_unique<State>())
{
    State& s = *state_;
    s.size = size;
    s.c = xcb_connect(display.c_str(), nullptr);
    // On a failed connection there is nothing to ask, so both failures leave through the return
    // below with no reader started and Ok() false.
    const xcb_query_extension_reply_t* damage
        = xcb_connection_has_error(s.c) ? nullptr : xcb_get_extension_data(s.c, &xcb_damage_id);
    if (!damage || !damage->present)
        return;
    s.damageEvent = damage->first_event + XCB_DAMAGE_NOTIFY;
    std::free(xcb_damage_query_version_reply(s.c, xcb_damage_query_version(s.c, 1, 1), nullptr));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(s.c)).data->root;
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // Waits until the server has handled the request, so a window created under the root after
    // this constructor returns is sure to be reported.
    std::free(xcb_request_check(s.c, xcb_change_window_attributes_checked(s.c, root, XCB_CW_EVENT_MASK, &mask)));
    // Started last, because the thread reads size, damageEvent and c without a lock.
    s.reader = std::thread([&s] { s.Read(); });
}

FirstDrawings::~FirstDrawings()
{
    state_->stop = true;
    // The join must come before the disconnect, which frees the connection the reader is using.
    if (state_->reader.joinable())
        state_->reader.join();
    if (state_->c)
        xcb_disconnect(state_->c);
}

bool FirstDrawings::Ok() const
{
    // Tells that watching was started; it remains true if the reader has ended on a broken
    // connection.
    return state_->reader.joinable();
}

double FirstDrawings::FirstSince(long long spawnedNs, int waitMs)
{
    State& s = *state_;
    std::unique_lock lock(s.mutex);
    long long first = -1;
    // The condition is tested before the first wait, so a window painted before this call is found
    // at once. It runs with the mutex held and picks the earliest full paint among the windows
    // created since the spawn.
    s.changed.wait_for(lock, std::chrono::milliseconds(waitMs), [&] {
        for (const State::Seen& seen : s.seen)
            if (seen.createdNs >= spawnedNs && seen.drawnNs >= 0 && (first < 0 || seen.drawnNs < first))
                first = seen.drawnNs;
        return first >= 0;
    });
    // Drops windows from before this spawn so the list does not grow from child to child; those
    // created since stay until a call with a later spawn time.
    std::erase_if(s.seen, [&](const State::Seen& seen) { return seen.createdNs < spawnedNs; });
    // Nanoseconds to milliseconds: a paint 85,000,000 ns after the spawn gives 85.0.
    return first < 0 ? NAN : double(first - spawnedNs) / 1e6;
}

bool MeasureOnScreen(const ScreenSetup& setup, ScreenFigures* figures, std::string* error)
{
    // Declared first so that it is destroyed last: the programs end with the OnScreen temporary,
    // then the connection closes, then the server goes. The width holds the two instances placed
    // at x = 0 and x = 800.
    const XServer x(setup.display, setup.work.toStdString(), setup.windowManager, "1600x1000x24");
    if (!x.Ready()) {
        *error = x.Error();
        return false;
    }
    // The display asked for may be empty, leaving the choice to XServer, so the programs get a
    // copy of the setup with the one actually in use.
    ScreenSetup on = setup;
    on.display = x.Display();
    Screen screen(on.display);
    if (!screen.Error().empty()) {
        *error = screen.Error();
        return false;
    }
    return OnScreen(on, screen, figures).Run(error);
}

} // namespace kivora::bench
