// The model's definition tables: the definition record, the parameter and
// variable records, the lists, titles and instance names, the tunable pairs
// and the variable description lines.  Expected values are those given for
// the battery-module model (counts, telling records and lines, list entries).
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "model_fixture.h"
#include "params/model.h"

namespace {

struct ModelObject {
    ZelModel* m = nullptr;
    // Asserts only through EXPECT_EQ, so a failed createModel lets the test go on with m still
    // null; the caller's ASSERT_NE on m stops it there.
    ModelObject() {
        EXPECT_EQ(createModel(&m, &GmodelDef, GParamInfo, GVarInfo, GsubmodelNameArray, GcontStateVarNum,
                              GdiscStateVarNum),
                  0);
    }
    // deleteModel takes the pointer's address, so the object owns the model from construction
    // until it leaves scope.
    ~ModelObject() { deleteModel(&m); }
};

TEST(ModelDefinition, TwentyWordsSizeEveryArray) {
    const int32_t given[20] = {1, 41, 0, 0, 84, 1460, 2274, 1216, 531, 350, 41, 84, 52, 10, 10, 152, 562, 48, 2, 1445};
    // The record must be exactly twenty 32-bit words with no padding, or the memcmp below would
    // compare bytes outside it.
    static_assert(sizeof(ModelDef) == sizeof given);
    EXPECT_EQ(std::memcmp(&GmodelDef, given, sizeof given), 0);

    // Builds the model from the same tables it checks, so the sizes of its arrays follow the words
    // just compared.
    ModelObject o;
    ZelModel* m = o.m;
    ASSERT_NE(m, nullptr);
    // Each array reaches its last element (the sanitiser build checks the bounds);
    // absent arrays would be null.
    const struct {
        void* array;
        size_t bytes;
    } arrays[] = {
        {m->variables, 1460 * sizeof(double)}, {m->inputs, 10 * sizeof(double)},
        {m->outputs, 10 * sizeof(double)},     {m->paramStatus, 2274 * sizeof(int)},
        {m->realParams, 1216 * sizeof(double)}, {m->intParams, 531 * sizeof(int)},
        {m->textParams, 350 * sizeof(char*)},  {m->stateInit, 41 * sizeof(double)},
        {m->discreteInit, 84 * sizeof(double)}, {m->fixedInit, 52 * sizeof(double)},
        {m->realStore, 152 * sizeof(double)},  {m->intStore, 562 * sizeof(int)},
        {m->ptrStore, 48 * sizeof(void*)},     {m->scratch, 2 * sizeof(double)},
    };
    // Each array is first checked for null, since memset on null is undefined, and then zeroed
    // over its full byte length, so an array allocated short of its count overruns.
    for (const auto& a : arrays) {
        ASSERT_NE(a.array, nullptr);
        std::memset(a.array, 0, a.bytes);
    }
    // Kinds 3, 4 and 5 are reported as real, 0 as integer, 2 as text.
    const int records[][2] = {{0, 1}, {94, 1}, {549, 1}, {89, 1}, {546, 0}, {597, 2}};
    // Each pair is a record number and the C type code it should report; getParamCType returns 0
    // on success.
    for (const auto& r : records) {
        int type = -1;
        ASSERT_EQ(getParamCType(m, r[0], &type), 0);
        EXPECT_EQ(type, r[1]) << "record " << r[0];
    }
}

TEST(ModelDefinition, ParameterRecords) {
    // Record 0: the fixed-variable initial value of THTS1 1's t1 (variable 13).
    EXPECT_EQ(GParamInfo[0].kind, 3);
    EXPECT_EQ(GParamInfo[0].index, 0);
    EXPECT_EQ(GParamInfo[0].varNum, 13);
    EXPECT_STREQ(GsubmodelNameArray[GParamInfo[0].submodel], "THTS1 instance 1");

    // Counts per kind 0 to 5 and tunable counts per kind; prevInstance follows the submodel index,
    // which may only stay or grow by one from record to record.
    int kinds[6] = {}, tunable[6] = {}, prevInstance = 0;
    for (int i = 0; i < 2274; ++i) {
        const ParamInfo& r = GParamInfo[i];
        ASSERT_TRUE(r.kind >= 0 && r.kind <= 5);
        ++kinds[r.kind];
        // Bit 0 of flags marks a tunable record.
        tunable[r.kind] += r.flags & 1;
        EXPECT_EQ(r.unused, 0);
        // Only kinds 3 to 5 name a variable; every record of kinds 0 to 2 has a negative varNum.
        EXPECT_EQ(r.varNum >= 0, r.kind >= 3) << "record " << i;
        EXPECT_TRUE(r.submodel == prevInstance || r.submodel == prevInstance + 1) << "record " << i;
        prevInstance = r.submodel;
    }
    // Submodel indices run from 0 to 200 without gaps, which gives 201 submodels, the same count
    // as the instance-name list checked below.
    EXPECT_EQ(prevInstance, 200);
    // The kind counts equal the definition words for integer, real and text parameters, fixed
    // variables, states and discrete states; they sum to 531 + 1216 + 350 + 52 + 41 + 84 = 2274
    // records.
    const int given[6] = {531, 1216, 350, 52, 41, 84};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(kinds[k], given[k]) << "kind " << k;
    EXPECT_EQ(tunable[1], 72);
    EXPECT_EQ(tunable[0], 3);
    EXPECT_EQ(tunable[2] + tunable[3] + tunable[4] + tunable[5], 0);

    // Discrete-state indices follow the discrete-state list, not the records.
    auto discIndex = [](int var) {
        // Linear scan for the first discrete-state record naming var; -1 when none does.
        for (int i = 0; i < 2274; ++i)
            if (GParamInfo[i].kind == 5 && GParamInfo[i].varNum == var) return GParamInfo[i].index;
        return -1;
    };
    EXPECT_EQ(discIndex(533), 0);   // ZOH00 1 output
    EXPECT_EQ(discIndex(537), 1);   // QUAN0 1 resol0GEN
    std::set<int> rin, cons;
    // Stays -1 until the first discrete record owned by a CONS00 instance is seen.
    int firstCons = -1;
    for (int i = 0; i < 2274; ++i) {
        const ParamInfo& r = GParamInfo[i];
        if (r.kind != 5) continue;
        const std::string owner = GsubmodelNameArray[r.submodel];
        if (owner == "RIN00 instance 1") rin.insert(r.index);
        if (firstCons < 0 && owner.starts_with("CONS00 ")) firstCons = r.index;
    }
    EXPECT_EQ(rin, (std::set<int>{2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(firstCons, 11);

    // Tunable pairs.
    ASSERT_EQ(GRealTunableParamNum, 72);
    ASSERT_EQ(GIntTunableParamNum, 3);
    // Each pair is a real-parameter index and the variable it sets; the test harness uses [0] to
    // index realParams and compares [1] with variable numbers.
    EXPECT_EQ(GRealTunableParam[0][0], 302);
    EXPECT_EQ(GRealTunableParam[0][1], 537);
    EXPECT_EQ(GRealTunableParam[71][0], 662);
    EXPECT_EQ(GRealTunableParam[71][1], 813);
}

TEST_F(ModelTest, ParameterSearchAndKindThroughTheApi) {
    // No record names variable 0.
    int var = 0, record = -1, type = -1;
    // -101 is the not-found result; record and type are not checked then.
    EXPECT_EQ(ZelsysFindParamFromVar(1, &var, &record, &type), -101);
    // Each variable named by a record finds that record (no variable is named
    // twice in this model, so the last match is the only one).
    for (int i = 0; i < 2274; ++i) {
        // Records of kinds 0 to 2 carry no variable and are skipped.
        if (GParamInfo[i].varNum < 0) continue;
        var = GParamInfo[i].varNum;
        ASSERT_EQ(ZelsysFindParamFromVar(1, &var, &record, &type), 0);
        EXPECT_EQ(record, i);
        EXPECT_EQ(type, 1);   // initial values are real
    }
    int n = 0;
    // The count comes back through the pointer, not as the return value.
    ZelsysGetModelNumParam(&n);
    EXPECT_EQ(n, 2274);
}

TEST(ModelDefinition, VariableRecordsCoverEveryVariable) {
    // next is the running sum of dimensions: each record must start where the previous one ended.
    int next = 0, hidden = 0;
    for (int i = 0; i < 1445; ++i) {
        const VarInfo& v = GVarInfo[i];
        ASSERT_EQ(v.varNum, next) << "record " << i;
        next += v.dimension;
        // A save flag of 0 marks a hidden variable.
        hidden += v.saveFlag == 0;
        if (std::strcmp(v.name, "adams_1") == 0) EXPECT_EQ(v.dimension, 12);
        else if (std::strcmp(v.name, "bdf_1") == 0) EXPECT_EQ(v.dimension, 5);
        else EXPECT_EQ(v.dimension, 1) << v.submodelType << " " << v.name;
    }
    // The record spans add up to 1443 × 1 + 12 + 5 = 1460 variables over 1445 records.
    EXPECT_EQ(next, 1460);
    EXPECT_EQ(hidden, 54);

    // Description lines: one per variable, 54 hidden.
    ASSERT_EQ(savestatusflags_length, 1460);
    int hiddenLines = 0;
    // 18 is the length of "0 HIDDEN Param_Id=", so only the prefix is compared.
    for (int i = 0; i < 1460; ++i) hiddenLines += std::strncmp(savestatusflags[i], "0 HIDDEN Param_Id=", 18) == 0;
    EXPECT_EQ(hiddenLines, 54);
    EXPECT_STREQ(savestatusflags[266], "1 THC000 instance 1 temperature [degC] Param_Id=87265 Data_Path=t1@th_c_16");
    EXPECT_STREQ(savestatusflags[274], "0 HIDDEN Param_Id=87261");
    // Variable 515 is the second element of the 12-wide adams_1 record that starts at 514, hence
    // the "[2]" and the adams_2 data path.
    const std::string adams2 = savestatusflags[515];
    EXPECT_TRUE(adams2.starts_with("1 RSTAT instance 1 [2] number of Adams steps of order Param_Id=")) << adams2;
    EXPECT_NE(adams2.find(" Data_Path=adams_2@"), std::string::npos) << adams2;
    // A hidden variable keeps its type and name in its record.
    EXPECT_STREQ(GVarInfo[274].submodelType, "THC000");   // records 0-514 stand one per variable
    EXPECT_STREQ(GVarInfo[274].name, "powerCmass");
}

TEST_F(ModelTest, VariableLookupByName) {
    // The name lookup reads sys->model, so the model has to be instantiated first.
    Instantiate();
    const struct {
        const char* type;
        int instance;
        const char* name;
        int expected;
    } cases[] = {
        {"THC000", 1, "t1", 266},          {"ESSBATCA01", 1, "soc", 891},
        {"ESSBATCA01", 8, "deltaUdiff", 1443}, {"expseu", 1, "command_cell4", 1459},
        {"THC000", -1, "t1", -1},          {"HIDDEN", 1, "t1", -1},
        {"THC000", 1, "HIDDEN", -1},       {"THC000", 14, "t1", -1},
    };
    // The last four cases return -1: a negative instance, the HIDDEN placeholder used as type or
    // as name, and instance 14 of THC000, which has 13 instances.
    for (const auto& c : cases)
        EXPECT_EQ(GetVarNumFromFullName(sys->model, c.type, c.instance, c.name), c.expected)
            << c.type << " " << c.instance << " " << c.name;
}

TEST(ModelDefinition, ListsTitlesAndInstanceNames) {
    const int inputs[10] = {254, 255, 256, 1459, 257, 258, 259, 260, 576, 560};
    const int outputs[10] = {442, 443, 445, 447, 449, 451, 453, 455, 457, 497};
    const char* inTitles[10] = {"command_cell1", "command_cell2", "command_cell3", "command_cell4", "command_cell5",
                                "command_cell6", "command_cell7", "command_cell8", "SoC", "Ich_max"};
    const char* outTitles[10] = {"I", "U1", "U2", "U3", "U4", "U5", "U6", "U7", "U8", "T"};
    for (int k = 0; k < 10; ++k) {
        EXPECT_EQ(GInputVarNum[k], inputs[k]);
        EXPECT_EQ(GOutputVarNum[k], outputs[k]);
        EXPECT_STREQ(GinputVarTitles[k], inTitles[k]);
        EXPECT_STREQ(GoutputVarTitles[k], outTitles[k]);
    }
    const int states[41] = {266, 283, 298, 313, 328, 343, 358, 373, 388, 403, 418, 433, 558, 680, 821, 827,
                            828, 891, 892, 946, 962, 963, 1017, 1033, 1034, 1088, 1104, 1105, 1159, 1175,
                            1176, 1230, 1246, 1247, 1301, 1317, 1318, 1372, 1388, 1389, 1443};
    for (int k = 0; k < 41; ++k) EXPECT_EQ(GcontStateVarNum[k], states[k]) << "state " << k;
    // Pairs of discrete-state index and variable number for the ZOH00 outputs; after the first,
    // the indices step by 3 from 60 to 81.
    const int zoh[9][2] = {{0, 533}, {60, 691}, {63, 707}, {66, 723}, {69, 739}, {72, 755}, {75, 771}, {78, 787}, {81, 803}};
    for (const auto& z : zoh) EXPECT_EQ(GdiscStateVarNum[z[0]], z[1]);
    const int fixed[52] = {13,  30,  37,  47,  57,  67,  77,  84,  139, 149, 284, 329, 374, 419, 432, 269, 406, 436,
                           391, 346, 316, 301, 271, 361, 539, 547, 679, 228, 190, 688, 232, 226, 704, 236, 230, 720,
                           240, 234, 736, 244, 238, 752, 248, 242, 768, 252, 246, 784, 208, 250, 800, 833};
    ASSERT_EQ(num_fixed, 52);
    // GFixedVarNum and FIXED must hold the same 52 entries in the same order.
    for (int k = 0; k < 52; ++k) {
        EXPECT_EQ(GFixedVarNum[k], fixed[k]) << "fixed " << k;
        EXPECT_EQ(FIXED[k], fixed[k]);
    }
    // The 201 instance names in the generator's order, built from its rule.
    std::vector<std::string> order;
    // Appends "<type> instance k" for each k from from to to, both ends included.
    auto add = [&](const char* type, int from, int to) {
        for (int k = from; k <= to; ++k) order.push_back(std::string(type) + " instance " + std::to_string(k));
    };
    add("THTS1", 1, 1), add("EBZC01", 1, 1), add("THTS1", 2, 6), add("EBZC01", 2, 2), add("SIGTRANS0", 1, 1);
    add("THTS1", 7, 8), add("SIGRECEI0", 1, 8), add("SIGTRANS0", 2, 8), add("THSD00", 1, 2);
    for (int k = 1; k <= 11; ++k) add("THC000", k, k), add("THCD00", k, k);
    add("THC000", 12, 12), add("THHF0", 1, 13), add("SIGRECEI0", 9, 17), add("THHF0", 14, 14);
    add("THSD00", 3, 3), add("THGCV2", 1, 4), add("SIGRECEI0", 18, 18), add("SIGRAND0", 1, 2);
    add("QUAN0", 1, 1), add("EBCT10", 1, 1), add("SIGRAND0", 3, 3), add("ZOH00", 1, 1), add("FXY0", 1, 1);
    add("THTS0", 1, 1), add("SIGTRANS0", 9, 9), add("THGCV0", 1, 1), add("SIGFXA01", 1, 1), add("UD00", 1, 2);
    add("RIN00", 1, 1), add("SW00", 1, 1), add("UD00", 3, 3), add("CONS00", 1, 1), add("UD00", 4, 4);
    add("SW00", 2, 17), add("GENSUM1", 1, 1), add("THHF0", 15, 15), add("THC000", 13, 13), add("EBVT01", 1, 1);
    // Cells 2 to 8 repeat one block of names; only in the last pass are SIGTRANS0 10 to 16
    // inserted before EBVT01 8.
    for (int k = 1; k <= 7; ++k) {
        add("SIGRAND0", 3 * k + 1, 3 * k + 2), add("QUAN0", k + 1, k + 1), add("SIGRAND0", 3 * k + 3, 3 * k + 3);
        add("ZOH00", k + 1, k + 1), add("CONS00", k + 1, k + 1);
        if (k == 7) add("SIGTRANS0", 10, 16);
        add("EBVT01", k + 1, k + 1);
    }
    add("SIGRAND0", 25, 26), add("QUAN0", 9, 9), add("SIGRAND0", 27, 27), add("ZOH00", 9, 9), add("CONS00", 9, 9);
    add("SIGTRANS0", 17, 17), add("EBPS03", 1, 1), add("EBPOT1", 1, 1), add("EBZV01", 1, 1);
    add("ESCSDCDCI06", 1, 8), add("ESSBATCA01", 1, 8), add("SIGTRANS0", 18, 18);
    // 201 names, which matches the highest submodel index of 200 seen in the parameter records.
    ASSERT_EQ(order.size(), 201u);
    for (int k = 0; k < 201; ++k) EXPECT_EQ(GsubmodelNameArray[k], order[static_cast<size_t>(k)]) << k;

    EXPECT_EQ(GInternalResourceNum, 0);
    // The GENSUM1 size pair is 2 and 1; only the first size word of SIGFXA01 is checked.
    EXPECT_EQ(size_GENSUM1_1[0], 2);
    EXPECT_EQ(size_GENSUM1_1[1], 1);
    EXPECT_EQ(size_SIGFXA01_1[0], 1);
}

}  // namespace
