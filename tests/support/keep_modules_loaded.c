/* Preloaded into the sanitizer build's windowed tests (see run-with-xvfb.py --preload).
 *
 * The GL stack opens its driver with dlopen and closes it again before the process exits, so
 * LeakSanitizer's report names an allocation made there as "(<unknown module>)": it can neither be
 * told from ours nor suppressed by name, and which libraries do this differs from one machine to the
 * next. Keeping every module mapped until exit lets each reported stack name its library. */
#include <dlfcn.h>

int dlclose(void* handle)
{
    (void)handle;
    return 0;
}
