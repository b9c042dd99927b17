// Test-only LD_PRELOAD object: counts the file calls a program makes on the files of one folder
// and, at call N, kills the program or makes the call fail, so that a test can crash a run at
// every such call in turn. It also records what each fsync and fdatasync made durable, so that
// a checker can rebuild the folder as a power cut at any call would leave it.
//
// Environment:
//   KVIZBOR_CRASH_DIR        the folder whose files are watched (absolute, no trailing slash)
//   KVIZBOR_CRASH_LOG        file that gets one line per counted call: "N op name [bytes]"
//   KVIZBOR_CRASH_AT         the call number N (from 1); without it nothing is done to calls
//   KVIZBOR_CRASH_HOW        before | after | partial (SIGKILL before the call, after it, or
//                            after writing half its bytes), eio | enospc (call N fails once),
//                            eio-on | enospc-on (call N and every later one fail), pause
//                            (call N waits, before it is made, until the file named by
//                            KVIZBOR_CRASH_RESUME exists)
//   KVIZBOR_CRASH_KILL_AT    a later call number M, with KVIZBOR_CRASH_KILL_HOW before | after:
//                            SIGKILL at call M as well, so that a run can be killed on the way
//                            its failed call N sent it
//   KVIZBOR_CRASH_SNAPSHOTS  folder for the durable states: after each fsync or fdatasync the
//                            synced file's content as "N.INODE", and a line in "index":
//                            "N data INODE NAME" or "N dir NAME=INODE ..."
//
// Counted: open, open64, openat, openat64, creat, write, pwrite, pwrite64, ftruncate,
// ftruncate64, fsync, fdatasync, rename, renameat, unlink, unlinkat, close.

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

template <typename F> F next(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

using Open_Fn = int (*)(const char*, int, ...);
using Openat_Fn = int (*)(int, const char*, int, ...);
using Write_Fn = ssize_t (*)(int, const void*, size_t);
using Pwrite_Fn = ssize_t (*)(int, const void*, size_t, off_t);
using Fd_Fn = int (*)(int);
using Truncate_Fn = int (*)(int, off_t);
using Path_Fn = int (*)(const char*);
using Rename_Fn = int (*)(const char*, const char*);
using Renameat_Fn = int (*)(int, const char*, int, const char*);
using Unlinkat_Fn = int (*)(int, const char*, int);

enum class How { none, before, after, partial, fail_once, fail_on, pause };

struct Config {
    std::string folder;
    int log = -1;
    long at = 0;
    How how = How::none;
    long kill_at = 0;
    bool kill_before = false;
    int error = 0;
    std::string snapshots;
    std::string resume;
};

pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
long calls = 0;
constexpr int max_fd = 4096;
constexpr size_t max_name = 256;
// The name in the folder by descriptor, "" when not watched; plain characters, so that calls
// made while the program's statics are destroyed still find them.
std::array<std::array<char, max_name>, max_fd> watched{};

void watch(int fd, const std::string& name)
{
    if (fd >= 0 && fd < max_fd)
        std::snprintf(watched[static_cast<size_t>(fd)].data(), max_name, "%s", name.c_str());
}

const Config& config()
{
    static const Config* made = [] {
        auto* kept = new Config; // never destroyed: calls come until the very end
        Config& c = *kept;
        if (const char* folder = std::getenv("KVIZBOR_CRASH_DIR"))
            c.folder = folder;
        if (const char* log = std::getenv("KVIZBOR_CRASH_LOG"))
            c.log = next<Open_Fn>("open")(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (const char* at = std::getenv("KVIZBOR_CRASH_AT"))
            c.at = std::atol(at);
        const std::string how =
            std::getenv("KVIZBOR_CRASH_HOW") ? std::getenv("KVIZBOR_CRASH_HOW") : "";
        if (how == "before")
            c.how = How::before;
        else if (how == "after")
            c.how = How::after;
        else if (how == "partial")
            c.how = How::partial;
        else if (how == "eio" || how == "enospc")
            c.how = How::fail_once;
        else if (how == "eio-on" || how == "enospc-on")
            c.how = How::fail_on;
        else if (how == "pause")
            c.how = How::pause;
        if (const char* kill_at = std::getenv("KVIZBOR_CRASH_KILL_AT"))
            c.kill_at = std::atol(kill_at);
        if (const char* kill_how = std::getenv("KVIZBOR_CRASH_KILL_HOW"))
            c.kill_before = std::strcmp(kill_how, "before") == 0;
        if (const char* resume = std::getenv("KVIZBOR_CRASH_RESUME"))
            c.resume = resume;
        c.error = how.rfind("enospc", 0) == 0 ? ENOSPC : EIO;
        if (const char* snapshots = std::getenv("KVIZBOR_CRASH_SNAPSHOTS"))
            c.snapshots = snapshots;
        return kept;
    }();
    return *made;
}

// The name inside the watched folder ("." for the folder itself), or "" for any other path.
std::string name_in_folder(int dirfd, const char* path)
{
    const Config& c = config();
    if (c.folder.empty() || path == nullptr)
        return {};
    std::string full;
    if (path[0] == '/') {
        full = path;
    } else if (dirfd == AT_FDCWD) {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd) == nullptr)
            return {};
        full = std::string(cwd) + "/" + path;
    } else if (dirfd >= 0 && dirfd < max_fd &&
               std::strcmp(watched[static_cast<size_t>(dirfd)].data(), ".") == 0) {
        full = c.folder + "/" + path;
    } else {
        return {};
    }
    while (full.size() > 1 && full.back() == '/')
        full.pop_back();
    if (full == c.folder)
        return ".";
    if (full.size() > c.folder.size() + 1 && full.compare(0, c.folder.size(), c.folder) == 0 &&
        full[c.folder.size()] == '/' && full.find('/', c.folder.size() + 1) == std::string::npos)
        return full.substr(c.folder.size() + 1);
    return {};
}

std::string name_of(int fd)
{
    return fd >= 0 && fd < max_fd ? std::string(watched[static_cast<size_t>(fd)].data())
                                  : std::string();
}

void log_line(const std::string& line)
{
    const int log = config().log;
    if (log >= 0)
        next<Write_Fn>("write")(log, line.data(), line.size());
}

void die()
{
    kill(getpid(), SIGKILL);
    for (;;)
        pause();
}

// What is to be done to the call just counted.
struct Verdict {
    long number = 0;
    bool counted = false;
    bool kill_before = false;
    bool kill_after = false;
    bool partial = false;
    int fail = 0;
};

Verdict count(const char* op, const std::string& name, long bytes = -1)
{
    Verdict verdict;
    if (name.empty())
        return verdict;
    pthread_mutex_lock(&mutex);
    verdict.number = ++calls;
    pthread_mutex_unlock(&mutex);
    verdict.counted = true;
    log_line(std::to_string(verdict.number) + " " + op + " " + name +
             (bytes >= 0 ? " " + std::to_string(bytes) : std::string()) + "\n");
    const Config& c = config();
    if (c.at != 0 && verdict.number == c.at) {
        switch (c.how) {
        case How::before: verdict.kill_before = true; break;
        case How::after: verdict.kill_after = true; break;
        case How::partial:
            verdict.partial = bytes > 1;
            verdict.kill_after = true;
            break;
        case How::fail_once:
        case How::fail_on: verdict.fail = c.error; break;
        case How::pause:
            while (access(c.resume.c_str(), F_OK) != 0)
                usleep(1000);
            break;
        case How::none: break;
        }
    } else if (c.at != 0 && verdict.number > c.at && c.how == How::fail_on) {
        verdict.fail = c.error;
    }
    if (c.kill_at != 0 && verdict.number == c.kill_at)
        (c.kill_before ? verdict.kill_before : verdict.kill_after) = true;
    if (verdict.kill_before)
        die();
    return verdict;
}

// The result of a call that was made: kills after it when due.
template <typename T> T done(const Verdict& verdict, T result)
{
    if (verdict.kill_after)
        die();
    return result;
}

void snapshot(long number, int fd)
{
    const Config& c = config();
    const std::string name = name_of(fd);
    if (c.snapshots.empty() || name.empty())
        return;
    const auto real_open = next<Open_Fn>("open");
    const auto real_write = next<Write_Fn>("write");
    struct stat status {};
    if (fstat(fd, &status) != 0)
        return;
    std::string line = std::to_string(number);
    if (S_ISDIR(status.st_mode)) {
        line += " dir";
        if (DIR* dir = opendir(c.folder.c_str())) {
            while (const dirent* entry = readdir(dir)) {
                if (entry->d_name[0] != '.')
                    line += " " + std::string(entry->d_name) + "=" + std::to_string(entry->d_ino);
            }
            closedir(dir);
        }
    } else {
        line += " data " + std::to_string(status.st_ino) + " " + name;
        const std::string copy =
            c.snapshots + "/" + std::to_string(number) + "." + std::to_string(status.st_ino);
        const int out = real_open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const int in =
            real_open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_RDONLY | O_CLOEXEC);
        char buffer[65536];
        ssize_t got = 0;
        while (in >= 0 && out >= 0 && (got = read(in, buffer, sizeof buffer)) > 0)
            real_write(out, buffer, static_cast<size_t>(got));
        if (in >= 0)
            next<Fd_Fn>("close")(in);
        if (out >= 0)
            next<Fd_Fn>("close")(out);
    }
    line += "\n";
    const int index = real_open((c.snapshots + "/index").c_str(),
                                O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (index >= 0) {
        real_write(index, line.data(), line.size());
        next<Fd_Fn>("close")(index);
    }
}

int opened(const Verdict& verdict, const std::string& name, int fd)
{
    if (verdict.counted)
        watch(fd, name);
    return done(verdict, fd);
}

int do_open(int dirfd, const char* path, int flags, mode_t mode, bool at)
{
    const std::string name = name_in_folder(dirfd, path);
    const Verdict verdict = count("open", name);
    if (verdict.fail) {
        errno = verdict.fail;
        return -1;
    }
    const int fd = at ? next<Openat_Fn>("openat")(dirfd, path, flags, mode)
                      : next<Open_Fn>("open")(path, flags, mode);
    return opened(verdict, name, fd);
}

mode_t mode_of(int flags, va_list args)
{
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE
               ? static_cast<mode_t>(va_arg(args, int))
               : 0;
}

int do_sync(int fd, const char* op, Fd_Fn real)
{
    const Verdict verdict = count(op, name_of(fd));
    if (verdict.fail) {
        errno = verdict.fail;
        return -1;
    }
    const int result = real(fd);
    if (result == 0 && verdict.counted)
        snapshot(verdict.number, fd);
    return done(verdict, result);
}

int do_truncate(int fd, off_t length, Truncate_Fn real)
{
    const Verdict verdict = count("ftruncate", name_of(fd));
    if (verdict.fail) {
        errno = verdict.fail;
        return -1;
    }
    return done(verdict, real(fd, length));
}

ssize_t do_pwrite(int fd, const void* data, size_t size, off_t offset, Pwrite_Fn real)
{
    const Verdict verdict = count("pwrite", name_of(fd), static_cast<long>(size));
    if (verdict.fail) {
        errno = verdict.fail;
        return -1;
    }
    return done(verdict, real(fd, data, verdict.partial ? size / 2 : size, offset));
}

} // namespace

extern "C" {

int open(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = mode_of(flags, args);
    va_end(args);
    return do_open(AT_FDCWD, path, flags, mode, false);
}

int open64(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = mode_of(flags, args);
    va_end(args);
    return do_open(AT_FDCWD, path, flags, mode, false);
}

int openat(int dirfd, const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = mode_of(flags, args);
    va_end(args);
    return do_open(dirfd, path, flags, mode, true);
}

int openat64(int dirfd, const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = mode_of(flags, args);
    va_end(args);
    return do_open(dirfd, path, flags, mode, true);
}

int creat(const char* path, mode_t mode)
{
    return do_open(AT_FDCWD, path, O_WRONLY | O_CREAT | O_TRUNC, mode, false);
}

ssize_t write(int fd, const void* data, size_t size)
{
    const std::string name = name_of(fd);
    const Verdict verdict = count("write", name, static_cast<long>(size));
    if (verdict.fail) {
        errno = verdict.fail;
        return -1;
    }
    return done(verdict, next<Write_Fn>("write")(fd, data, verdict.partial ? size / 2 : size));
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t offset)
{
    return do_pwrite(fd, data, size, offset, next<Pwrite_Fn>("pwrite"));
}

ssize_t pwrite64(int fd, const void* data, size_t size, off_t offset)
{
    return do_pwrite(fd, data, size, offset, next<Pwrite_Fn>("pwrite64"));
}

int ftruncate(int fd, off_t length)
{
    return do_truncate(fd, length, next<Truncate_Fn>("ftruncate"));
}

int ftruncate64(int fd, off_t length)
{
    return do_truncate(fd, length, next<Truncate_Fn>("ftruncate64"));
}

int fsync(int fd)
{
    return do_sync(fd, "fsync", next<Fd_Fn>("fsync"));
}

int fdatasync(int fd)
{
    return do_sync(fd, "fdatasync", next<Fd_Fn>("fdatasync"));
}

int close(int fd)
{
    const std::string name = name_of(fd);
    const Verdict verdict = count("close", name);
    watch(fd, "");
    if (verdict.kill_before)
        die();
    const int result = next<Fd_Fn>("close")(fd);
    if (verdict.fail) {
        errno = verdict.fail; // the descriptor is gone all the same, as after a real failed close
        return -1;
    }
    return done(verdict, result);
}

int unlink(const char* path)
{
    const Verdict verdict = count("unlink", name_in_folder(AT_FDCWD, path));
    if (verdict.fail) {
        errno = verdict.fail;
        return -1;
    }
    return done(verdict, next<Path_Fn>("unlink")(path));
}

int unlinkat(int dirfd, const char* path, int flags)
{
    const Verdict verdict = count("unlink", name_in_folder(dirfd, path));
    if (verdict.fail) {
        errno = verdict.fail;
        return -1;
    }
    return done(verdict, next<Unlinkat_Fn>("unlinkat")(dirfd, path, flags));
}

int rename(const char* from, const char* to)
{
    std::string name = name_in_folder(AT_FDCWD, from);
    if (name.empty())
        name = name_in_folder(AT_FDCWD, to);
    const Verdict verdict = count("rename", name);
    if (verdict.fail) {
        errno = verdict.fail;
        return -1;
    }
    return done(verdict, next<Rename_Fn>("rename")(from, to));
}

int renameat(int from_dir, const char* from, int to_dir, const char* to)
{
    std::string name = name_in_folder(from_dir, from);
    if (name.empty())
        name = name_in_folder(to_dir, to);
    const Verdict verdict = count("rename", name);
    if (verdict.fail) {
        errno = verdict.fail;
        return -1;
    }
    return done(verdict, next<Renameat_Fn>("renameat")(from_dir, from, to_dir, to));
}

} // extern "C"
