/*
 * Runs the built command-line program as a child process by posix_spawn. runCli connects the
 * child's standard output and standard error to pipes and reads both through drain until each
 * reaches its end, and only then waits for the exit status. RunningCli starts the program with its
 * output sent to /dev/null and keeps its process id until stop or the destructor kills and reaps
 * it.
 */
#include "support/CliProcess.h"

#include "support/ArgumentVector.h"

#include <array>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Reads both pipes to their ends, whichever the program writes first.
void drain(int outFd, int errFd, CliRun& run) {
    std::array<pollfd, 2> pipes{pollfd{outFd, POLLIN, 0}, pollfd{errFd, POLLIN, 0}};
    std::array<std::string*, 2> texts{&run.out, &run.err};
    int open = 2;
    // poll waits with no timeout; the loop ends once both pipes have been closed.
    while (open > 0 && poll(pipes.data(), pipes.size(), -1) > 0) {
        for (std::size_t i = 0; i < pipes.size(); ++i) {
            if (pipes[i].fd < 0 || pipes[i].revents == 0)
                continue;
            std::array<char, 4096> chunk{};
            const ssize_t count = read(pipes[i].fd, chunk.data(), chunk.size());
            if (count > 0) {
                texts[i]->append(chunk.data(), static_cast<std::size_t>(count));
            } else {
                close(pipes[i].fd);
                pipes[i].fd = -1;
                --open;
            }
        }
    }
}

std::vector<std::string> cliWords(const std::vector<std::string>& arguments) {
    std::vector<std::string> words{MIRAFEN_CLI_PATH};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return words;
}

} // namespace

CliRun runCli(const std::vector<std::string>& arguments, const std::string& input) {
    CliRun run;
    std::array<int, 2> outPipe{};
    std::array<int, 2> errPipe{};
    // If a pipe cannot be made, nothing is started and the run keeps status -1 and empty texts.
    if (pipe(outPipe.data()) != 0 || pipe(errPipe.data()) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
    for (const int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1]})
        posix_spawn_file_actions_addclose(&actions, fd);
    if (!input.empty())
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input.c_str(), O_RDONLY, 0);

    std::vector<std::string> words = cliWords(arguments);
    std::vector<char*> argv = argumentVector(words);

    pid_t pid = -1;
    const bool started =
        posix_spawn(&pid, MIRAFEN_CLI_PATH, &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write ends are closed first; otherwise the pipes would never reach their end
    // and drain would wait forever.
    close(outPipe[1]);
    close(errPipe[1]);
    drain(outPipe[0], errPipe[0], run);
    int status = 0;
    // status stays -1 if the spawn failed or a signal ended the child.
    if (started && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    return run;
}

RunningCli::RunningCli(const std::vector<std::string>& arguments) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (const int fd : {STDOUT_FILENO, STDERR_FILENO})
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> words = cliWords(arguments);
    std::vector<char*> argv = argumentVector(words);
    // A failed spawn leaves pid at -1, so started() is false and stop returns -1.
    if (posix_spawn(&pid, MIRAFEN_CLI_PATH, &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
}

RunningCli::~RunningCli() {
    stop();
}

int RunningCli::stop(int signal) {
    if (pid <= 0)
        return -1;
    kill(pid, signal);
    int status = 0;
    const pid_t ended = waitpid(pid, &status, 0);
    // Reset so that the destructor's call does nothing after an explicit stop.
    pid = -1;
    return ended > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
