// server-stub: the business's servers on loopback, for the demo and the end-to-end tests.
//
//   server-stub [--port N] [--fixtures DIR] [--log FILE]
//
// Binds 127.0.0.1 only, prints the bound port on the first line of standard output and serves until
// SIGINT or SIGTERM.
#include "BusinessRoutes.h"
#include "StubServer.h"

#include <pthread.h>
#include <signal.h>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

namespace {

int usage(const char* program)
{
    std::cerr << "usage: " << program << " [--port N] [--fixtures DIR] [--log FILE]\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    stub::StubServer::Options options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (arg == "--port") {
            const char* text = value();
            if (!text)
                return usage(argv[0]);
            char* end = nullptr;
            long port = std::strtol(text, &end, 10);
            if (*text == '\0' || *end != '\0' || port < 0 || port > 65535)
                return usage(argv[0]);
            options.port = static_cast<std::uint16_t>(port);
        } else if (arg == "--fixtures") {
            const char* text = value();
            if (!text)
                return usage(argv[0]);
            options.fixturesDir = text;
        } else if (arg == "--log") {
            const char* text = value();
            if (!text)
                return usage(argv[0]);
            options.logFile = text;
        } else if (arg == "--help" || arg == "-h") {
            usage(argv[0]);
            return 0;
        } else {
            return usage(argv[0]);
        }
    }
    options.address = "127.0.0.1";

    // Wait for the stop signals synchronously: block them before any thread starts.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    stub::StubServer server(options);
    stub::installBusinessRoutes(server);
    auto port = server.start();
    if (!port.ok()) {
        std::cerr << "server-stub: " << port.error().reason << "\n";
        return 1;
    }
    std::cout << *port << std::endl;
    std::cerr << "server-stub: serving " << server.url() << " with fixtures from " << options.fixturesDir.string() << "\n";

    int received = 0;
    sigwait(&signals, &received);
    std::cerr << "server-stub: stopping (" << strsignal(received) << ")\n";
    server.stop();
    return 0;
}
