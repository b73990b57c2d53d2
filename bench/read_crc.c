// The reference reader for the scan benchmark: every regular file of a tree read whole, one
// thread, its CRC-32 taken with libdeflate. Nothing is compared or kept: the least work a
// duplicate finder that reads every byte can do.
#define _XOPEN_SOURCE 700
#include <fcntl.h>
#include <ftw.h>
#include <libdeflate.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

static unsigned char buffer[1 << 18];
static unsigned long long files;
static unsigned folded;

static int ReadOne(const char* path, const struct stat* st, int type, struct FTW* ftw) {
    (void)st;
    (void)ftw;
    if (type != FTW_F) return 0;
    int fd = open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return 0;
    unsigned crc = 0;
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) crc = libdeflate_crc32(crc, buffer, (size_t)n);
    close(fd);
    folded ^= crc;
    ++files;
    return 0;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: read_crc DIR\n");
        return 2;
    }
    if (nftw(argv[1], ReadOne, 64, FTW_PHYS) != 0) return 1;
    printf("%llu files, %08x\n", files, folded);
    return 0;
}
