/*
 * Reads a units file into one process-wide list of domains, each a linked list of units with a
 * factor and offset to the domain's base unit and a row of seven base exponents, and answers unit
 * lookups and conversions from it. InitUnitsManager builds the manager once: it reads the file
 * lines with rtableml_quiet and hands them to loadLines, which uses newDomain for headers and
 * extractUnitsFields for unit lines. After the whole file is read, it links each unit's preferred
 * unit. GetConvFactAndBase handles listed units and compound texts: it splits a text into name
 * tokens, resolves prefixes and run-together products through tokenFactor, and evaluates the
 * factor and exponents with the expression language. GetUnit and the conversion entry points start
 * the manager themselves when none exists.
 */
#include "tables/units.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "params/expr_tree.h"
#include "runtime/handle_table.h"
#include "runtime/messages.h"
#include "tables/table_readers.h"
#include "runtime/table_text.h"

namespace {

// The one units manager of the process, read by every instance: made once
// under the lock and published only when it is complete, released when the
// last live system ends.  While a thread builds it, that thread alone sees
// it through Manager().
std::recursive_mutex managerMutex;
// Holds the complete manager, or null. It is stored with release order, so a reader that loads it
// with acquire sees all of its domains and units.
std::atomic<UnitsManager*> published{nullptr};
// Set only on the thread running InitUnitsManager. This lets loadLines, setPreferredLinks and
// GetUnit reach the manager before other threads can see it.
thread_local UnitsManager* building = nullptr;

UnitsManager* Manager() { return building ? building : published.load(std::memory_order_acquire); }

void ReleaseManager() { FreeAllUnitStuff(0, 0); }
long CountManager() { return published.load(std::memory_order_acquire) ? 1 : 0; }
// CountManager reports 1 only once a manager is published, so a manager still being built is not
// counted.
SharedTableLife managerLife(&ReleaseManager, &CountManager);

constexpr double kPi = 3.141592653589793;
constexpr size_t kMaxNameField = 63;         // unit, related and preferred names
constexpr size_t kMaxConversionField = 127;  // conversion fields
constexpr size_t kMaxToken = 63;             // name tokens of a compound unit text

// ---- expression language -------------------------------------------------
// Conversion fields and compound unit texts are evaluated by the expression
// language of the current system; these are the only calls made into it.

// Value of a text over the single variable M_PI; false when it does not parse.
bool evalPiece(const std::string& piece, double& value) {
    // The names array holds non-const char*, so the variable name sits in a writable local buffer.
    char pi[] = "M_PI";
    char* names[] = {pi};
    // A negative handle means the text did not parse. A valid handle is freed after its one
    // evaluation; for example, "M_PI/180" evaluates to about 0.01745.
    int h = CheckExpression(piece.c_str(), 1, names);
    if (h < 0) {
        zelfprintf(stderr, "\nUnable to evaluate expression '%s'", piece.c_str());
        return false;
    }
    double vars[1] = {kPi};
    value = EvaluateExpression(h, vars);
    expfree_(&h);
    return true;
}

// ---- file parsing ----------------------------------------------------------

void freeUnit(DomainUnit* u) { delete u; }

void freeDomain(UnitDomain* d) {
    if (!d) return;
    for (DomainUnit* u = d->units; u;) {
        DomainUnit* next = u->next;
        freeUnit(u);
        u = next;
    }
    delete d;
}

DomainUnit* newUnit(const std::string& name, UnitDomain* d, const std::string& preferred,
                    const std::string& conversion, double f, double o, bool marked, bool base) {
    // Only the string copies can throw. The numbers and flags are set afterwards, with marked and
    // base stored as 0 or 1.
    DomainUnit* u = nullptr;
    try {
        u = new DomainUnit();
        u->name = name;
        u->preferredName = preferred;
        u->conversion = conversion;
    } catch (const std::bad_alloc&) {
        delete u;
        MemoryError("GetUnitPtr");
    }
    u->domain = d;
    u->factor = f;
    u->offset = o;
    u->marked = marked ? 1 : 0;
    u->base = base ? 1 : 0;
    return u;
}

// Does a linear search by exact name within one domain. A name may repeat across domains, because
// addUnit checks only its own domain.
DomainUnit* domainUnit(const UnitDomain* d, std::string_view name) {
    for (DomainUnit* u = d->units; u; u = u->next)
        if (u->name == name) return u;
    return nullptr;
}

// Appends a unit; -1 (unit not added) when the domain lists the name already.
int addUnit(UnitDomain* d, DomainUnit* u) {
    if (domainUnit(d, u->name)) return -1;
    // Walks to the tail so units keep file order.
    DomainUnit** p = &d->units;
    while (*p) p = &(*p)->next;
    *p = u;
    return 1;
}

// A domain from the text of its header after '#'.
UnitDomain* newDomain(const std::string& text) {
    UnitDomain* d = nullptr;
    try {
        d = new UnitDomain();
        d->name = text;
    } catch (const std::bad_alloc&) {
        delete d;
        MemoryError("GetUnitDomainPtr");
    }
    // For a header such as "Length [1,0,0,0,0,0,0]", seven comma-separated integers are read after
    // '[', and blanks may come before each comma. Only when all seven parse is the name cut to the
    // text before '[', here "Length " with its trailing blank. With fewer, the name keeps the
    // bracket text and the exponents read so far stay set.
    size_t br = text.find('[');
    if (br == std::string::npos) return d;
    std::string_view s = std::string_view(text).substr(br + 1);
    int got = 0;
    for (int k = 0; k < 7; ++k) {
        if (k > 0) {
            size_t i = 0;
            while (i < s.size() && zeltab::isWhite(s[i])) ++i;
            if (i >= s.size() || s[i] != ',') break;
            s.remove_prefix(i + 1);
        }
        int32_t v;
        if (!zeltab::scanInt(s, v)) break;
        d->exponents[k] = v;
        ++got;
    }
    if (got == 7) d->name = text.substr(0, br);
    else zelfprintf(stderr, "Unit base not decoded for domain '%s'.\n", text.c_str());
    return d;
}

void lineError(const std::string& line) {
    zelfprintf(stderr, "Warning in ExtractUnitsFields.\nError in units file line is: '%s'", line.c_str());
}

// One base line or unit line of a domain: 0 when a unit was made, -1 when
// the line is rejected.
int extractUnitsFields(UnitDomain* d, const std::string& rawLine, bool isBase) {
    // Fields are split on single blanks after the leading blanks are skipped. Two blanks in a row
    // therefore make an empty field and shift the count, and more than six fields reject the line.
    std::string line(zeltab::skipBlanks(rawLine));
    if (line.empty()) return -1;
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        size_t b = line.find(' ', start);
        fields.push_back(line.substr(start, b == std::string::npos ? std::string::npos : b - start));
        if (b == std::string::npos) break;
        start = b + 1;
    }
    const size_t nf = fields.size();
    if (nf > 6) {
        lineError(line);
        return -1;
    }
    std::string name = fields[0];
    bool marked = false;
    // A name written "<mm>" is stored as "mm" and flagged as marked.
    if (name.size() >= 2 && name.front() == '<' && name.back() == '>') {
        name = name.substr(1, name.size() - 2);
        marked = true;
    }
    // Names and conversions longer than a unit can be are refused.
    bool tooLong = name.size() > kMaxNameField;
    if (nf >= 3) tooLong = tooLong || fields[2].size() > kMaxNameField;
    if (nf >= 4) tooLong = tooLong || fields[3].size() > kMaxConversionField;
    if (nf == 6) tooLong = tooLong || fields[5].size() > kMaxNameField;
    if (name.empty() || tooLong) {
        lineError(line);
        return -1;
    }
    DomainUnit* u = nullptr;
    // The base unit always gets factor 1 and offset 0. Its line may be the name alone; name, an
    // unchecked field, preferred; name, an unchecked field, related, conversion; or that last form
    // plus "=>" and preferred. The related factor and offset map a base value to the related unit.
    if (isBase) {
        std::string preferred, related, conversion;
        double rf = 1.0, ro = 0.0;
        switch (nf) {
            case 1: preferred = name; break;
            case 3: preferred = fields[2]; break;
            case 4:
            case 6:
                if (nf == 6 && fields[4] != "=>") return -1;
                if (ExtractConvFact(fields[3].c_str(), &rf, &ro) < 0) return -1;
                related = fields[2];
                conversion = fields[3];
                if (nf == 6) preferred = fields[5];
                break;
            default: return -1;  // 2 or 5 fields
        }
        u = newUnit(name, d, preferred, conversion, 1.0, 0.0, marked, true);
        u->relatedName = related;
        u->relatedFactor = rf;
        u->relatedOffset = ro;
    } else if (nf == 4 || nf == 6) {
        if (fields[1] != "->") {
            zelfprintf(stderr, "Warning in ExtractUnitsFieldsError.\nError in units file line is: %s", line.c_str());
            return -1;
        }
        if (nf == 6 && fields[4] != "=>") {
            zelfprintf(stderr, "Warning in ExtractUnitsFields.\nError in units file line is: %s", line.c_str());
            return -1;
        }
        double f = 1.0, o = 0.0;
        if (ExtractConvFact(fields[3].c_str(), &f, &o) < 0) return -1;
        u = newUnit(name, d, nf == 6 ? fields[5] : name, fields[3], f, o, marked, false);
    } else {
        // Any other field count (1, 2, 3 or 5) makes a unit with no conversion text and factor 1.
        u = newUnit(name, d, "", "", 1.0, 0.0, marked, false);
    }
    // A duplicate name is dropped but still reports 0, the same result as a unit that was made.
    if (addUnit(d, u) < 0) {
        freeUnit(u);
        return 0;
    }
    // The base and marked pointers move to the latest unit so flagged, replacing earlier ones.
    if (u->base) d->base = u;
    if (u->marked) d->marked = u;
    return 0;
}

UnitDomain* findDomain(const std::string& name) {
    for (UnitDomain* d = Manager()->domains; d; d = d->next)
        if (d->name == name) return d;
    return nullptr;
}

// Preferred names are first looked up in the unit's own domain. Failing that, they are looked up
// in the domain of the base unit's related unit. An unresolved name, or one equal to the unit's
// own name, leaves the pointer null.
void setPreferredLinks(UnitDomain* d) {
    for (DomainUnit* u = d->units; u; u = u->next) {
        u->preferred = nullptr;
        if (u->preferredName.empty() || u->preferredName == u->name) continue;
        if (DomainUnit* p = domainUnit(d, u->preferredName)) {
            u->preferred = p;
            continue;
        }
        const DomainUnit* r = u->base ? u : d->base;
        if (!r || r->relatedName.empty()) continue;
        DomainUnit* rel = GetUnit(Manager(), r->relatedName.c_str());
        if (rel && rel->domain != d) u->preferred = domainUnit(rel->domain, u->preferredName);
    }
}

// State 0 means no header yet, and a non-header line there stops reading with an error. State 1
// makes the next line the base line, and later states read unit lines. An empty line right after a
// header is used up as the base line and rejected, so that domain gets no base unit.
void loadLines(char** lines, int n, const std::string& path) {
    UnitDomain* current = nullptr;
    UnitDomain** tail = &Manager()->domains;
    std::vector<UnitDomain*> hidden;  // repeated headers: parsed, never entered
    int state = 0;
    for (int i = 0; i < n; ++i) {
        std::string line = lines[i] ? lines[i] : "";
        if (!line.empty() && line[0] == '#') {
            UnitDomain* d = newDomain(line.substr(1));
            // A header whose name is already listed is still parsed along with its lines, but into
            // a domain freed at the end, so the first definition wins.
            if (findDomain(d->name)) {
                hidden.push_back(d);
            } else {
                *tail = d;
                tail = &d->next;
            }
            current = d;
            state = 1;
            continue;
        }
        if (state == 0) {
            zelfprintf(stderr, "Can't read file '%s'", path.c_str());
            break;
        }
        extractUnitsFields(current, line, state == 1);
        state = state == 1 ? 2 : 3;
    }
    for (UnitDomain* d : hidden) freeDomain(d);
    // Links are set only after every domain exists, since a preferred name may reach into a domain
    // listed later.
    for (UnitDomain* d = Manager()->domains; d; d = d->next) setPreferredLinks(d);
}

// ---- compound unit texts -----------------------------------------------------

// Name tokens: maximal runs of characters other than * / ( ), numbers left
// out, each name once in order of first appearance.
std::vector<std::string> nameTokens(const std::string& text) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < text.size()) {
        if (std::strchr("*/()", text[i])) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < text.size() && !std::strchr("*/()", text[j])) ++j;
        std::string run = text.substr(i, j - i);
        i = j;
        // A run that is an optional sign followed by digits only is dropped. For example,
        // "kg*m**2/s" yields kg, m and s, and the 2 is skipped.
        size_t k = (run[0] == '+' || run[0] == '-') ? 1 : 0;
        bool number = true;
        for (; k < run.size(); ++k)
            if (run[k] < '0' || run[k] > '9') number = false;
        if (number) continue;
        bool seen = false;
        for (const std::string& t : out) seen = seen || t == run;
        if (!seen) out.push_back(run);
    }
    return out;
}

// recorded is the listed unit whose domain supplies the token's exponents. It is null for degC and
// degK.
struct TokenResult {
    bool ok;
    double factor;
    DomainUnit* recorded;
};

// Factor of one name token to the base unit of its recorded unit's domain:
// a listed unit, an SI prefix before one, or a product of such written as
// one word.  Results are kept for the duration of one text.
TokenResult tokenFactor(const std::string& t, std::map<std::string, TokenResult>& memo) {
    // Memoised per text because the split search below asks for the same substrings many times.
    if (auto it = memo.find(t); it != memo.end()) return it->second;
    TokenResult res{false, 1.0, nullptr};
    auto done = [&](TokenResult r) {
        memo[t] = r;
        return r;
    };
    if (DomainUnit* u = GetUnit(Manager(), t.c_str())) return done({true, u->factor, u});
    if (t.size() <= 1 || t.size() > kMaxToken) return done(res);
    // "da" is tried before the one-letter prefixes, because 'd' alone means 0.1.
    if (t.size() > 2 && t.compare(0, 2, "da") == 0) {
        TokenResult r = tokenFactor(t.substr(2), memo);
        if (r.ok) return done({true, 10.0 * r.factor, r.recorded});
    }
    double prefix = 0.0;
    switch (t[0]) {
        case 'T': prefix = 1e12; break;
        case 'G': prefix = 1e9; break;
        case 'M': prefix = 1e6; break;
        case 'k': prefix = 1e3; break;
        // Keeps "hr" from being read as 100 times a unit "r".
        case 'h': prefix = t[1] == 'r' ? 0.0 : 1e2; break;
        case 'p': prefix = 1e-12; break;
        case 'n': prefix = 1e-9; break;
        case 'd': prefix = 0.1; break;
        case 'c': prefix = 0.01; break;
        case 'm': prefix = 1e-3; break;
        case 'u': prefix = 1e-6; break;
        default: break;
    }
    if (prefix != 0.0) {
        TokenResult r = tokenFactor(t.substr(1), memo);
        if (r.ok) return done({true, prefix * r.factor, r.recorded});
    }
    // When a leading 'd' gives neither a listed unit nor a deci multiple, only degC and degK are
    // accepted, with factor 1. Other words starting with 'd' are never split as products.
    if (t[0] == 'd') {
        if (t == "degC" || t == "degK") return done({true, 1.0, nullptr});
        return done(res);
    }
    // Splits the token into two resolvable parts, trying the shortest right part first. The factor
    // is the product, and the exponents come from the right part. For example, with W and h listed
    // but not kWh or Wh, "kWh" takes 1e3 from k, then splits "Wh" into W times h.
    for (size_t r = 1; r < t.size(); ++r) {
        TokenResult left = tokenFactor(t.substr(0, t.size() - r), memo);
        if (!left.ok) continue;
        TokenResult right = tokenFactor(t.substr(t.size() - r), memo);
        if (right.ok) return done({true, left.factor * right.factor, right.recorded});
    }
    return done(res);
}

// Exponents of a temperature written "degC" or "degK" when the file lists
// neither name.
const int32_t kTemperatureExponents[7] = {0, 0, 0, 1, 0, 0, 0};

}  // namespace

extern "C" {

UnitsManager* GetUnitsManager(void) { return Manager(); }

void FreeAllUnitStuff(int, int) {
    std::lock_guard<std::recursive_mutex> lock(managerMutex);
    // The manager is taken out before freeing, so Manager() returns null afterwards and the next
    // InitUnitsManager builds a fresh one. A manager still being built is not touched.
    UnitsManager* m = published.exchange(nullptr);
    if (!m) return;
    for (UnitDomain* d = m->domains; d;) {
        UnitDomain* next = d->next;
        freeDomain(d);
        d = next;
    }
    delete m;
}

void InitUnitsManager(const char* directory) {
    // Checked once without the lock and again under it, so concurrent callers build the manager
    // once. On the building thread, Manager() returns the unfinished manager, so a nested call
    // returns at once.
    if (Manager()) return;
    managerLife.Register();
    std::lock_guard<std::recursive_mutex> lock(managerMutex);
    if (Manager()) return;
    UnitsManager* made = nullptr;
    try {
        made = new UnitsManager();
        made->directory = directory ? directory : "";
        made->fileName = "ZEL.units";
    } catch (const std::bad_alloc&) {
        delete made;
        MemoryError("InitUnitsManager");
    }
    // Published on every way out, a fatal stop included, as it then stands.
    struct Publish {
        UnitsManager* m;
        ~Publish() {
            building = nullptr;
            published.store(m, std::memory_order_release);
        }
    } publish{made};
    building = made;
    int keep = 0, n = 0;
    // The file is looked for in the working directory first. The manager's directory is tried only
    // when that yields no lines.
    std::string path = "./" + Manager()->fileName;
    char** lines = rtableml_quiet(path.c_str(), &n, &keep, 0);
    if (!lines || n <= 0) {
        zeltab::freeCList(lines, n);
        path = Manager()->directory + "/" + Manager()->fileName;
        lines = rtableml_quiet(path.c_str(), &n, &keep, 1);
    }
    if (lines && n > 0) loadLines(lines, n, path);
    zeltab::freeCList(lines, n);
}

DomainUnit* GetUnit(UnitsManager* m, const char* name) {
    if (!m) {
        // A missing manager is started from the directory text "$ZEL". Domains are then searched
        // in file order, and the first unit with the name is returned.
        InitUnitsManager("$ZEL");
        m = Manager();
    }
    if (!m || !name) return nullptr;
    for (UnitDomain* d = m->domains; d; d = d->next)
        if (DomainUnit* u = domainUnit(d, name)) return u;
    return nullptr;
}

int AreUnitsHomogeneous(const char* u1, const char* u2) {
    InitUnitsManager("$ZEL");
    if (!u1 || !u2) return 0;
    // Identical texts count as homogeneous even when neither is listed. Otherwise both names must
    // be listed in one domain.
    if (std::strcmp(u1, u2) == 0) return 1;
    for (UnitDomain* d = Manager()->domains; d; d = d->next)
        if (domainUnit(d, u1) && domainUnit(d, u2)) return 1;
    return 0;
}

// A null unit gives "*1", the identity conversion text.
const char* GetConversionString(const DomainUnit* unit) { return unit ? unit->conversion.c_str() : "*1"; }

// Parses a conversion text into a factor and offset, where base value = value * factor + offset,
// as GetConvFactFromU1toU2 uses them. Returns 0 for the identity, 1 otherwise and -1 on an error.
int ExtractConvFact(const char* text, double* factor, double* offset) {
    if (!text || !factor || !offset) {
        zelfprintf(stderr, "Cannot extract conversion factor and offset, bad arguments.");
        return -1;
    }
    if (std::strchr(text, '(')) {
        zelfprintf(stderr, "Sorry, parenthesis are not supported in unit conversion expression.");
        return -1;
    }
    double f = 1.0, o = 0.0;
    std::string t;
    for (const char* p = text; *p; ++p)
        if (*p != ' ') t.push_back(*p);
    auto invalid = [&]() {
        zelfprintf(stderr, "'%s' is not a valid unit convertion factor. Check your units file.", t.c_str());
        return -1;
    };
    const size_t npos = std::string::npos;
    // Blanks are removed first. m is the first '*' or '/', and a is the first '+' or '-' that is
    // not the sign of an exponent.
    size_t star = t.find('*'), slash = t.find('/');
    size_t m = std::min(star, slash);
    // A sign just after an 'e' belongs to the exponent of a number.
    auto additive = [&](char c) {
        size_t p = t.find(c);
        if (p != npos && p > 0 && t[p - 1] == 'e') p = t.find(c, p + 2);
        return p;
    };
    size_t a = std::min(additive('+'), additive('-'));
    if (m == npos && a == npos) return invalid();
    if (a == npos) {
        // With a factor only, the text must start with the operator. "*M_PI/180" evaluates
        // M_PI/180, and "/12" evaluates 1/12.
        if (m != 0) return invalid();
        if (!evalPiece(t[0] == '*' ? t.substr(1) : "1" + t, f)) return -1;
    } else if (m == npos) {
        // With an offset only, the text must start with the sign. "+273.15" gives offset 273.15,
        // and "-32" gives -32.
        if (a != 0) return invalid();
        if (!evalPiece(t[0] == '+' ? t.substr(1) : t, o)) return -1;
    } else {
        // With both, the offset must come after the factor. "*1.8+32" splits on '+' into "*1.8"
        // and "32", giving factor 1.8 and offset 32; a '-' sign negates the offset.
        if (a < m) return invalid();
        const char c = t[a];
        std::vector<std::string> pieces;
        size_t start = 0;
        for (;;) {
            size_t p = t.find(c, start);
            pieces.push_back(t.substr(start, p == npos ? npos : p - start));
            if (p == npos) break;
            start = p + 1;
        }
        if (pieces.size() < 2 || pieces[1].empty()) return invalid();
        std::string mult = t[m] == '/' ? "1" + pieces[0] : pieces[0].substr(1);
        std::string add = c == '-' ? "-" + pieces[1] : pieces[1];
        if (!evalPiece(mult, f) || !evalPiece(add, o)) return -1;
    }
    *factor = f;
    *offset = o;
    return (f == 1.0 && o == 0.0) ? 0 : 1;
}

// Gives the factor, offset and seven exponents of a listed unit or compound text relative to base
// units. Returns 1 on success and 0 on failure. Factor and offset are reset to 1 and 0 first, and
// exponents are written only on success.
int GetConvFactAndBase(const char* unit, double* factor, double* offset, int* exponents) {
    InitUnitsManager("$ZEL");
    double f = 1.0, o = 0.0;
    int e[7] = {0, 0, 0, 0, 0, 0, 0};
    auto finish = [&]() {
        if (factor) *factor = f;
        if (offset) *offset = o;
        if (exponents)
            for (int k = 0; k < 7; ++k) exponents[k] = e[k];
        return 1;
    };
    if (factor) *factor = 1.0;
    if (offset) *offset = 0.0;
    if (!unit) return 0;
    if (DomainUnit* u = GetUnit(Manager(), unit)) {
        f = u->factor;
        o = u->offset;
        for (int k = 0; k < 7; ++k) e[k] = u->domain->exponents[k];
        return finish();
    }
    // A text not listed as one unit is split into tokens, which must be letters only. A compound
    // keeps offset 0, whatever offsets its tokens have.
    std::vector<std::string> names = nameTokens(unit);
    if (names.empty()) {
        zelfprintf(stderr, "\nUnable to extract any token from '%s'", unit);
        return 0;
    }
    for (const std::string& nm : names)
        for (char c : nm)
            if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) {
                zelfprintf(stderr, "\nToken '%s' is invalid in expression: '%s'", nm.c_str(), unit);
                return 0;
            }
    std::vector<double> values(names.size());
    std::vector<const int32_t*> powers(names.size());
    std::map<std::string, TokenResult> memo;
    for (size_t i = 0; i < names.size(); ++i) {
        TokenResult r = tokenFactor(names[i], memo);
        if (!r.ok) {
            zelfprintf(stderr, "\nUnable to find conversion factor for token '%s'", names[i].c_str());
            return 0;
        }
        values[i] = r.factor;
        // Each token's exponent row comes from its recorded unit's domain. A token with no
        // recorded unit uses kTemperatureExponents.
        powers[i] = r.recorded ? r.recorded->domain->exponents : kTemperatureExponents;
    }
    std::vector<char*> cnames;
    for (std::string& nm : names) cnames.push_back(nm.data());
    int h = CheckExpression(unit, static_cast<int>(cnames.size()), cnames.data());
    if (h < 0) {
        zelfprintf(stderr, "\nUnable to parse expression '%s'", unit);
        return 0;
    }
    // A failed evaluation is reported but does not stop the exponent pass.
    if (!expeval_(&h, values.data(), &f)) zelfprintf(stderr, "\nUnable to evaluate expression '%s'", unit);
    std::vector<int> p(names.size());
    bool ok = true;
    // For each base dimension, the tokens' exponents are fed through the same parsed expression.
    // With length and time domains, "km/h" gets length exponent 1 from km and time exponent -1
    // from h.
    for (int k = 0; k < 7 && ok; ++k) {
        for (size_t i = 0; i < names.size(); ++i) p[i] = powers[i][k];
        ok = EvaluateUnitPowers(h, p.data(), &e[k]) != 0;
    }
    expfree_(&h);
    if (!ok) return 0;
    return finish();
}

int GetConvFact(const char* unit, double* factor, double* offset) {
    return GetConvFactAndBase(unit, factor, offset, nullptr);
}

int GetConvFactFromU1toU2(const char* u1, const char* u2, double* factor, double* offset) {
    InitUnitsManager("$ZEL");
    if (!u1 || !u2 || !factor || !offset) return 0;
    DomainUnit* U1 = GetUnit(Manager(), u1);
    DomainUnit* U2 = GetUnit(Manager(), u2);
    // When both are listed in different domains, U1's base unit must relate to a unit homogeneous
    // with u2. Then factor = rf·f1/f2 and offset = (rf·o1 + ro − o2)/f2. Only the relation from
    // U1's side is tried.
    if (U1 && U2 && !AreUnitsHomogeneous(u1, u2)) {
        const DomainUnit* R = U1->base ? U1 : U1->domain->base;
        if (!R || R->relatedName.empty() || !AreUnitsHomogeneous(R->relatedName.c_str(), u2)) {
            zelfprintf(stderr, "Unit domains '%s' and '%s' are not compatible.\n", U1->domain->name.c_str(),
                       U2->domain->name.c_str());
            return 0;
        }
        if (U2->factor == 0.0) {
            zelfprintf(stderr, "\nNull scale factor to convert unit '%s' to SI units.\n", u2);
            return 0;
        }
        const double rf = R->relatedFactor, ro = R->relatedOffset;
        *factor = rf * U1->factor / U2->factor;
        *offset = (rf * U1->offset + ro - U2->offset) / U2->factor;
        return 1;
    }
    double f1, o1, f2, o2;
    int e1[7], e2[7];
    // Otherwise both go through GetConvFactAndBase and must have equal exponents, giving x2 =
    // x1·f1/f2 + (o1 − o2)/f2. For example, km with f1 = 1000 to m with f2 = 1 gives factor 1000
    // and offset 0.
    if (!GetConvFactAndBase(u1, &f1, &o1, e1) || !GetConvFactAndBase(u2, &f2, &o2, e2)) {
        zelfprintf(stderr, "\nUnable to convert from unit '%s' to unit '%s'\n", u1, u2);
        return 0;
    }
    for (int k = 0; k < 7; ++k)
        if (e1[k] != e2[k]) {
            zelfprintf(stderr, "\nUnits '%s' and '%s' seem to be incompatible. Conversion impossible.\n", u1, u2);
            return 0;
        }
    if (f2 == 0.0) {
        zelfprintf(stderr, "\nNull scale factor to convert unit '%s' to SI units.\n", u2);
        return 0;
    }
    *factor = f1 / f2;
    *offset = (o1 - o2) / f2;
    return 1;
}

}  // extern "C"
