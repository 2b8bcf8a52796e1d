#include "server/local_storage.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "server/log_name.h"
#include "server/main_window.h"

LocalStorage::LocalStorage() : directory(mainwindow_localstorage_input->getString()) {}

bool LocalStorage::accepts_name(const std::string& name) {
    return name.find_first_of("/\\") == std::string::npos;
}

WSCstring LocalStorage::filename(std::string name) {
    WSCstring extension = ".sovel";
    WSCstring project = name;
    // An empty field means the working directory, not the top of the file system.
    if (directory.isEmpty())
        return project + extension;
    WSCstring separator = "/";
    return directory + separator + project + extension;
}

bool LocalStorage::read(const std::string& name, std::string& content, bool& whole) {
    WSTextFileRead result = WSGFreadTextFileInto(filename(name), content);
    whole = result != WSTextFileRead::cut;
    if (result != WSTextFileRead::unreadable)
        return true;
    report_failure("read", name);
    return false;
}

void LocalStorage::write(const std::string& name, const std::string& content) {
    if (WSGFreplaceTextFile(filename(name), content, 0) != 0)
        report_failure("store", name);
}

bool LocalStorage::read_start(const std::string& name, size_t limit, std::string& content,
                              bool& whole) {
    if (WSGFreadTextFileStart(filename(name), limit, content, whole) != WSTextFileRead::unreadable)
        return true;
    report_failure("read", name);
    return false;
}

void LocalStorage::remove_temporary_files() {
    WSGFremoveTemporaryFiles(directory.isEmpty() ? WSCstring(".") : directory);
}

void LocalStorage::report_failure(const char* action, const std::string& name) const {
    int error = errno;
    std::string shown_directory =
        directory.isEmpty() ? std::string("the working directory") : std::string(directory);
    std::fprintf(stderr, "sovel_server: could not %s project %s in %s: %s\n", action,
                 log_name(name).c_str(), shown_directory.c_str(), std::strerror(error));
}
