// Starts the real program the way a user does, with its own HOME, and drives it from outside:
// through the JACK server it plays to, and through the X display it shows its window on.

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>
#include <jack/jack.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <numbers>
#include <optional>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace
{
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* programClient = "Corvane Trelka";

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
        std::vector<std::string> environment { "HOME=" + home.getFullPathName().toStdString() };
        for (const char* name : { "DISPLAY", "JACK_DEFAULT_SERVER", "PATH", "XAUTHORITY" })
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

        std::string path = TRELKA_PROGRAM_PATH;
        char* argv[] = { path.data(), nullptr };
        if (posix_spawn (&pid, path.c_str(), &actions, nullptr, argv, envp.data()) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy (&actions);
    }

    ~Program()
    {
        if (pid > 0)
        {
            kill (pid, SIGKILL);
            waitpid (pid, nullptr, 0);
        }
    }

    bool started() const { return pid > 0; }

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
};

// A JACK client of the test's own that plays a sine into the program and measures what comes back.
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

    void startMeasuring()
    {
        squares = 0.0;
        frames = 0;
    }

    double receivedRms() const
    {
        const auto n = frames.load();
        return n > 0 ? std::sqrt (squares.load() / static_cast<double> (n)) : 0.0;
    }

    std::uint64_t receivedFrames() const { return frames.load(); }

    static constexpr double amplitude = 0.5;

private:
    static int process (jack_nframes_t count, void* self)
    {
        auto& me = *static_cast<Loopback*> (self);
        auto* out = static_cast<float*> (jack_port_get_buffer (me.send, count));
        const auto* in = static_cast<const float*> (jack_port_get_buffer (me.receive, count));
        const auto step = 2.0 * std::numbers::pi * 1000.0 / me.sampleRate;
        double sum = 0.0;
        for (jack_nframes_t i = 0; i < count; ++i)
        {
            out[i] = static_cast<float> (amplitude * std::sin (me.phase));
            me.phase = std::fmod (me.phase + step, 2.0 * std::numbers::pi);
            sum += static_cast<double> (in[i]) * in[i];
        }
        me.squares = me.squares.load() + sum;
        me.frames = me.frames.load() + count;
        return 0;
    }

    jack_client_t* client = nullptr;
    jack_port_t* send = nullptr;
    jack_port_t* receive = nullptr;
    double sampleRate = 48000.0;
    double phase = 0.0;
    std::atomic<double> squares { 0.0 };
    std::atomic<std::uint64_t> frames { 0 };
};

std::vector<std::string> programPorts (jack_client_t* client, unsigned long flags)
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

std::vector<std::string> connectionsOf (jack_client_t* client, const std::string& port)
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

bool startsWith (const std::string& text, const std::string& prefix)
{
    return text.rfind (prefix, 0) == 0;
}

// A window's title (JUCE writes WM_NAME as UTF-8, which XFetchName does not read).
std::string titleOf (Display* display, Window window)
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

// The program's top-level window, found by its title anywhere below the root.
Window findWindow (Display* display, const char* title)
{
    std::vector<Window> pending { DefaultRootWindow (display) };
    while (! pending.empty())
    {
        const auto window = pending.back();
        pending.pop_back();
        if (titleOf (display, window) == title)
            return window;

        Window root, parent;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (display, window, &root, &parent, &children, &count) != 0 && children != nullptr)
        {
            pending.insert (pending.end(), children, children + count);
            XFree (children);
        }
    }
    return 0;
}

// What a desktop does when the user clicks a window's close button.
void askWindowToClose (Display* display, Window window)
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

TEST (Program, RunsAsJackClientAndSavesItsStateWhenClosed)
{
    if (std::getenv ("DISPLAY") == nullptr || std::getenv ("JACK_DEFAULT_SERVER") == nullptr)
        GTEST_SKIP() << "needs the display and JACK server that tools/test.sh starts";

    const juce::TemporaryFile homeFolder;
    const auto home = homeFolder.getFile();
    ASSERT_TRUE (home.createDirectory());
    const auto settingsFile = home.getChildFile (".config/Corvane Trelka.settings");
    // The wrapper mutes the input on a first start; a user who unmuted it once has this file.
    ASSERT_TRUE (settingsFile.getParentDirectory().createDirectory());
    ASSERT_TRUE (settingsFile.replaceWithText (
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
        "  <VALUE name=\"shouldMuteInput\" val=\"0\"/>\n</PROPERTIES>\n"));

    Loopback loopback;
    ASSERT_NE (loopback.get(), nullptr) << "no JACK server";

    Program program (home);
    ASSERT_TRUE (program.started());

    std::vector<std::string> inputs, outputs;
    const bool portsUp = waitFor (10s, [&] {
        inputs = programPorts (loopback.get(), JackPortIsInput);
        outputs = programPorts (loopback.get(), JackPortIsOutput);
        if (inputs.size() != 2 || outputs.size() != 2)
            return false;
        for (const auto& port : inputs)
            if (connectionsOf (loopback.get(), port).empty())
                return false;
        for (const auto& port : outputs)
            if (connectionsOf (loopback.get(), port).empty())
                return false;
        return true;
    });
    ASSERT_TRUE (portsUp) << "within 10 s: " << inputs.size() << " inputs, " << outputs.size() << " outputs\n"
                          << home.getChildFile ("program.log").loadFileAsString();

    for (const auto& port : inputs)
        for (const auto& source : connectionsOf (loopback.get(), port))
            EXPECT_TRUE (startsWith (source, "system:capture_")) << port << " <- " << source;
    for (const auto& port : outputs)
        for (const auto& destination : connectionsOf (loopback.get(), port))
            EXPECT_TRUE (startsWith (destination, "system:playback_")) << port << " -> " << destination;

    // The audio callback runs: a sine played into the first input comes back from the first output.
    ASSERT_EQ (jack_connect (loopback.get(), loopback.sendName().c_str(), inputs[0].c_str()), 0);
    ASSERT_EQ (jack_connect (loopback.get(), outputs[0].c_str(), loopback.receiveName().c_str()), 0);
    std::this_thread::sleep_for (300ms);
    loopback.startMeasuring();
    ASSERT_TRUE (waitFor (5s, [&] { return loopback.receivedFrames() >= 24000; }));
    const auto expectedRms = Loopback::amplitude / std::sqrt (2.0);
    EXPECT_NEAR (20.0 * std::log10 (loopback.receivedRms() / expectedRms), 0.0, 0.5);

    std::unique_ptr<Display, decltype (&XCloseDisplay)> display (XOpenDisplay (nullptr), &XCloseDisplay);
    ASSERT_NE (display, nullptr);
    Window window = 0;
    ASSERT_TRUE (waitFor (10s, [&] { return (window = findWindow (display.get(), programClient)) != 0; }));
    askWindowToClose (display.get(), window);

    const auto status = program.waitForExit (20s);
    ASSERT_TRUE (status.has_value()) << "the program did not end after its window was closed";
    ASSERT_TRUE (WIFEXITED (*status)) << "ended by signal " << WTERMSIG (*status)
                                      << (WCOREDUMP (*status) ? " with a core dump" : "");
    EXPECT_EQ (WEXITSTATUS (*status), 0);
    EXPECT_FALSE (home.getChildFile ("core").exists());

    // The wrapper's settings now hold the processor's state.
    juce::PropertiesFile::Options options;
    juce::PropertiesFile settings (settingsFile, options);
    juce::MemoryBlock state;
    ASSERT_TRUE (state.fromBase64Encoding (settings.getValue ("filterState")));
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), static_cast<int> (state.getSize()));
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("TRELKA"));
    EXPECT_NE (xml->getChildByName ("PARAMETERS"), nullptr);
    EXPECT_NE (xml->getChildByName ("SETTINGS"), nullptr);
}
} // namespace
