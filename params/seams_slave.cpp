// Least form of the slave-process test used by the parameter-file reader:
// no system is a slave until the slave pipes provide the real IsSlaveSystem,
// whose strong definition replaces this weak one (and this file goes then).
extern "C" __attribute__((weak)) int IsSlaveSystem(void) { return 0; }
