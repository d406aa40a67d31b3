// Preloaded into the sanitizer build's windowed tests (see run-with-xvfb.py --preload).
//
// libglvnd unmaps the GL driver (Mesa's *_dri.so, libGLX_mesa, libglapi) before the process exits.
// Whatever the driver still holds in its own data then has no pointer left to it, and
// LeakSanitizer reports it as a leak from "(<unknown module>)": nothing to tell from ours, nothing
// a suppression can name, and which allocations these are differs from one machine to the next.
// With every module kept mapped until exit, such memory stays reachable, and a real leak names its
// library.
extern "C" int dlclose(void* /*handle*/)
{
    return 0;
}
