/*
 * Starts child programs, times them, and brings up an Xvfb server with openbox when asked. After
 * Launcher::Start has forked a helper process, Launcher::Run sends it each command over one pipe
 * and reads the result from another; without the helper, Run does the timing in the calling
 * process. Either way RunTimed does the work. Call Start while the process is still small, since
 * Linux can count the spawning process's memory in a child's peak. The messages carry no ids and
 * the pipe ends are shared globals, so calls to Run must not overlap.
 */
#include "process.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <thread>

extern char** environ;

namespace kivora::bench {

namespace {

using Clock = std::chrono::steady_clock;

// The pointers lead into the strings' own buffers, so the vector passed in must outlive the result
// and stay unchanged.
std::vector<char*> Pointers(const std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (const std::string& s : strings)
        pointers.push_back(const_cast<char*>(s.c_str()));
    // The spawn call finds the end of argv and envp by this null.
    pointers.push_back(nullptr);
    return pointers;
}

// stdin from /dev/null, stdout and stderr to output (/dev/null when empty)
// or to outputFd when given, and when given, extraFd as the child's fd 3.
pid_t Spawn(const std::vector<std::string>& argv, const Environment& env, const std::string& output,
            int extraFd = -1, int outputFd = -1)
{
    // The actions run in the child in the order they are added here.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // O_APPEND below adds to a log that exists already instead of cutting it.
    const char* out = output.empty() ? "/dev/null" : output.c_str();
    if (outputFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, outputFd, 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, out, O_WRONLY | O_CREAT | O_APPEND, 0644);
    // Copies whatever fd 1 is by now, so it must come after the action that sets fd 1.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (extraFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, extraFd, 3);
    pid_t pid = -1;
    std::vector<char*> args = Pointers(argv);
    std::vector<char*> envp = Pointers(env);
    // The result is an error number, 0 for success, and pid means something only on success.
    const int failed = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : pid;
}

// Asks the child to end and reaps it, with no time limit. Zero and negative pids must not reach
// kill(), where 0 means the whole process group and -1 every process it may signal.
void Stop(pid_t pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
}

// xprop's output for the root window (empty when the server does not answer).
std::string RootProperty(const std::string& display, const std::string& property)
{
    const std::string command = "DISPLAY=" + display + " xprop -root " + property + " 2>/dev/null";
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe))
            text += buffer;
        pclose(pipe);
    }
    return text;
}

template <typename Condition>
bool WaitFor(int timeoutMs, Condition condition)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < deadline) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // One last look, for a condition that came true during the final sleep.
    return condition();
}

} // namespace

// Leaves out the variables that pick a display, so a caller can append its own DISPLAY or
// QT_QPA_PLATFORM without making a second entry of that name.
Environment NeutralEnvironment()
{
    Environment env;
    for (char** entry = environ; *entry; ++entry) {
        const std::string item = *entry;
        const std::string name = item.substr(0, item.find('='));
        if (name != "DISPLAY" && name != "QT_QPA_PLATFORM" && name != "WAYLAND_DISPLAY" && name != "XAUTHORITY")
            env.push_back(item);
    }
    return env;
}

pid_t StartChild(const std::vector<std::string>& argv, const Environment& env, const std::string& output)
{
    return Spawn(argv, env, output);
}

void StopChild(pid_t pid)
{
    Stop(pid);
}

// The steady clock's time that a child wrote as "kivora-ready <ns>" into
// its output, in milliseconds since start; NaN when it wrote none.
double ReadyMs(int output, Clock::time_point start)
{
    std::string text(1 << 16, '\0');
    // pread from offset 0, because the child shares this file's offset and its writes have moved
    // it to the end. Only the first 64 KiB are searched.
    const ssize_t n = pread(output, text.data(), text.size(), 0);
    text.resize(n > 0 ? std::size_t(n) : 0);
    const std::size_t at = text.find("kivora-ready ");
    if (at == std::string::npos)
        return NAN;
    // 13 is the length of "kivora-ready ", so the digits start there.
    const long long ns = std::atoll(text.c_str() + at + 13);
    // On Linux the steady clock is the same for all processes, so the two times can be subtracted:
    // 5250000000 ns against a start of 5000000000 ns gives 250 ms.
    const long long startNs = std::chrono::duration_cast<std::chrono::nanoseconds>(start.time_since_epoch()).count();
    return double(ns - startNs) / 1e6;
}

ChildRun RunTimed(const std::vector<std::string>& argv, const Environment& env, int timeoutMs)
{
    ChildRun run;
    // The output in memory: read once the child has ended, never blocking it.
    const int output = int(syscall(SYS_memfd_create, "child-output", 0u));
    // Taken before the spawn, so the time includes starting the program.
    const auto start = Clock::now();
    run.spawnedNs = std::chrono::duration_cast<std::chrono::nanoseconds>(start.time_since_epoch()).count();
    const pid_t pid = Spawn(argv, env, {}, -1, output);
    if (pid < 0) {
        if (output >= 0)
            close(output);
        run.error = "cannot start " + argv[0];
        return run;
    }
    // A pidfd lets poll() wait for the exit with a timeout and no polling
    // loop; where there is none (under valgrind), a loop every 0.1 ms.
    int status = 0;
    rusage usage{};
    bool exited = false;
    const int pidfd = int(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd >= 0) {
        pollfd waitFor{pidfd, POLLIN, 0};
        exited = poll(&waitFor, 1, timeoutMs) == 1;
        close(pidfd);
    } else {
        const auto deadline = start + std::chrono::milliseconds(timeoutMs);
        while (!(exited = wait4(pid, &status, WNOHANG, &usage) == pid) && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    if (!exited)
        kill(pid, SIGKILL);
    // The loop's wait4 has already reaped a child it saw end. The pidfd only tells of the end, and
    // a killed child is still to be reaped; both need this call for the status and the usage.
    if (pidfd >= 0 || !exited)
        wait4(pid, &status, 0, &usage);
    // Taken before the output is read, so that reading is not timed.
    run.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (output >= 0) {
        run.readyMs = ReadyMs(output, start);
        close(output);
    }
    run.peakMiB = double(usage.ru_maxrss) / 1024.0; // KiB on Linux
    // A child that ran out of time is not ok, whatever status it left.
    run.ok = exited && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // The status is shown raw: exit code 2 reads 512, and death by signal 9 reads 9.
    if (!exited)
        run.error = argv[0] + " did not end within " + std::to_string(timeoutMs) + " ms";
    else if (!run.ok)
        run.error = argv[0] + " failed (wait status " + std::to_string(status) + ")";
    return run;
}

namespace {

// Both stay -1 until Start has a helper running; Run takes a negative g_toLauncher to mean there
// is none.
int g_toLauncher = -1;
int g_fromLauncher = -1;

// A pipe may take only part of a long message at once, hence the loop.
bool WriteAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

// False also when the other end has closed, which is how each side learns that its partner is
// gone.
bool ReadAll(int fd, void* into, std::size_t size)
{
    auto* bytes = static_cast<char*>(into);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = read(fd, bytes + done, size - done);
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

// A message is a count, then that many length-prefixed strings.
bool SendStrings(int fd, const std::vector<std::string>& strings)
{
    // Sizes are 8 bytes in the machine's own order, as both ends are the same program. {"ab", "c"}
    // makes 8 + (8 + 2) + (8 + 1) = 27 bytes.
    std::string message;
    auto put = [&message](std::uint64_t n) { message.append(reinterpret_cast<const char*>(&n), sizeof n); };
    put(strings.size());
    for (const std::string& s : strings) {
        put(s.size());
        message += s;
    }
    return WriteAll(fd, message);
}

// On false, the vector may hold the strings read so far.
bool ReceiveStrings(int fd, std::vector<std::string>* strings)
{
    std::uint64_t count = 0;
    if (!ReadAll(fd, &count, sizeof count))
        return false;
    strings->clear();
    for (std::uint64_t i = 0; i < count; ++i) {
        std::uint64_t size = 0;
        if (!ReadAll(fd, &size, sizeof size))
            return false;
        std::string s(size, '\0');
        if (size && !ReadAll(fd, s.data(), size))
            return false;
        strings->push_back(std::move(s));
    }
    return true;
}

// Request: timeout, argv, env. Answer: ok, ms, peak, error, ready, spawned.
[[noreturn]] void ServeLaunches(int requests, int answers)
{
    // Every program it times runs on one core, the first this process may
    // use: on a shared machine the cores' speeds differ from one moment to
    // the next, and a program and its floor spawned one after the other
    // would each keep to a core of their own for a while.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &allowed)) {
                // Children inherit this mask, so pinning the helper pins every program it spawns.
                cpu_set_t one;
                CPU_ZERO(&one);
                CPU_SET(cpu, &one);
                (void)sched_setaffinity(0, sizeof one, &one);
                break;
            }
    for (;;) {
        // The helper ends when the requests pipe closes. It uses _exit, since the forked copy must
        // not run the exit handlers or flush the buffers it got from its parent.
        std::vector<std::string> timeout, argv, env;
        if (!ReceiveStrings(requests, &timeout) || !ReceiveStrings(requests, &argv) || !ReceiveStrings(requests, &env)
            || timeout.size() != 1 || argv.empty())
            _exit(0);
        const ChildRun run = RunTimed(argv, env, std::stoi(timeout[0]));
        // A NaN readyMs travels as the text "nan", which std::stod in Run turns back into NaN.
        if (!SendStrings(answers, {run.ok ? "1" : "0", std::to_string(run.ms), std::to_string(run.peakMiB), run.error,
                                   std::to_string(run.readyMs), std::to_string(run.spawnedNs)}))
            _exit(0);
    }
}

} // namespace

void Launcher::Start()
{
    int requests[2], answers[2];
    if (pipe(requests) != 0 || pipe(answers) != 0)
        return;
    const pid_t pid = fork();
    if (pid == 0) {
        // Were the helper to keep its copy of the write end, it would never see the pipe close
        // when the main process is gone.
        close(requests[1]);
        close(answers[0]);
        ServeLaunches(requests[0], answers[1]);
    }
    close(requests[0]);
    close(answers[1]);
    // The globals are left at -1, so Run falls back to timing in this process.
    if (pid < 0) {
        close(requests[1]);
        close(answers[0]);
        return;
    }
    g_toLauncher = requests[1];
    g_fromLauncher = answers[0];
}

ChildRun Launcher::Run(const std::vector<std::string>& argv, const Environment& env, int timeoutMs)
{
    if (g_toLauncher < 0)
        return RunTimed(argv, env, timeoutMs); // no launcher: the peaks may read high
    // The messages go out in the order ServeLaunches reads them, and the answer's six fields are
    // taken by position, so both sides must change together.
    std::vector<std::string> answer;
    ChildRun run;
    if (!SendStrings(g_toLauncher, {std::to_string(timeoutMs)}) || !SendStrings(g_toLauncher, argv)
        || !SendStrings(g_toLauncher, env) || !ReceiveStrings(g_fromLauncher, &answer) || answer.size() != 6) {
        run.error = "the launcher is gone";
        return run;
    }
    run.ok = answer[0] == "1";
    run.ms = std::stod(answer[1]);
    run.peakMiB = std::stod(answer[2]);
    run.error = answer[3];
    run.readyMs = std::stod(answer[4]);
    run.spawnedNs = std::stoll(answer[5]);
    return run;
}

// Nothing is thrown for a server that fails to start: error_ is set and the constructor returns
// early.
XServer::XServer(const std::string& display, const std::string& workFolder, bool windowManager,
                 const std::string& screenSize)
{
    const Environment env = NeutralEnvironment();
    // -noreset keeps the server from resetting when its last client leaves, as each short xprop
    // call may be.
    const std::vector<std::string> screen = {"-screen", "0", screenSize, "-nolisten", "tcp", "-noreset"};
    // For display ":99" the colon is cut and /tmp/.X99-lock is looked for. With no display given,
    // Xvfb picks the number and writes it to the pipe.
    if (!display.empty()) {
        // Else our clients would reach a server already there and take it for ours.
        if (access(("/tmp/.X" + display.substr(1) + "-lock").c_str(), F_OK) == 0) {
            error_ = "display " + display + " is in use already";
            return;
        }
        std::vector<std::string> argv = {"Xvfb", display};
        argv.insert(argv.end(), screen.begin(), screen.end());
        server_ = Spawn(argv, env, workFolder + "/xvfb.log");
        display_ = display;
    } else {
        int fds[2];
        if (pipe(fds) != 0) {
            error_ = "no pipe for Xvfb";
            return;
        }
        std::vector<std::string> argv = {"Xvfb", "-displayfd", "3"};
        argv.insert(argv.end(), screen.begin(), screen.end());
        server_ = Spawn(argv, env, workFolder + "/xvfb.log", fds[1]);
        // With this copy closed, an Xvfb that dies early ends the poll at once instead of after 10
        // s; the read then gets nothing and display_ stays empty.
        close(fds[1]);
        pollfd readable{fds[0], POLLIN, 0};
        // One byte is kept for the closing zero; atoi stops at the newline, so "99\n" gives ":99".
        char number[16] = {};
        if (server_ > 0 && poll(&readable, 1, 10000) == 1 && read(fds[0], number, sizeof number - 1) > 0)
            display_ = ":" + std::to_string(std::atoi(number));
        close(fds[0]);
    }
    // The property need not exist: any reply from xprop shows that the server answers.
    if (server_ < 0 || display_.empty()
        || !WaitFor(10000, [this] { return !RootProperty(display_, "_NET_NONEXISTENT").empty(); })) {
        error_ = "Xvfb did not start (see " + workFolder + "/xvfb.log)";
        return;
    }
    if (!windowManager)
        return;

    // Folders of its own keep the user's openbox settings and cache out of the measurement.
    Environment wmEnv = env;
    mkdir((workFolder + "/wm-config").c_str(), 0755);
    mkdir((workFolder + "/wm-cache").c_str(), 0755);
    wmEnv.push_back("DISPLAY=" + display_);
    wmEnv.push_back("XDG_CONFIG_HOME=" + workFolder + "/wm-config");
    wmEnv.push_back("XDG_CACHE_HOME=" + workFolder + "/wm-cache");
    // A running window manager sets _NET_SUPPORTING_WM_CHECK on the root window, so waiting for
    // its window id means waiting until openbox has taken over.
    windowManager_ = Spawn({"openbox", "--sm-disable"}, wmEnv, workFolder + "/openbox.log");
    if (windowManager_ < 0
        || !WaitFor(10000, [this] {
               return RootProperty(display_, "_NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos;
           }))
        error_ = "openbox did not start (see " + workFolder + "/openbox.log)";
}

// The window manager goes first, as it is a client of the server.
XServer::~XServer()
{
    Stop(windowManager_);
    Stop(server_);
}

} // namespace kivora::bench
