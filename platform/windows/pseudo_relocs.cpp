// The C runtime's start-up applies a program's pseudo-relocations (references to data that a DLL
// exports, which only run time can patch) by calling _pei386_runtime_relocator. This program has
// none, and saver.ld stops the link should one ever appear; so this empty one stands in for the
// runtime's, whose error reports, their texts and the memory-protection calls it imports would
// otherwise take more than a kilobyte of the program.
extern "C" void _pei386_runtime_relocator() {}
