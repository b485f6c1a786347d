// Stand-in of the main program for the updater's tests.
//
//   standin --wait FILE     runs until SIGTERM, then writes "term" to FILE and ends
//   standin --ignore FILE   runs and ignores SIGTERM
//   standin FOLDER          as started by the updater: writes its argument and
//                           working folder to "restarted.txt" beside its own file
// In the running modes FILE receives "started" once the signals are set up.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/version/VersionRecord.h"

// Patched by the tests to give each copy the version a case needs.
VERREC_SECTION const platform::version::VersionRecord kStandinVersion = {
    {'V', 'E', 'L', 'T', 'R', 'A', '-', 'V', 'E', 'R', 'S', 'I', 'O', 'N', '\x01', '\0'},
    1,
    platform::version::packHigh(1, 0),
    platform::version::packHigh(0, 0),
    0};

namespace {

const char* g_file = nullptr;

void writeText(const char* path, const char* text) {
    if (FILE* f = std::fopen(path, "w")) {
        std::fputs(text, f);
        std::fclose(f);
    }
}

extern "C" void onTerm(int) {
    if (g_file) {
        int fd = ::open(g_file, O_WRONLY | O_TRUNC);
        if (fd >= 0) {
            (void)!::write(fd, "term", 4);
            ::close(fd);
        }
    }
    ::_exit(0);
}

}  // namespace

int main(int argc, char** argv) {
    (void)kStandinVersion.structVersion;
    if (argc == 3 && (std::strcmp(argv[1], "--wait") == 0 || std::strcmp(argv[1], "--ignore") == 0)) {
        g_file = argv[2];
        if (std::strcmp(argv[1], "--wait") == 0)
            ::signal(SIGTERM, onTerm);
        else
            ::signal(SIGTERM, SIG_IGN);
        writeText(g_file, "started");
        for (;;) ::pause();
    }
    char exe[4096] = {};
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return 1;
    std::string dir(exe, size_t(n));
    dir = dir.substr(0, dir.rfind('/'));
    char cwd[4096] = {};
    if (!::getcwd(cwd, sizeof cwd)) return 1;
    std::string text;
    for (int i = 1; i < argc; ++i) text += std::string(argv[i]) + "\n";
    text = std::to_string(argc - 1) + "\n" + text + cwd + "\n";
    writeText((dir + "/restarted.txt").c_str(), text.c_str());
    return 0;
}
