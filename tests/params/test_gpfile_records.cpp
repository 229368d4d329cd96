// Parameter records and lists of the file manager, and the Latin-1/UTF-8
// conversions.  Expected bytes are the code points worked out by hand.
#include <cstdlib>
#include <cstring>
#include <string>

#include "gpfile_fixture.h"

namespace {

using gptest::List;
using gptest::Or;

TEST(GpRecords, ArgumentsTypesAndSlots) {
    EXPECT_EQ(ZELGP_GP_CreateText("", "t", "v", "d", nullptr, nullptr), nullptr);
    EXPECT_EQ(ZELGP_GP_CreateReal(nullptr, "t", "1", "m", "0", "2", "1", nullptr, nullptr), nullptr);

    List l;
    l.Add(ZELGP_GP_CreateReal("r", "Title", "1.5", "m", "0", "2", "1", nullptr, nullptr));
    l.Add(ZELGP_GP_CreateInt("i", "T", "3", "0", "9", "3", nullptr, nullptr));
    l.Add(ZELGP_GP_CreateText("t", "T", "abc", "abc", nullptr, nullptr));
    ZELGP_GP *r = l[0], *i = l[1], *t = l[2];

    // A public getter refuses a slot that holds a text and leaves it.
    char held[] = "held";
    char* slot = held;
    EXPECT_EQ(ZELGP_GP_GetName(r, &slot), -1);
    EXPECT_EQ(slot, held);
    slot = nullptr;
    ASSERT_EQ(ZELGP_GP_GetUnit(r, &slot), 1);
    EXPECT_STREQ(slot, "m");
    ZELGP_String_Free(&slot);
    EXPECT_EQ(slot, nullptr);

    // Fields that belong to other types.
    EXPECT_EQ(ZELGP_GP_GetUnit(i, &slot), -1);
    EXPECT_EQ(ZELGP_GP_GetMinValue(t, &slot), -1);
    EXPECT_EQ(ZELGP_GP_SetMinValue(t, "0"), -1);
    EXPECT_EQ(ZELGP_GP_SetMaxValue(i, nullptr), -1);
    EXPECT_EQ(ZELGP_GP_SetUnit(i, "m"), -1);
    char* strings[] = {const_cast<char*>("a"), const_cast<char*>("b")};
    EXPECT_EQ(ZELGP_GP_SetEnum(r, strings, 2), -1);
    EXPECT_EQ(slot, nullptr);

    // Enumerations: set, copied out, emptied.
    EXPECT_EQ(ZELGP_GP_IsEnum(i), 0);
    ASSERT_EQ(ZELGP_GP_SetEnum(i, strings, 2), 1);
    EXPECT_EQ(ZELGP_GP_IsEnum(i), 1);
    char** got = nullptr;
    int n = 0;
    ASSERT_EQ(ZELGP_GP_GetEnum(i, &got, &n), 1);
    ASSERT_EQ(n, 2);
    EXPECT_STREQ(got[1], "b");
    EXPECT_NE(got[1], i->enumStrings[1]);   // a copy
    ZELGP_StringList_Free(&got, n);
    EXPECT_EQ(ZELGP_GP_SetEnum(i, nullptr, 0), 1);
    EXPECT_EQ(ZELGP_GP_IsEnum(i), 0);
    EXPECT_EQ(ZELGP_GP_GetEnum(i, &got, &n), -1);
    EXPECT_EQ(ZELGP_GP_IsEnum(nullptr), -1);

    int order = 0;
    EXPECT_EQ(ZELGP_GP_GetEvalOrder(r, &order), 1);
    EXPECT_EQ(order, -1);
}

TEST(GpRecords, RemoveTakesEveryRecordOfTheNameAndKeepsOrder) {
    List owner;   // the list holds references only; the records live in owner
    for (const char* name : {"a", "b", "a", "c"}) owner.Add(ZELGP_GP_CreateText(name, "", "", "", nullptr, nullptr));
    ZELGP_GPList* l = ZELGP_GPList_Create();
    for (unsigned k = 0; k < owner.size(); ++k) ZELGP_GPList_Append(l, owner[k]);

    EXPECT_EQ(ZELGP_GPList_Remove(l, "a"), 0);
    unsigned n = 0;
    ZELGP_GPList_GetSize(l, &n);
    ASSERT_EQ(n, 2u);
    ZELGP_GP* gp = nullptr;
    ZELGP_GPList_GetAt(l, 1, &gp);
    EXPECT_EQ(gp, owner[3]);
    EXPECT_EQ(ZELGP_GPList_GetAt(l, 2, &gp), -1);
    EXPECT_EQ(ZELGP_GPList_Remove(l, "zz"), -1);
    ZELGP_GPList_GetSize(l, &n);
    EXPECT_EQ(n, 2u);
    ZELGP_GPList_Destroy(&l);
    EXPECT_EQ(l, nullptr);
}

TEST(GpRecords, LocalityRule) {
    struct Case {
        const char* name;
        const char* scope;
        const char* path;
        int local;
    } cases[] = {
        {"p", "0", "p", 0},             // data path equal to the name, scope "0": model-wide
        {"p", "7", nullptr, 1},         // a scope id other than "0" alone
        {"p", "", "", 0},               // empty fields count as absent
        {"p", nullptr, "sc.p", 1},      // a data path other than the name
        {"a__zelhidden__b", nullptr, nullptr, 1},   // hidden marker
    };
    for (const Case& c : cases) {
        ZELGP_GP* gp = ZELGP_GP_CreateText(c.name, "", "", "", c.scope, c.path);
        EXPECT_EQ(ZELGP_GP_IsLocalToSC(gp), c.local) << c.name << " " << Or(c.scope) << " " << Or(c.path);
        ZELGP_GP_Destroy(&gp);
    }
    EXPECT_EQ(ZELGP_GP_IsLocalToSC(nullptr), -1);
}

std::string ToUTF8(const std::string& latin) {
    char* out = nullptr;
    EXPECT_EQ(ZELGP_String_ConvertFromLatin1ToUTF8(&out, latin.c_str()), 0);
    std::string s = Or(out);
    ZELGP_String_Free(&out);
    return s;
}
std::string ToLatin1(const std::string& utf8) {
    char* out = nullptr;
    EXPECT_EQ(ZELGP_String_ConvertFromUTF8ToLatin1(&out, utf8.c_str()), 0);
    std::string s = Or(out);
    ZELGP_String_Free(&out);
    return s;
}

TEST(GpStrings, Latin1AndUTF8BothWays) {
    // e-acute U+00E9; degree sign U+00B0; the euro sign U+20AC has no Latin-1 form.
    EXPECT_EQ(ToUTF8("caf\xE9"), "caf\xC3\xA9");
    EXPECT_EQ(ToUTF8("1\xB0"), "1\xC2\xB0");
    EXPECT_EQ(ToUTF8("a\x80\x9F" "b"), "ab");   // C1 controls dropped
    EXPECT_EQ(ToLatin1("caf\xC3\xA9"), "caf\xE9");
    EXPECT_EQ(ToLatin1("1\xC2\xB0"), "1\xB0");
    EXPECT_EQ(ToLatin1("x\xE2\x82\xAC" "y"), "x?y");
    EXPECT_EQ(ToLatin1("\xA9z"), "z");   // a stray continuation byte is dropped

    // A text of 0xFF bytes doubles: each becomes C3 BF.
    const std::string ff(5000, '\xFF');
    const std::string doubled = ToUTF8(ff);
    ASSERT_EQ(doubled.size(), 10000u);
    EXPECT_EQ(doubled.substr(9998), "\xC3\xBF");
    EXPECT_EQ(ToLatin1(doubled), ff);

    char held[] = "x";
    char* slot = held;
    EXPECT_EQ(ZELGP_String_ConvertFromLatin1ToUTF8(&slot, "a"), -1);
    EXPECT_EQ(ZELGP_String_ConvertFromUTF8ToLatin1(&slot, "a"), -1);
    slot = nullptr;
    EXPECT_EQ(ZELGP_String_ConvertFromUTF8ToLatin1(&slot, nullptr), -1);
}

}  // namespace
