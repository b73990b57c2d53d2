#pragma once
// A folder tree made by a test under the temporary folder and removed with it. Names are
// passed as raw bytes, so a test can make names that are not valid UTF-8.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace vz::test {

class TempTree {
public:
    // Under `base` (ending with '/'), the test's temporary folder unless told.
    explicit TempTree(const std::string& base = ::testing::TempDir()) {
        std::string pattern = base + "vz-tree-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
        root_ = pattern;
    }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;
    ~TempTree() { RemoveAt(AT_FDCWD, root_.c_str()); }

    const std::string& Root() const { return root_; }
    std::string Path(const std::string& relative) const { return root_ + "/" + relative; }

    void Folder(const std::string& relative) const {
        EXPECT_EQ(mkdir(Path(relative).c_str(), 0755), 0) << relative;
    }
    void File(const std::string& relative, const std::string& content) const {
        const int fd = open(Path(relative).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0) << relative;
        EXPECT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
        close(fd);
    }
    // `levels` nested folders of one name under `relative`, made one inside the other, so the
    // whole path may be longer than any system call takes. Returns the deepest one's path.
    std::string Chain(const std::string& relative, const std::string& name, int levels) const {
        int fd = open(Path(relative).c_str(), O_RDONLY | O_DIRECTORY);
        std::string path = Path(relative);
        for (int k = 0; k < levels && fd >= 0; ++k) {
            EXPECT_EQ(mkdirat(fd, name.c_str(), 0755), 0) << "level " << k;
            const int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
            close(fd);
            fd = next;
            path += "/" + name;
        }
        EXPECT_GE(fd, 0);
        if (fd >= 0) close(fd);
        return path;
    }
    // A file at the end of a Chain, made through the folder handles.
    void ChainFile(const std::string& relative, const std::string& name, int levels,
                   const std::string& fileName, const std::string& content) const {
        int fd = open(Path(relative).c_str(), O_RDONLY | O_DIRECTORY);
        for (int k = 0; k < levels && fd >= 0; ++k) {
            const int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
            close(fd);
            fd = next;
        }
        ASSERT_GE(fd, 0);
        const int file = openat(fd, fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        close(fd);
        ASSERT_GE(file, 0);
        EXPECT_EQ(write(file, content.data(), content.size()),
                  static_cast<ssize_t>(content.size()));
        close(file);
    }
    void Symlink(const std::string& target, const std::string& relative) const {
        EXPECT_EQ(symlink(target.c_str(), Path(relative).c_str()), 0) << relative;
    }
    void HardLink(const std::string& existing, const std::string& relative) const {
        EXPECT_EQ(link(Path(existing).c_str(), Path(relative).c_str()), 0) << relative;
    }
    void Fifo(const std::string& relative) const {
        EXPECT_EQ(mkfifo(Path(relative).c_str(), 0644), 0) << relative;
    }
    void SetModified(const std::string& relative, std::time_t when) const {
        const timespec times[2] = {{when, 0}, {when, 0}};
        EXPECT_EQ(utimensat(AT_FDCWD, Path(relative).c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    }

private:
    // Removes through folder handles, as deep as a Chain goes.
    static void RemoveAt(int parent, const char* name) {
        if (unlinkat(parent, name, 0) == 0) return;
        const int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
        if (fd < 0) return;
        if (DIR* dir = fdopendir(fd)) {
            std::vector<std::string> names;
            while (const dirent* d = readdir(dir)) {
                const std::string entry = d->d_name;
                if (entry != "." && entry != "..") names.push_back(entry);
            }
            for (const std::string& entry : names) RemoveAt(dirfd(dir), entry.c_str());
            closedir(dir);
        } else {
            close(fd);
        }
        unlinkat(parent, name, AT_REMOVEDIR);
    }

    std::string root_;
};

inline void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// True for anything under the name, a dangling link included.
inline bool Exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// The entries of a folder but "." and "..", sorted; none when it cannot be read.
inline std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Sets an environment variable for as long as it lives, then restores what was there.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    ~ScopedEnv() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// Lets this process (and the programs it starts) hold `count` files open at once; false when
// the hard limit forbids it.
inline bool RoomForOpenFiles(rlim_t count) {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
    if (limit.rlim_cur >= count) return true;
    if (limit.rlim_max < count) return false;
    limit.rlim_cur = count;
    return setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

// The instant of a local civil time, as the file dates of a test are given.
inline std::time_t LocalInstant(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    return std::mktime(&t);
}

}  // namespace vz::test
