/* The module interface compiled as C: modules written in C must see the records as the host does. */
#include <pluginapi/OxelPluginAPI.h>

void OxelLayoutSeenFromC(size_t out[6]) {
    out[0] = sizeof(tagOxelAPI);
    out[1] = offsetof(tagOxelAPI, releaseTexture);
    out[2] = sizeof(tagOxelRenderContext);
    out[3] = offsetof(tagOxelRenderContext, instanceID);
    out[4] = sizeof(tagOxelAudioContext);
    out[5] = offsetof(tagOxelAudioContext, samplePosition);
}
