// The whole program as a user's machine sees it: started under a private X
// server, timed from exec to its window being mapped and to its first drawn
// frame, its peak memory, and its CPU while it idles on the intro with and
// without music; interleaved with FluidSynth's own command-line player playing
// the same song with the same SoundFont and sample rate, for comparison.
//
//   program_bench QUILLON [--runs N] [--idle SECONDS] [--user NAME] [--screen WxH] [--audio DRIVER]
//
// With --user (when run as root) the programs run as that user instead;
// --screen sizes the X server (800x600 unless told: the game's own size, so
// shown 1:1; a larger one shows it scaled, full screen); --audio names SDL's
// audio driver (dummy unless told; "" lets SDL choose as on a user's machine).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "page/pagelist.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Each round builds fresh folders under /tmp, starts a program in one, watches it from outside and
// stops it. Timings come from polling the X server, while CPU and memory come from the process's
// files under /proc, so the measured programs need no support for being measured. MakeFolder
// prepares a folder, Launch forks into it, Measure watches and samples, and Stop ends and reaps
// the child. The resulting Run values go into Summary objects that main prints after the last
// round. A single XServer serves all the runs one after another, so its screen has to be blanked
// before each start.
constexpr int kSampleRate = 48000;
constexpr double kGain = 0.6;
// Tried in this order; main keeps the first one that exists and skips the comparison player when
// none does.
const char* const kSoundFonts[] = {"/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/sounds/sf2/default-GM.sf2",
                                   "/usr/share/sounds/sf2/TimGM6mb.sf2"};

struct Options {
    std::string quillon;
    int runs = 5;
    int idleSeconds = 20;
    // Left empty, the programs run as whoever started the benchmark; when set, its uid and gid are
    // used for the folders and for the child.
    std::optional<passwd> user;
    std::string screen = "800x600";
    std::string audio = "dummy";  // a real-time audio callback without a sound card
};

double Seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// A private X server of the screen's own size, for the whole benchmark.
class XServer {
public:
    // Tries displays 140 to 199, passing over a number whose socket or lock file exists. The first
    // fork makes pid_ nonzero in the parent, which ends the loop, so one server at most is
    // started.
    explicit XServer(const std::string& screen) {
        for (int n = 140; n < 200 && pid_ == 0; ++n) {
            if (fs::exists("/tmp/.X11-unix/X" + std::to_string(n)) || fs::exists("/tmp/.X" + std::to_string(n) + "-lock"))
                continue;
            display_ = std::to_string(n);
            // Turns "140" into ":140", the form that Xvfb, XOpenDisplay and the DISPLAY variable
            // take.
            display_.insert(display_.begin(), ':');
            pid_ = fork();
            if (pid_ == 0) {
                int null = open("/dev/null", O_WRONLY);
                dup2(null, 1);
                dup2(null, 2);
                // The screen text gets its colour depth here: "800x600" becomes "800x600x24".
                // SomethingDrawn relies on that depth when it masks a pixel to 24 bits.
                execlp("Xvfb", "Xvfb", display_.c_str(), "-screen", "0", (screen + "x24").c_str(), "-nolisten", "tcp", nullptr);
                // Reached only when exec fails. _exit skips the exit handlers and stdio flushing
                // that the child inherited from the parent.
                _exit(127);
            }
            // The socket appears once the server accepts connections. 100 waits of 20 ms give it
            // about 2 seconds, and the open below decides whether it came up.
            for (int i = 0; i < 100 && !fs::exists("/tmp/.X11-unix/X" + std::to_string(n)); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        x_ = XOpenDisplay(display_.c_str());
        if (!x_) {
            std::fprintf(stderr, "program_bench: could not start Xvfb on %s\n", display_.c_str());
            std::exit(1);
        }
    }
    ~XServer() {
        // The connection is closed while the server still runs, because Xlib's default reaction to
        // a lost connection is to end the whole process.
        XCloseDisplay(x_);
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    const std::string& Name() const { return display_; }

    // Whether any top-level window is mapped.
    bool WindowMapped() {
        // The root's direct children are the top-level windows. XQueryTree allocates their list,
        // which has to be released with XFree.
        Window root = DefaultRootWindow(x_), parent, *children = nullptr;
        unsigned count = 0;
        bool mapped = false;
        if (XQueryTree(x_, root, &root, &parent, &children, &count)) {
            for (unsigned i = 0; i < count && !mapped; ++i) {
                XWindowAttributes a;
                // IsViewable needs the window and its ancestors to be mapped; a window that has
                // only been created does not count.
                mapped = XGetWindowAttributes(x_, children[i], &a) && a.map_state == IsViewable;
            }
            XFree(children);
        }
        return mapped;
    }

    // Whether anything but black shows in the middle of the screen.
    bool SomethingDrawn() {
        // Reads a 200 x 200 square from (300, 200), the centre of an 800 x 600 screen. XGetImage
        // needs the rectangle to lie within the root window, so the screen has to be at least 500
        // x 400.
        XImage* image = XGetImage(x_, DefaultRootWindow(x_), 300, 200, 200, 200, AllPlanes, ZPixmap);
        if (!image) return false;
        bool drawn = false;
        // Checks every fourth pixel both ways, 50 x 50 = 2500 at most, and stops at the first that
        // is not black. This keeps each poll short, since Measure calls it repeatedly while the
        // clock runs.
        for (int y = 0; y < 200 && !drawn; y += 4)
            for (int x = 0; x < 200 && !drawn; x += 4) drawn = (XGetPixel(image, x, y) & 0xFFFFFF) != 0;
        XDestroyImage(image);
        return drawn;
    }

    // Paints the screen black again, so the next run's first frame can be seen.
    void Blank() {
        // XClearWindow paints with the window's background, so the background has to be set first.
        XSetWindowBackground(x_, DefaultRootWindow(x_), BlackPixel(x_, DefaultScreen(x_)));
        XClearWindow(x_, DefaultRootWindow(x_));
        // Waits until the server has carried out the clearing. Otherwise the next run could start
        // its clock with old pixels still on screen and take them for its first frame.
        XSync(x_, False);
    }

private:
    std::string display_;
    pid_t pid_ = 0;
    Display* x_ = nullptr;
};

// CPU time of a process so far, in seconds, and per thread name.
struct CpuTimes {
    double total = 0;
    // Threads that share a name are added together under it.
    std::map<std::string, double> threads;
};

// Reads one /proc stat file, of a process or of a single thread, and returns its user plus system
// time. A file that cannot be read gives 0. With 100 ticks a second, utime 250 and stime 50 give
// 3.0 seconds.
double StatSeconds(const std::string& statPath, std::string* name) {
    std::ifstream in(statPath);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The name stands in parentheses and may itself hold spaces or parentheses, so its end is
    // found from the right; splitting the whole line at spaces would shift the later fields.
    size_t open = text.find('('), close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos) return 0;
    if (name) *name = text.substr(open + 1, close - open - 1);
    // Skips the parenthesis and the space after it, so the first word read is field 3 of the line.
    // The loop counts from 3 to match, which makes utime 14 and stime 15.
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

CpuTimes ReadCpu(pid_t pid) {
    CpuTimes times;
    std::string base = "/proc/" + std::to_string(pid);
    times.total = StatSeconds(base + "/stat", nullptr);
    std::error_code ec;
    // Passing ec makes a task folder that cannot be opened yield no threads instead of throwing.
    for (const auto& task : fs::directory_iterator(base + "/task", ec)) {
        std::string name;
        double seconds = StatSeconds(task.path().string() + "/stat", &name);
        times.threads[name] += seconds;
    }
    return times;
}

// VmHWM is the high-water mark of resident memory, in kB: 51200 gives 50 MiB. It covers the
// process's life so far, start-up included, and has to be read while the process is alive. Without
// such a line the result is 0.
double PeakRssMiB(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

struct Run {
    // -1 means the window or the frame was not seen; Summary::Add drops negative values, so such a
    // run does not distort the timings.
    double mapped = -1, frame = -1, rssMiB = 0, cpuPercent = 0;
    std::map<std::string, double> threadPercent;
};

// Starts argv in dir with the benchmark's environment, as the chosen user.
pid_t Launch(const Options& options, const XServer& x, const fs::path& dir, const std::vector<std::string>& argv) {
    pid_t pid = fork();
    // The parent returns at once with the child's pid, and everything below runs in the child,
    // which leaves through exec or _exit and never returns to the caller.
    if (pid != 0) return pid;
    if (chdir(dir.c_str()) != 0) _exit(127);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    setenv("DISPLAY", x.Name().c_str(), 1);
    if (options.audio.empty()) unsetenv("SDL_AUDIODRIVER");
    else setenv("SDL_AUDIODRIVER", options.audio.c_str(), 1);
    // Runtime, home and data folders all point into the run's own folder, so a run neither finds
    // settings from an earlier one nor leaves any in the real home.
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    setenv("HOME", dir.c_str(), 1);
    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    if (options.user) {
        // The order matters: groups and gid can be changed only while the process is still root,
        // so setuid comes last. If any step fails the child exits rather than run with the wrong
        // identity.
        if (setgroups(0, nullptr) != 0 || setgid(options.user->pw_gid) != 0 || setuid(options.user->pw_uid) != 0)
            _exit(126);
    }
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    // execvp finds the end of the argument list by this null pointer.
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

// Asks with SIGTERM, allows about 3 seconds (300 waits of 10 ms), then uses SIGKILL. Either way
// the child has been reaped on return, so the next run does not share the machine with it.
void Stop(pid_t pid) {
    kill(pid, SIGTERM);
    for (int i = 0; i < 300; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

Run Measure(const Options& options, XServer& x, const fs::path& dir, const std::vector<std::string>& argv,
            bool hasWindow) {
    Run run;
    x.Blank();
    // Taken before the fork, so the timings include creating the process and setting up its
    // environment.
    Clock::time_point start = Clock::now();
    pid_t pid = Launch(options, x, dir, argv);
    if (hasWindow) {
        // Polls until both events are seen or 10 seconds pass. The pause of half a millisecond,
        // plus the time of the X requests, limits how finely the two times are resolved.
        while (Seconds(start, Clock::now()) < 10 && (run.mapped < 0 || run.frame < 0)) {
            if (run.mapped < 0 && x.WindowMapped()) run.mapped = Seconds(start, Clock::now());
            if (run.frame < 0 && x.SomethingDrawn()) run.frame = Seconds(start, Clock::now());
            if (waitpid(pid, nullptr, WNOHANG) == pid) {
                std::fprintf(stderr, "program_bench: %s ended early\n", argv[0].c_str());
                // This waitpid has already reaped the child, so Stop must not be called: its pid
                // no longer belongs to this run.
                return run;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));  // settle: fonts, SoundFont, first notes
    // Two samples around the idle period, so the CPU used for start-up and settling drops out of
    // the difference.
    CpuTimes before = ReadCpu(pid);
    std::this_thread::sleep_for(std::chrono::seconds(options.idleSeconds));
    CpuTimes after = ReadCpu(pid);
    // Has to come before Stop, after which the process's status file is gone.
    run.rssMiB = PeakRssMiB(pid);
    Stop(pid);
    // Share of one core: 0.5 s of CPU over 20 s gives 2.5. Several busy threads can take it above
    // 100.
    run.cpuPercent = 100.0 * (after.total - before.total) / options.idleSeconds;
    // A thread name absent from the first sample is created there with 0, so a thread started
    // during the idle period counts in full.
    for (const auto& [name, seconds] : after.threads)
        run.threadPercent[name] = 100.0 * (seconds - before.threads[name]) / options.idleSeconds;
    return run;
}

// Makes the working folder for one run, with the pages and, if asked, the song; leaving the song
// out is what makes the quiet run quiet. The caller removes the folder.
fs::path MakeFolder(const Options& options, const fs::path& source, bool withMusic) {
    // A writable array, because mkdtemp replaces the X's in place with a unique suffix.
    char pattern[] = "/tmp/quillon-bench-XXXXXX";
    fs::path dir = mkdtemp(pattern);
    for (const char* page : PageNames) fs::copy_file(source / "resources/pages" / page, dir / page);
    if (withMusic) fs::copy_file(source / "resources/music/quillon.mid", dir / "quillon.mid");
    if (options.user) {
        for (const auto& entry : fs::recursive_directory_iterator(dir))
            if (chown(entry.path().c_str(), options.user->pw_uid, options.user->pw_gid) != 0) break;
        if (chown(dir.c_str(), options.user->pw_uid, options.user->pw_gid) != 0) std::perror("chown");
    }
    // Owner-only access, as a folder used for XDG_RUNTIME_DIR is expected to have; this is why it
    // must first be handed to the chosen user.
    chmod(dir.c_str(), 0700);
    return dir;
}

struct Summary {
    std::vector<double> values;
    void Add(double v) {
        if (v >= 0) values.push_back(v);
    }
    // Gives min / median / max with the same printf format used three times, each value times
    // scale; 0.25 with "%.0f" and scale 1000 prints 250. The format must take exactly one double.
    std::string Text(const char* format, double scale = 1) const {
        if (values.empty()) return "n/a";
        std::vector<double> v = values;
        std::sort(v.begin(), v.end());
        char buffer[160];
        std::string f = std::string(format) + " / " + format + " / " + format;
        // The values are sorted, so size / 2 is the middle one: index 2 of five. With an even
        // count it is the upper of the two middle ones, index 2 of four.
        std::snprintf(buffer, sizeof buffer, f.c_str(), v.front() * scale, v[v.size() / 2] * scale, v.back() * scale);
        return buffer;
    }
    double Median() const {
        std::vector<double> v = values;
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : v[v.size() / 2];
    }
};

}  // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--runs" && i + 1 < argc) options.runs = std::atoi(argv[++i]);
        else if (a == "--idle" && i + 1 < argc) options.idleSeconds = std::atoi(argv[++i]);
        else if (a == "--screen" && i + 1 < argc) options.screen = argv[++i];
        else if (a == "--audio" && i + 1 < argc) options.audio = argv[++i];
        else if (a == "--user" && i + 1 < argc) {
            passwd* pw = getpwnam(argv[++i]);
            if (!pw) {
                std::fprintf(stderr, "program_bench: no user %s\n", argv[i]);
                return 2;
            }
            // Made absolute because Launch changes into the run's folder before exec, where a
            // relative path would no longer lead to the program.
            options.user = *pw;
        } else options.quillon = fs::absolute(a);
    }
    // atoi turns text that is not a number into 0, which is refused here. The idle time is also a
    // divisor in Measure, so it may not be 0.
    if (options.quillon.empty() || options.runs < 1 || options.idleSeconds < 1) {
        std::fprintf(stderr, "usage: program_bench QUILLON [--runs N] [--idle SECONDS] [--user NAME] [--screen WxH] "
                             "[--audio DRIVER]\n");
        return 2;
    }
    std::string soundFont;
    for (const char* sf : kSoundFonts)
        if (soundFont.empty() && fs::exists(sf)) soundFont = sf;
    bool havePeer = system("command -v fluidsynth > /dev/null 2>&1") == 0;

    XServer x(options.screen);
    const fs::path source = QUILLON_SOURCE_DIR;
    Summary mapped, frame, rss, cpuMusic, cpuQuiet, cpuPeer, rssPeer, ratio;
    std::map<std::string, Summary> threads;
    // The variants alternate within each round instead of running in blocks, so a slow change in
    // the machine's load or temperature touches them all alike.
    for (int r = 0; r < options.runs; ++r) {
        fs::path music = MakeFolder(options, source, true);
        Run withMusic = Measure(options, x, music, {options.quillon}, true);
        mapped.Add(withMusic.mapped);
        frame.Add(withMusic.frame);
        rss.Add(withMusic.rssMiB);
        cpuMusic.Add(withMusic.cpuPercent);
        for (const auto& [name, percent] : withMusic.threadPercent) threads[name].Add(percent);

        fs::path quiet = MakeFolder(options, source, false);
        Run noMusic = Measure(options, x, quiet, {options.quillon}, true);
        cpuQuiet.Add(noMusic.cpuPercent);

        if (havePeer && !soundFont.empty()) {
            // The song three times over, so that it plays through the whole measurement.
            std::string mid = (music / "quillon.mid").string();
            // The player reuses the music folder, so that folder may be removed only after this
            // run.
            Run peer = Measure(options, x, music,
                               {"fluidsynth", "-ni", "-a", "sdl2", "-r", std::to_string(kSampleRate), "-g",
                                std::to_string(kGain), soundFont, mid, mid, mid},
                               false);
            cpuPeer.Add(peer.cpuPercent);
            rssPeer.Add(peer.rssMiB);
            // Pairs the two runs of the same round, so the summary is of per-round ratios: 3.0
            // against 2.0 adds 1.5. A player reading of 0 is left out to avoid dividing by it.
            if (peer.cpuPercent > 0) ratio.Add(withMusic.cpuPercent / peer.cpuPercent);
        }
        fs::remove_all(music);
        fs::remove_all(quiet);
        std::fprintf(stderr, "run %d of %d done\n", r + 1, options.runs);
    }

    std::printf("Quillon, %d runs, %d s idle each, as %s, X server %s; min / median / max\n", options.runs,
                options.idleSeconds, options.user ? options.user->pw_name : (getuid() == 0 ? "root" : "the current user"),
                options.screen.c_str());
    std::printf("  exec to window mapped       %s ms\n", mapped.Text("%.0f", 1000).c_str());
    std::printf("  exec to first drawn frame   %s ms\n", frame.Text("%.0f", 1000).c_str());
    std::printf("  peak RSS                    %s MiB\n", rss.Text("%.1f").c_str());
    std::printf("  CPU, intro with music       %s %% of a core\n", cpuMusic.Text("%.2f").c_str());
    // Threads whose median is under 0.05 % are not listed, which keeps idle helper threads out of
    // the report.
    for (const auto& [name, summary] : threads)
        if (summary.Median() >= 0.05) std::printf("    thread %-16s %s %%\n", name.c_str(), summary.Text("%.2f").c_str());
    std::printf("  CPU, intro without music    %s %% of a core\n", cpuQuiet.Text("%.2f").c_str());
    if (!cpuPeer.values.empty()) {
        std::printf("FluidSynth's player, same song, %s, %d Hz, interleaved\n", soundFont.c_str(), kSampleRate);
        std::printf("  CPU                         %s %% of a core\n", cpuPeer.Text("%.2f").c_str());
        std::printf("  peak RSS                    %s MiB\n", rssPeer.Text("%.1f").c_str());
        std::printf("  Quillon / player CPU ratio  %s\n", ratio.Text("%.2f").c_str());
    } else {
        std::printf("FluidSynth's player not found: install the fluidsynth package for the comparison\n");
    }
    return 0;
}
