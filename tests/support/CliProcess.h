#pragma once

#include <csignal>
#include <string>
#include <sys/types.h>
#include <vector>

// What one run of the built mirafen-cli did.
struct CliRun {
    int status = -1; // the exit status; -1 when a signal ended it
    std::string out;
    std::string err;
};

// Runs mirafen-cli with arguments in this process's working directory and environment, with
// standard output and standard error read through pipes, and standard input read from the file
// input when one is named.
CliRun runCli(const std::vector<std::string>& arguments, const std::string& input = {});

// mirafen-cli started with arguments and left running, its output thrown away, until it is
// stopped (at the latest when this goes).
class RunningCli {
public:
    explicit RunningCli(const std::vector<std::string>& arguments);
    ~RunningCli();
    RunningCli(const RunningCli&) = delete;
    RunningCli& operator=(const RunningCli&) = delete;

    bool started() const { return pid > 0; }
    // Sends signal and waits for the program to end; its exit status, or -1 when a signal ended
    // it.
    int stop(int signal = SIGKILL);

private:
    pid_t pid = -1;
};
