// One co-simulation function.  Linked to the test unit, it makes a library
// that offers the 35 Model Exchange functions and fmi2DoStep, which a Model
// Exchange importer must refuse to load.  It calls into the unit so that the
// link keeps the unit as a dependency.
extern "C" const char* fmi2GetVersion(void);

extern "C" __attribute__((visibility("default"))) int fmi2DoStep(void*, double, double, int) {
    return fmi2GetVersion()[0] == '2' ? 3 : 4;
}
