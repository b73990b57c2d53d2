/*
 * Checks the text side of the trash: how a path is escaped and written into an information file,
 * when it is recorded relative to its mount, and how an entry name is cut and tagged to fit a
 * folder. The functions are called on plain strings, and no file is touched.
 */
#include <gtest/gtest.h>

#include <string>

#include "removal/TrashInfo.h"
#include "support/PercentDecode.h"
#include "support/TempTree.h"

namespace vz {
namespace {

TEST(TrashInfoTest, PathBytesAreEscapedAndComeBack) {
    const struct {
        std::string raw, encoded;
    } cases[] = {
        {"/home/u/a b/50%.txt", "/home/u/a%20b/50%25.txt"},
        {"/x/caf\xc3\xa9", "/x/caf%C3%A9"},
        {"/x/\xff\xfe not utf-8", "/x/%FF%FE%20not%20utf-8"},
        {"/x/keep-_.!~*'()09AZaz", "/x/keep-_.!~*'()09AZaz"},
        {"/x/tab\tline\nreturn\r", "/x/tab%09line%0Areturn%0D"},
        {"/x/#?&=+;:@,$\\", "/x/%23%3F%26%3D%2B%3B%3A%40%2C%24%5C"},
    };
    // Decoding is checked as well as encoding, so bytes that are no valid UTF-8 must come back
    // unchanged.
    for (const auto& c : cases) {
        EXPECT_EQ(PercentEncodePath(c.raw), c.encoded);
        EXPECT_EQ(test::PercentDecode(c.encoded), c.raw);
    }
}

TEST(TrashInfoTest, InfoTextHasPathAndLocalDeletionDate) {
    const std::time_t when = test::LocalInstant(2026, 12, 5, 9, 3, 7);
    EXPECT_EQ(TrashInfoText("/home/u/my file", when),
              "[Trash Info]\nPath=/home/u/my%20file\nDeletionDate=2026-12-05T09:03:07\n");
}

TEST(TrashInfoTest, PathIsRelativeToTheTopOfItsMountOnlyBelowIt) {
    const struct {
        const char *topDir, *fullPath, *path;
    } cases[] = {
        {"", "/home/u/file", "/home/u/file"},
        {"/media/usb", "/media/usb/photos/a.jpg", "photos/a.jpg"},
        {"/", "/srv/data/a.jpg", "srv/data/a.jpg"},
        {"/media/usb", "/media/usb2/a.jpg", "/media/usb2/a.jpg"},
    };
    // A path counts as below the top only at a slash: /media/usb2/a.jpg begins with /media/usb yet
    // stays absolute.
    for (const auto& c : cases) EXPECT_EQ(PathForTrashInfo(c.topDir, c.fullPath), c.path);
}

TEST(TrashInfoTest, EntryNamesFitAFolderEntryWithoutSplittingACharacter) {
    EXPECT_EQ(TrashEntryName("photo.jpg"), "photo.jpg");
    const std::string ascii(300, 'a');
    // A folder entry holds 255 bytes and ".trashinfo" takes 10, which leaves 245 for the name.
    EXPECT_EQ(TrashEntryName(ascii), std::string(245, 'a'));

    std::string accents;
    for (int i = 0; i < 150; ++i) accents += "\xc3\xa9";
    const std::string cut = TrashEntryName(accents);
    EXPECT_EQ(cut.size(), 244u);  // one byte short rather than half a character
    EXPECT_EQ(cut, accents.substr(0, 244));
    const std::string tagged = TaggedTrashEntryName(accents + ".jpg", 1);
    // The tag takes 9 bytes and ".jpg" 4, so 245 - 13 = 232 bytes of the stem remain, which is 116
    // whole characters.
    EXPECT_EQ(tagged, accents.substr(0, 232) + ".00000001.jpg");
}

// A file manager browsing the trash's folder goes by the extension: it stays last.
TEST(TrashInfoTest, TaggedNamesKeepTheExtensionLast) {
    const std::string longTail = "x.tail-longer-than-types";
    const struct {
        std::string name, tagged;
    } cases[] = {
        {"IMG_0001.JPG", "IMG_0001.3f9a07c2.JPG"},
        {"a", "a.3f9a07c2"},
        {"archive.tar.gz", "archive.tar.3f9a07c2.gz"},
        {".bashrc", ".bashrc.3f9a07c2"},
        {".config.json", ".config.3f9a07c2.json"},
        {"notes.", "notes..3f9a07c2"},
        {longTail, longTail + ".3f9a07c2"},
        {std::string(300, 'a'), std::string(236, 'a') + ".3f9a07c2"},
        {std::string(300, 'a') + ".html", std::string(231, 'a') + ".3f9a07c2.html"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TaggedTrashEntryName(c.name, 0x3f9a07c2), c.tagged) << c.name;
        // The 10 bytes are those of ".trashinfo", which the information file adds to the same
        // name.
        EXPECT_LE(c.tagged.size() + 10, 255u);
    }
    EXPECT_EQ(TaggedTrashEntryName("a.jpg", 0xa), "a.0000000a.jpg");
}

}  // namespace
}  // namespace vz
