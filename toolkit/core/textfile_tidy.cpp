// The clean-up after replaces that did not finish: WSGFremoveTemporaryFiles.
#include "toolkit/core/textfile.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "toolkit/core/file_locks.h"
#include "toolkit/core/file_steps.h"
#include "toolkit/core/temporary_names.h"

namespace {

using wsi::Descriptor;
using wsi::same_file;

constexpr std::string_view backup_suffix = ".bak";

bool ends_with(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// A regular file or a symbolic link in a folder, named as a temporary file of the writer (a
// backup that was a link keeps a temporary name while a replace runs).
struct Temporary {
    std::string name;
    std::string stem;  // names the file it belongs to
    struct stat status;
};

// A folder being tidied, open for its entries.
class Folder {
  public:
    explicit Folder(std::string path) : path_(std::move(path)) {
        int fd;
        do {
            fd = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        } while (fd < 0 && errno == EINTR);
        fd_.reset(fd);
    }

    bool open() const { return fd_.valid(); }
    int fd() const { return fd_.get(); }
    const std::string& path() const { return path_; }

    // Every entry's name, and the temporary files among them, as they are now.
    bool list(std::vector<std::string>& names, std::vector<Temporary>& temporaries) const {
        const int listing_fd = ::openat(fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        DIR* listing = listing_fd < 0 ? nullptr : ::fdopendir(listing_fd);
        if (listing == nullptr) {
            if (listing_fd >= 0)
                ::close(listing_fd);
            WSGFtrace("textfile: cannot list %s: %s\n", path_.c_str(), std::strerror(errno));
            return false;
        }
        while (const dirent* entry = ::readdir(listing)) {
            std::string_view name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            names.emplace_back(name);
            std::string_view stem;
            if (!wsi::temporary_stem_of(name, stem))
                continue;
            Temporary temporary{std::string(name), std::string(stem), {}};
            if (::fstatat(fd(), entry->d_name, &temporary.status, AT_SYMLINK_NOFOLLOW) == 0 &&
                (S_ISREG(temporary.status.st_mode) || S_ISLNK(temporary.status.st_mode)))
                temporaries.push_back(std::move(temporary));
        }
        ::closedir(listing);
        return true;
    }

    // Makes the folder's entries durable.
    void sync() const {
        if (::fsync(fd()) != 0)
            WSGFtrace("textfile: cannot sync %s: %s\n", path_.c_str(), std::strerror(errno));
    }

  private:
    std::string path_;
    Descriptor fd_;
};

// The stems under which the writer names the temporary files of a file and of its backup (and
// under which earlier versions named them).
struct Stems {
    explicit Stems(const std::string& file) {
        const std::string backup = file + std::string(backup_suffix);
        for (const std::string& stem :
             {wsi::temporary_stem(file), wsi::earlier_temporary_stem(file)})
            if (!stem.empty())
                own.insert(stem);
        for (const std::string& stem :
             {wsi::temporary_stem(backup), wsi::earlier_temporary_stem(backup)})
            if (!stem.empty())
                backups.insert(stem);
    }
    std::set<std::string> own;
    std::set<std::string> backups;
};

// Whether `one` was written after `other`; of two written at once, the one of the greater name.
bool written_later(const Temporary& one, const Temporary& other) {
    if (one.status.st_mtim.tv_sec != other.status.st_mtim.tv_sec)
        return one.status.st_mtim.tv_sec > other.status.st_mtim.tv_sec;
    if (one.status.st_mtim.tv_nsec != other.status.st_mtim.tv_nsec)
        return one.status.st_mtim.tv_nsec > other.status.st_mtim.tv_nsec;
    return one.name > other.name;
}

// Removes the temporary file `temporary` of `folder`, left by a replace that ended, unless a
// replace still holds it. A link is removed only under a backup's stem (`of_backup`): only a
// backup that was a link is ever kept under a temporary name. `held` is the status of the file
// whose lock the caller holds (a second link of it needs no lock of its own), or null. Returns
// whether it was removed.
bool remove_leftover(const Folder& folder, const Temporary& temporary, bool of_backup,
                     const struct stat* held) {
    const char* name = temporary.name.c_str();
    Descriptor file;
    if (S_ISLNK(temporary.status.st_mode)) {
        if (!of_backup || !wsi::still_names(folder.fd(), name, temporary.status))
            return false;
    } else {
        struct stat status;
        file.reset(wsi::open_regular(folder.fd(), name, status, true));
        // Gone meanwhile (renamed into place, say), another file in its place (not this one), or
        // one that this process may not write, whose lock it cannot take.
        if (!file.valid() || !same_file(status, temporary.status))
            return false;
        if ((held == nullptr || !same_file(status, *held)) &&
            !wsi::lock_file(file.get(), wsi::LockKind::exclusive, std::chrono::milliseconds(0))) {
            WSGFtrace("textfile: %s/%s is in use by a replace; left as it is\n",
                      folder.path().c_str(), name);
            return false;
        }
    }
    // Under its lock the name stays the file's: a replace renames it only while it holds it.
    if (::unlinkat(folder.fd(), name, 0) == 0)
        return true;
    WSGFtrace("textfile: cannot remove %s/%s: %s\n", folder.path().c_str(), name,
              std::strerror(errno));
    return false;
}

// When the backup of the regular file `file` in `folder` (whose lock the caller holds, with
// status `status`) is the file itself, as a replace left it that ended between its backup step
// and its last rename, the backup that replace displaced becomes the backup again: the latest
// written of the temporary files of the backup that are not the file itself; with none, the
// backup goes. The folder is looked at anew for them, since the caller's listing may be older
// than the lock.
void put_backup_back(const Folder& folder, const std::string& file, const struct stat& status,
                     const Stems& stems) {
    const std::string backup = file + std::string(backup_suffix);
    struct stat backup_status;
    if (::fstatat(folder.fd(), backup.c_str(), &backup_status, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(backup_status.st_mode) || !same_file(status, backup_status))
        return;
    std::vector<std::string> names;
    std::vector<Temporary> temporaries;
    if (!folder.list(names, temporaries))
        return;
    const Temporary* previous = nullptr;
    for (const Temporary& candidate : temporaries) {
        if (stems.backups.count(candidate.stem) != 0 && !same_file(candidate.status, status) &&
            (previous == nullptr || written_later(candidate, *previous)))
            previous = &candidate;
    }
    const int result = previous != nullptr ? ::renameat(folder.fd(), previous->name.c_str(),
                                                        folder.fd(), backup.c_str())
                                           : ::unlinkat(folder.fd(), backup.c_str(), 0);
    if (result != 0) {
        WSGFtrace("textfile: cannot put back the backup %s/%s: %s\n", folder.path().c_str(),
                  backup.c_str(), std::strerror(errno));
        return;
    }
    // Made durable before the temporary files that could still put it back go.
    folder.sync();
}

// Tidies what replaces that ended left of `file` in `folder`: its backup is put back, and
// `temporaries`, the temporary files there under its stems or its backup's, are removed. All of
// it only while this holds the file's lock: a replace of the file holds it from before it writes
// anything until it is done, so what it has made meanwhile stays. While the file is not there,
// each temporary file is removed only when nobody holds it. Returns how many were removed.
long tidy_file(const Folder& folder, const std::string& file,
               const std::vector<Temporary>& temporaries) {
    const Stems stems(file);
    struct stat status;
    // Opened for writing, which its exclusive lock needs.
    Descriptor held(wsi::open_regular(folder.fd(), file.c_str(), status, true));
    if (!held.valid() && errno != ENOENT && errno != ELOOP && errno != EINVAL) {
        WSGFtrace("textfile: cannot lock %s/%s: %s; left as it is\n", folder.path().c_str(),
                  file.c_str(), std::strerror(errno));
        return 0;
    }
    if (held.valid()) {
        if (!wsi::lock_file(held.get(), wsi::LockKind::exclusive, std::chrono::milliseconds(0)) ||
            !wsi::still_names(folder.fd(), file.c_str(), status)) {
            WSGFtrace(
                "textfile: %s/%s is being replaced, or another holds its lock; left as it "
                "is\n",
                folder.path().c_str(), file.c_str());
            return 0;
        }
        put_backup_back(folder, file, status, stems);
    }
    long removed = 0;
    for (const Temporary& temporary : temporaries) {
        if (remove_leftover(folder, temporary, stems.backups.count(temporary.stem) != 0,
                            held.valid() ? &status : nullptr))
            ++removed;
    }
    return removed;
}

// Tidies `folder`, whose temporary files are `temporaries`, for each of `files`, and, when
// `owned` is given, removes the temporary files there of the other names that it accepts (as
// files, or as backups of files), whose files are not there. Returns how many temporary files
// were removed.
long tidy_folder(const Folder& folder, std::vector<Temporary> temporaries,
                 const std::set<std::string>& files,
                 const std::function<bool(const std::string& name)>* owned) {
    std::map<std::string, std::string> file_of_stem;
    for (const std::string& file : files) {
        const Stems stems(file);
        for (const std::string& stem : stems.own)
            file_of_stem.emplace(stem, file);
        for (const std::string& stem : stems.backups)
            file_of_stem.emplace(stem, file);
    }
    std::map<std::string, std::vector<Temporary>> of_file;
    std::vector<Temporary> unclaimed;
    for (Temporary& temporary : temporaries) {
        const auto claimed = file_of_stem.find(temporary.stem);
        if (claimed != file_of_stem.end())
            of_file[claimed->second].push_back(std::move(temporary));
        else
            unclaimed.push_back(std::move(temporary));
    }
    long removed = 0;
    for (const std::string& file : files)
        removed += tidy_file(folder, file, of_file[file]);
    if (owned == nullptr)
        return removed;
    for (const Temporary& temporary : unclaimed) {
        const bool of_backup = ends_with(temporary.stem, backup_suffix);
        const std::string file =
            of_backup ? temporary.stem.substr(0, temporary.stem.size() - backup_suffix.size())
                      : temporary.stem;
        if (((*owned)(file) || (*owned)(temporary.stem)) &&
            remove_leftover(folder, temporary, of_backup, nullptr))
            ++removed;
    }
    return removed;
}

// A folder that holds files to tidy for, found by following links.
struct LinkedFolder {
    std::string path;
    std::set<std::string> files;
};

// Follows the link at `link` to the file it names (every link on the way, as the writer follows
// them): false when nothing could ever be written there (a folder, a fifo, a device), or the
// link cannot be followed.
bool linked_file(const std::string& link, std::string& target) {
    struct stat status;
    bool exists = false;
    wsi::LinkFailure failure;
    if (!wsi::resolve_links(link, target, status, exists, failure)) {
        WSGFtrace("textfile: cannot %s %s: %s\n", failure.what, failure.path.c_str(),
                  std::strerror(errno));
        return false;
    }
    return !exists || S_ISREG(status.st_mode);
}

}  // namespace

long WSGFremoveTemporaryFiles(const WSCstring& directory_text,
                              const std::function<bool(const std::string& name)>& owned) {
    const std::string directory = directory_text.isEmpty() ? "." : directory_text.str();
    const Folder storage(directory);
    struct stat storage_status;
    if (!storage.open() || ::fstat(storage.fd(), &storage_status) != 0) {
        WSGFtrace("textfile: cannot list %s: %s\n", directory.c_str(), std::strerror(errno));
        return 0;
    }
    std::vector<std::string> names;
    std::vector<Temporary> temporaries;
    if (!storage.list(names, temporaries))
        return 0;
    // The caller's files here, and the files that its links name, by folder.
    std::set<std::string> files;
    std::map<std::pair<dev_t, ino_t>, LinkedFolder> linked;
    for (const std::string& name : names) {
        struct stat status;
        if (!owned(name) ||
            ::fstatat(storage.fd(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISREG(status.st_mode)) {
            files.insert(name);
            continue;
        }
        std::string target;
        if (!S_ISLNK(status.st_mode) || !linked_file(directory + "/" + name, target))
            continue;
        struct stat folder_status;
        const std::string folder = wsi::directory_of(target);
        if (::stat(folder.c_str(), &folder_status) != 0 || !S_ISDIR(folder_status.st_mode))
            continue;
        if (same_file(folder_status, storage_status)) {
            files.insert(wsi::name_of(target));
            continue;
        }
        LinkedFolder& entry = linked[{folder_status.st_dev, folder_status.st_ino}];
        entry.path = folder;
        entry.files.insert(wsi::name_of(target));
    }
    long removed = tidy_folder(storage, std::move(temporaries), files, &owned);
    for (const auto& [identity, entry] : linked) {
        const Folder folder(entry.path);
        struct stat folder_status;
        std::vector<std::string> folder_names;
        std::vector<Temporary> folder_temporaries;
        // The folder looked up is the one opened.
        if (folder.open() && ::fstat(folder.fd(), &folder_status) == 0 &&
            folder_status.st_dev == identity.first && folder_status.st_ino == identity.second &&
            folder.list(folder_names, folder_temporaries))
            removed += tidy_folder(folder, std::move(folder_temporaries), entry.files, nullptr);
    }
    return removed;
}
