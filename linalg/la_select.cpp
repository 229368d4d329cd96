// The linear-analysis selection of the current system, its two setters (the
// unit's chosen inputs and outputs, and the ".la" request file) and the
// schedule of requested analysis times.
#include "linalg/la_select.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <new>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "linalg/la_state.h"
#include "runtime/atend.h"
#include "runtime/filenames.h"
#include "runtime/messages.h"
#include "runtime/table_text.h"

namespace {

void ClearSelection(LASelection& s) {
    s.num_fixed = s.num_control = s.num_observer = 0;
    s.LA_states.clear();
    s.LA_states.shrink_to_fit();
    s.LA_control.clear();
    s.LA_control.shrink_to_fit();
    s.LA_observer.clear();
    s.LA_observer.shrink_to_fit();
}

// ---- request-file reading -------------------------------------------------

// The file held in memory with a read position; lines are taken the way a
// line reader would (the rest of the current line first), integer lists the
// way a stream scanner would (across line ends).
struct RequestReader {
    std::string text;
    size_t pos = 0;

    // The next line that is not empty once its line end and leading blanks
    // are removed; false at the end of the file.
    bool NextLine(std::string& line) {
        while (pos < text.size()) {
            size_t end = text.find('\n', pos);
            if (end == std::string::npos) end = text.size();
            line.assign(text, pos, end - pos);
            pos = end < text.size() ? end + 1 : end;
            while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
            size_t first = 0;
            while (first < line.size() && (line[first] == ' ' || line[first] == '\t')) ++first;
            line.erase(0, first);
            if (!line.empty()) return true;
        }
        return false;
    }

    // The next whitespace-separated integer.
    bool NextInt(int& v) {
        while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
        const char* b = text.data() + pos;
        const char* e = text.data() + text.size();
        const char* stop = nullptr;
        if (!ParseInt(b, e, v, stop)) return false;
        pos = static_cast<size_t>(stop - text.data());
        return true;
    }

    static bool ParseInt(const char* b, const char* e, int& v, const char*& stop) {
        while (b < e && std::isspace(static_cast<unsigned char>(*b))) ++b;
        if (b < e && *b == '+') ++b;
        auto r = std::from_chars(b, e, v);
        if (r.ec != std::errc()) return false;
        stop = r.ptr;
        return true;
    }
};

// A real number at the start of the text (the runtime's one number reader:
// locale-independent, 'd' or 'D' exponents); NaN is not a time, nor is an
// infinite value (one beyond the range of a double included).
bool ParseReal(const std::string& line, double& v) {
    std::string_view s(line);
    return zeltab::scanReal(s, v) && std::isfinite(v);
}

// "%d fixed states %d": the fixed count must be read; the implicit count only
// when the words match.
int ParseFixedLine(const std::string& line, int& nf, int& ni) {
    const char* p = line.data();
    const char* e = p + line.size();
    const char* stop = nullptr;
    if (!RequestReader::ParseInt(p, e, nf, stop)) return 0;
    p = stop;
    for (const char* word : {"fixed", "states"}) {
        while (p < e && std::isspace(static_cast<unsigned char>(*p))) ++p;
        const size_t n = std::char_traits<char>::length(word);
        if (size_t(e - p) < n || std::char_traits<char>::compare(p, word, n) != 0) return 1;
        p += n;
    }
    int v = 0;
    if (!RequestReader::ParseInt(p, e, v, stop)) return 1;
    ni = v;
    return 2;
}

void CleanUp(LASelection& s, const char* message) {
    bool printed = false;
    if (s.num_LA_times > 1) {
        zelfprintf(stderr, "%s\n", message);
        printed = true;
    }
    if (ALA_IsActive()) {
        if (!printed) zelfprintf(stderr, "%s\n", message);
        zelfprintf(stderr, "Automated linearization has been disabled.\n");
        ALA_Setparam(0, 0, 0.1);
    }
    s.num_LA_times = 0;
    s.LA_times.clear();
    s.LA_times.shrink_to_fit();
    ClearSelection(s);
}

// True for a file name that the Jacobian writer produces from the stem
// `base`: base, one or two digits, then "." and the extension when given.
bool IsOldJacobianName(const std::string& name, const std::string& base, const char* ext) {
    if (name.size() <= base.size() || name.compare(0, base.size(), base) != 0) return false;
    std::string rest = name.substr(base.size());
    if (ext) {
        const std::string tail = std::string(".") + ext;
        if (rest.size() <= tail.size() || rest.compare(rest.size() - tail.size(), tail.size(), tail) != 0)
            return false;
        rest.erase(rest.size() - tail.size());
    }
    if (rest.empty() || rest.size() > 2) return false;
    return std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Removes the model's older Jacobian files from the directory they are
// written to; no command processor is involved, the names are matched here.
void DeleteOldJacobianFiles() {
    namespace fs = std::filesystem;
    const char* stem = GetJacFileName();
    if (!stem || !*stem) return;
    const fs::path stemPath(stem);
    const std::string base = stemPath.filename().string();
    fs::path dir = stemPath.parent_path();
    if (dir.empty()) dir = ".";
    const char* ext = GetFileNameExtension();
    std::error_code ec;
    fs::directory_iterator it(dir, ec), end;
    if (ec) return;
    std::vector<fs::path> doomed;
    for (; it != end; it.increment(ec)) {
        if (ec) break;
        std::error_code ec2;
        if (!it->is_regular_file(ec2)) continue;
        if (IsOldJacobianName(it->path().filename().string(), base, ext)) doomed.push_back(it->path());
    }
    for (const auto& p : doomed) fs::remove(p, ec);
}

}  // namespace

extern "C" {

int ThereIsLA(void) {
    const ALA_STUDY* st = LACurrentStudy();
    return st ? st->selection.linear_analysis : 0;
}

int GetLAState(int index) {
    const ALA_STUDY* st = LACurrentStudy();
    return st ? st->selection.State(index) : 0;
}

int GetLAControl(int index) {
    const ALA_STUDY* st = LACurrentStudy();
    return st ? st->selection.Control(index) : -1;
}

int GetLAObserver(int index) {
    const ALA_STUDY* st = LACurrentStudy();
    return st ? st->selection.Observer(index) : -1;
}

void GetNumbers(int* numFixed, int* numControl, int* numObserver, int* numStates, double* rtol, double* atol,
                double* trange) {
    const LASelection none;
    const ALA_STUDY* st = LACurrentStudy();
    const LASelection& s = st ? st->selection : none;
    if (numFixed) *numFixed = s.num_fixed;
    if (numControl) *numControl = s.num_control;
    if (numObserver) *numObserver = s.num_observer;
    if (numStates) *numStates = s.true_states;
    if (rtol) *rtol = s.Rtol;
    if (atol) *atol = s.Atol;
    if (trange) *trange = s.Trange;
}

int SetLADetailsFromIO(int n, int ni, int nin, int nout, int kc, int ko, const int* chosenInputs,
                       const int* chosenOutputs, const int* inputVarNums, const int* outputVarNums, double,
                       double rtol, double atol, double trange) {
    ALA_STUDY* st = LACurrentStudy();
    if (!st) return -1;
    LASelection& s = st->selection;
    bool error = false;
    try {
        s.num_fixed = 0;
        s.num_implicit = ni;
        s.true_states = n;
        s.Rtol = rtol;
        s.Atol = atol;
        s.Trange = trange;
        if (n < 0 || ni < 0 || kc < 0 || ko < 0) error = true;
        if (!error && n + ni >= 1) s.LA_states.assign(size_t(n) + size_t(ni), 1);

        // The variable numbers of the k chosen entries of a list of `size`
        // into `out` (left alone when k is 0); false for a choice outside it.
        auto choose = [](int k, int size, const int* chosen, const int* varNums, std::vector<int>& out) {
            if (k > size) return false;
            if (k == 0) return true;
            if (!chosen || !varNums) return false;
            std::vector<int> list;
            for (int j = 0; j < k; ++j) {
                const int c = chosen[j];
                if (c < 0 || c >= size) return false;
                list.push_back(varNums[c]);
            }
            out = std::move(list);
            return true;
        };
        s.num_control = kc;
        if (!error) error = !choose(kc, nin, chosenInputs, inputVarNums, s.LA_control);
        s.num_observer = ko;
        if (!error) error = !choose(ko, nout, chosenOutputs, outputVarNums, s.LA_observer);

        if (!error && n + ni + kc + ko == 0) error = true;
    } catch (const std::bad_alloc&) {
        error = true;
    }
    if (!error) return 0;
    ClearSelection(s);
    return -1;
}

void SetLADetails(const char* path, int n, int nv, double t, double rtol, double atol, double trange) {
    ALA_STUDY* st = LACurrentStudy();
    if (!st) return;
    LASelection& s = st->selection;
    s.Rtol = rtol;
    s.Atol = atol;
    s.Trange = trange;
    s.true_states = n;
    const char* circuit = GetCircuitName();
    s.filename = circuit ? circuit : "";

    RequestReader in;
    {
        FILE* f = path ? std::fopen(path, "rb") : nullptr;
        if (!f) {
            CleanUp(s, "Can't read linear analysis file");
            return;
        }
        char buf[4096];
        size_t got;
        try {
            while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) in.text.append(buf, got);
        } catch (const std::bad_alloc&) {
            std::fclose(f);
            CleanUp(s, "Can't read linear analysis file");
            return;
        }
        std::fclose(f);
    }

    const char* const unreadable = "Can't read linear analysis file";
    std::string line;
    int count = 0;
    {
        const char* stop = nullptr;
        if (!in.NextLine(line) || !RequestReader::ParseInt(line.data(), line.data() + line.size(), count, stop)) {
            CleanUp(s, unreadable);
            return;
        }
    }
    if (count <= 0) {
        s.num_LA_times = 0;
        return;
    }
    s.num_LA_times = count;

    // The list grows with the times actually read, so that a count in the
    // file cannot make the reader claim memory the file does not fill.
    std::vector<double> times;
    for (int k = 0; k < count; ++k) {
        double v = 0.0;
        if (!in.NextLine(line) || !ParseReal(line, v)) {
            CleanUp(s, unreadable);
            return;
        }
        try {
            times.push_back(v);
        } catch (const std::bad_alloc&) {
            CleanUp(s, "Can't allocate storage for linear analysis times");
            return;
        }
    }
    std::sort(times.begin(), times.end(), [](double a, double b) { return LA_cmp(&a, &b) < 0; });
    s.LA_times = std::move(times);

    int nf = 0, ni = s.num_implicit;
    if (!in.NextLine(line) || ParseFixedLine(line, nf, ni) == 0) {
        CleanUp(s, unreadable);
        return;
    }
    s.num_fixed = nf;
    s.num_implicit = ni;
    const char* const badFixed = "Error in specification of fixed states in linear analysis file";
    // States and implicit variables are model variables: a count beyond the
    // variable array is a faulty file, not a size to allocate.
    if (nf < 0 || n < 0 || ni < 0 || (long long)n + ni > (long long)std::max(nv, n) || nf > n + ni) {
        CleanUp(s, badFixed);
        return;
    }
    const int total = n + ni;
    if (total > 0) {
        try {
            s.LA_states.assign(size_t(total), 1);
        } catch (const std::bad_alloc&) {
            CleanUp(s, "Can't allocate storage for states");
            return;
        }
    }
    for (int k = 0; k < nf; ++k) {
        int idx = 0;
        if (!in.NextInt(idx)) {
            CleanUp(s, unreadable);
            return;
        }
        // A state listed twice would make the free-state count disagree with
        // the states actually held, so it is refused like a bad index.
        if (idx < 0 || idx >= total || s.LA_states[size_t(idx)] == 0) {
            CleanUp(s, badFixed);
            return;
        }
        s.LA_states[size_t(idx)] = 0;
    }

    // Controls, then observers: a count on its own line, then that many
    // model-variable numbers.
    struct Section {
        int* count;
        std::vector<int>* list;
        const char* badIndex;
        const char* noStorage;
    };
    const Section sections[] = {
        {&s.num_control, &s.LA_control, "Error in specification of control variable in linear analysis file",
         "Can't allocate storage for control variables"},
        {&s.num_observer, &s.LA_observer, "Error in specification of observer variable in linear analysis file",
         "Can't allocate storage for observer variables"},
    };
    int counts[2] = {0, 0};
    for (int which = 0; which < 2; ++which) {
        const Section& sec = sections[which];
        int c = 0;
        const char* stop = nullptr;
        if (!in.NextLine(line) || !RequestReader::ParseInt(line.data(), line.data() + line.size(), c, stop)) {
            CleanUp(s, unreadable);
            return;
        }
        *sec.count = c;
        counts[which] = c;
        if (c < 0) {
            CleanUp(s, sec.badIndex);
            return;
        }
        if (c == 0) continue;
        // Grown with the numbers actually read, like the times.
        std::vector<int> list;
        for (int k = 0; k < c; ++k) {
            int v = 0;
            if (!in.NextInt(v)) {
                CleanUp(s, unreadable);
                return;
            }
            if (v < 0 || v >= nv) {
                CleanUp(s, sec.badIndex);
                return;
            }
            try {
                list.push_back(v);
            } catch (const std::bad_alloc&) {
                CleanUp(s, sec.noStorage);
                return;
            }
        }
        *sec.list = std::move(list);
    }

    const long long m = (long long)total - nf;
    const long long nc = counts[0], no = counts[1];
    if ((m + nc + no) * (m + ni) + nc * no == 0) {
        CleanUp(s, "Arrays A, B, C and D are all null, can't do linear analysis\n");
        return;
    }

    s.linear_analysis = 1;
    DeleteOldJacobianFiles();
    CheckForLATime(t);
}

double CheckForLATime(double t) {
    ALA_STUDY* st = LACurrentStudy();
    if (!st) return 1e30;
    LASelection& s = st->selection;
    if (s.first_visit == 1) {
        ZelResetIntAtEnd(&s.first_visit, 1);
        s.first_visit = 0;
        s.next_time = 1e30;
        s.region = s.num_LA_times;
        if (s.num_LA_times <= 0 || s.LA_times.empty()) {
            s.linear_analysis = 0;
            return 1e30;
        }
        const int count = std::min(s.num_LA_times, int(s.LA_times.size()));
        s.region = count;
        for (int k = 0; k < count; ++k) {
            if (s.LA_times[size_t(k)] >= t) {
                s.next_time = s.LA_times[size_t(k)];
                s.region = k;
                break;
            }
        }
        if (s.region == count) s.linear_analysis = 0;
        return 1e30;
    }
    const int count = std::min(s.num_LA_times, int(s.LA_times.size()));
    if (t >= s.next_time) {
        const double due = s.next_time;
        s.region += 1;
        s.next_time = s.region < count ? s.LA_times[size_t(s.region)] : 1e30;
        return due;
    }
    if (s.region >= count) s.linear_analysis = 0;
    return 1e30;
}

int LA_cmp(const double* a, const double* b) {
    if (*a < *b) return -1;
    if (*a > *b) return 1;
    return 0;
}

}  // extern "C"
