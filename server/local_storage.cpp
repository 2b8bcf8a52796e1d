/*
 * Maps project names to files in the storage directory and passes reading, writing, locking and
 * tidying to the toolkit's file functions. Each failure becomes one line on standard error that
 * names the project through log_name and the directory through shown_directory. directory is
 * copied from the window's field at construction, so a later edit of the field does not reach an
 * existing instance.
 */
#include "server/local_storage.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "server/log_name.h"
#include "server/main_window.h"

LocalStorage::LocalStorage() : directory(mainwindow_localstorage_input->getString()) {}

bool LocalStorage::accepts_name(const std::string& name) {
    // Any '/' or '\' refuses the name: "a/../b" is dropped while "a..b" is taken.
    return name.find_first_of("/\\") == std::string::npos;
}

WSCstring LocalStorage::filename(std::string name) {
    WSCstring extension = ".sovel";
    WSCstring project = name;
    // An empty field means the working directory, not the top of the file system.
    if (directory.isEmpty())
        return project + extension;
    // With directory "/srv" and name "notes" this gives "/srv/notes.sovel".
    WSCstring separator = "/";
    return directory + separator + project + extension;
}

bool LocalStorage::read(const std::string& name, std::string& content, bool& whole) {
    WSTextFileRead result = WSGFreadTextFileInto(filename(name), content, size_limit);
    // whole is false only for a cut reading and is set even when usable refuses, so it means
    // something only after a true return.
    whole = result != WSTextFileRead::cut;
    return usable(result, name);
}

void LocalStorage::write(const std::string& name, const std::string& content) {
    // errno alone tells why: the writer's own line would show the name unescaped.
    if (WSGFreplaceTextFile(filename(name), content, 0) != 0)
        report_failure("store", name, std::strerror(errno));
}

bool LocalStorage::read_start(const std::string& name, size_t limit, std::string& content,
                              bool& whole) {
    return usable(WSGFreadTextFileStart(filename(name), limit, content, whole, size_limit), name);
}

bool LocalStorage::lock_directory() {
    if (WSGFlockFolder(directory, lock_file_name, lock_wait_ms) == 0)
        return true;
    // EWOULDBLOCK, as the lock call left errno, is told apart so that the line says another server
    // holds the directory.
    if (errno == EWOULDBLOCK)
        std::fprintf(stderr,
                     "sovel_server: the storage folder %s is in use by another server; not "
                     "listening\n",
                     shown_directory().c_str());
    else
        std::fprintf(stderr, "sovel_server: cannot lock the storage folder %s: %s; not listening\n",
                     shown_directory().c_str(), std::strerror(errno));
    return false;
}

void LocalStorage::keep_directory() {
    // Without the mark, other servers only wait a while longer before they are refused.
    if (WSGFkeepFolder() != 0)
        WSGFtrace("cannot mark the storage folder as kept: %s\n", std::strerror(errno));
}

void LocalStorage::remove_temporary_files() {
    static const std::string extension = ".sovel";
    // A project's file, or its link: the file it names is where a change through it was written.
    auto project_file = [](const std::string& name) {
        // True for "notes.sovel", whose stem accepts_name takes; false for "notes.sovel.bak" or
        // for a stem holding a path separator.
        return name.size() >= extension.size() &&
               name.compare(name.size() - extension.size(), extension.size(), extension) == 0 &&
               accepts_name(name.substr(0, name.size() - extension.size()));
    };
    // An empty directory becomes ".", the same working directory that filename uses for it.
    WSGFremoveTemporaryFiles(directory.isEmpty() ? WSCstring(".") : directory, project_file);
}

bool LocalStorage::usable(WSTextFileRead result, const std::string& name) const {
    // Only unreadable, not_regular and too_large drop the request; cut and every other result
    // count as usable. errno here is the one the failed reading left.
    switch (result) {
        case WSTextFileRead::unreadable:
            report_failure("read", name, std::strerror(errno));
            return false;
        case WSTextFileRead::not_regular:
            report_failure("read", name, "it is not a regular file");
            return false;
        case WSTextFileRead::too_large:
            report_failure("read", name,
                           "its file is larger than " + std::to_string(size_limit) + " bytes");
            return false;
        default:
            return true;
    }
}

void LocalStorage::report_failure(const char* action, const std::string& name,
                                  const std::string& why) const {
    std::fprintf(stderr, "sovel_server: could not %s project %s in %s: %s\n", action,
                 log_name(name).c_str(), shown_directory().c_str(), why.c_str());
}

std::string LocalStorage::shown_directory() const {
    return directory.isEmpty() ? std::string("the working directory")
                               : log_name(std::string(directory));
}
