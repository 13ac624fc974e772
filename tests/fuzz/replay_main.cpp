// Without libFuzzer (gcc builds), a harness replays its seed corpus, then tries a bounded number of
// seeded random mutations of it: every regular build, and the sanitizer build above all, keeps the
// harnesses building and shakes each parser a little in every run.
//
//   fuzz_<harness> [--runs N] [--seconds S] [--seed X] corpus-dir-or-file...
//
// The same seed gives the same inputs in the same order, so a failure replays with its printed seed.
// Under the sanitizers, the input that failed is also written to crash-<seed>-<run> in the working
// folder, for replaying as a file.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) __attribute__((weak));
extern "C" void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));

namespace {

std::string g_current;
std::string g_crashName;

void saveCurrent()
{
    if (g_crashName.empty())
        return;
    std::ofstream out(g_crashName, std::ios::binary);
    out.write(g_current.data(), std::streamsize(g_current.size()));
    std::fprintf(stderr, "failing input written to %s\n", g_crashName.c_str());
}

std::string readFile(const std::filesystem::path &file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Bytes that change what a text parser does.
constexpr char kSpecial[] = {'\0', '\xFF', '\x80', '"', '\\', '{', '}', '[', ']', ',', ':', '-', '0', '9',
                             'e', '.', '<', '>', '&', '%', '\n', '\r', ' ', '/', '=', 'n', 't'};
const char *const kTokens[] = {"null", "true", "[]", "{}", "\"\"", "-1", "1e999", "99999999999999999999",
                               "\\u0000", "\\ud800", "&#0;", "<!--", "%00", "..", "\r\n\r\n", "\xE0\xA4"};

class Mutator
{
public:
    Mutator(std::uint64_t seed, const std::vector<std::string> &seeds) : m_random(seed), m_seeds(seeds) {}

    std::string next()
    {
        std::string data = m_seeds.empty() ? std::string() : m_seeds[below(m_seeds.size())];
        const int steps = 1 + int(below(4));
        for (int i = 0; i < steps; ++i)
            mutate(data);
        return data;
    }

private:
    std::size_t below(std::size_t n) { return n == 0 ? 0 : std::size_t(m_random() % n); }

    void mutate(std::string &data)
    {
        const std::size_t at = below(data.size() + 1);
        switch (below(8)) {
        case 0: // flip a bit
            if (!data.empty())
                data[below(data.size())] ^= char(1u << below(8));
            break;
        case 1: // a byte that means something to a parser
            if (!data.empty())
                data[below(data.size())] = kSpecial[below(sizeof kSpecial)];
            break;
        case 2: // a token that means something to a parser
            data.insert(at, kTokens[below(std::size(kTokens))]);
            break;
        case 3: // drop a run
            if (at < data.size())
                data.erase(at, 1 + below(64));
            break;
        case 4: { // repeat a run, deepening nesting and lengthening texts
            if (data.empty())
                break;
            const std::size_t from = below(data.size());
            const std::string run = data.substr(from, 1 + below(32));
            const std::size_t times = 1 + below(64);
            std::string repeated;
            for (std::size_t i = 0; i < times; ++i)
                repeated += run;
            data.insert(at, repeated);
            break;
        }
        case 5: // cut short
            data.resize(at);
            break;
        case 6: { // splice in a piece of another seed
            if (m_seeds.empty())
                break;
            const std::string &other = m_seeds[below(m_seeds.size())];
            const std::size_t from = below(other.size() + 1);
            data.insert(at, other.substr(from, below(256)));
            break;
        }
        default: // random bytes
            for (std::size_t i = 0, n = 1 + below(8); i < n; ++i)
                data.insert(at, 1, char(m_random() & 0xFF));
            break;
        }
    }

    std::mt19937_64 m_random;
    const std::vector<std::string> &m_seeds;
};

} // namespace

int main(int argc, char **argv)
{
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    long runs = 0;
    double seconds = 0;
    std::uint64_t seed = 1;
    std::vector<std::string> seeds;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 < argc && arg == "--runs") {
            runs = std::strtol(argv[++i], nullptr, 10);
        } else if (i + 1 < argc && arg == "--seconds") {
            seconds = std::strtod(argv[++i], nullptr);
        } else if (i + 1 < argc && arg == "--seed") {
            seed = std::strtoull(argv[++i], nullptr, 10);
        } else if (std::filesystem::is_directory(arg)) {
            for (const auto &entry : std::filesystem::directory_iterator(arg))
                if (entry.is_regular_file())
                    seeds.push_back(readFile(entry.path()));
        } else {
            seeds.push_back(readFile(arg));
        }
    }
    if (__sanitizer_set_death_callback)
        __sanitizer_set_death_callback(saveCurrent);

    g_crashName = "crash-corpus";
    for (const std::string &input : seeds) {
        g_current = input;
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(input.data()), input.size());
    }

    Mutator mutator(seed, seeds);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    long done = 0;
    for (; done < runs && (done % 16 != 0 || std::chrono::steady_clock::now() < deadline); ++done) {
        g_current = mutator.next();
        g_crashName = "crash-" + std::to_string(seed) + "-" + std::to_string(done);
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(g_current.data()), g_current.size());
    }
    // A leak is reported at exit, after the last input: no single input to blame.
    g_crashName.clear();
    std::printf("replayed %zu inputs, then %ld mutations from seed %llu\n", seeds.size(), done,
                static_cast<unsigned long long>(seed));
    return seeds.empty() ? 1 : 0;
}
