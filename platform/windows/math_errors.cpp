// The C runtime's math-error hook. Its default prints a report to the console, which a windowed
// program has none of; this one keeps the standard handling (the function's result and errno)
// without the report, so the printing code and its texts stay out of the program.
struct _exception;

extern "C" int _matherr(_exception*) {
  return 0;  // not handled here: the runtime goes on as usual
}
