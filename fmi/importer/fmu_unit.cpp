// Reading a packaged unit: the zip reader for the archive, expat for the XML.
#include "fmi/importer/fmu_unit.h"

#include "fmi/importer/unit_platform.h"

#include <expat.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace zelimport {

// Looks the name up in the byName index and returns a pointer into variables, or null when the
// name is unknown; the pointer stays valid only while variables is not reallocated or reset.
const ScalarVariable* ModelDescription::Find(const std::string& name) const {
    auto it = byName.find(name);
    return it == byName.end() ? nullptr : &variables[it->second];
}

// Compares the causality string exactly and returns pointers in document order; an empty vector
// means no variable has that causality.
std::vector<const ScalarVariable*> ModelDescription::WithCausality(const std::string& causality) const {
    std::vector<const ScalarVariable*> out;
    for (const ScalarVariable& v : variables)
        if (v.causality == causality) out.push_back(&v);
    return out;
}

// ------------------------------------------------------------------ XML

namespace {

// Shared by Start and End through the parser's user data: path is the stack of currently open
// element names, and error keeps only the first failure reported.
struct ParseState {
    ModelDescription* md;
    std::vector<std::string> path;   // open elements
    std::string error;
};

// Expat passes attributes as a null-terminated array of alternating names and values, so the scan
// steps by two; an absent attribute gives null.
const char* Attr(const XML_Char** attrs, const char* name) {
    for (int i = 0; attrs[i]; i += 2)
        if (std::strcmp(attrs[i], name) == 0) return attrs[i + 1];
    return nullptr;
}

// Accepts only a whole decimal text within [lo, hi]: "12x" fails because end stops at 'x', errno
// catches long long overflow, and "-1" with lo 0 fails the range test.
bool ParseInt(const char* text, long long lo, long long hi, long long* out) {
    if (!text || !*text) return false;
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text, &end, 10);
    if (*end || errno || v < lo || v > hi) return false;
    *out = v;
    return true;
}

// The classic locale makes "0.5" parse with a dot whatever the global locale is; the eof test
// rejects trailing text such as "1.5s".
bool ParseReal(const char* text, double* out) {
    if (!text || !*text) return false;
    std::istringstream s(text);
    s.imbue(std::locale::classic());
    double v = 0.0;
    s >> v;
    if (s.fail() || !s.eof()) return false;
    *out = v;
    return true;
}

// A model identifier names files of the unit: a C identifier only.
bool IsIdentifier(const char* text) {
    if (!text || !*text || std::isdigit(static_cast<unsigned char>(*text))) return false;
    for (const char* c = text; *c; ++c)
        if (!std::isalnum(static_cast<unsigned char>(*c)) && *c != '_') return false;
    return true;
}

// Only the exact text "true" counts; an absent attribute or "1" gives false.
bool IsTrue(const char* text) { return text && std::strcmp(text, "true") == 0; }

// Stopping non-resumably makes XML_Parse return an error, and the handler-set message then takes
// precedence over expat's own message.
void Fail(ParseState* st, XML_Parser p, const std::string& what) {
    if (st->error.empty()) st->error = what;
    XML_StopParser(p, XML_FALSE);
}

// Checks only the immediately enclosing element, not any deeper ancestor.
bool Parent(const ParseState* st, const char* name) {
    return st->path.size() >= 1 && st->path.back() == name;
}

// Dispatches on the element name and its parent. The root must be fmiModelDescription with
// fmiVersion "2.0"; elements it does not recognise are only pushed onto path. Each failing branch
// returns before the push.
void XMLCALL Start(void* data, const XML_Char* el, const XML_Char** attrs) {
    // Because of XML_UseParserAsHandlerArg, the handler argument is the parser itself, and the
    // ParseState is fetched from its user data.
    auto* p = static_cast<XML_Parser>(data);
    auto* st = static_cast<ParseState*>(XML_GetUserData(p));
    ModelDescription* md = st->md;
    const std::string name = el;
    long long n = 0;
    if (st->path.empty()) {
        if (name != "fmiModelDescription") return Fail(st, p, "the root element is not fmiModelDescription");
        const char* v = Attr(attrs, "fmiVersion");
        md->fmiVersion = v ? v : "";
        if (md->fmiVersion != "2.0") return Fail(st, p, "fmiVersion is not 2.0");
        if ((v = Attr(attrs, "modelName"))) md->modelName = v;
        if ((v = Attr(attrs, "guid"))) md->guid = v;
        if ((v = Attr(attrs, "variableNamingConvention"))) md->namingConvention = v;
        if ((v = Attr(attrs, "numberOfEventIndicators"))) {
            // The count must lie between 0 and 1 << 24, which is 16777216.
            if (!ParseInt(v, 0, 1 << 24, &n)) return Fail(st, p, "numberOfEventIndicators is not a count");
            md->numberOfEventIndicators = static_cast<int>(n);
        }
        // Both attributes are required, and the check follows their reads so that either one may
        // be absent.
        if (md->modelName.empty() || md->guid.empty()) return Fail(st, p, "modelName or guid is missing");
    } else if (name == "ModelExchange" && Parent(st, "fmiModelDescription")) {
        const char* v = Attr(attrs, "modelIdentifier");
        if (!IsIdentifier(v)) return Fail(st, p, "the modelIdentifier of ModelExchange is missing or no identifier");
        md->modelExchange = true;
        md->modelIdentifier = v;
        md->providesDirectionalDerivative = IsTrue(Attr(attrs, "providesDirectionalDerivative"));
        md->canGetAndSetFMUstate = IsTrue(Attr(attrs, "canGetAndSetFMUstate"));
        md->canBeInstantiatedOnlyOncePerProcess = IsTrue(Attr(attrs, "canBeInstantiatedOnlyOncePerProcess"));
    } else if (name == "Unit" && Parent(st, "UnitDefinitions")) {
        const char* v = Attr(attrs, "name");
        if (!v) return Fail(st, p, "a Unit has no name");
        md->units.push_back(v);
    } else if (name == "DefaultExperiment") {
        md->hasExperiment = true;
        // Each pair links an attribute name to the field it fills; an absent attribute leaves that
        // field at its default.
        for (auto [key, field] : {std::pair{"startTime", &md->startTime}, std::pair{"stopTime", &md->stopTime},
                                  std::pair{"tolerance", &md->tolerance}}) {
            const char* v = Attr(attrs, key);
            if (v && !ParseReal(v, field)) return Fail(st, p, std::string("DefaultExperiment ") + key + " is not a number");
        }
    } else if (name == "ScalarVariable" && Parent(st, "ModelVariables")) {
        ScalarVariable sv;
        const char* v = Attr(attrs, "name");
        if (!v || !*v) return Fail(st, p, "a ScalarVariable has no name");
        sv.name = v;
        // The reference must fit an unsigned 32-bit value (0 to 4294967295); a missing attribute
        // fails, because ParseInt refuses null.
        if (!ParseInt(Attr(attrs, "valueReference"), 0, 0xFFFFFFFFll, &n))
            return Fail(st, p, "ScalarVariable " + sv.name + " has no valid valueReference");
        sv.vr = static_cast<fmi2ValueReference>(n);
        if ((v = Attr(attrs, "description"))) sv.description = v;
        if ((v = Attr(attrs, "causality"))) sv.causality = v;
        if ((v = Attr(attrs, "variability"))) sv.variability = v;
        if ((v = Attr(attrs, "initial"))) sv.initial = v;
        // The index stored is variables.size() before the push, so it equals the variable's
        // position; a duplicate name makes emplace return false.
        if (!md->byName.emplace(sv.name, md->variables.size()).second)
            return Fail(st, p, "the variable name " + sv.name + " is used twice");
        md->variables.push_back(sv);
    } else if (Parent(st, "ScalarVariable") && !md->variables.empty()) {
        ScalarVariable& sv = md->variables.back();
        if (!sv.type.empty()) return Fail(st, p, "ScalarVariable " + sv.name + " has two types");
        sv.type = name;
        if (name != "Real" && name != "Integer" && name != "Boolean" && name != "String" && name != "Enumeration")
            return Fail(st, p, "ScalarVariable " + sv.name + " has the unknown type " + name);
        const char* v = Attr(attrs, "start");
        if (v) {
            sv.start = v;
            sv.hasStart = true;
        }
        if ((v = Attr(attrs, "unit"))) sv.unit = v;
        if ((v = Attr(attrs, "derivative"))) {
            // The 1-based index of the state variable, checked against the variable count only
            // after the whole document is parsed.
            if (!ParseInt(v, 1, 1 << 30, &n)) return Fail(st, p, "ScalarVariable " + sv.name + ": bad derivative");
            sv.derivative = static_cast<int>(n);
        }
    } else if (name == "Unknown" && st->path.size() >= 2 && st->path[st->path.size() - 2] == "ModelStructure") {
        if (!ParseInt(Attr(attrs, "index"), 1, 1 << 30, &n)) return Fail(st, p, "an Unknown has no valid index");
        const std::string& list = st->path.back();
        if (list == "Outputs")
            md->outputs.push_back(static_cast<int>(n));
        else if (list == "Derivatives")
            md->derivatives.push_back(static_cast<int>(n));
        else if (list == "InitialUnknowns")
            md->initialUnknowns.push_back(static_cast<int>(n));
    }
    // Each element that does not fail is pushed, recognised or not, so End's unconditional pop
    // keeps path matched to the nesting.
    st->path.push_back(name);
}

// Pops without comparing names, relying on expat to deliver only well-formed nesting.
void XMLCALL End(void* data, const XML_Char*) {
    auto* p = static_cast<XML_Parser>(data);
    auto* st = static_cast<ParseState*>(XML_GetUserData(p));
    if (!st->path.empty()) st->path.pop_back();
}

}  // namespace

// Resets md, parses the whole text in one final call, and then cross-checks indices that may point
// forward in the document; only the first error found is reported.
bool ParseModelDescription(const std::string& text, ModelDescription* md, std::string* why) {
    *md = ModelDescription{};
    ParseState st{md, {}, {}};
    XML_Parser p = XML_ParserCreate(nullptr);
    if (!p) {
        if (why) *why = "cannot create an XML parser";
        return false;
    }
    XML_SetUserData(p, &st);
    XML_UseParserAsHandlerArg(p);
    XML_SetElementHandler(p, Start, End);
    const bool parsed = XML_Parse(p, text.data(), static_cast<int>(text.size()), XML_TRUE) == XML_STATUS_OK;
    std::string error = st.error;
    // With no handler message, expat's own error is reported together with its line.
    if (!parsed && error.empty())
        error = std::string(XML_ErrorString(XML_GetErrorCode(p))) + " at line " +
                std::to_string(XML_GetCurrentLineNumber(p));
    XML_ParserFree(p);
    // An empty fmiVersion means the root element was never seen.
    if (error.empty() && md->fmiVersion.empty()) error = "no fmiModelDescription element";
    if (error.empty() && !md->modelExchange) error = "the unit has no ModelExchange element";
    // Indices are 1-based: with 4 variables, derivative="4" passes and derivative="5" fails.
    const int count = static_cast<int>(md->variables.size());
    for (const ScalarVariable& v : md->variables)
        if (error.empty() && (v.type.empty() || v.derivative > count))
            error = "ScalarVariable " + v.name + (v.type.empty() ? " has no type" : " names a state that does not exist");
    for (const auto* list : {&md->outputs, &md->derivatives, &md->initialUnknowns})
        for (int i : *list)
            if (error.empty() && i > count) error = "ModelStructure names variable " + std::to_string(i) + ", which does not exist";
    if (error.empty()) return true;
    if (why) *why = "modelDescription.xml: " + error;
    return false;
}

bool ReadModelDescription(const std::string& path, ModelDescription* md, std::string* why) {
    // Read in binary and unchanged, so expat sees the raw bytes and handles the encoding itself.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (why) *why = "cannot read " + path;
        return false;
    }
    std::ostringstream s;
    s << in.rdbuf();
    return ParseModelDescription(s.str(), md, why);
}

// ------------------------------------------------------------------ unit

FmuUnit::~FmuUnit() {
    // The error_code overload keeps the destructor from throwing when removal fails.
    if (dir_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

// Runs in order: temporary folder, unpacking, modelDescription.xml, then the library. dir_ is set
// first, so the destructor removes the folder even when a later step fails.
bool FmuUnit::Open(const std::string& fmuPath) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!MakeTemporaryFolder("zelfmu", &dir_, &error_)) return false;
    if (!UnpackArchive(fmuPath, dir_, &error_)) return false;
    const std::string xml = dir_ + "/modelDescription.xml";
    if (!fs::is_regular_file(xml, ec)) {
        error_ = fmuPath + " holds no modelDescription.xml";
        return false;
    }
    if (!ReadModelDescription(xml, &md_, &error_)) {
        error_ = fmuPath + ": " + error_;
        return false;
    }
    // Must come after the description is read, because the library's file name uses the model
    // identifier.
    if (!fs::is_regular_file(libraryPath(), ec)) {
        error_ = fmuPath + " holds no binaries/" + kBinariesFolder + "/" + md_.modelIdentifier + kLibrarySuffix +
                 " (the model identifier of its modelDescription.xml)";
        return false;
    }
    return true;
}

std::string FmuUnit::libraryPath() const {
    // The layout is binaries/<platform folder>/<identifier><suffix> inside the unpacked folder.
    return dir_ + "/binaries/" + kBinariesFolder + "/" + md_.modelIdentifier + kLibrarySuffix;
}
std::string FmuUnit::resourcesPath() const { return dir_ + "/resources"; }

bool IsFmuPath(const std::string& path) {
    // The test is case-sensitive and needs at least one character before ".fmu", so ".fmu" alone
    // is false.
    return path.size() > 4 && path.compare(path.size() - 4, 4, ".fmu") == 0;
}

std::string FileLocation(const std::string& dir) {
    // An absolute path with '/' separators; a Windows path starts with its
    // drive ("file:///C:/...").
    std::error_code ec;
    // If the absolute path cannot be obtained, the given text is used as it stands.
    std::filesystem::path full = std::filesystem::absolute(dir, ec);
    std::string path = (ec ? std::filesystem::path(dir) : full).generic_string();
    if (path.empty() || path[0] != '/') path.insert(0, "/");
    static const char* hex = "0123456789ABCDEF";
    std::string out = "file://";
    for (unsigned char ch : path) {
        // Letters, digits and "/-._~:" pass unchanged; any other byte is percent-encoded, so "a b"
        // becomes "a%20b".
        if (std::isalnum(ch) || std::strchr("/-._~:", ch)) {
            out += static_cast<char>(ch);
        } else {
            out += '%';
            // High nibble first, then low: byte 0xC3 becomes "%C3".
            out += hex[ch >> 4];
            out += hex[ch & 15];
        }
    }
    return out;
}

}  // namespace zelimport
