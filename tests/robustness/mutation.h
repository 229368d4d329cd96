// Seeded mutation of texts for the robustness harnesses: a small generator
// with a fixed seed (the same mutants on every machine and every run) and
// mutations that a careless writer or a damaged file produce: bytes changed,
// tokens inserted (extreme numbers, separators, brackets, format
// directives), spans cut or repeated, lines swapped, the text cut short.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace robust {

// splitmix64: small, fast and the same everywhere.
class Rng {
public:
    explicit Rng(uint64_t seed) : state_(seed) {}
    uint64_t Next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [0, n), n > 0.
    size_t Below(size_t n) { return static_cast<size_t>(Next() % n); }
    template <class T> const T& Pick(const std::vector<T>& v) { return v[Below(v.size())]; }

private:
    uint64_t state_;
};

// A count or seed offset for a longer sweep by hand, from the environment
// variable of that name; the given default otherwise.
inline uint64_t FromEnvironment(const char* name, uint64_t otherwise) {
    const char* v = std::getenv(name);
    return v ? std::strtoull(v, nullptr, 10) : otherwise;
}

// Tokens that readers of numbers, names and structure stumble over.
inline const std::vector<std::string>& Tokens() {
    static const std::vector<std::string> t = {
        "0", "-1", "1", "2", "3", "-0", "1e308", "-1e308", "1e-320", "1e400", "nan", "NaN", "inf", "-inf",
        "2147483647", "2147483648", "-2147483649", "99999999999999999999", "1.5d+3", "1D-2", "e", "d", "E+",
        ".", "..", ",", ";", " ", "\t", "\n", "\r\n", "\r", "#", "# Table format: 2D\n", "(", ")", "((", "^",
        "*", "/", "+", "-", "**", "$", "${", "}", "${x}", "$ZEL/", "%s", "%n", "%d", "\"", "'", "<", ">",
        "->", "=>", "[", "]", "=", ":", "START", "STATSP", "\\", "/", "../", "\x01", "\xff", "\xc3\xa9",
        std::string(300, '9'), std::string(120, '('), std::string(5000, 'a'), "x", "y", "soc",
    };
    return t;
}

// One mutant of the seed: one to four edits.
inline std::string Mutate(const std::string& seed, Rng& rng) {
    std::string s = seed;
    const size_t edits = 1 + rng.Below(4);
    for (size_t e = 0; e < edits; ++e) {
        const size_t at = s.empty() ? 0 : rng.Below(s.size() + 1);
        switch (rng.Below(8)) {
            case 0:   // one byte changed to any byte
                if (!s.empty()) s[rng.Below(s.size())] = static_cast<char>(rng.Below(256));
                break;
            case 1:
            case 2:   // a token inserted
                s.insert(at, rng.Pick(Tokens()));
                break;
            case 3: {   // a span cut
                const size_t len = rng.Below(16) + 1;
                if (at < s.size()) s.erase(at, len);
                break;
            }
            case 4: {   // a span repeated elsewhere
                if (s.empty()) break;
                const size_t from = rng.Below(s.size());
                const size_t len = 1 + rng.Below(std::min<size_t>(64, s.size() - from));
                s.insert(at, s.substr(from, len));
                break;
            }
            case 5:   // the text cut short
                s.resize(at);
                break;
            case 6: {   // a run of digits replaced by another token
                size_t p = s.find_first_of("0123456789", at);
                if (p == std::string::npos) p = s.find_first_of("0123456789");
                if (p == std::string::npos) break;
                size_t q = s.find_first_not_of("0123456789.eEdD+-", p);
                if (q == std::string::npos) q = s.size();
                s.replace(p, q - p, rng.Pick(Tokens()));
                break;
            }
            default: {   // two lines swapped
                std::vector<std::string> lines;
                size_t p = 0;
                while (p <= s.size()) {
                    size_t q = s.find('\n', p);
                    if (q == std::string::npos) q = s.size();
                    lines.push_back(s.substr(p, q - p));
                    p = q + 1;
                }
                if (lines.size() < 2) break;
                std::swap(lines[rng.Below(lines.size())], lines[rng.Below(lines.size())]);
                s.clear();
                for (size_t k = 0; k < lines.size(); ++k) s += (k ? "\n" : "") + lines[k];
                break;
            }
        }
    }
    return s;
}

}  // namespace robust
