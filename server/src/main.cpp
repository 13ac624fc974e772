#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <iostream>
#include <string_view>
#include <thread>

#include "advance_command.h"
#include "options.h"
#include "platform.h"
#include "release.h"

int main(int argc, char** argv) {
    if (argc > 1 && std::string_view(argv[1]) == "advance")
        return talvor::advanceCommand(std::vector<std::string>(argv + 2, argv + argc));
    if (argc > 1 && std::string_view(argv[1]) == "publish")
        return talvor::publishCommand(std::vector<std::string>(argv + 2, argv + argc));
    if (argc > 1 && std::string_view(argv[1]) == "update-key")
        return talvor::updateKeyCommand(std::vector<std::string>(argv + 2, argv + argc));
    const auto parsed = talvor::parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.options) {
        std::fputs(parsed.message.c_str(), parsed.exitCode == 0 ? stdout : stderr);
        return parsed.exitCode;
    }

    // TLS writes to a connection the client dropped must fail, not end the server.
    signal(SIGPIPE, SIG_IGN);
    // Block the stop signals in every thread; one thread waits for them and stops the server.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        talvor::Platform platform(*parsed.options);
        if (platform.bind() < 0) {
            std::fprintf(stderr, "talvor-platform: cannot listen on %s port %d\n", parsed.options->host.c_str(),
                         parsed.options->port);
            return 1;
        }
        // One write for both lines: readers may stop reading after the first.
        if (platform.tlsAddress().empty())
            std::cout << platform.address() << std::endl;
        else
            std::cout << platform.address() << "\n" << platform.tlsAddress() << std::endl;

        std::atomic<bool> served{false};
        std::thread waiter([&] {
            int sig = 0;
            sigwait(&stopSignals, &sig);
            // A signal right after start can come before run() listens, when stop() would be lost.
            while (!served && !platform.running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (!served) platform.stop();
        });
        const bool ok = platform.run();
        served = true;
        // Serving ended on its own: wake the waiter so it can be joined.
        pthread_kill(waiter.native_handle(), SIGTERM);
        waiter.join();
        std::fprintf(stderr, "talvor-platform: stopped\n");
        return ok ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "talvor-platform: %s\n", e.what());
        return 1;
    }
}
