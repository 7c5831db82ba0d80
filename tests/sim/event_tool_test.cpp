// The event tool against simulated units running in another process.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

using ::testing::HasSubstr;

const std::string kBin = ZQ_BIN_DIR;
const std::string kTool = kBin + "/zq700-sim-event";

// Gives -1 for a process that did not end by exit, for example one ended by a signal.
int exitCode(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// std::system runs the command through the shell, so the redirection silences it and only its exit
// code is kept.
int run(const std::string& command) {
    return exitCode(std::system((command + " >/dev/null 2>&1").c_str()));
}

// The line keeps its newline, so an empty string means end of output or a read error. A line
// longer than 511 characters arrives in pieces.
std::string readLine(FILE* from) {
    char line[512] = "";
    if (!std::fgets(line, sizeof line, from)) return {};
    return line;
}

// Reads the host's output to its end, then its exit code.
int finish(FILE* host) {
    // Reading to end-of-file before pclose means the host has already closed its output by the
    // time pclose waits for it.
    while (!readLine(host).empty()) {
    }
    return exitCode(::pclose(host));
}

// Each test gets its own new folder and a socket path inside it, so runs do not meet each other's
// hosts.
class EventTool : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp fills in the XXXXXX in place, so pattern then names the folder it made.
        char pattern[] = "/tmp/zq700-tool-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder = pattern;
        socket = folder + "/units.sock";
    }
    // Removes the folder with everything left in it, including stale sockets and files.
    void TearDown() override { std::system(("rm -rf " + folder).c_str()); }

    // Starts the host; `environment` goes before the command.
    FILE* startHost(const std::string& environment = "") {
        // The variable assignments go in front of the host command for the shell, and 2>&1 lets
        // the test read the host's messages through the same pipe as its lines.
        const std::string command =
            "ZQ700_SIM_SOCKET=" + socket + " " + environment + " " + std::string(ZQ_HOST) + " 2>&1";
        return ::popen(command.c_str(), "r");
    }

    std::string folder;
    std::string socket;
};

TEST_F(EventTool, LocksTheDoorOfAUnitInAnotherProcess) {
    FILE* host = startHost();
    ASSERT_NE(host, nullptr);
    std::string line = readLine(host);
    // A banner line, if the host prints one, comes before "ready 3" and is skipped.
    if (line.rfind("ZQ700 simulator:", 0) == 0) line = readLine(host);
    EXPECT_EQ(line, "ready 3\n");
    EXPECT_EQ(run(kTool + " --socket " + socket + " door-lock 0"), 0);
    EXPECT_EQ(readLine(host), "locked\n");
    EXPECT_EQ(finish(host), 0);
}

// A trainer typing events: each line acts as it is read, before the input ends; a wrong line
// is said and the next still goes.
TEST_F(EventTool, EventsFromStandardInputActAsEachLineIsRead) {
    FILE* host = startHost();
    ASSERT_NE(host, nullptr);
    // Skips everything up to the "ready" line, so the socket is listening before the tool
    // connects.
    while (readLine(host).rfind("ready", 0) != 0) {
    }
    // With "-" the tool reads events from standard input; its error text is dropped.
    FILE* typing = ::popen((kTool + " --socket " + socket + " - 2>/dev/null").c_str(), "w");
    ASSERT_NE(typing, nullptr);
    // The first line lacks a device index. The flush sends both lines while the pipe stays open,
    // so "locked" shows that a line acts before input ends.
    std::fputs("door-lock\ndoor-lock 0\n", typing);
    std::fflush(typing);
    EXPECT_EQ(readLine(host), "locked\n");     // the host gives up after 20 s
    // pclose closes the tool's input and waits for it; exit code 2 reports the malformed first
    // line.
    EXPECT_EQ(exitCode(::pclose(typing)), 2);  // the wrong first line
    EXPECT_EQ(finish(host), 0);
}

TEST_F(EventTool, RefusesBadEventsAndMissingUnits) {
    FILE* host = startHost();
    ASSERT_NE(host, nullptr);
    while (readLine(host).rfind("ready", 0) != 0) {
    }
    // Exit code 2 means the event or the command line is malformed, and 1 means a unit or a
    // listener is missing. In the second command the host runs no device 5.
    EXPECT_EQ(run(kTool + " --socket " + socket + " door-lock"), 2);  // malformed
    EXPECT_EQ(run(kTool + " --socket " + socket + " \"head-error 0 2 nvm\" \"door-lock 5\""), 1);
    EXPECT_EQ(run(kTool + " --socket " + folder + "/none.sock door-lock 0"), 1);  // nobody there
    EXPECT_EQ(run(kTool), 2);
    // The host still serves after the refused requests.
    EXPECT_EQ(run(kTool + " --socket " + socket + " door-lock 0"), 0);
    EXPECT_EQ(finish(host), 0);
}

TEST_F(EventTool, HasHelp) {
    FILE* help = ::popen((kTool + " --help").c_str(), "r");
    ASSERT_NE(help, nullptr);
    std::string text;
    for (std::string l; !(l = readLine(help)).empty();) text += l;
    EXPECT_EQ(exitCode(::pclose(help)), 0);
    EXPECT_THAT(text, HasSubstr("Usage: zq700-sim-event"));
    EXPECT_THAT(text, HasSubstr("head-error DEV HEAD BIT"));
}

TEST_F(EventTool, AMalformedScenarioIsReportedAndTheDefaultUnitsStart) {
    const std::string scenario = folder + "/bad.yaml";
    std::ofstream(scenario) << "devices:\n  - serial: lots\n";
    FILE* host = startHost("ZQ700_SIM_SCENARIO=" + scenario);
    ASSERT_NE(host, nullptr);
    std::string output;
    // Collects everything before "ready", stopping too if the host ends first.
    for (std::string l; (l = readLine(host)).rfind("ready", 0) != 0 && !l.empty();) output += l;
    EXPECT_THAT(output, HasSubstr(scenario + ":2: serial: \"lots\" is not a number"));
    EXPECT_THAT(output, HasSubstr("starting with the default units"));
    EXPECT_EQ(run(kTool + " --socket " + socket + " door-lock 0"), 0);
    EXPECT_EQ(finish(host), 0);
}

// The host started directly, so that the test knows its process.
struct Host {
    pid_t pid = -1;
    FILE* out = nullptr;
};

// With `hold`, the host keeps the library until `in` is closed.
Host spawnHost(const std::string& socket, int* in = nullptr) {
    // pipe carries the host's output back, and input becomes its standard input.
    int pipe[2], input[2];
    // Close-on-exec: a host started later keeps no end of an earlier host's pipes.
    if (::pipe2(pipe, O_CLOEXEC) != 0 || ::pipe2(input, O_CLOEXEC) != 0) return {};
    const pid_t pid = ::fork();
    // In the child only one end of each pipe is kept. Standard error joins the output only when
    // holding.
    if (pid == 0) {
        ::dup2(pipe[1], STDOUT_FILENO);
        if (in) ::dup2(pipe[1], STDERR_FILENO);
        ::dup2(input[0], STDIN_FILENO);
        ::close(pipe[0]);
        ::close(input[1]);
        ::setenv("ZQ700_SIM_SOCKET", socket.c_str(), 1);
        ::execl(ZQ_HOST, ZQ_HOST, in ? "--hold" : nullptr, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipe[1]);
    ::close(input[0]);
    // Without a caller to hold it, the write end is closed now, so the host sees its input end at
    // once.
    if (in)
        *in = input[1];
    else
        ::close(input[1]);
    return {pid, ::fdopen(pipe[0], "r")};
}

// Waits up to `seconds` for the process to end; its status, or -1 (then it is killed).
int waitAtMost(pid_t pid, int seconds) {
    // Polls every 10 ms, so 5 seconds gives 500 tries.
    for (int tries = 0; tries < seconds * 100; ++tries) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) return status;
        ::usleep(10000);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return -1;
}

// Returns a connected descriptor, or -1 if the socket or the connection fails. A path too long for
// sun_path is cut short by snprintf.
int connectTo(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        return fd;
    if (fd >= 0) ::close(fd);
    return -1;
}

bool exists(const std::string& path) {
    return ::access(path.c_str(), F_OK) == 0;
}

// The socket file exists while the host runs and is gone after a normal end, SIGTERM and SIGINT
// alike.
TEST_F(EventTool, TheSocketGoesWithItsProgramWhetherItEndsOrIsTerminated) {
    FILE* host = startHost();
    ASSERT_NE(host, nullptr);
    while (readLine(host).rfind("ready", 0) != 0) {
    }
    EXPECT_TRUE(exists(socket));
    EXPECT_EQ(run(kTool + " --socket " + socket + " door-lock 0"), 0);
    EXPECT_EQ(finish(host), 0);
    EXPECT_FALSE(exists(socket));

    for (int signal : {SIGTERM, SIGINT}) {
        // Without holding, so that the signal, not the end of input, is what ends this host.
        const Host killed = spawnHost(socket);
        ASSERT_NE(killed.out, nullptr);
        EXPECT_EQ(readLine(killed.out), "ready 3\n");
        EXPECT_TRUE(exists(socket));
        ::kill(killed.pid, signal);
        int status = 0;
        ASSERT_EQ(::waitpid(killed.pid, &status, 0), killed.pid);
        std::fclose(killed.out);
        // The host must end by the signal itself, not by an exit code.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        EXPECT_FALSE(exists(socket)) << signal;
    }
}

TEST_F(EventTool, RemovesASocketWhoseProgramIsGoneAndSaysSo) {
    const std::string stale = folder + "/zq700-sim-1.sock";
    {  // bound, never listened on: what a killed program leaves
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", stale.c_str());
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
    }
    // With no --socket the tool searches XDG_RUNTIME_DIR, here the test folder, for simulator
    // sockets.
    FILE* tool =
        ::popen(("XDG_RUNTIME_DIR=" + folder + " " + kTool + " door-lock 0 2>&1").c_str(), "r");
    ASSERT_NE(tool, nullptr);
    std::string said;
    for (std::string l; !(l = readLine(tool)).empty();) said += l;
    EXPECT_EQ(exitCode(::pclose(tool)), 1);
    EXPECT_THAT(said, HasSubstr("removed " + stale + ": its program is gone"));
    EXPECT_THAT(said, HasSubstr("no simulated units are running"));
    EXPECT_FALSE(exists(stale));
}

// Clients that never read, or never speak, cannot keep the library from being freed: the
// program's Exit would hang in the library's destructor.
TEST_F(EventTool, TheLibraryIsFreedWhateverItsClientsDo) {
    int in = -1;
    const Host host = spawnHost(socket, &in);
    ASSERT_NE(host.out, nullptr);
    // An empty line is end of output, meaning the host ended before it was ready.
    for (std::string l; (l = readLine(host.out)).rfind("ready", 0) != 0;)
        ASSERT_FALSE(l.empty()) << "the host ended early";
    // One client never sends and the other never reads; together they cover both ways a client can
    // hold the server.
    const int idle = connectTo(socket);
    const int flooding = connectTo(socket);
    ASSERT_GE(idle, 0);
    ASSERT_GE(flooding, 0);
    // Lines whose answers are never read, until the socket takes no more.
    const std::string lines = [] {
        std::string s;
        // 4096 lines of 12 bytes each, so 49152 bytes per send.
        for (int i = 0; i < 4096; ++i) s += "door-lock 0\n";
        return s;
    }();
    bool dropped = false;  // by the server, once the unread answers reach its bound
    // Non-blocking sends: EAGAIN means the buffer is full, so the test waits 1 ms and retries, for
    // at most 2000 rounds. Any other error means the server dropped the connection. MSG_NOSIGNAL
    // keeps a closed peer from killing the test with SIGPIPE.
    for (int rounds = 0; rounds < 2000 && !dropped; ++rounds) {
        const ssize_t n = ::send(flooding, lines.data(), lines.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        dropped = n < 0 && errno != EAGAIN;
        if (n < 0 && !dropped) ::usleep(1000);
    }
    EXPECT_TRUE(dropped);

    ::close(in);  // the host frees the library now
    // If the host hangs, it is killed after 5 s and the status of -1 fails the check below.
    const int status = waitAtMost(host.pid, 5);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    std::string said;
    for (std::string l; !(l = readLine(host.out)).empty();) said += l;
    std::fclose(host.out);
    EXPECT_THAT(said, HasSubstr("freed"));
    EXPECT_FALSE(exists(socket));
    ::close(idle);
    ::close(flooding);
}

// The host must report the file, open no socket and leave the file's text as it was.
TEST_F(EventTool, AFileWhereTheSocketWouldGoIsKeptAndNoSocketOpens) {
    std::ofstream(socket) << "an operator's notes\n";
    int in = -1;
    const Host host = spawnHost(socket, &in);
    ASSERT_NE(host.out, nullptr);
    std::string said;
    for (std::string l; (l = readLine(host.out)).rfind("ready", 0) != 0 && !l.empty();) said += l;
    EXPECT_THAT(said, HasSubstr("no event socket: " + socket +
                                " exists and is not a socket; it is left as it is"));
    EXPECT_EQ(run(kTool + " --socket " + socket + " door-lock 0"), 1);
    ::close(in);
    EXPECT_EQ(waitAtMost(host.pid, 5), 0);
    std::fclose(host.out);
    std::ifstream kept(socket);
    std::string text;
    std::getline(kept, text);
    EXPECT_EQ(text, "an operator's notes");
}

// Merges standard error into the output and returns all of it, with the exit code put in code.
std::string outputOf(const std::string& command, int& code) {
    FILE* tool = ::popen((command + " 2>&1").c_str(), "r");
    std::string said;
    for (std::string l; !(l = readLine(tool)).empty();) said += l;
    code = exitCode(::pclose(tool));
    return said;
}

TEST_F(EventTool, ListsEachDeviceIndexWithItsUnitsSerial) {
    int in = -1;
    const Host host = spawnHost(socket, &in);
    ASSERT_NE(host.out, nullptr);
    while (readLine(host.out).rfind("ready", 0) != 0) {
    }
    int code = 0;
    EXPECT_EQ(outputOf(kTool + " --socket " + socket + " list", code),
              "DEV  SERIAL\n0    7001\n1    (not active)\n2    7002\n");
    EXPECT_EQ(code, 0);
    ::close(in);
    EXPECT_EQ(waitAtMost(host.pid, 5), 0);
    std::fclose(host.out);
}

TEST_F(EventTool, SeveralRunningSimulatorsAreListedToChooseFrom) {
    std::vector<int> ins(2, -1);
    std::vector<Host> hosts;
    for (int k = 0; k < 2; ++k) {
        // The socket names carry 111 and 222, and the tool's list reports those numbers as the
        // processes.
        hosts.push_back(spawnHost(folder + "/zq700-sim-" + std::to_string(111 * (k + 1)) + ".sock",
                                  &ins[static_cast<std::size_t>(k)]));
        ASSERT_NE(hosts.back().out, nullptr);
        while (readLine(hosts.back().out).rfind("ready", 0) != 0) {
        }
    }
    int code = 0;
    const std::string said =
        outputOf("XDG_RUNTIME_DIR=" + folder + " " + kTool + " door-lock 0", code);
    EXPECT_EQ(code, 1);
    EXPECT_THAT(said, HasSubstr("several simulated units are running; choose one with --socket:"));
    EXPECT_THAT(said, HasSubstr("--socket " + folder +
                                "/zq700-sim-111.sock   (process 111, units "
                                "7001, 7002)"));
    EXPECT_THAT(said, HasSubstr("--socket " + folder +
                                "/zq700-sim-222.sock   (process 222, units "
                                "7001, 7002)"));
    // Closing each host's input lets it free the library and end; each must exit with 0 within 5
    // s.
    for (std::size_t k = 0; k < 2; ++k) {
        ::close(ins[k]);
        EXPECT_EQ(waitAtMost(hosts[k].pid, 5), 0);
        std::fclose(hosts[k].out);
    }
}

}  // namespace
