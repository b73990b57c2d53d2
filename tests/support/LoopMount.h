#pragma once
// A small file system that shares blocks (btrfs, else XFS), or one of the kinds asked for,
// made in an image file and mounted through a loop device for the length of a test suite.
// Only root can mount; `Why()` says what is missing when it could not be made.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace vz::test {

class LoopMount {
public:
    // How to make one kind: `make IMAGE`, then `mount IMAGE POINT`.
    struct Way {
        std::string type, make, mount;
    };

    LoopMount()
        : LoopMount({{"btrfs", "mkfs.btrfs -q -f", "mount -o loop"},
                     {"xfs", "mkfs.xfs -q -f", "mount -o loop"}}) {}
    // The first of `ways` that works.
    explicit LoopMount(const std::vector<Way>& ways) {
        if (::geteuid() != 0) {
            why_ = "mounting a file system image needs root";
            return;
        }
        std::string base = ::testing::TempDir() + "vz-loop-XXXXXX";
        if (::mkdtemp(base.data()) == nullptr) {
            why_ = "no temporary folder";
            return;
        }
        base_ = base;
        point_ = base_ + "/mnt";
        const std::string image = base_ + "/fs.img";
        std::string types;
        for (const Way& way : ways) {
            if (Shell("rm -f " + image + " && truncate -s 300M " + image + " && " + way.make + " " +
                      image) &&
                Shell("mkdir -p " + point_ + " && " + way.mount + " " + image + " " + point_)) {
                mounted_ = true;
                type_ = way.type;
                return;
            }
            types += (types.empty() ? "" : " or ") + way.type;
        }
        why_ = "no " + types + " image could be made and mounted through a loop device";
    }
    ~LoopMount() {
        if (mounted_) ::umount2(point_.c_str(), MNT_DETACH);
        if (!base_.empty()) Shell("rm -rf " + base_);
    }
    LoopMount(const LoopMount&) = delete;
    LoopMount& operator=(const LoopMount&) = delete;

    bool Mounted() const { return mounted_; }
    const std::string& Why() const { return why_; }
    const std::string& Point() const { return point_; }
    const std::string& Type() const { return type_; }

private:
    static bool Shell(const std::string& command) {
        return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
    }

    std::string base_, point_, type_, why_;
    bool mounted_ = false;
};

// One image for the whole test program, made at its first use: making a file system takes a
// while, and the suites that need one keep to folders of their own on it.
inline LoopMount& SharedLoopMount() {
    static LoopMount mount;
    return mount;
}

}  // namespace vz::test
