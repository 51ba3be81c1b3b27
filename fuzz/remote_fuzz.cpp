// The remote ad settings record on any text: read with its defaults for what is wrong, written
// back, and the written text reads back as the same settings.
#include <cstdlib>

#include "fuzz/FuzzSupport.h"
#include "monetization/AdsRemoteSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    AdsRemoteSettings settings = AdsRemoteSettings::FromJson(fuzz::text(data, size), &error);
    std::string written = settings.ToJson();
    std::string again;
    if (AdsRemoteSettings::FromJson(written, &again).ToJson() != written || !again.empty()) std::abort();
    return 0;
}
