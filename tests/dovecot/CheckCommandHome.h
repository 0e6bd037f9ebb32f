#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// A program folder for running zolvane-check in tests: a temporary folder
// with Data/ (holding an empty settings database), Logs/ and run/ (the
// folder of the instance lock), made the program's folder while the object
// lives and removed afterwards. The program runs with --home set to it, its
// standard output and error going to files there.
class CCheckCommandHome
{
public:
    struct Outcome
    {
        int status = -1; // exit status; -1 when it did not exit normally
        long peakKB = 0; // the program's peak resident memory
        std::string out;
        std::string err;
    };

    // program: the zolvane-check to run; the folder's name starts with
    // prefix.
    CCheckCommandHome(std::string program, const std::string& prefix);
    ~CCheckCommandHome();
    CCheckCommandHome(const CCheckCommandHome&) = delete;
    CCheckCommandHome& operator=(const CCheckCommandHome&) = delete;

    // Whether the folder could be made.
    bool IsReady() const { return !m_strFolder.empty(); }
    const std::string& GetFolder() const { return m_strFolder; }

    // Starts the program with arguments after "--home FOLDER", inside a
    // network of its own when asked (unshare -n); -1 when it cannot start.
    // XDG_RUNTIME_DIR is set to run/ for this process too.
    pid_t Start(const std::vector<std::string>& arguments, bool inOwnNetwork = false) const;
    // Waits for a started program and reads what it printed.
    Outcome Wait(pid_t child) const;
    Outcome Run(const std::vector<std::string>& arguments = {}, bool inOwnNetwork = false) const;

    // The whole content of a file; empty when it cannot be read.
    static std::string Read(const std::string& path);

private:
    std::string m_strProgram;
    std::string m_strFolder;
};
