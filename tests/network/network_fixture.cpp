#include "network_fixture.h"

#include "vqemu/control.h"

#include <cstdlib>
#include <netinet/in.h>
#include <sys/socket.h>

std::string nameOf(Server s) {
    switch (s) {
    case Server::Ser2netRaw:
        return "Ser2netRaw";
    case Server::Ser2netRfc2217:
        return "Ser2netRfc2217";
    case Server::EmuTcp:
        return "EmuTcp";
    case Server::EmuRfc2217:
        return "EmuRfc2217";
    }
    return {};
}

bool setsTheLine(Server s) {
    return s == Server::Ser2netRfc2217 || s == Server::EmuRfc2217;
}

bool isSer2net(Server s) {
    return s == Server::Ser2netRaw || s == Server::Ser2netRfc2217;
}

void NetworkTest::TearDown() {
    vqemu::reset(); // every handle closed before its server goes
    ser2net_.reset();
    emulator_.reset();
    unsetenv("VQRF32_COM3");
}

void NetworkTest::serve(Server server, const std::vector<std::string>& options, int32_t lineBaud) {
    server_ = server;
    lineBaud_ = lineBaud;
    std::vector<std::string> args = options;
    if (server == Server::EmuTcp || server == Server::EmuRfc2217) {
        args.insert(args.begin(), {server == Server::EmuTcp ? "--tcp" : "--rfc2217", "127.0.0.1:0"});
        emulator_ = std::make_unique<vqemu::EmuProcess>(args);
        ASSERT_TRUE(emulator_->started());
        device_ = (server == Server::EmuTcp ? "tcp:" : "rfc2217:") + emulator_->path();
    } else {
        args.insert(args.begin(), "--pty");
        emulator_ = std::make_unique<vqemu::EmuProcess>(args);
        ASSERT_TRUE(emulator_->started());
        port_ = vqemu::Ser2netProcess::freePort();
        ASSERT_NE(port_, 0);
        startSer2net();
        if (!ser2net_->started()) return;
        device_ = ser2net_->deviceString();
    }
    setenv("VQRF32_COM3", device_.c_str(), 1);
}

void NetworkTest::stopSer2net() {
    ser2net_.reset();
}

void NetworkTest::startSer2net() {
    ser2net_ = std::make_unique<vqemu::Ser2netProcess>(emulator_->path(), port_,
                                                       server_ == Server::Ser2netRfc2217
                                                           ? vqemu::Ser2netProcess::Mode::Rfc2217
                                                           : vqemu::Ser2netProcess::Mode::Raw,
                                                       lineBaud_);
    // Not a skip: without ser2net these tests cannot say the link works.
    ASSERT_TRUE(ser2net_->started()) << ser2net_->error();
}

LoopbackListener listenOnLoopback() {
    LoopbackListener l;
    l.fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    if (bind(l.fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(l.fd, 4) == 0 &&
        getsockname(l.fd, reinterpret_cast<sockaddr*>(&a), &size) == 0)
        l.port = ntohs(a.sin_port);
    return l;
}
