#pragma once

// What the whole-program tests share: the real program started as a child process with its own
// HOME, a JACK client of the test's own to play into it and listen to it, and the X calls that
// find its window and close it the way a desktop does.

#include "tests/ScratchFolder.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>
#include <jack/jack.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <numbers>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace trelka::e2e
{
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

inline constexpr const char* programClient = "Corvane Trelka";
// How long a test waits for the program: it may start slowly on a busy machine or under a sanitizer.
inline constexpr auto generousWait = 120s;

template <typename Predicate>
bool waitFor (std::chrono::milliseconds limit, Predicate&& ready)
{
    const auto end = Clock::now() + limit;
    while (Clock::now() < end)
    {
        if (ready())
            return true;
        std::this_thread::sleep_for (50ms);
    }
    return ready();
}

// The program as a child process with its own HOME; killed if a test leaves it running.
class Program
{
public:
    explicit Program (const juce::File& home)
    {
        // The sanitizers' options reach the program too: under tools/sanitize.sh they send its
        // reports to a folder that outlives the test's HOME.
        std::vector<std::string> environment { "HOME=" + home.getFullPathName().toStdString() };
        for (const char* name : { "DISPLAY", "JACK_DEFAULT_SERVER", "PATH", "XAUTHORITY", "ASAN_OPTIONS",
                                  "LSAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS", "TRELKA_TEST_HANG_LOG" })
            if (const char* value = std::getenv (name))
                environment.push_back (std::string (name) + "=" + value);

        std::vector<char*> envp;
        for (auto& entry : environment)
            envp.push_back (entry.data());
        envp.push_back (nullptr);

        const auto log = home.getChildFile ("program.log").getFullPathName().toStdString();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addchdir_np (&actions, home.getFullPathName().toRawUTF8());
        posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2 (&actions, STDOUT_FILENO, STDERR_FILENO);

        // A process group of its own, so that whatever the program leaves behind can be ended.
        posix_spawnattr_t attributes;
        posix_spawnattr_init (&attributes);
        posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup (&attributes, 0);

        std::string path = TRELKA_PROGRAM_PATH;
        char* argv[] = { path.data(), nullptr };
        if (posix_spawn (&pid, path.c_str(), &actions, &attributes, argv, envp.data()) != 0)
            pid = -1;
        group = pid;
        posix_spawnattr_destroy (&attributes);
        posix_spawn_file_actions_destroy (&actions);
    }

    // Ends the program if it still runs, and with it every process of its group: a child it forked
    // keeps copies of its descriptors, its JACK connection among them. JUCE forks at start-up to
    // ask gsettings for the theme, and under ThreadSanitizer such a child can stay stuck before
    // its exec (on an allocator lock another thread held at the fork); once the program is gone,
    // the JACK server then waits for ever on a client that no longer answers, and the next test's
    // client with it.
    ~Program()
    {
        if (group > 0)
            kill (-group, SIGKILL);
        if (pid > 0)
            waitpid (pid, nullptr, 0);
    }

    bool started() const { return pid > 0; }

    // Every thread's stack of the running program, for a failure message when it hangs.
    juce::String threadStacks() const
    {
        juce::ChildProcess gdb;
        if (pid <= 0
            || ! gdb.start (juce::StringArray { "timeout", "120", "gdb", "-batch", "-nx", "-p", juce::String (pid), "-ex",
                                                "thread apply all bt" }))
            return "(no gdb)";
        return gdb.readAllProcessOutput();
    }

    // The wait status once the program has ended within the limit.
    std::optional<int> waitForExit (std::chrono::milliseconds limit)
    {
        int status = 0;
        if (! waitFor (limit, [&] { return waitpid (pid, &status, WNOHANG) == pid; }))
            return std::nullopt;
        pid = -1;
        return status;
    }

private:
    pid_t pid = -1;
    pid_t group = -1;
};

// A JACK client of the test's own that plays a sine into the program and measures the level of
// what comes back in windows of 0.1 s (100 periods of the sine, so each reads its RMS exactly).
class Loopback
{
public:
    Loopback()
    {
        client = jack_client_open ("trelka-e2e", JackNoStartServer, nullptr);
        if (client == nullptr)
            return;
        send = jack_port_register (client, "send", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        receive = jack_port_register (client, "receive", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        sampleRate = jack_get_sample_rate (client);
        windowFrames = static_cast<std::uint64_t> (sampleRate / 10.0);
        jack_set_process_callback (client, &Loopback::process, this);
        jack_activate (client);
    }

    ~Loopback()
    {
        if (client != nullptr)
            jack_client_close (client);
    }

    jack_client_t* get() const { return client; }
    std::string sendName() const { return jack_port_name (send); }
    std::string receiveName() const { return jack_port_name (receive); }

    // Windows measured so far; the power of window i (mean square) while it is among the last
    // `kept`.
    int windowsMeasured() const { return windows.load(); }
    double windowPower (int i) const { return powers[static_cast<size_t> (i) % kept].load(); }

    static constexpr double amplitude = 0.5;
    static constexpr int kept = 256;

private:
    static int process (jack_nframes_t count, void* self)
    {
        auto& me = *static_cast<Loopback*> (self);
        auto* out = static_cast<float*> (jack_port_get_buffer (me.send, count));
        const auto* in = static_cast<const float*> (jack_port_get_buffer (me.receive, count));
        const auto step = 2.0 * std::numbers::pi * 1000.0 / me.sampleRate;
        for (jack_nframes_t i = 0; i < count; ++i)
        {
            out[i] = static_cast<float> (amplitude * std::sin (me.phase));
            me.phase = std::fmod (me.phase + step, 2.0 * std::numbers::pi);
            me.squares += static_cast<double> (in[i]) * in[i];
            if (++me.frames == me.windowFrames)
            {
                const auto index = me.windows.load();
                me.powers[static_cast<size_t> (index) % kept] = me.squares / static_cast<double> (me.frames);
                me.windows = index + 1;
                me.squares = 0.0;
                me.frames = 0;
            }
        }
        return 0;
    }

    jack_client_t* client = nullptr;
    jack_port_t* send = nullptr;
    jack_port_t* receive = nullptr;
    double sampleRate = 48000.0;
    double phase = 0.0;
    // The audio callback's own, then what it publishes.
    double squares = 0.0;
    std::uint64_t frames = 0, windowFrames = 4800;
    std::array<std::atomic<double>, kept> powers {};
    std::atomic<int> windows { 0 };
};

inline std::vector<std::string> programPorts (jack_client_t* client, unsigned long flags)
{
    std::vector<std::string> names;
    const auto pattern = std::string ("^") + programClient + ":";
    if (const char** ports = jack_get_ports (client, pattern.c_str(), nullptr, flags))
    {
        for (auto** port = ports; *port != nullptr; ++port)
            names.emplace_back (*port);
        jack_free (ports);
    }
    return names;
}

inline std::vector<std::string> connectionsOf (jack_client_t* client, const std::string& port)
{
    std::vector<std::string> names;
    if (const char** connections = jack_port_get_all_connections (client, jack_port_by_name (client, port.c_str())))
    {
        for (auto** c = connections; *c != nullptr; ++c)
            names.emplace_back (*c);
        jack_free (connections);
    }
    return names;
}

inline bool startsWith (const std::string& text, const std::string& prefix)
{
    return text.rfind (prefix, 0) == 0;
}

// A window's title (JUCE writes WM_NAME as UTF-8, which XFetchName does not read).
inline std::string titleOf (Display* display, Window window)
{
    Atom type;
    int format;
    unsigned long count, remaining;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty (display, window, XA_WM_NAME, 0, 1024, False, AnyPropertyType, &type, &format, &count, &remaining, &data)
            == Success
        && data != nullptr)
    {
        title.assign (reinterpret_cast<const char*> (data), count);
        XFree (data);
    }
    return title;
}

// Every window with this title anywhere below the root.
inline std::vector<Window> windowsTitled (Display* display, const char* title)
{
    std::vector<Window> found;
    std::vector<Window> pending { DefaultRootWindow (display) };
    while (! pending.empty())
    {
        const auto window = pending.back();
        pending.pop_back();
        if (titleOf (display, window) == title)
            found.push_back (window);

        Window root, parent;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (display, window, &root, &parent, &children, &count) != 0 && children != nullptr)
        {
            pending.insert (pending.end(), children, children + count);
            XFree (children);
        }
    }
    return found;
}

// The program's top-level window, found by its title anywhere below the root.
inline Window findWindow (Display* display, const char* title)
{
    const auto found = windowsTitled (display, title);
    return found.empty() ? 0 : found.front();
}

// Where a window is shown on the screen; empty while it is not.
inline juce::Rectangle<int> shownBounds (Display* display, Window window)
{
    XWindowAttributes attributes;
    int x = 0, y = 0;
    Window child;
    if (XGetWindowAttributes (display, window, &attributes) == 0 || attributes.map_state != IsViewable
        || XTranslateCoordinates (display, window, DefaultRootWindow (display), 0, 0, &x, &y, &child) == 0)
        return {};
    return { x, y, attributes.width, attributes.height };
}

// Whether the X server gives the keyboard to the window or to one inside it.
inline bool holdsFocus (Display* display, Window window)
{
    Window focus = 0;
    int revert = 0;
    XGetInputFocus (display, &focus, &revert);
    const auto root = DefaultRootWindow (display);
    while (focus != 0 && focus != PointerRoot && focus != root)
    {
        if (focus == window)
            return true;
        Window rootOfTree, parent;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (display, focus, &rootOfTree, &parent, &children, &count) == 0)
            return false;
        if (children != nullptr)
            XFree (children);
        focus = parent;
    }
    return false;
}

// What a desktop does when the user clicks a window's close button.
inline void askWindowToClose (Display* display, Window window)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long> (XInternAtom (display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent (display, window, False, NoEventMask, &event);
    XFlush (display);
}

// Prepares a temporary HOME as a user's who unmuted the input once (the wrapper mutes it on a
// first start) or, with `inputMuted`, kept it muted (the wrapper then shows its notice above the
// editor), and, when given, whose last session left the processor's state `filterState` (base 64,
// as the wrapper keeps it). Returns the wrapper's settings file.
inline juce::File prepareHome (const juce::File& home, const juce::String& filterState = {}, bool inputMuted = false)
{
    const auto settingsFile = home.getChildFile (".config/Corvane Trelka.settings");
    settingsFile.getParentDirectory().createDirectory();
    juce::String text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n";
    text << "  <VALUE name=\"shouldMuteInput\" val=\"" << (inputMuted ? 1 : 0) << "\"/>\n";
    if (filterState.isNotEmpty())
        text << "  <VALUE name=\"filterState\" val=\"" << filterState << "\"/>\n";
    text << "</PROPERTIES>\n";
    settingsFile.replaceWithText (text);
    return settingsFile;
}

// The state of a bench with these plug-ins in slots A and B (as many as given), as the wrapper
// keeps it, and, when the size index is not negative, the editor's size and scale.
inline juce::String benchWith (const std::vector<juce::PluginDescription>& plugins, int sizeIndex = -1, double scale = 1.0)
{
    juce::XmlElement root ("TRELKA");
    root.setAttribute ("version", 1);
    for (size_t index = 0; index < plugins.size(); ++index)
    {
        auto* slot = root.createNewChildElement ("SLOT");
        slot->setAttribute ("index", static_cast<int> (index));
        slot->addChildElement (plugins[index].createXml().release());
        slot->createNewChildElement ("STATE");
    }
    if (sizeIndex >= 0)
    {
        auto* ui = root.createNewChildElement ("UI");
        ui->setAttribute ("size", sizeIndex);
        ui->setAttribute ("scale", scale);
    }

    juce::MemoryBlock data;
    juce::AudioProcessor::copyXmlToBinary (root, data);
    return data.toBase64Encoding();
}

// The same with this plug-in in slot A.
inline juce::String benchWith (const juce::PluginDescription& plugin, int sizeIndex = -1, double scale = 1.0)
{
    return benchWith (std::vector<juce::PluginDescription> { plugin }, sizeIndex, scale);
}

// A built-in reference ("gain:-6") as a slot names it.
inline juce::PluginDescription reference (const juce::String& spec)
{
    juce::PluginDescription description;
    description.name = "Reference";
    description.pluginFormatName = "Reference";
    description.fileOrIdentifier = "builtin:" + spec;
    return description;
}

// The same with a built-in reference ("gain:-6") in slot A.
inline juce::String benchWithReference (const juce::String& spec, int sizeIndex = -1, double scale = 1.0)
{
    return benchWith (reference (spec), sizeIndex, scale);
}

// The processor's state the wrapper saved into its settings file, as XML; null without one.
inline std::unique_ptr<juce::XmlElement> savedProcessorState (const juce::File& settingsFile)
{
    juce::PropertiesFile::Options options;
    juce::PropertiesFile settings (settingsFile, options);
    juce::MemoryBlock state;
    if (! state.fromBase64Encoding (settings.getValue ("filterState")))
        return nullptr;
    return juce::AudioProcessor::getXmlFromBinary (state.getData(), static_cast<int> (state.getSize()));
}

// Waits until the program's two inputs and two outputs exist and are connected.
inline bool waitForConnectedPorts (jack_client_t* client, std::vector<std::string>& inputs,
                                   std::vector<std::string>& outputs)
{
    return waitFor (generousWait, [&] {
        inputs = programPorts (client, JackPortIsInput);
        outputs = programPorts (client, JackPortIsOutput);
        if (inputs.size() != 2 || outputs.size() != 2)
            return false;
        for (const auto& port : inputs)
            if (connectionsOf (client, port).empty())
                return false;
        for (const auto& port : outputs)
            if (connectionsOf (client, port).empty())
                return false;
        return true;
    });
}

// The level in dB, against the sine it plays, of what comes back from the program's first
// output when the loopback plays into its first input; NaN when no audio came back in time.
// The program's output is partly silent for a while after its ports connect, longer on a busy
// machine, and a block the audio server drops on a busy machine reads silent too: the level is
// the mean of the first `agreeing` windows in a row whose levels agree within 0.01 dB. A dropped
// block (512 of a window's 4800 frames) lowers its window by about 0.5 dB, so such a window
// never agrees with its neighbours.
inline double measureGainDb (Loopback& loopback, const std::vector<std::string>& inputs,
                             const std::vector<std::string>& outputs)
{
    constexpr int agreeing = 5;
    jack_connect (loopback.get(), loopback.sendName().c_str(), inputs[0].c_str());
    jack_connect (loopback.get(), outputs[0].c_str(), loopback.receiveName().c_str());

    const auto decibels = [] (double power) { return 10.0 * std::log10 (power); };
    // The first window wholly after the connection, then the last window of a run looked at.
    const auto first = loopback.windowsMeasured() + 1;
    auto last = first + agreeing - 1;
    std::optional<double> power;
    const auto found = waitFor (generousWait, [&] {
        for (; ! power.has_value() && last < loopback.windowsMeasured(); ++last)
        {
            if (loopback.windowsMeasured() - (last - agreeing + 1) > Loopback::kept)
                continue; // overwritten while this thread was held up
            double lowest = INFINITY, highest = -INFINITY, sum = 0.0;
            for (int i = last - agreeing + 1; i <= last; ++i)
            {
                const auto p = loopback.windowPower (i);
                const auto level = p > 0.0 ? decibels (p) : -INFINITY;
                lowest = std::min (lowest, level);
                highest = std::max (highest, level);
                sum += p;
            }
            if (std::isfinite (lowest) && highest - lowest <= 0.01)
                power = sum / agreeing;
        }
        return power.has_value();
    });
    if (! found)
        return std::nan ("");
    return decibels (*power / (Loopback::amplitude * Loopback::amplitude / 2.0));
}

// Closes the program's window as a user would and checks that the program then ends by itself,
// normally, with exit code 0 and no core dump.
inline testing::AssertionResult closesCleanly (Program& program, const juce::File& home)
{
    std::unique_ptr<Display, decltype (&XCloseDisplay)> display (XOpenDisplay (nullptr), &XCloseDisplay);
    if (display == nullptr)
        return testing::AssertionFailure() << "no X display";
    Window window = 0;
    if (! waitFor (generousWait, [&] { return (window = findWindow (display.get(), programClient)) != 0; }))
        return testing::AssertionFailure() << "the program's window did not appear";
    askWindowToClose (display.get(), window);

    const auto log = home.getChildFile ("program.log");
    const auto status = program.waitForExit (generousWait);
    if (! status.has_value())
        return testing::AssertionFailure() << "the program did not end after its window was closed\n"
                                           << log.loadFileAsString() << "\nIts threads:\n"
                                           << program.threadStacks();
    if (! WIFEXITED (*status))
        return testing::AssertionFailure() << "ended by signal " << WTERMSIG (*status)
                                           << (WCOREDUMP (*status) ? " with a core dump" : "") << "\n"
                                           << log.loadFileAsString();
    if (WEXITSTATUS (*status) != 0)
        return testing::AssertionFailure() << "exit code " << WEXITSTATUS (*status) << "\n" << log.loadFileAsString();
    if (home.getChildFile ("core").exists())
        return testing::AssertionFailure() << "a core file was left";
    return testing::AssertionSuccess();
}

// A whole-program test: a temporary HOME, the test's own JACK client and the program, started
// by start() and connected to the audio server. Skipped without the display and JACK server
// that tools/test.sh provides.
class WholeProgram : public testing::Test
{
protected:
    ~WholeProgram() override { program.reset(); }

    void SetUp() override
    {
        if (std::getenv ("DISPLAY") == nullptr || std::getenv ("JACK_DEFAULT_SERVER") == nullptr)
            GTEST_SKIP() << "needs the display and JACK server that tools/test.sh starts";
        ASSERT_NE (loopback.get(), nullptr) << "no JACK server";
    }

    // Starts the program as a user whose last session left `filterState` (see prepareHome),
    // after `alsoPrepare` changed the HOME further, and waits until its ports are connected.
    void start (const juce::String& filterState = {}, const std::function<void()>& alsoPrepare = {})
    {
        settingsFile = prepareHome (home, filterState, inputMuted);
        if (alsoPrepare)
            alsoPrepare();
        program.emplace (home);
        ASSERT_TRUE (program->started());
        ASSERT_TRUE (waitForConnectedPorts (loopback.get(), inputs, outputs))
            << "in time: " << inputs.size() << " inputs, " << outputs.size() << " outputs\n"
            << home.getChildFile ("program.log").loadFileAsString();
    }

    const trelka::test::ScratchFolder homeFolder { "trelka-e2e-home" };
    const juce::File home = homeFolder.get();
    juce::File settingsFile;
    // Whether start() leaves the input muted, as on a first start.
    bool inputMuted = false;
    Loopback loopback;
    std::optional<Program> program;
    std::vector<std::string> inputs, outputs;
};
} // namespace trelka::e2e
