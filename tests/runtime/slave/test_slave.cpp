// A slave program for the pipe tests.  It follows a script of words in the
// environment variable ZSLAVE (the master starts it with no arguments of the
// test's choosing):
//   conn=file|dp      connect through the descriptor file or the command line
//   counts=R,I,N,M    announced real/int parameters, inputs, outputs
//   ex=plain|framed   form of the exchanges
//   n=K               exchanges to serve
//   word=W            send W as the discontinuity word (default: chedis_/senout_)
//   chg=1             call chedis_ with a change in every exchange
//   stop=I            framed: answer exchange I with status 0 and exit
//   die=I             exit without answering exchange I
//   end=stay|exit|s0|s1t0|s1t1  after the exchanges: wait for the end of the
//                     input pipe, exit, or send the end status 0 or 1 with a
//                     termination status T and then wait
//   say=TEXT          print "out:TEXT" on stdout and "err:TEXT" on stderr
// Outputs echo the inputs bit for bit: output j = input j mod N.  With
// ZSLAVE_REPORT set, the slave writes its command line and the parameters it
// received (reals as bit patterns in hex) to that file.
#include <unistd.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "runtime/slavepipes.h"
#include "runtime/zelsystem.h"

namespace {

std::map<std::string, std::string> ParseScript(const char* text) {
    std::map<std::string, std::string> script;
    std::istringstream in(text ? text : "");
    std::string word;
    while (in >> word) {
        const size_t eq = word.find('=');
        if (eq != std::string::npos) script[word.substr(0, eq)] = word.substr(eq + 1);
    }
    return script;
}

int Get(const std::map<std::string, std::string>& s, const char* key, int fallback) {
    const auto it = s.find(key);
    return it == s.end() ? fallback : std::atoi(it->second.c_str());
}

int Serve(int argc, char** argv) {
    // Never outlive a test that forgot us.
    std::thread([] {
        std::this_thread::sleep_for(std::chrono::seconds(30));
        std::_Exit(3);
    }).detach();
    const auto script = ParseScript(std::getenv("ZSLAVE"));
    const auto text = [&](const char* k) { auto it = script.find(k); return it == script.end() ? std::string() : it->second; };
    if (!text("say").empty()) {
        std::printf("out:%s\n", text("say").c_str());
        std::fflush(stdout);
        std::fprintf(stderr, "err:%s\n", text("say").c_str());
    }
    int32_t counts[4] = {0, 0, 0, 0};
    std::sscanf(text("counts").c_str(), "%d,%d,%d,%d", &counts[0], &counts[1], &counts[2], &counts[3]);
    std::vector<double> reals(counts[0] > 0 ? counts[0] : 1);
    std::vector<int32_t> ints(counts[1] > 0 ? counts[1] : 1);
    int32_t fds[2] = {-1, -1};
    if (text("conn") == "dp") {
        if (argc < 4) return 2;
        fds[0] = std::atoi(argv[2]);
        fds[1] = std::atoi(argv[3]);
        connecDP_(fds, &counts[0], reals.data(), &counts[1], ints.data(), &counts[2], &counts[3]);
    } else {
        connec_(fds, &counts[0], reals.data(), &counts[1], ints.data(), &counts[2], &counts[3]);
    }
    if (const char* report = std::getenv("ZSLAVE_REPORT")) {
        if (FILE* f = std::fopen(report, "w")) {
            std::fprintf(f, "slave %d\nargv", IsSlaveSystem());
            for (int i = 1; i < argc; ++i) std::fprintf(f, " %s", argv[i]);
            std::fprintf(f, "\nreals");
            for (int i = 0; i < counts[0]; ++i) {
                uint64_t bits;
                std::memcpy(&bits, &reals[i], sizeof bits);
                std::fprintf(f, " %016" PRIx64, bits);
            }
            std::fprintf(f, "\nints");
            for (int i = 0; i < counts[1]; ++i) std::fprintf(f, " %d", ints[i]);
            std::fprintf(f, "\n");
            std::fclose(f);
        }
    }
    const bool framed = text("ex") == "framed";
    const int n = Get(script, "n", 0), stop = Get(script, "stop", -1), die = Get(script, "die", -1);
    const bool rawWord = script.count("word") != 0;
    int32_t word = Get(script, "word", 0), changed = Get(script, "chg", 0);
    std::vector<double> in(counts[2] > 0 ? counts[2] : 1), out(counts[3] > 0 ? counts[3] : 1, 0.0);
    for (int k = 0; k < n; ++k) {
        if (framed) {
            int32_t cont;
            getinteger(fds[0], 1, &cont);
        }
        int32_t masterWord;
        getinp_(&fds[0], &counts[2], in.data(), &masterWord);
        if (k == die) return 3;
        for (int j = 0; j < counts[3]; ++j) out[j] = counts[2] > 0 ? in[j % counts[2]] : 0.0;
        if (framed) {
            const int32_t status = (k == stop) ? 0 : 1;
            sendinteger(fds[1], 1, &status);
            if (status == 0) return 0;
        }
        if (changed) chedis_(&changed);
        if (rawWord) {
            sendouble(fds[1], counts[3], out.data());
            sendinteger(fds[1], 1, &word);
        } else {
            senout_(&fds[1], &counts[3], out.data());
        }
    }
    const std::string end = text("end");
    if (end == "exit") return 0;
    if (end == "s0" || end == "s1t0" || end == "s1t1") {
        const int32_t status = end == "s0" ? 0 : 1, zero = 0, term = end == "s1t1" ? 1 : 0;
        sendinteger(fds[1], 1, &status);
        if (status == 1) {
            sendouble(fds[1], counts[3], out.data());
            sendinteger(fds[1], 1, &zero);
            sendinteger(fds[1], 1, &term);
        }
    }
    char c;
    while (read(fds[0], &c, 1) > 0) {}   // until the master closes or ends us
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Serve(argc, argv);
    } catch (const ZelFatalStop& s) {
        return 10 + s.status;
    }
}
