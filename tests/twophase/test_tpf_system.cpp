// Root record: creation in the system's own slot, release, property sets.
#include <string>

#include "runtime/propslots.h"
#include "tests/twophase/tpf_fixture.h"
#include "twophase/tpf_media.h"
#include "twophase/tpf_system.h"

namespace {

using tpftest::TpfTest;

// A newly made root has a count of one circuit-property set but a null array, no media, current
// volume and discontinuity lock both at -1, and exactly 435 null cache entries.
void ExpectFreshRoot(const TPF_SYSTEM* root) {
    EXPECT_EQ(root->n_circuit_props, 1);
    EXPECT_EQ(root->circuit_props, nullptr);
    EXPECT_EQ(root->n_media, 0);
    EXPECT_EQ(root->media, nullptr);
    EXPECT_EQ(root->current_volume, -1);
    EXPECT_EQ(root->discontinuity_lock, -1);
    int empty = 0;
    // Only the number of null entries is checked, not the size of the cache.
    for (void* slot : root->cache) empty += slot == nullptr;
    EXPECT_EQ(empty, 435);
}

// The slot name "TPF_system" maps to index 40. The first tpf_get_system_ call puts the root there,
// and later calls return the same pointer until ZelCallAtEnd(0) empties the slot.
TEST_F(TpfTest, RootLivesInSlot40AndIsReleasedWithTheSystem) {
    EXPECT_EQ(ZelGetPropertyIndex("TPF_system"), 40);
    TPF_SYSTEM* root = tpf_get_system_();
    EXPECT_EQ(sys_->propertySlots[40], root);
    EXPECT_EQ(tpf_get_system_(), root);
    ExpectFreshRoot(root);

    // Fill it a little, then end the run: the slot must be empty again.
    int ignored = 0, fluid = 3, option = 1;
    double ref1 = 0.0, ref2 = 273.15;
    // The first registration in a root returns set number 1.
    EXPECT_EQ(tpf_load_init_(&ignored, &fluid, &ref1, &ref2, &option), 1);
    // Appending a medium makes the root differ from a fresh one, so the check after the end call
    // shows that a new root was made.
    tpf_append_media_into_system(root, tpf_create_TPF_MEDIA_instance());
    ZelCallAtEnd(0);
    EXPECT_EQ(sys_->propertySlots[40], nullptr);

    TPF_SYSTEM* fresh = tpf_get_system_();
    EXPECT_EQ(sys_->propertySlots[40], fresh);
    ExpectFreshRoot(fresh);
}

// Each ZELSystem keeps its own root in its own slot 40. The other system is ended before it is
// deleted, and the global system is restored, so the first root comes back unchanged.
TEST_F(TpfTest, EachSystemHasItsOwnRoot) {
    TPF_SYSTEM* first = tpf_get_system_();
    ZELSystem* other = nullptr;
    ASSERT_EQ(createCommonZelsystem(&other, 1, 4, 1, 0), 0);
    SetGlobalSystem(other);
    TPF_SYSTEM* second = tpf_get_system_();
    EXPECT_NE(second, first);
    EXPECT_EQ(other->propertySlots[40], second);
    ZelCallAtEnd(0);
    deleteCommonZelsystem(&other);
    SetGlobalSystem(sys_);
    EXPECT_EQ(tpf_get_system_(), first);
}

TEST_F(TpfTest, PropertySetsAreNumberedFromOneAndCleared) {
    int ignored = 0, option = 3;
    double ref1 = 0.5, ref2 = 273.15;
    int fluids[2] = {7, 8};
    // Sets are numbered 1, 2, ... in order of registration; set 2 reads back with option 3 stored
    // as init_option 2.
    EXPECT_EQ(tpf_load_init_(&ignored, &fluids[0], &ref1, &ref2, &option), 1);
    EXPECT_EQ(tpf_load_init_(&ignored, &fluids[1], &ref1, &ref2, &option), 2);
    TPF_SYSTEM* root = tpf_get_system_();
    const TPF_CIRCUIT_PROPS* set = tpf_get_TPF_CIRCUIT_PROPS_instance(root, 2);
    EXPECT_EQ(set->fluid_index, 8);
    EXPECT_EQ(set->init_option, 2);
    EXPECT_EQ(set->validity_code, 1);
    EXPECT_EQ(set->ref_value_1, 0.5);
    EXPECT_EQ(set->ref_value_2, 273.15);
    EXPECT_EQ(set->instance, 0);  // not written by the registration: cleared
    EXPECT_EQ(set->option2, 0);
    EXPECT_EQ(root->circuit_props[0].fluid_index, 0);  // element 0 unused

    double density = -1, pressure = -1, r2 = -1;
    int initOption = -1, number = 2;
    // For set 2 this returns density and pressure 0, r2 from ref_value_2, and the init option of
    // 2.
    tpf_init_data2_(&number, &density, &pressure, &r2, &initOption);
    EXPECT_EQ(density, 0.0);
    EXPECT_EQ(pressure, 0.0);
    EXPECT_EQ(r2, 273.15);
    EXPECT_EQ(initOption, 2);
}

TEST_F(TpfTest, IndexModesShiftOrReplaceTheFluidIndex) {
    // Mode 1 adds 100, 0 and 2 keep the index, any other mode gives -100.
    const struct { int mode; int expected; } cases[] = {{0, 7}, {1, 107}, {2, 7}, {5, -100}};
    for (const auto& c : cases) {
        // Reopening gives each mode a fresh root, so fluid 7 registers again as set 1 without
        // tripping the duplicate check.
        zeltest::CloseSystem(&sys_);
        zeltest::OpenSystem(&sys_, 4, false);
        int ignored = 0, fluid = 7, option = 1, option2 = 4, mode = c.mode;
        double ref1 = 0.0, ref2 = 273.15;
        int set = tpf_load_init_(&ignored, &fluid, &ref1, &ref2, &option);
        EXPECT_EQ(tpf_load_init2_(&ignored, &set, &ref1, &ref2, &option, &option2, &mode), 0);
        const TPF_CIRCUIT_PROPS* p = tpf_get_TPF_CIRCUIT_PROPS_instance(tpf_get_system_(), set);
        EXPECT_EQ(p->fluid_index, c.expected) << "mode " << c.mode;
        EXPECT_EQ(p->option2, 4);
        EXPECT_EQ(p->init_density_den, 0.0);
    }
}

TEST_F(TpfTest, DuplicateFluidIndexIsReported) {
    int ignored = 0, fluid = 7, option = 1, option2 = 1, mode = 0;
    double ref1 = 0.0, ref2 = 273.15;
    EXPECT_EQ(tpf_load_init_(&ignored, &fluid, &ref1, &ref2, &option), 1);
    // Instance 12 is set on set 1 so that the later message can name the instance that already
    // uses fluid 7.
    tpf_get_TPF_CIRCUIT_PROPS_instance(tpf_get_system_(), 1)->instance = 12;
    zeltest::ClearText();
    // A second registration of the same fluid index returns -1 and prints the shorter message
    // without the index.
    EXPECT_EQ(tpf_load_init_(&ignored, &fluid, &ref1, &ref2, &option), -1);
    EXPECT_EQ(zeltest::ErrText(),
              "\nIndex of fluid already used by another fluid \nproperty definition submodel ");

    zeltest::ClearText();
    int set = 2;
    // For set 2 the check returns 2 and names both the fluid index and the earlier set's instance.
    EXPECT_EQ(tpf_load_init3_(&set, &ref1, &ref2, &option, &option2, &mode), 2);
    EXPECT_EQ(zeltest::ErrText(),
              "\nIndex of fluid 7 already used by another fluid (TPF_FP01 instance 12)"
              "\nproperty definition submodel !");
    // Only earlier sets are compared.
    set = 1;
    EXPECT_EQ(tpf_load_init3_(&set, &ref1, &ref2, &option, &option2, &mode), 0);
}

TEST_F(TpfTest, UnknownNumbersStopTheRun) {
    TPF_SYSTEM* root = tpf_get_system_();
    tpf_append_media_into_system(root, tpf_create_TPF_MEDIA_instance());
    EXPECT_NE(tpf_get_TPF_MEDIA_instance(root, 1), nullptr);
    // With one medium, media numbers 0 and 2 are unknown; with no sets registered, set numbers 1
    // and -3 are unknown. Each stops the run with status 1 and the same message naming the number.
    const struct { const char* what; int number; } cases[] = {{"media", 0}, {"media", 2}, {"set", 1}, {"set", -3}};
    for (const auto& c : cases) {
        zeltest::ClearText();
        const int status = zeltest::FatalStatus([&] {
            if (std::string(c.what) == "media") tpf_get_TPF_MEDIA_instance(root, c.number);
            else tpf_get_TPF_CIRCUIT_PROPS_instance(root, c.number);
        });
        EXPECT_EQ(status, 1) << c.what << " " << c.number;
        EXPECT_EQ(zeltest::ErrText(), "\nTwo-phase fluid index " + std::to_string(c.number) + " is not defined.");
    }
}

TEST_F(TpfTest, UnknownSlotNameStopsTheRun) {
    // A misspelled slot name is fatal and is quoted in the message.
    EXPECT_EQ(zeltest::FatalStatus([] { ZelGetPropertyIndex("TPF_systems"); }), 1);
    EXPECT_NE(zeltest::ErrText().find("Asked for an unknown property (TPF_systems)"), std::string::npos);
}

TEST_F(TpfTest, CurrentVolumeAndArraysOfAFreshRoot) {
    // Before any volume or circuit is set, the current volume is -1 and both first-element
    // pointers are null.
    EXPECT_EQ(tpf_get_current_com_(), -1);
    EXPECT_EQ(tpf_get_first_circuit_(), nullptr);
    EXPECT_EQ(tpf_get_first_cnum_(), nullptr);
}

}  // namespace
