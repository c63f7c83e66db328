// Any bytes recalled as a template: no crash, no hang, and the settings stay within their values.
#include "cycling/TemplateFile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CycleSettings settings;
    TemplateFile::ApplyTemplate(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), settings);
    for (int i = 0; i < CycleSettings::StepCount; ++i) {
        if (settings.chkStep(i) < 0 || settings.chkStep(i) > 2)
            std::abort();
    }
    for (int c = 0; c < CycleSettings::ChannelCount; ++c) {
        if (settings.chkEnableChannel(c) < 0 || settings.chkEnableChannel(c) > 2)
            std::abort();
    }
    return 0;
}
