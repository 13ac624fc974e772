/*
 * Turns the command line into either a filled Options or an exit code with text to print.
 * parseOptions makes one pass from left to right and stops at the first mistake or at a request
 * for help. Number values pass through toInt and mistakes through fail, so the caller has just one
 * kind of result to look at. helpText builds the usage text and ends it with the accounts from the
 * demo data.
 */
#include "options.h"

#include <charconv>

#include "seed.h"

namespace talvor {
namespace {

// Accepts a whole decimal int and nothing else. from_chars takes no leading space or plus sign,
// and reports empty or overflowing input through ec. The check of p refuses leftovers, so "80x"
// fails instead of giving 80. A minus sign does parse, which leaves it to the callers to check the
// range.
std::optional<int> toInt(const std::string& s) {
    int v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
    return v;
}

// Exit code 2 sets a usage mistake apart from --help, which also comes back without options but
// with code 0.
ParseResult fail(const std::string& msg) {
    return {std::nullopt, 2, msg + "\nTry 'talvor-platform --help'.\n"};
}

}  // namespace

// The defaults and limits in this text are typed by hand. When one changes in Options or
// parseOptions, it must be changed here too.
std::string helpText() {
    std::string s =
        "Usage: talvor-platform [--host 127.0.0.1] [--port 8470] --data DIR [options]\n"
        "\n"
        "Local TALVOR platform server with demo stores, for development and tests.\n"
        "\n"
        "  --host ADDR        address to listen on (default 127.0.0.1)\n"
        "  --port N           port to listen on (default 8470; 0 picks a free port)\n"
        "  --tls-port N       also serve HTTPS on port N (0 picks a free port), with a certificate\n"
        "                     for 127.0.0.1 and localhost from a local CA made in DIR/tls (ca.pem)\n"
        "  --data DIR         folder for the database and the install secret;\n"
        "                     created and filled with demo data on first start\n"
        "  --static DIR       folder served under /static/ (default: server/static of the source tree)\n"
        "  --public-url URL   base of the web links handed out (default http://HOST:PORT)\n"
        "  --threads N        worker threads, one per open connection (default 64)\n"
        "  --order-steps SECONDS  time between the steps new orders take by themselves,\n"
        "                     placed, packed, on the way, delivered (default 180; 0: never)\n"
        "  --quiet            no request log on standard error\n"
        "  --sms-log FILE     development stand-in for an SMS gateway: one-time codes are\n"
        "                     appended to FILE (mobile number and code); without it none are sent\n"
        "  --placements demo|none  promotional strips and pop-ups for the apps: the demo set,\n"
        "                     or none (default, so screens are seen without promotions)\n"
        "  --help             this text\n"
        "\n"
        "Testing only:\n"
        "  --link-ttl SECONDS lifetime of signed web links (default 900)\n"
        "  --fast-hash        cheap password hashing (never for real data)\n"
        "  --bench-products N adds the store bench-mart with N products (load runs)\n"
        "\n"
        "Demo command:\n"
        "  talvor-platform advance --data DIR ORDER_NO\n"
        "                     moves that order one step on and prints its new step\n"
        "\n"
        "App updates:\n"
        "  talvor-platform update-key --data DIR\n"
        "                     prints the public key the app is built with (TALVOR_UPDATE_KEY)\n"
        "  talvor-platform publish --data DIR [--platform linux|windows] ARCHIVE BUILD\n"
        "                     signs ARCHIVE (a ZIP of the installation) and offers it as BUILD\n"
        "\n"
        "The first line on standard output is the address the server listens on; with\n"
        "--tls-port the second is its HTTPS address.\n"
        "Ctrl+C or SIGTERM stops it.\n"
        "\n"
        "Demo accounts (one per store):\n";
    // Taken from demoAccounts() at run time, so the list follows the accounts defined there.
    for (const auto& a : demoAccounts()) {
        s += "  " + a.storeSlug + ": " + a.email + " or " + a.phone + ", password " + a.password + "\n";
    }
    return s;
}

// An option given twice keeps its last value. Since the first mistake ends the pass, "--port x
// --help" reports the port and never reaches the help.
ParseResult parseOptions(const std::vector<std::string>& args) {
    Options o;
    bool haveData = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Moves i onto the value, so the loop's own ++i then steps past it. The next argument is
        // taken whatever it looks like: "--port -1" reads -1 as the value and fails on the range,
        // not as an unknown option.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            return {std::nullopt, 0, helpText()};
        } else if (a == "--quiet") {
            o.quiet = true;
        } else if (a == "--fast-hash") {
            o.fastHash = true;
        } else if (a == "--host") {
            if (!value(v) || v.empty()) return fail("--host needs an address");
            o.host = v;
        } else if (a == "--port") {
            // A missing value and an unreadable number both end as nullopt, so one message covers
            // both. The order of the tests matters: *n may be read only after !n has been ruled
            // out.
            auto n = value(v) ? toInt(v) : std::nullopt;
            if (!n || *n < 0 || *n > 65535) return fail("--port needs a number from 0 to 65535");
            o.port = *n;
        } else if (a == "--tls-port") {
            auto n = value(v) ? toInt(v) : std::nullopt;
            // The default of -1, meaning no HTTPS, lies outside this range; leaving the option out
            // is how to get it.
            if (!n || *n < 0 || *n > 65535) return fail("--tls-port needs a number from 0 to 65535");
            o.tlsPort = *n;
        } else if (a == "--threads") {
            auto n = value(v) ? toInt(v) : std::nullopt;
            // At least one worker is required, as each open connection needs one.
            if (!n || *n < 1 || *n > 1024) return fail("--threads needs a number from 1 to 1024");
            o.threads = *n;
        } else if (a == "--link-ttl") {
            auto n = value(v) ? toInt(v) : std::nullopt;
            if (!n || *n < 1) return fail("--link-ttl needs a positive number of seconds");
            o.linkTtlSeconds = *n;
        } else if (a == "--order-steps") {
            auto n = value(v) ? toInt(v) : std::nullopt;
            // 30 * 86400 is the 2592000 in the message, thirty days; keep the two in step.
            if (!n || *n < 0 || *n > 30 * 86400) return fail("--order-steps needs a number of seconds from 0 to 2592000");
            o.orderStepSeconds = *n;
        } else if (a == "--bench-products") {
            auto n = value(v) ? toInt(v) : std::nullopt;
            if (!n || *n < 1 || *n > 100000) return fail("--bench-products needs a number from 1 to 100000");
            o.benchProducts = *n;
        } else if (a == "--placements") {
            if (!value(v) || (v != "demo" && v != "none")) return fail("--placements needs demo or none");
            // Assigned rather than just switched on, so a later "none" undoes an earlier "demo".
            o.placements = v == "demo";
        } else if (a == "--data") {
            if (!value(v) || v.empty()) return fail("--data needs a folder");
            o.data = v;
            haveData = true;
        } else if (a == "--sms-log") {
            if (!value(v) || v.empty()) return fail("--sms-log needs a file");
            o.smsLog = v;
        } else if (a == "--static") {
            if (!value(v) || v.empty()) return fail("--static needs a folder");
            o.staticDir = v;
        } else if (a == "--public-url") {
            // The scheme is compared as written, in lower case. Slashes at the end are removed so
            // that a path beginning with "/" can be appended without doubling it.
            if (!value(v) || !(v.starts_with("http://") || v.starts_with("https://")))
                return fail("--public-url needs an http:// or https:// address");
            while (v.ends_with("/")) v.pop_back();
            o.publicUrl = v;
        } else {
            return fail("unknown option: " + a);
        }
    }
    // Checked after the loop because --data may stand anywhere, and so that --help works without
    // it.
    if (!haveData) return fail("--data DIR is required");
    return {o, 0, {}};
}

}  // namespace talvor
