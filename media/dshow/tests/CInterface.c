/* The library's header as a C compiler sees it: it must compile as C, give the records the same
 * layout as in C++, and its functions must be callable from C. */
#include <dshow/DShowReader.h>

#include <stddef.h>

/* The layout facts the C++ side compares with its own. */
void DSReaderCLayout(size_t facts[6]) {
    facts[0] = sizeof(DSMediaType);
    facts[1] = offsetof(DSMediaType, videoInfo);
    facts[2] = offsetof(DSMediaType, waveFormat);
    facts[3] = offsetof(DSVideoInfoHeader, AvgTimePerFrame);
    facts[4] = offsetof(DSVideoInfoHeader, bmiHeader);
    facts[5] = offsetof(DSWaveFormatEx, cbSize);
}

/* Calls that a null handle answers without touching anything: 0 streams, E_FAIL. */
int DSReaderCNullHandleAnswers(void) {
    DSMediaType type = {0};
    int64_t length = 0;
    if (DS_GetStreamCount(NULL) != 0)
        return 0;
    if (DS_GetStreamType(NULL, 0, &type) != (DSResult)0x80004005u)
        return 0;
    if (DS_GetStreamLength(NULL, 0, &length) != (DSResult)0x80004005u)
        return 0;
    return DS_Close(NULL) == (DSResult)0x80004005u && type.majortype == 0 && length == 0;
}

/* Opens the file at path from C and reads the first video frame's size: the size, or -1. */
int32_t DSReaderCFirstFrameBytes(const char16_t* path) {
    DSHandle handle = NULL;
    int32_t size = -1;
    int stream;
    if (DS_Open(path, &handle) != 0)
        return -1;
    for (stream = 0; stream < DS_GetStreamCount(handle); ++stream) {
        DSMediaType type = {0};
        if (DS_GetStreamType(handle, stream, &type) == 0 && type.majortype == DS_MEDIATYPE_Video &&
            type.formattype == DS_FORMAT_VideoInfo) {
            if (DS_SetPosition(handle, stream, 0, 1) != 0 ||
                DS_GetFrameBufferSize(handle, stream, &size) != 0)
                size = -1;
            break;
        }
    }
    DS_Close(handle);
    return size;
}
