// Linked into every test of the sanitizer build only.
//
// A leak inside a library that was unloaded before the process ends is
// reported with an unknown module and bare addresses, so no suppression can
// name it: Mesa's OpenGL driver is such a library, unloaded with the last
// OpenGL context. Unloading is therefore turned off, and every library stays
// mapped until the leak report is written. Defined in the executable, this
// comes first for every library that calls dlclose().
extern "C" int dlclose(void *)
{
    return 0;
}
