// The single-copy lock: a second copy of the same name cannot start; the lock lives in the
// runtime folder, else in a folder of the game's own under the user's cache folder; a link at
// the lock's name is not followed, and a lock that cannot be had for any other reason than
// another copy leaves one warning line and the game starts.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "tests/kit/kit_test_support.h"
#include "tests/support/lock_environment.h"

namespace {

namespace fs = std::filesystem;

// The lock file at `path`, taken the way another copy of the game takes it; -1 when it is held.
int HoldLockAt(const std::string& path) {
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Holds the lock file at `path` from a process of another user (only root can make one), which
// opened it read-only, as anyone could while the file was open to others. Returns the process,
// or -1; EndHolder ends it.
pid_t HoldAsAnotherUser(const std::string& path) {
    int ready[2];
    if (pipe(ready) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0 && setgid(65534) == 0 && setuid(65534) == 0 && flock(fd, LOCK_SH) == 0) {
            const ssize_t written = write(ready[1], "1", 1);
            (void)written;
            for (;;) pause();
        }
        _exit(1);
    }
    close(ready[1]);
    char answer = 0;
    const bool held = child > 0 && read(ready[0], &answer, 1) == 1;
    close(ready[0]);
    if (child > 0 && !held) waitpid(child, nullptr, 0);
    return held ? child : -1;
}

void EndHolder(pid_t holder) {
    if (holder <= 0) return;
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
}

std::string LockPath(const char* name) {
    char path[1024];
    return KitSeamInstanceLockPath(name, path, sizeof path) ? path : "";
}

mode_t ModeOf(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// Each test runs the kit with a lock name of its own, in a scratch folder standing for the
// user's runtime, cache and home folders; the environment is put back afterwards.
class KitInstanceLock : public ::testing::Test {
   protected:
    void SetUp() override {
        fs::create_directory(runtime);
        fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
        Set("XDG_CACHE_HOME", nullptr);
        Set("HOME", (folder.path() / "home").c_str());
        KitSeamEnable();
        KitSeamSetInstanceLockName(name.c_str());
    }
    void TearDown() override {
        EndMediaSystem();
        // A folder made unwritable by a case must not keep the scratch folder from going.
        std::error_code ignored;
        fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace, ignored);
    }
    static void Set(const char* variable, const char* value) {
        LockEnvironment::Set(variable, value);
    }
    // Starts the kit; returns what it wrote on standard error.
    std::string Start(int* result) {
        ::testing::internal::CaptureStderr();
        *result = InitMediaSystem();
        return ::testing::internal::GetCapturedStderr();
    }
    std::string Warning(const std::string& path, const std::string& why) const {
        return "kit: cannot take the single-copy lock " + path + ": " + why +
               "; playing on without it\n";
    }

    ScratchFolder folder;
    const std::string runtime = (folder.path() / "runtime").string();
    LockEnvironment environment{runtime};
    const std::string name = "kit_test_lock_" + std::to_string(getpid());
};

TEST_F(KitInstanceLock, ASecondCopyOfTheSameNameCannotStart) {
    const std::string other = name + "_other";
    const int held = HoldLockAt(LockPath(name.c_str()));  // another copy runs
    ASSERT_GE(held, 0);
    int result = 0;
    EXPECT_EQ(Start(&result), "kit: cannot start: another copy of the game is already running\n");
    EXPECT_EQ(result, -1);
    close(held);

    KitSeamSetInstanceLockName(other.c_str());
    ASSERT_EQ(InitMediaSystem(), 0);
    EXPECT_EQ(HoldLockAt(LockPath(other.c_str())), -1);  // the running kit holds its own name
    const int unrelated = HoldLockAt(LockPath(name.c_str()));
    EXPECT_GE(unrelated, 0);  // and no other
    close(unrelated);
    EXPECT_EQ(InitMediaSystem(), -1);  // nor can it start twice
    EXPECT_EQ(EndMediaSystem(), 0);
    const int after = HoldLockAt(LockPath(other.c_str()));  // released at the end
    EXPECT_GE(after, 0);
    close(after);
}

TEST_F(KitInstanceLock, TheLockLivesInTheRuntimeFolderElseInTheCacheFolder) {
    const struct {
        const char* runtime;
        const char* cache;
        const char* home;
        const char* path;  // "" when there is no folder for it
    } cases[] = {
        {"/run/user/7", "/c", "/h", "/run/user/7/one.lock"},
        {nullptr, "/c", "/h", "/c/pomurikone/one.lock"},
        {nullptr, nullptr, "/h", "/h/.cache/pomurikone/one.lock"},
        // Relative folders do not count.
        {"run", "cache", "/h", "/h/.cache/pomurikone/one.lock"},
        {"", "", "/h", "/h/.cache/pomurikone/one.lock"},
        {nullptr, nullptr, "h", ""},
        {nullptr, nullptr, nullptr, ""},
    };
    for (const auto& c : cases) {
        Set("XDG_RUNTIME_DIR", c.runtime);
        Set("XDG_CACHE_HOME", c.cache);
        Set("HOME", c.home);
        EXPECT_EQ(LockPath("one"), c.path) << c.path;
    }
    Set("HOME", "/h");
    char a[256];
    char b[256];
    ASSERT_TRUE(KitSeamInstanceLockPath("one", a, sizeof a));
    ASSERT_TRUE(KitSeamInstanceLockPath("two", b, sizeof b));
    EXPECT_STRNE(a, b);
    EXPECT_FALSE(KitSeamInstanceLockPath("", a, sizeof a));
    EXPECT_FALSE(KitSeamInstanceLockPath("one", a, 4));
}

// Without a runtime folder the lock goes in a folder made for it under the cache folder, open to
// the user alone, and holds there as in the runtime folder.
TEST_F(KitInstanceLock, WithoutARuntimeFolderTheLockIsKeptInTheCacheFolder) {
    const std::string home = (folder.path() / "home").string();
    fs::create_directory(home);
    const std::string cache = (folder.path() / "cache").string();
    const struct {
        const char* cacheHome;
        std::string lockFolder;
    } cases[] = {
        {cache.c_str(), cache + "/pomurikone"},
        {nullptr, home + "/.cache/pomurikone"},
    };
    Set("XDG_RUNTIME_DIR", nullptr);
    for (const auto& c : cases) {
        Set("XDG_CACHE_HOME", c.cacheHome);
        const std::string path = c.lockFolder + "/" + name + ".lock";
        int result = -1;
        EXPECT_EQ(Start(&result), "") << path;
        ASSERT_EQ(result, 0) << path;
        EXPECT_EQ(ModeOf(fs::path(c.lockFolder).parent_path()), 0700u) << path;
        EXPECT_EQ(ModeOf(c.lockFolder), 0700u) << path;
        EXPECT_EQ(ModeOf(path), 0600u) << path;
        EXPECT_EQ(HoldLockAt(path), -1) << "held by the running kit: " << path;
        EndMediaSystem();

        const int held = HoldLockAt(path);  // another copy runs
        ASSERT_GE(held, 0) << path;
        EXPECT_EQ(Start(&result),
                  "kit: cannot start: another copy of the game is already running\n");
        EXPECT_EQ(result, -1) << path;
        close(held);
    }
}

// A link at the lock's name is not followed: what it points to is neither made nor locked, and
// the game starts after one line.
TEST_F(KitInstanceLock, ALinkAtTheLockNameIsNotFollowed) {
    const std::string lock = LockPath(name.c_str());
    const std::string missing = (folder.path() / "made-elsewhere").string();
    const std::string existing = (folder.path() / "someone-elses").string();
    folder.Write("someone-elses", "keep");
    for (const std::string& target : {missing, existing}) {
        fs::remove(lock);
        fs::create_symlink(target, lock);
        int result = -1;
        EXPECT_EQ(Start(&result), Warning(lock, "Too many levels of symbolic links")) << target;
        EXPECT_EQ(result, 0) << target;
        const int held = HoldLockAt(target);
        EXPECT_GE(held, 0) << "not locked by the kit: " << target;
        close(held);
        EndMediaSystem();
    }
    EXPECT_EQ(fs::file_size(existing), 4u);
    fs::remove(missing);  // made by HoldLockAt above, after the kit had not made it
}

// The start stops only when the player's own lock file, open to no one else, is held by a
// process of the player. A file others could open is made the player's alone; held then, by
// whoever opened it before, it proves nothing, nor does one held by another user: one line, and
// the game plays.
TEST_F(KitInstanceLock, OnlyThePlayersOwnPrivateLockHeldByThePlayerStopsTheStart) {
    const std::string lock = LockPath(name.c_str());
    const bool root = geteuid() == 0;
    enum Holder { NOBODY, THE_PLAYER, ANOTHER_USER };
    const struct {
        const char* what;
        mode_t mode;
        bool othersFile;  // given to another user (root only)
        Holder holder;
        int result;
        std::string line;
        mode_t modeAfter;
    } cases[] = {
        {"private, free", 0600, false, NOBODY, 0, "", 0600},
        {"readable by others (touch), free", 0644, false, NOBODY, 0, "", 0600},
        {"writable by all, free", 0666, false, NOBODY, 0, "", 0600},
        {"private, held by another copy", 0600, false, THE_PLAYER, -1,
         "kit: cannot start: another copy of the game is already running\n", 0600},
        {"readable by others, held by the player", 0644, false, THE_PLAYER, 0,
         Warning(lock, "it is held, but it was open to other users"), 0600},
        {"readable by others, held by another user", 0644, false, ANOTHER_USER, 0,
         Warning(lock, "it is held, but it was open to other users"), 0600},
        // Made private by an earlier start, held still by someone who opened it before.
        {"private, held by another user", 0600, false, ANOTHER_USER, 0,
         Warning(lock, "it is held by another user"), 0600},
        {"another user's", 0644, true, NOBODY, 0, Warning(lock, "it belongs to another user"),
         0644},
    };
    for (const auto& c : cases) {
        if ((c.othersFile || c.holder == ANOTHER_USER) && !root) continue;
        folder.Write("runtime/" + name + ".lock", "");
        fs::permissions(lock, static_cast<fs::perms>(c.mode), fs::perm_options::replace);
        if (c.othersFile) {
            ASSERT_EQ(chown(lock.c_str(), 65534, 65534), 0);
        }
        int held = -1;
        pid_t holder = -1;
        if (c.holder == THE_PLAYER) {
            held = HoldLockAt(lock);
            ASSERT_GE(held, 0) << c.what;
        } else if (c.holder == ANOTHER_USER) {
            holder = HoldAsAnotherUser(lock);
            ASSERT_GT(holder, 0) << c.what;
        }
        int result = -2;
        EXPECT_EQ(Start(&result), c.line) << c.what;
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(ModeOf(lock), c.modeAfter) << c.what;
        if (held >= 0) close(held);
        EndHolder(holder);
        if (c.result == 0 && c.line.empty()) {
            EXPECT_EQ(HoldLockAt(lock), -1) << "held by the running kit: " << c.what;
        }
        EndMediaSystem();
        fs::remove(lock);
    }
}

// A lock that cannot be had for another reason than another copy: one line says why, and the
// game plays all the same.
TEST_F(KitInstanceLock, ALockThatCannotBeHadLeavesOneLineAndTheGameStarts) {
    const std::string lock = LockPath(name.c_str());
    struct Case {
        const char* what;
        std::function<void()> make;
        std::string path;  // in the line
        const char* why;
    };
    std::vector<Case> cases = {
        {"a folder at the lock's name", [&] { fs::create_directory(lock); }, lock,
         "Is a directory"},
        {"a FIFO at the lock's name", [&] { ASSERT_EQ(mkfifo(lock.c_str(), 0600), 0); }, lock,
         "it is not a regular file"},
        {"a runtime folder others may write to",
         [&] { fs::permissions(runtime, fs::perms::all, fs::perm_options::replace); }, lock,
         "its folder is writable by other users"},
        {"a runtime folder that is not there",
         [&] { Set("XDG_RUNTIME_DIR", (folder.path() / "gone").c_str()); },
         (folder.path() / "gone" / (name + ".lock")).string(), "No such file or directory"},
    };
    if (geteuid() == 0) {
        // Only root can give a folder away; only others are kept out by a file's permissions.
        cases.push_back({"a runtime folder of another user",
                         [&] { ASSERT_EQ(chown(runtime.c_str(), 65534, 65534), 0); }, lock,
                         "its folder belongs to another user"});
    } else {
        cases.push_back({"a lock file the user may not write",
                         [&] {
                             folder.Write("runtime/" + name + ".lock", "");
                             fs::permissions(lock, fs::perms::owner_read,
                                             fs::perm_options::replace);
                         },
                         lock, "Permission denied"});
    }
    for (const Case& c : cases) {
        c.make();
        int result = -1;
        EXPECT_EQ(Start(&result), Warning(c.path, c.why)) << c.what;
        EXPECT_EQ(result, 0) << c.what;
        EndMediaSystem();
        // Back to a private runtime folder with nothing in it.
        Set("XDG_RUNTIME_DIR", runtime.c_str());
        if (geteuid() == 0) chown(runtime.c_str(), 0, 0);
        fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
        std::error_code ignored;
        fs::remove_all(lock, ignored);
    }
    // With neither a runtime nor a home folder there is nowhere to keep it.
    Set("XDG_RUNTIME_DIR", nullptr);
    Set("HOME", nullptr);
    int result = -1;
    EXPECT_EQ(Start(&result),
              "kit: cannot take the single-copy lock: no runtime folder (XDG_RUNTIME_DIR) and no "
              "home folder; playing on without it\n");
    EXPECT_EQ(result, 0);
}

}  // namespace
