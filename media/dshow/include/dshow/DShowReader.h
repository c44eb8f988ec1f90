#pragma once
/* DShowReader: opens a media file, describes its decodable audio and video streams, positions
 * them by frame or sample number and hands out decoded samples one by one (video as packed
 * top-down RGB, audio as interleaved PCM). Everything lives in the handle that opening returns;
 * the library has no threads and no global state. Results are 32-bit HRESULT values
 * (wintypes/HResult.h). */

#ifdef __cplusplus
extern "C" {
#endif

/* One open file; callers hold it as an opaque pointer. */
typedef struct DSReader DSReader;
typedef DSReader* DSHandle;

#ifdef __cplusplus
}
#endif
