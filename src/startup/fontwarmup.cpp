// The font configuration read ahead.
#include "startup/fontwarmup.h"

#include "common/buildconfig.h"

#include <system_error>

#if TILVARO_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

FontConfigWarmUp::FontConfigWarmUp()
{
#if TILVARO_HAVE_FONTCONFIG
    // fontconfig builds its configuration once per process, under an atomic
    // swap: Qt later finds it made, and a reader that came first would only
    // make one of its own.
    try {
        m_thread = std::thread([] { FcInit(); });
    } catch (const std::system_error &) {
        // No thread to spare: Qt reads the configuration when it needs it.
    }
#endif
}

FontConfigWarmUp::~FontConfigWarmUp()
{
    wait();
}

void FontConfigWarmUp::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}
