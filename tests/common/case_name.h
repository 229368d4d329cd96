// Names of the cases of a parameterised test, made from what the case itself
// says (its text, its variable), so that a failing case tells which it is.
// A test name may hold letters, digits and underscores only: every other
// character of a text becomes a word of its own.
#pragma once

#include <cctype>
#include <string>
#include <string_view>
#include <vector>

namespace zeltest {

inline const char* CharacterWord(char c) {
    switch (c) {
        case ' ': return "blank";
        case '\t': return "tab";
        case '+': return "plus";
        case '-': return "minus";
        case '*': return "times";
        case '/': return "over";
        case '^': return "pow";
        case '.': return "point";
        case ',': return "comma";
        case '(': return "open";
        case ')': return "close";
        case '<': return "less";
        case '>': return "greater";
        case '=': return "equals";
        case '!': return "not";
        case '&': return "and";
        case '|': return "or";
        case '#': return "hash";
        default: return "char";
    }
}

// "a-b*(c)" gives "a_minus_b_times_open_c_close"; an empty text "empty".
inline std::string CaseName(std::string_view text) {
    if (text.empty()) return "empty";
    std::string name;
    bool word = false;   // the last piece written was a word for a character
    for (char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            if (word) name += '_';
            name += c;
            word = false;
        } else {
            if (!name.empty()) name += '_';
            name += CharacterWord(c);
            word = true;
        }
    }
    return name;
}

// The name of cases[index] by its label, with "_2", "_3"... for the second,
// third... case of a table that bears the same label.
template <class Case, class Label>
std::string UniqueCaseName(const std::vector<Case>& cases, size_t index, Label label) {
    const std::string name = label(cases[index]);
    int same = 0;
    for (size_t i = 0; i < index; ++i)
        if (label(cases[i]) == name) ++same;
    return same == 0 ? name : name + "_" + std::to_string(same + 1);
}

}  // namespace zeltest
