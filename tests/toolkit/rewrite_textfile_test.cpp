// Replacing a settings file in place, without a backup: what cannot be replaced stays as it was,
// with a reason.

#include "toolkit/core/textfile.h"

#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/support.h"

namespace {

// The way the client writes its settings file.
long rewrite(const std::string& path, const std::string& text, std::string* reason) {
    // The two flags are OR'd into one mask; the result is 0 on success and -1 on failure, and
    // `reason` may be null, as the link test below passes.
    return WSGFreplaceTextFile(path, text, WS_REPLACE_NO_BACKUP | WS_REPLACE_PRIVATE, reason);
}

// Each case leaves the folder in a state that cannot be replaced. The test expects -1, a one-line
// reason containing the expected system message, and the folder's entries unchanged.
TEST(RewriteTextFile, WhatCannotBeReplacedStaysAndTheReasonNamesIt) {
    struct Case {
        const char* what;
        void (*prepare)(const std::string& folder);
        const char* reason_part;
    };
    const Case cases[] = {
        {"links that lead back to themselves",
         [](const std::string& folder) {
             // Two links naming each other form a loop, so resolving "settings" never reaches a
             // file.
             std::filesystem::create_symlink("second", folder + "/settings");
             std::filesystem::create_symlink("settings", folder + "/second");
         },
         "Too many levels of symbolic links"},
        {"a folder in the file's place",
         [](const std::string& folder) { std::filesystem::create_directory(folder + "/settings"); },
         "Is a directory"},
        {"a link into a folder that is not there",
         [](const std::string& folder) {
             // The relative target's folder does not exist, so nothing can be written through this
             // link.
             std::filesystem::create_symlink("missing/settings", folder + "/settings");
         },
         "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh folder, so no entry from one case reaches the next.
        const support::TempDir folder;
        c.prepare(folder.path());
        // Built the same way as the listing after the call, so any file the call leaves behind
        // shows as a difference.
        std::string listing_before;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
            listing_before += entry.path().filename().string() + " ";
        }
        std::string reason;
        EXPECT_EQ(rewrite(folder.path() + "/settings", "new\n", &reason), -1);
        EXPECT_NE(reason.find(c.reason_part), std::string::npos) << reason;
        EXPECT_EQ(reason.find('\n'), std::string::npos) << reason;
        std::string listing_after;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
            listing_after += entry.path().filename().string() + " ";
        }
        EXPECT_EQ(listing_after, listing_before);
    }
}

TEST(RewriteTextFile, AnAbsoluteLinkIsFollowedAndAWrittenFileReadsBackByteForByte) {
    const support::TempDir folder;
    const std::string target = folder.path() + "/real";
    support::write_file(target, "old");
    ::chmod(target.c_str(), 0660);
    std::filesystem::create_symlink(target, folder.path() + "/settings");
    // Non-ASCII bytes, a CR LF pair and a control byte make any translation of line ends or
    // encoding visible in the read-back.
    const std::string bytes = "caf\xC3\xA9\r\n\xFF\x01 end";
    EXPECT_EQ(rewrite(folder.path() + "/settings", bytes, nullptr), 0);
    // The link must still be a link: the call wrote through it to the target instead of putting a
    // plain file in its place.
    EXPECT_TRUE(std::filesystem::is_symlink(folder.path() + "/settings"));
    EXPECT_EQ(support::read_file(target), bytes);
    struct stat status {};
    ::stat(target.c_str(), &status);
    // Masking with 07777 drops the file-type bits and compares only permissions plus the setuid,
    // setgid and sticky bits.
    EXPECT_EQ(status.st_mode & 07777, 0660u);
    // No backup is kept, beside the link or beside the file.
    EXPECT_EQ(
        support::snapshot(folder.path()),
        (std::set<std::string>{target + "=" + bytes, folder.path() + "/settings->" + target}));
}

}  // namespace
