#include "server/local_storage.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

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

bool LocalStorage::read(const std::string& name, std::string& content) {
    WSCstring path = filename(name);
    if (WSGFreadTextFileInto(path, content) != WSTextFileRead::unreadable)
        return true;
    int error = errno;
    std::fprintf(stderr, "sovel_server: could not read project \"%s\" from %s: %s\n", name.c_str(),
                 path.getString(), std::strerror(error));
    return false;
}

void LocalStorage::write(const std::string& name, const std::string& content) {
    WSCstring path = filename(name);
    if (WSGFreplaceTextFile(path, content, 0) != 0) {
        std::fprintf(stderr, "sovel_server: could not store project \"%s\" in %s\n", name.c_str(),
                     std::string(path).c_str());
    }
}

bool LocalStorage::read_start(const std::string& name, size_t limit, std::string& content,
                              bool& whole) {
    WSCstring path = filename(name);
    if (WSGFreadTextFileStart(path, limit, content, whole) != WSTextFileRead::unreadable)
        return true;
    int error = errno;
    std::fprintf(stderr, "sovel_server: could not read project \"%s\" from %s: %s\n", name.c_str(),
                 path.getString(), std::strerror(error));
    return false;
}
