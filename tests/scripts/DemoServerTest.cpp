// The demo server a newcomer starts beside the program: started as the README says, used with
// the values it prints, stopped with Ctrl+C.

#include "ftp/Errors.h"
#include "ftp/Session.h"
#include "support/SpawnWithOutput.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <map>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace lumatrove;

namespace {

using Clock = std::chrono::steady_clock;

// The script in a process group of its own, as a terminal runs it, with its output on a pipe.
class DemoServer {
public:
    explicit DemoServer(std::vector<std::string> args) {
        args.insert(args.begin(), {"/bin/bash", LUMATROVE_SCRIPTS_DIR "/demo-server.sh"});
        Output = test::SpawnWithOutput(std::move(args), true, Child);
    }
    ~DemoServer() {
        if (Child > 0) {
            ::kill(-Child, SIGKILL);
            ::waitpid(Child, nullptr, 0);
        }
        ::close(Output);
    }

    // Reads the output up to the line that starts with `mark`, or to its end; false when the
    // deadline passes first.
    bool ReadUntil(const std::string& mark, std::chrono::seconds limit = std::chrono::seconds(60)) {
        const auto deadline = Clock::now() + limit;
        for (;;) {
            for (size_t start = 0, end; (end = Text.find('\n', start)) != std::string::npos;
                 start = end + 1)
                if (!mark.empty() && Text.compare(start, mark.size(), mark) == 0)
                    return true;
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            pollfd entry{Output, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&entry, 1, static_cast<int>(left.count())) <= 0)
                return false;
            char buffer[4096];
            const ssize_t n = ::read(Output, buffer, sizeof buffer);
            if (n <= 0)
                return mark.empty(); // the end of the output
            Text.append(buffer, static_cast<size_t>(n));
        }
    }
    // The value after "Name:" on its line of the output.
    std::string Value(const std::string& name) const {
        const auto at = Text.find(name + ":");
        if (at == std::string::npos)
            return {};
        auto begin = Text.find_first_not_of(' ', at + name.size() + 1);
        return Text.substr(begin, Text.find('\n', begin) - begin);
    }
    // Ctrl+C in the terminal; the exit status once the output has ended (-1: it did not end).
    int Interrupt() {
        ::kill(-Child, SIGINT);
        if (!ReadUntil({}))
            return -1;
        int status = 0;
        ::waitpid(Child, &status, 0);
        Child = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    const std::string& Printed() const { return Text; }

private:
    pid_t Child = -1;
    int Output = -1;
    std::string Text;
};

std::vector<std::string> Sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(DemoServer, ANewcomerDownloadsAndUploadsWithThePrintedValuesAndStopsIt) {
    DemoServer server({"--port", "0"});
    ASSERT_TRUE(server.ReadUntil("Press Ctrl+C")) << server.Printed();
    // "Sample files: <folder> (removed when the server stops)"
    std::string folder = server.Value("Sample files");
    folder = folder.substr(0, folder.find(" (removed"));
    ASSERT_TRUE(std::filesystem::is_directory(folder)) << server.Printed();

    TNetFTP ftp;
    ftp.Username = server.Value("User");
    ftp.Password = server.Value("Password");
    ftp.Passive = true;
    ftp.OpenSession(server.Value("Host"), std::stoi(server.Value("Port")));

    std::vector<std::string> names;
    ftp.ListDirectory(&names);
    const std::string withLetters = "Gr\xC3\xBC\xC3\x9F"
                                    "e aus K\xC3\xB6ln.txt";
    EXPECT_EQ(Sorted(names),
              Sorted({"welcome.txt", "meeting notes.txt", withLetters, "gradient.png", "index.html",
                      "random 4 MB.bin", "archive.zip", "docs", "upload"}));
    EXPECT_EQ(ftp.GetRemoteSize("docs"), -1) << "a folder";
    EXPECT_GT(ftp.GetRemoteSize("random 4 MB.bin"), 1 << 20) << "one file to watch progress on";

    test::TempFolder local;
    for (const std::string& name : {withLetters, std::string("random 4 MB.bin")}) {
        ftp.Download(name, local / name, false, false);
        EXPECT_EQ(test::ReadBytes(local / name),
                  test::ReadBytes(std::filesystem::path(folder) / name))
            << name;
    }

    test::WriteBytes(local / "mine.txt", "uploaded\n");
    EXPECT_THROW(ftp.Upload(local / "mine.txt"), ENetReplyRFCError) << "the samples stay";
    ftp.ChangeRemoteDir("upload");
    ftp.Upload(local / "mine.txt");
    EXPECT_EQ(test::ReadBytes(std::filesystem::path(folder) / "upload/mine.txt"), "uploaded\n");
    ftp.CloseSession();

    EXPECT_EQ(server.Interrupt(), 0) << server.Printed();
    EXPECT_NE(server.Printed().find("Demo server stopped."), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(folder)) << "its temporary folder is gone";
}

TEST(DemoServer, AFolderOfTheUsersOwnIsKeptWithItsUploads) {
    test::TempFolder mine;
    DemoServer server({"--port", "0", "--folder", (mine / "demo").string()});
    ASSERT_TRUE(server.ReadUntil("Press Ctrl+C")) << server.Printed();
    test::WriteBytes(mine / "demo/upload/earlier.txt", "kept");
    EXPECT_EQ(server.Interrupt(), 0) << server.Printed();
    EXPECT_EQ(test::ReadBytes(mine / "demo/upload/earlier.txt"), "kept");
    EXPECT_TRUE(std::filesystem::exists(mine / "demo/welcome.txt"));
}
