#include "ftdi_tree_helper.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include "common/comm/ftdi.h"

extern char **environ;

namespace {

void write_file(const std::filesystem::path &path, const std::string &text) {
    std::ofstream out(path);
    out << text << "\n";
}

}  // namespace

FtdiTree::FtdiTree() {
    char pattern[] = "/tmp/ftdi-tree-XXXXXX";
    char *made = mkdtemp(pattern);
    if (made != nullptr) dir_ = made;
    std::filesystem::create_directories(dir_ + "/usb/devices");
    std::filesystem::create_directories(dir_ + "/dev");
}

FtdiTree::~FtdiTree() {
    if (used_) ftdi_set_roots(nullptr, nullptr);
    std::error_code ignored;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
}

void FtdiTree::AddDevice(const std::string &name, const std::string &product, const std::string &serial,
                         const std::vector<Port> &ports, const char *driver) {
    namespace fs = std::filesystem;
    fs::path device = fs::path(dir_) / "usb/devices" / name;
    fs::create_directories(device);
    write_file(device / "idVendor", "0403");
    write_file(device / "idProduct", ports.size() > 1 ? "6010" : "6001");
    write_file(device / "bcdDevice", ports.size() > 1 ? "0700" : "0600");
    write_file(device / "product", product);
    if (!serial.empty()) write_file(device / "serial", serial);
    write_file(device / "busnum", "1");
    write_file(device / "devnum", std::to_string(2 + name.size()));
    for (size_t i = 0; i < ports.size(); ++i) {
        fs::path interface = device / (name + ":1." + std::to_string(i));
        fs::create_directories(interface / ports[i].tty);
        write_file(interface / "bInterfaceNumber", "0" + std::to_string(i));
        fs::create_symlink(std::string("../../../../bus/usb/drivers/") + driver, interface / "driver");
        fs::create_symlink(ports[i].target, fs::path(dir_) / "dev" / ports[i].tty);
    }
}

void FtdiTree::Use() {
    ftdi_set_roots((dir_ + "/usb").c_str(), (dir_ + "/dev").c_str());
    used_ = true;
}

Holder::Holder(const std::string &path) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK, 0);
    char *argv[] = {const_cast<char *>("sleep"), const_cast<char *>("600"), nullptr};
    if (posix_spawnp(&pid_, "sleep", &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
}

Holder::~Holder() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}
