/*
 * Makes a temporary program folder and runs zolvane-check in it as a child process, reporting its
 * exit status, peak memory and printed output. The constructor creates Data, Logs and run, writes
 * a zero-filled settings database and makes the folder this process's program folder; the
 * destructor undoes both. Start spawns the program with --home and sends its standard output and
 * error to files in the folder, Wait reaps the child and reads them, and Run does both. Each Start
 * truncates those files, so a later run replaces what an earlier one printed.
 */
#include "tests/dovecot/CheckCommandHome.h"

#include "storage/Folders.h"
#include "tests/support/FileFacts.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

// Passed to the child, so it inherits the XDG_RUNTIME_DIR that Start sets.
extern char** environ;

namespace {

// The settings database is written as one zero-filled record of this size.
constexpr std::size_t kSettingsRecordSize = 144;

} // namespace

CCheckCommandHome::CCheckCommandHome(std::string program, const std::string& prefix) : m_strProgram(std::move(program))
{
    // mkdtemp fills in the X's in place; on failure the folder stays empty, so IsReady is false
    // and the destructor does nothing.
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr)
        return;
    m_strFolder = pattern;
    for (const char* folder : {"/Data", "/Logs", "/run"})
        std::filesystem::create_directories(m_strFolder + folder);
    std::ofstream(m_strFolder + "/Data/00000000.dbo", std::ios::binary) << std::string(kSettingsRecordSize, '\0');
    SetProgramFolder(m_strFolder);
}

CCheckCommandHome::~CCheckCommandHome()
{
    if (m_strFolder.empty())
        return;
    // The program folder is cleared first, so nothing in this process keeps the removed folder;
    // the error_code form keeps a failed removal from throwing in the destructor.
    SetProgramFolder("");
    std::error_code ignored;
    std::filesystem::remove_all(m_strFolder, ignored);
}

pid_t CCheckCommandHome::Start(const std::vector<std::string>& arguments, bool inOwnNetwork) const
{
    std::vector<std::string> command;
    // unshare comes first in argv, and posix_spawnp finds it, like the program path, through PATH.
    if (inOwnNetwork)
        command = {"unshare", "-n"};
    command.insert(command.end(), {m_strProgram, "--home", m_strFolder});
    command.insert(command.end(), arguments.begin(), arguments.end());
    // argv points into the strings in command, which must outlive the spawn.
    std::vector<char*> argv;
    for (auto& part : command)
        argv.push_back(part.data());
    argv.push_back(nullptr);
    setenv("XDG_RUNTIME_DIR", (m_strFolder + "/run").c_str(), 1);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    // Descriptors 1 and 2 are opened in the child and truncated on each start.
    posix_spawn_file_actions_addopen(&files, 1, (m_strFolder + "/stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&files, 2, (m_strFolder + "/stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t child = -1;
    const int spawned = posix_spawnp(&child, argv[0], &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    return spawned == 0 ? child : -1;
}

CCheckCommandHome::Outcome CCheckCommandHome::Wait(pid_t child) const
{
    Outcome outcome;
    int status = 0;
    rusage usage{};
    // status stays -1 when Start failed (child is -1), when the wait fails, or when the child dies
    // from a signal; usage starts zeroed, so peakKB is 0 unless the wait succeeded.
    if (child > 0 && wait4(child, &status, 0, &usage) == child && WIFEXITED(status))
        outcome.status = WEXITSTATUS(status);
    outcome.peakKB = usage.ru_maxrss;
    outcome.out = Read(m_strFolder + "/stdout");
    outcome.err = Read(m_strFolder + "/stderr");
    return outcome;
}

CCheckCommandHome::Outcome CCheckCommandHome::Run(const std::vector<std::string>& arguments, bool inOwnNetwork) const
{
    return Wait(Start(arguments, inOwnNetwork));
}

std::string CCheckCommandHome::Read(const std::string& path)
{
    return CFileFacts::ReadBytes(path);
}
