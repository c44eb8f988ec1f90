#pragma once
/* The binary contract between the plug-in host and the effect modules (".lvxm" shared objects): the
   two entry points, the host record, the API record with its callbacks, the extension table, the
   information record, the notification record, the render records of the four plug-in kinds and
   the layer and timeline records. Host and modules are built separately and meet only here, so
   everything is a plain record of fixed layout or a plain function pointer; no exception, no
   object with virtual functions and no library container crosses the boundary.

   The records keep their field order with natural alignment and no packing; the layout asserts at
   the end pin them on x86-64. Whoever fills a record clears it whole first (memset to sizeof), so
   padding bytes read as zero.

   Texts: wide texts are NUL-terminated UTF-16 (char16_t, not wchar_t, which is 32 bits here);
   narrow texts (parameter keys, identifier texts) are NUL-terminated ASCII. A "bool passed as a
   32-bit value" is an int32_t of which only the low byte counts. */

#include <pluginapi/OxelTexture.h>

#include <stdint.h>

#ifndef __cplusplus
#include <uchar.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Marks a module's two entry points; a module exports nothing else. */
#define OXEL_PLUGIN_EXPORT __attribute__((visibility("default")))

/* --- codes ---------------------------------------------------------------------------------- */

/* The message codes, the third argument of Notify. */
typedef enum PluginMessage {
    OxelPluginLoaded = 0,            /* once, after PluginInfo: the module stores its pluginData */
    OxelPluginUnload = 1,            /* once, before unloading, only after message 0 succeeded */
    OxelQueryProperties = 2,         /* once: the module defines its parameters */
    OxelSetupInstance = 3,           /* an instance is set up; the module may set instanceData */
    OxelShutdownInstance = 4,        /* an instance goes; the module frees its instanceData */
    OxelSerializeInstanceData = 5,   /* the module writes its instance state (writeInstanceData) */
    OxelDeserializeInstanceData = 6, /* serialData/serialSize hold the saved state */
    OxelPropertyChanged = 7,         /* notifyInfo->key changed */
    OxelRenderSetup = 8,             /* once, GL context current: the module builds its programs */
    OxelGetRenderGrowth = 9,         /* messageData: a tagOxelRenderContext with growth outputs */
    OxelRender = 10,                 /* messageData: the render record of the module's kind */
    OxelInstanceRestored = 11,       /* notifyInfo carries the stored version */
    OxelQueryPixelStage = 12,        /* once, after message 8, to a video kind: messageData: the
                                        tagOxelPixelStage a module offering a pixel stage fills */
    OxelStageValues = 13,            /* before a render of an instance whose module offered a stage:
                                        messageData: a tagOxelStageValues */
    OxelQueryRenderState = 14        /* once, after message 12 (after 8 for an audio kind): a module
                                        answering OxelNotifyStatePerRender keeps one pluginData per
                                        render at once (see below) */
} PluginMessage;

/* Results of Notify. Messages 0, 2 and 8 must answer OxelNotifySuccess. OxelNotifyGivenUp answers
   only message 10, and only after the extension table's givenUp answered 1 for that render: the
   module stopped part way and its target holds no picture to use. OxelNotifyFullPass answers only
   message 13: this render needs the module's own pass.

   OxelNotifyStatePerRender answers only message 14. It says that the module's pluginData holds only
   what its renders work with (its programs, the state of a pass), that messages 0 and 8 may make
   another one at any time and message 1 free it, and that no message but 0, 1, 8 and 10 touches it.
   The host then runs renders of the module's instances side by side, each with a pluginData no other
   render uses at the same time, made with messages 0 and 8 on the rendering thread (with its GL
   context current for a video kind) when none is free; every other message comes with pluginData
   null and waits for no render but one of its own instance. Any other answer (a module built before
   the message) leaves one pluginData that one render at a time uses. */
enum {
    OxelNotifySuccess = 1,
    OxelNotifyNotHandled = 2,
    OxelNotifyFailed = 5,
    OxelNotifyGivenUp = 6,
    OxelNotifyFullPass = 7,
    OxelNotifyStatePerRender = 8
};

/* Results of the callbacks and extension entries (getters answer their value instead). */
enum {
    OxelCallbackOK = 0,
    OxelErrorKeyRefused = -1,       /* key exists, text missing, bad choice default, or after loading */
    OxelErrorNoOpenGroup = -2,      /* endGroup at the root */
    OxelErrorRenderLayer = -3,      /* another layer could not be found or rendered */
    OxelErrorLayerNotFound = -4,    /* getLayerInfo */
    OxelErrorTimelineNotFound = -5, /* getTimelineSettings */
    OxelErrorInputOutOfRange = -6,  /* getInput: frame index outside the layer */
    OxelErrorRenderInput = -7,      /* getInput: the input could not be rendered */
    OxelErrorTextureNotLent = -8,   /* releaseTexture */
    OxelErrorHostFailure = -9       /* the host failed, or the call broke the contract */
};

/* The kind a module declares in tagOxelPluginInfo::type. */
enum {
    OxelModuleVideoEffect = 0,
    OxelModuleVideoTransition = 1,
    OxelModuleAudioTransition = 2,
    OxelModuleAudioEffect = 3
};

/* Bits of tagOxelPluginInfo::requiredFeatures. */
enum {
    OxelFeatureReadsLayers = 1,     /* uses another layer named by a layer parameter */
    OxelFeatureRenderGrowth = 2,    /* draws beyond its input; answers message 9 */
    OxelFeatureChangeNotices = 4,   /* handles message 7 */
    OxelFeatureReadsOtherFrames = 8 /* temporal: reads other frames with getInput */
};

/* Option bits of the definition callbacks. */
enum {
    OxelOptionAnimatable = 1, /* the property may carry key frames (ignored for layers) */
    OxelOptionHidden = 2      /* the control starts hidden in every new instance */
};

/* Capacities of the information record's text buffers, in UTF-16 units with the NUL. */
enum { OxelNameUnits = 100, OxelCategoryPathUnits = 300, OxelAuthorUnits = 100, OxelCopyrightUnits = 400 };

/* Size of getLayer's identifier buffer: 36 characters, the NUL and room to spare. */
enum { OxelLayerTextChars = 40 };

/* --- records -------------------------------------------------------------------------------- */

/* A 16-byte identifier in GUID layout. */
typedef struct OxelGUID {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
} OxelGUID;

/* Identifies the caller of every callback. Filled by the host before each call; the module hands
   the same pointer back as the first argument of every callback and never looks inside. */
typedef struct OxelHost {
    void* manager;    /* the plug-in manager that loaded the module */
    void* pluginFile; /* the host's object for this module */
    void* instance;   /* the effect instance or transition the call is about; null for none */
    void* document;   /* message 5 only: where the instance is being written */
    void* element;
} OxelHost;

typedef struct tagOxelAPI tagOxelAPI;
typedef struct tagOxelRenderContext tagOxelRenderContext;

/* What getLayerInfo fills (84 bytes). */
typedef struct tagOxelLayerInfo {
    int32_t kind;   /* the layer kind: 0 asset, 1 3D effect, 2 camera, 3 light, 4 grade, 5 point, 6 text */
    int32_t length; /* in frames */
    int32_t dimensions; /* 0 "2D", 1 "3D Plane", 2 "3D Unrolled" */
    int32_t width;      /* 0 for kinds without a size */
    int32_t height;
    float worldMatrix[16]; /* at the asked time, in GL's column order */
} tagOxelLayerInfo;

/* What getTimelineSettings fills (48 bytes) from the sequence or composition holding the instance. */
typedef struct tagOxelTimelineSettings {
    int32_t width;
    int32_t height;
    double pixelAspect;
    int32_t frameCount;
    int32_t framesPerSecond; /* whole frames per second */
    double frameRate;
    int32_t audioSampleRate;
    int32_t audioChannels; /* always 2 */
    int32_t audioBits;     /* always 16 */
    int32_t reserved;
} tagOxelTimelineSettings;

/* Behind notifyInfo in messages 7 and 11. */
typedef struct tagOxelNotifyInfo {
    const char* key;         /* message 7: the parameter that changed; message 11: null */
    const uint32_t* version; /* message 11: the four version numbers stored with the instance */
    int32_t versionNumber;   /* message 11: the four numbers' decimal digits read as one number,
                                0 when that does not fit in 32 bits */
} tagOxelNotifyInfo;

/* The information record that PluginInfo fills. The host allocates the four text buffers
   (OxelNameUnits ... units, NUL included) and reads each text up to its first NUL. */
typedef struct tagOxelPluginInfo {
    int32_t type; /* OxelModuleVideoEffect ... */
    OxelGUID id;  /* unique among the loaded modules */
    char16_t* name;
    char16_t* categoryPath; /* categories separated by "|" */
    char16_t* author;
    char16_t* copyright;
    uint32_t version[4]; /* most significant first */
    int32_t requiredFeatures;
    int32_t reserved;
} tagOxelPluginInfo;

/* The render record of a video effect (messages 9 and 10). Valid during the call only. */
struct tagOxelRenderContext {
    void* renderer;         /* opaque; host callbacks read it; null in message 9 */
    const char* layerID;    /* the carrying layer's identifier text */
    tagOxelTexture* source; /* the layer as rendered so far */
    tagOxelTexture* target; /* where the module draws its result */
    uint32_t frameBuffer;   /* bound, with target at colour attachment 0 */
    float pixelAspect;
    uint8_t isGradeOrText;
    float downsampleX;  /* 0.25, 0.5 or 1.0 */
    float downsampleY;  /* the same value */
    float* layerMatrix; /* 16 floats each, GL's column order */
    float* clipMatrix;
    float* eyeMatrix;
    float* cameraClipMatrix;
    float* cameraEyeMatrix;
    int32_t width; /* full-resolution size of the grown frame */
    int32_t height;
    int32_t reserved;
    int32_t globalTime; /* ms from the start of the composition or sequence */
    int32_t time;       /* ms from the layer's first frame: when parameters are read */
    int32_t* growLeft;  /* message 9 only: the growth outputs */
    int32_t* growRight;
    int32_t* growTop;
    int32_t* growBottom;
    int32_t frame;
    int32_t layerFrame;
    int32_t layerFrameCount; /* getInput accepts frames 0 ... layerFrameCount - 1 */
    const char* instanceID;  /* this effect instance's identifier text */
};

/* The render record of a video transition (message 10). */
typedef struct tagOxelTransitionContext {
    void* renderer;
    int32_t side;         /* 1 the transition into the clip, 2 out of it */
    int32_t presentClips; /* 1 only outgoing, 2 only incoming, 3 both */
    tagOxelTexture* outgoing;
    tagOxelTexture* incoming;
    tagOxelTexture* target;
    uint32_t frameBuffer;
    float pixelAspect;
    float downsampleX;
    float downsampleY;
    float* clipMatrix;
    float* eyeMatrix;
    int32_t width;
    int32_t height;
    int32_t reserved;
    int32_t time; /* ms since the transition began; when parameters are read */
    int32_t startTime;
    int32_t cutTime; /* ms from the start to the edit point */
    int32_t endTime; /* the transition's length */
} tagOxelTransitionContext;

/* The render record of an audio effect (message 10): interleaved signed 16-bit samples, processed
   in place. */
typedef struct tagOxelAudioContext {
    void* reserved;
    const char* clipID; /* the carrying clip's identifier text */
    int32_t channels;
    int32_t sampleRate;
    int32_t bitsPerSample;
    uint8_t* samples;
    int32_t bufferFrames;
    int32_t frameCount;
    int32_t sequenceTime;
    int32_t clipTime; /* when parameters are read */
    int32_t clipEndTime;
    int64_t samplePosition;
} tagOxelAudioContext;

/* The render record of an audio transition (message 10). */
typedef struct tagOxelAudioTransitionContext {
    void* reserved;
    int32_t side;
    int32_t channels;
    int32_t sampleRate;
    int32_t bitsPerSample;
    uint8_t* outgoingSamples; /* null when absent */
    int32_t outgoingFrames;
    uint8_t* incomingSamples;
    int32_t incomingFrames;
    uint8_t* targetSamples;
    int32_t targetFrames;
    int32_t time;
    int32_t duration;
    int32_t durationFrames;
} tagOxelAudioTransitionContext;

/* --- pixel stages --------------------------------------------------------------------------- */

/* A video effect whose output pixel depends only on its input pixel at the same place (with its
   uniforms and, for some, the pixel's place in the frame), or a video transition whose output pixel
   depends only on the two clips' pixels there, may offer that function as a pixel stage. The host
   may then draw a run of such effects as one pass of its own, each function applied in turn to what
   the one before gave, where it would otherwise send message 10 to each; it still sends message 10
   whenever it wants the module's own pass. A module that does not handle message 12 offers none.

   A stage is GLSL 1.30 text for a fragment stage, declaring no sampler: it reads nothing but its
   arguments and uniforms. Every name it declares at global scope (uniforms, functions, constants)
   begins with STAGE_, which the host replaces with a prefix of its own for each stage of a program,
   so that two stages (or one module twice) never clash. It defines STAGE_Apply for its kind:
     OxelStageColour            vec4 STAGE_Apply(vec4 colour)
     OxelStageColourAtPosition  vec4 STAGE_Apply(vec4 colour, vec2 position)
     OxelStageMix               vec4 STAGE_Apply(vec4 outgoing, vec4 incoming, vec2 position)
   Colours are premultiplied, as the module's own pass reads and writes them. The position is the
   pixel's centre in the frame of the render record: (0, 0) at the frame's lower-left corner,
   (width, height) at its upper-right, in the record's full-resolution units. A module may offer up
   to OxelStageVariants texts of one kind (a cheaper form for neutral values, say) and picks one for
   each render. */
enum { OxelStageColour = 0, OxelStageColourAtPosition = 1, OxelStageMix = 2 };
enum { OxelStageVariants = 8 };

/* What message 12 fills. The host clears it; a module offering no stage leaves variantCount 0 (or
   does not handle the message). The texts stay valid until message 1. */
typedef struct tagOxelPixelStage {
    int32_t kind;                /* OxelStageColour ... */
    int32_t variantCount;        /* 1 ... OxelStageVariants */
    const char* const* variants; /* variantCount NUL-terminated texts */
} tagOxelPixelStage;

/* The types of setUniform's values: one to four floats, one int32_t (ints and bools), or sixteen
   floats of a 4 x 4 matrix in GL's column order. */
enum {
    OxelUniformFloat = 1,
    OxelUniformVec2 = 2,
    OxelUniformVec3 = 3,
    OxelUniformVec4 = 4,
    OxelUniformInt = 5,
    OxelUniformMatrix4 = 16
};

typedef struct tagOxelStageValues tagOxelStageValues;

/* Message 13 only: sets the uniform `name` of the chosen variant, spelt as its text spells it
   (STAGE_ and all; an array element as "STAGE_shifts[2]"). 0, or OxelErrorKeyRefused for a name
   without the prefix, an unknown type or no values. */
typedef int32_t (*OxelSetStageUniformFn)(tagOxelStageValues* values, const char* name, int32_t type,
                                         const void* data);

/* Message 13: the module reads its parameters at the render record's time, picks its variant and
   sets that variant's uniforms; it draws nothing and makes no GL call. It answers OxelNotifySuccess,
   or OxelNotifyFullPass for a render that needs its own pass; the host sends message 10 for the
   render after any answer but success. */
struct tagOxelStageValues {
    void* render; /* the render record of the module's kind, as message 10 would carry it; its textures
                     describe the host's pass (sizes and coordinates), not what the stage is given */
    OxelSetStageUniformFn setUniform;
    int32_t variant; /* the module's pick, 0 ... variantCount - 1 */
    int32_t flags;   /* OxelStageKeepsCube ...; the host clears it, and a module that never sets it
                        (one built before it) is taken to move any colour */
};

/* tagOxelStageValues.flags: this render gives back every premultiplied colour inside the cube
   (0 <= c <= a) as it is, up to what an 8-bit target's rounding removes; the host may leave such a
   stage out where its input is known to be inside the cube. */
enum { OxelStageKeepsCube = 1 };

/* --- callbacks ------------------------------------------------------------------------------ */

/* Definitions (message 2 only): 0 or a negative code. */
typedef int32_t (*OxelBeginGroupFn)(OxelHost* host, const char16_t* label);
typedef int32_t (*OxelEndGroupFn)(OxelHost* host);
typedef int32_t (*OxelDefineFloatFn)(OxelHost* host, const char16_t* label, const char16_t* suffix,
                                     const char* key, int32_t options, float minimum, float maximum,
                                     float defaultValue, int32_t decimals);
typedef int32_t (*OxelDefineIntFn)(OxelHost* host, const char16_t* label, const char16_t* suffix,
                                   const char* key, int32_t options, int32_t minimum, int32_t maximum,
                                   int32_t defaultValue);
typedef int32_t (*OxelDefineBoolFn)(OxelHost* host, const char16_t* label, const char* key, int32_t options,
                                    int32_t defaultValue);
typedef int32_t (*OxelDefineChoiceFn)(OxelHost* host, const char16_t* label, const char* key, int32_t options,
                                      const char16_t* items, const int32_t* values, int32_t defaultIndex);
typedef int32_t (*OxelDefinePointFn)(OxelHost* host, const char16_t* label, const char* key, int32_t options,
                                     float x, float y);
typedef int32_t (*OxelDefineAngleFn)(OxelHost* host, const char16_t* label, const char* key, int32_t options,
                                     int32_t allowTurns, float defaultValue);
typedef int32_t (*OxelDefineColorFn)(OxelHost* host, const char16_t* label, const char* key, int32_t options,
                                     float red, float green, float blue);
typedef int32_t (*OxelDefineLayerFn)(OxelHost* host, const char16_t* label, const char* key, int32_t options);

/* Visibility of a parameter's control in the instance of the host record. */
typedef int32_t (*OxelQueryHostFn)(OxelHost* host, const char* key, uint8_t* shown);
typedef int32_t (*OxelSetParameterVisibleFn)(OxelHost* host, const char* key, const uint8_t* shown);

/* Values of the instance's parameters at a time (ms from the layer's first frame). */
typedef int32_t (*OxelGetIntFn)(OxelHost* host, const char* key, int32_t time);
typedef float (*OxelGetFloatFn)(OxelHost* host, const char* key, int32_t time);
typedef uint8_t (*OxelGetBoolFn)(OxelHost* host, const char* key, int32_t time);
typedef void (*OxelGetPointFn)(OxelHost* host, const char* key, int32_t time, float* x, float* y);
typedef void (*OxelGetColorFn)(OxelHost* host, const char* key, int32_t time, float* red, float* green,
                               float* blue);
typedef int32_t (*OxelGetLayerFn)(OxelHost* host, const char* key, int32_t time, char* buffer);

/* Layer and timeline facts. getLayerInfo's time is on the composition's clock. */
typedef int32_t (*OxelGetLayerInfoFn)(OxelHost* host, const char* layerID, int32_t time,
                                      tagOxelLayerInfo* info);
typedef int32_t (*OxelGetTimelineSettingsFn)(OxelHost* host, tagOxelTimelineSettings* settings);

/* Render services (message 10): record is the render record received with the message; the first
   two serve video effects and video transitions alike. */
typedef uint32_t (*OxelAllocateTextureFn)(OxelHost* host, const void* record, int32_t width, int32_t height,
                                          int32_t internalFormat, int32_t format, int32_t type,
                                          const void* pixels, int32_t* allocatedWidth,
                                          int32_t* allocatedHeight, int32_t option);
typedef int32_t (*OxelReleaseTextureFn)(OxelHost* host, const void* record, uint32_t name);
typedef int32_t (*OxelRenderLayerFn)(OxelHost* host, const tagOxelRenderContext* record, const char* layerID,
                                     tagOxelTexture* result);
typedef int32_t (*OxelGetInputFn)(OxelHost* host, const tagOxelRenderContext* record, int32_t frame,
                                  tagOxelTexture* result);

/* Message 5 only. */
typedef int32_t (*OxelWriteInstanceDataFn)(OxelHost* host, const uint8_t* bytes, int32_t count);
typedef const char16_t* (*OxelGetHostNameFn)(OxelHost* host);
typedef int32_t (*OxelReservedFn)(OxelHost* host);

/* The extension table. */
typedef int32_t (*OxelDefineColorWheelsFn)(OxelHost* host, const char16_t* label, int32_t options,
                                           const char* k1, const char* k2, const char* k3, const char* k4,
                                           const char* k5, const char* k6, const char* k7, const char* k8,
                                           const char* k9);
/* The 25 keys: five for all channels, then five each for red, green, blue and alpha. */
typedef int32_t (*OxelDefineHistogramFn)(OxelHost* host, const char16_t* label, const char* key,
                                         int32_t options, const char* k1, const char* k2, const char* k3,
                                         const char* k4, const char* k5, const char* k6, const char* k7,
                                         const char* k8, const char* k9, const char* k10, const char* k11,
                                         const char* k12, const char* k13, const char* k14, const char* k15,
                                         const char* k16, const char* k17, const char* k18, const char* k19,
                                         const char* k20, const char* k21, const char* k22, const char* k23,
                                         const char* k24, const char* k25);
typedef int32_t (*OxelUpdateHistogramFn)(OxelHost* host, const char* key, float* all, float* red,
                                         float* green, float* blue, float* alpha, int32_t count);
typedef int32_t (*OxelHostNotifyFn)(OxelHost* host, const char* key, int32_t value);
/* Message 10, between passes: 1 when whoever asked for the render under way (record, the render
   record received with the message) no longer wants its picture, else 0. Cheap enough to ask before
   every pass; it never answers 1 to a render whose picture is kept (an export). Once it answered 1
   the module may stop issuing passes, put the GL state back as at the end of a render and answer
   OxelNotifyGivenUp. */
typedef int32_t (*OxelGivenUpFn)(OxelHost* host, const void* record);
/* Any message, on the thread it came on: take (1) and let go of (0) the host's turn at the GL driver,
   once around each GL call of the module. The host's other threads make no GL call while the module
   holds it: Mesa's software rasteriser reads every context's binning state during a call on
   another with no lock. Taking it may wait; nothing of the host is called while it is held. */
typedef void (*OxelDriverTurnFn)(int32_t take);

/* A host fills the entries it offers and clears the rest, so a module asks an entry only when it is
   not null; a module built when the table was shorter never reads the entries added after it. */
typedef struct tagOxelExtensions {
    OxelDefineColorWheelsFn defineColorWheels;
    OxelDefineHistogramFn defineHistogram;
    OxelUpdateHistogramFn updateHistogram;
    OxelHostNotifyFn hostNotify;
    OxelGivenUpFn givenUp;
    OxelDriverTurnFn driverTurn;
} tagOxelExtensions;

/* A fresh API record is filled for every call; fields a call does not use are zero. */
struct tagOxelAPI {
    tagOxelExtensions* extensions;
    void* pluginData;   /* the module's own data, stored in message 0 and handed back until message 1 */
    void* instanceData; /* the instance's data; the module may replace it in message 3 */
    tagOxelNotifyInfo* notifyInfo; /* messages 7 and 11 */
    void* messageData;             /* messages 9 and 10: the render record */
    uint8_t loggingEnabled;        /* the module may write its diagnostics to standard output */
    const uint8_t* serialData;     /* message 6 */
    int32_t serialSize;
    OxelGetHostNameFn getHostName;
    OxelReservedFn reservedCallback;
    OxelBeginGroupFn beginGroup;
    OxelEndGroupFn endGroup;
    OxelDefineFloatFn defineFloat;
    OxelDefineIntFn defineInt;
    OxelDefineBoolFn defineBool;
    OxelDefineChoiceFn defineChoice;
    OxelDefinePointFn definePoint;
    OxelDefineAngleFn defineAngle;
    OxelDefineColorFn defineColor;
    OxelDefineLayerFn defineLayer;
    OxelQueryHostFn queryHost;
    OxelSetParameterVisibleFn setParameterVisible;
    OxelGetIntFn getInt;
    OxelGetFloatFn getFloat;
    OxelGetBoolFn getBool;
    OxelGetIntFn getChoice;
    OxelGetPointFn getPoint;
    OxelGetFloatFn getAngle;
    OxelGetColorFn getColor;
    OxelGetLayerFn getLayer;
    OxelGetLayerInfoFn getLayerInfo;
    OxelAllocateTextureFn allocateTexture;
    OxelRenderLayerFn renderLayer;
    OxelGetTimelineSettingsFn getTimelineSettings;
    OxelWriteInstanceDataFn writeInstanceData; /* null except in message 5 */
    OxelGetInputFn getInput;
    OxelReleaseTextureFn releaseTexture;
};

/* --- entry points --------------------------------------------------------------------------- */

/* PluginInfo is called once per load, before any Notify; its result is ignored. Notify answers
   OxelNotifySuccess, OxelNotifyNotHandled or OxelNotifyFailed. Neither may let an exception
   escape. Callbacks may be called only during one of these calls, on its thread, with its host
   record; the records are valid only until the call returns. */
typedef int32_t (*OxelPluginInfoFn)(OxelHost* host, tagOxelAPI* api, tagOxelPluginInfo* info);
typedef int32_t (*OxelNotifyFn)(OxelHost* host, tagOxelAPI* api, int32_t message);

#ifdef __cplusplus
}
#endif

/* --- layout --------------------------------------------------------------------------------- */

#ifdef __cplusplus
#define OXEL_LAYOUT_ASSERT(condition, text) static_assert(condition, text)
#else
#define OXEL_LAYOUT_ASSERT(condition, text) _Static_assert(condition, text)
#endif
#include <stddef.h>

#if UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
#define OXEL_OFFSET(record, field, offset)                                                                   \
    OXEL_LAYOUT_ASSERT(offsetof(record, field) == (offset), #record "." #field " moved")
#define OXEL_SIZE(record, size) OXEL_LAYOUT_ASSERT(sizeof(record) == (size), #record " changed size")

OXEL_SIZE(OxelGUID, 16);

OXEL_SIZE(OxelHost, 40);
OXEL_OFFSET(OxelHost, manager, 0);
OXEL_OFFSET(OxelHost, pluginFile, 8);
OXEL_OFFSET(OxelHost, instance, 16);
OXEL_OFFSET(OxelHost, document, 24);
OXEL_OFFSET(OxelHost, element, 32);

OXEL_SIZE(tagOxelExtensions, 48);
OXEL_OFFSET(tagOxelExtensions, defineColorWheels, 0);
OXEL_OFFSET(tagOxelExtensions, defineHistogram, 8);
OXEL_OFFSET(tagOxelExtensions, updateHistogram, 16);
OXEL_OFFSET(tagOxelExtensions, hostNotify, 24);
OXEL_OFFSET(tagOxelExtensions, givenUp, 32);
OXEL_OFFSET(tagOxelExtensions, driverTurn, 40);

OXEL_SIZE(tagOxelAPI, 296);
OXEL_OFFSET(tagOxelAPI, extensions, 0);
OXEL_OFFSET(tagOxelAPI, pluginData, 8);
OXEL_OFFSET(tagOxelAPI, instanceData, 16);
OXEL_OFFSET(tagOxelAPI, notifyInfo, 24);
OXEL_OFFSET(tagOxelAPI, messageData, 32);
OXEL_OFFSET(tagOxelAPI, loggingEnabled, 40);
OXEL_OFFSET(tagOxelAPI, serialData, 48);
OXEL_OFFSET(tagOxelAPI, serialSize, 56);
OXEL_OFFSET(tagOxelAPI, getHostName, 0x40);
OXEL_OFFSET(tagOxelAPI, reservedCallback, 0x48);
OXEL_OFFSET(tagOxelAPI, beginGroup, 0x50);
OXEL_OFFSET(tagOxelAPI, endGroup, 0x58);
OXEL_OFFSET(tagOxelAPI, defineFloat, 0x60);
OXEL_OFFSET(tagOxelAPI, defineInt, 0x68);
OXEL_OFFSET(tagOxelAPI, defineBool, 0x70);
OXEL_OFFSET(tagOxelAPI, defineChoice, 0x78);
OXEL_OFFSET(tagOxelAPI, definePoint, 0x80);
OXEL_OFFSET(tagOxelAPI, defineAngle, 0x88);
OXEL_OFFSET(tagOxelAPI, defineColor, 0x90);
OXEL_OFFSET(tagOxelAPI, defineLayer, 0x98);
OXEL_OFFSET(tagOxelAPI, queryHost, 0xA0);
OXEL_OFFSET(tagOxelAPI, setParameterVisible, 0xA8);
OXEL_OFFSET(tagOxelAPI, getInt, 0xB0);
OXEL_OFFSET(tagOxelAPI, getFloat, 0xB8);
OXEL_OFFSET(tagOxelAPI, getBool, 0xC0);
OXEL_OFFSET(tagOxelAPI, getChoice, 0xC8);
OXEL_OFFSET(tagOxelAPI, getPoint, 0xD0);
OXEL_OFFSET(tagOxelAPI, getAngle, 0xD8);
OXEL_OFFSET(tagOxelAPI, getColor, 0xE0);
OXEL_OFFSET(tagOxelAPI, getLayer, 0xE8);
OXEL_OFFSET(tagOxelAPI, getLayerInfo, 0xF0);
OXEL_OFFSET(tagOxelAPI, allocateTexture, 0xF8);
OXEL_OFFSET(tagOxelAPI, renderLayer, 0x100);
OXEL_OFFSET(tagOxelAPI, getTimelineSettings, 0x108);
OXEL_OFFSET(tagOxelAPI, writeInstanceData, 0x110);
OXEL_OFFSET(tagOxelAPI, getInput, 0x118);
OXEL_OFFSET(tagOxelAPI, releaseTexture, 0x120);

OXEL_SIZE(tagOxelPluginInfo, 80);
OXEL_OFFSET(tagOxelPluginInfo, type, 0);
OXEL_OFFSET(tagOxelPluginInfo, id, 4);
OXEL_OFFSET(tagOxelPluginInfo, name, 24);
OXEL_OFFSET(tagOxelPluginInfo, categoryPath, 32);
OXEL_OFFSET(tagOxelPluginInfo, author, 40);
OXEL_OFFSET(tagOxelPluginInfo, copyright, 48);
OXEL_OFFSET(tagOxelPluginInfo, version, 56);
OXEL_OFFSET(tagOxelPluginInfo, requiredFeatures, 72);
OXEL_OFFSET(tagOxelPluginInfo, reserved, 76);

OXEL_SIZE(tagOxelNotifyInfo, 24);
OXEL_OFFSET(tagOxelNotifyInfo, key, 0);
OXEL_OFFSET(tagOxelNotifyInfo, version, 8);
OXEL_OFFSET(tagOxelNotifyInfo, versionNumber, 16);

OXEL_SIZE(tagOxelTexture, 44);
OXEL_OFFSET(tagOxelTexture, tMax, 40);

OXEL_SIZE(tagOxelRenderContext, 176);
OXEL_OFFSET(tagOxelRenderContext, renderer, 0);
OXEL_OFFSET(tagOxelRenderContext, layerID, 8);
OXEL_OFFSET(tagOxelRenderContext, source, 16);
OXEL_OFFSET(tagOxelRenderContext, target, 24);
OXEL_OFFSET(tagOxelRenderContext, frameBuffer, 32);
OXEL_OFFSET(tagOxelRenderContext, pixelAspect, 36);
OXEL_OFFSET(tagOxelRenderContext, isGradeOrText, 40);
OXEL_OFFSET(tagOxelRenderContext, downsampleX, 44);
OXEL_OFFSET(tagOxelRenderContext, downsampleY, 48);
OXEL_OFFSET(tagOxelRenderContext, layerMatrix, 56);
OXEL_OFFSET(tagOxelRenderContext, clipMatrix, 64);
OXEL_OFFSET(tagOxelRenderContext, eyeMatrix, 72);
OXEL_OFFSET(tagOxelRenderContext, cameraClipMatrix, 80);
OXEL_OFFSET(tagOxelRenderContext, cameraEyeMatrix, 88);
OXEL_OFFSET(tagOxelRenderContext, width, 96);
OXEL_OFFSET(tagOxelRenderContext, height, 100);
OXEL_OFFSET(tagOxelRenderContext, reserved, 104);
OXEL_OFFSET(tagOxelRenderContext, globalTime, 108);
OXEL_OFFSET(tagOxelRenderContext, time, 112);
OXEL_OFFSET(tagOxelRenderContext, growLeft, 120);
OXEL_OFFSET(tagOxelRenderContext, growRight, 128);
OXEL_OFFSET(tagOxelRenderContext, growTop, 136);
OXEL_OFFSET(tagOxelRenderContext, growBottom, 144);
OXEL_OFFSET(tagOxelRenderContext, frame, 152);
OXEL_OFFSET(tagOxelRenderContext, layerFrame, 156);
OXEL_OFFSET(tagOxelRenderContext, layerFrameCount, 160);
OXEL_OFFSET(tagOxelRenderContext, instanceID, 168);

OXEL_SIZE(tagOxelTransitionContext, 104);
OXEL_OFFSET(tagOxelTransitionContext, renderer, 0);
OXEL_OFFSET(tagOxelTransitionContext, side, 8);
OXEL_OFFSET(tagOxelTransitionContext, presentClips, 12);
OXEL_OFFSET(tagOxelTransitionContext, outgoing, 16);
OXEL_OFFSET(tagOxelTransitionContext, incoming, 24);
OXEL_OFFSET(tagOxelTransitionContext, target, 32);
OXEL_OFFSET(tagOxelTransitionContext, frameBuffer, 40);
OXEL_OFFSET(tagOxelTransitionContext, pixelAspect, 44);
OXEL_OFFSET(tagOxelTransitionContext, downsampleX, 48);
OXEL_OFFSET(tagOxelTransitionContext, downsampleY, 52);
OXEL_OFFSET(tagOxelTransitionContext, clipMatrix, 56);
OXEL_OFFSET(tagOxelTransitionContext, eyeMatrix, 64);
OXEL_OFFSET(tagOxelTransitionContext, width, 72);
OXEL_OFFSET(tagOxelTransitionContext, height, 76);
OXEL_OFFSET(tagOxelTransitionContext, reserved, 80);
OXEL_OFFSET(tagOxelTransitionContext, time, 84);
OXEL_OFFSET(tagOxelTransitionContext, startTime, 88);
OXEL_OFFSET(tagOxelTransitionContext, cutTime, 92);
OXEL_OFFSET(tagOxelTransitionContext, endTime, 96);

OXEL_SIZE(tagOxelAudioContext, 72);
OXEL_OFFSET(tagOxelAudioContext, reserved, 0);
OXEL_OFFSET(tagOxelAudioContext, clipID, 8);
OXEL_OFFSET(tagOxelAudioContext, channels, 16);
OXEL_OFFSET(tagOxelAudioContext, sampleRate, 20);
OXEL_OFFSET(tagOxelAudioContext, bitsPerSample, 24);
OXEL_OFFSET(tagOxelAudioContext, samples, 32);
OXEL_OFFSET(tagOxelAudioContext, bufferFrames, 40);
OXEL_OFFSET(tagOxelAudioContext, frameCount, 44);
OXEL_OFFSET(tagOxelAudioContext, sequenceTime, 48);
OXEL_OFFSET(tagOxelAudioContext, clipTime, 52);
OXEL_OFFSET(tagOxelAudioContext, clipEndTime, 56);
OXEL_OFFSET(tagOxelAudioContext, samplePosition, 64);

OXEL_SIZE(tagOxelAudioTransitionContext, 80);
OXEL_OFFSET(tagOxelAudioTransitionContext, reserved, 0);
OXEL_OFFSET(tagOxelAudioTransitionContext, side, 8);
OXEL_OFFSET(tagOxelAudioTransitionContext, channels, 12);
OXEL_OFFSET(tagOxelAudioTransitionContext, sampleRate, 16);
OXEL_OFFSET(tagOxelAudioTransitionContext, bitsPerSample, 20);
OXEL_OFFSET(tagOxelAudioTransitionContext, outgoingSamples, 24);
OXEL_OFFSET(tagOxelAudioTransitionContext, outgoingFrames, 32);
OXEL_OFFSET(tagOxelAudioTransitionContext, incomingSamples, 40);
OXEL_OFFSET(tagOxelAudioTransitionContext, incomingFrames, 48);
OXEL_OFFSET(tagOxelAudioTransitionContext, targetSamples, 56);
OXEL_OFFSET(tagOxelAudioTransitionContext, targetFrames, 64);
OXEL_OFFSET(tagOxelAudioTransitionContext, time, 68);
OXEL_OFFSET(tagOxelAudioTransitionContext, duration, 72);
OXEL_OFFSET(tagOxelAudioTransitionContext, durationFrames, 76);

OXEL_SIZE(tagOxelPixelStage, 16);
OXEL_OFFSET(tagOxelPixelStage, kind, 0);
OXEL_OFFSET(tagOxelPixelStage, variantCount, 4);
OXEL_OFFSET(tagOxelPixelStage, variants, 8);

OXEL_SIZE(tagOxelStageValues, 24);
OXEL_OFFSET(tagOxelStageValues, render, 0);
OXEL_OFFSET(tagOxelStageValues, setUniform, 8);
OXEL_OFFSET(tagOxelStageValues, variant, 16);
OXEL_OFFSET(tagOxelStageValues, flags, 20);

OXEL_SIZE(tagOxelLayerInfo, 84);
OXEL_OFFSET(tagOxelLayerInfo, kind, 0);
OXEL_OFFSET(tagOxelLayerInfo, length, 4);
OXEL_OFFSET(tagOxelLayerInfo, dimensions, 8);
OXEL_OFFSET(tagOxelLayerInfo, width, 12);
OXEL_OFFSET(tagOxelLayerInfo, height, 16);
OXEL_OFFSET(tagOxelLayerInfo, worldMatrix, 20);

OXEL_SIZE(tagOxelTimelineSettings, 48);
OXEL_OFFSET(tagOxelTimelineSettings, width, 0);
OXEL_OFFSET(tagOxelTimelineSettings, height, 4);
OXEL_OFFSET(tagOxelTimelineSettings, pixelAspect, 8);
OXEL_OFFSET(tagOxelTimelineSettings, frameCount, 16);
OXEL_OFFSET(tagOxelTimelineSettings, framesPerSecond, 20);
OXEL_OFFSET(tagOxelTimelineSettings, frameRate, 24);
OXEL_OFFSET(tagOxelTimelineSettings, audioSampleRate, 32);
OXEL_OFFSET(tagOxelTimelineSettings, audioChannels, 36);
OXEL_OFFSET(tagOxelTimelineSettings, audioBits, 40);

#elif UINTPTR_MAX == 0xFFFFFFFFu
/* The same records with 4-byte pointers, where the interface was first laid out. (The audio
   record's 64-bit samplePosition is left out: its place depends on the compiler's alignment of
   64-bit integers in records, which the 32-bit ABIs do not agree on.) */
OXEL_LAYOUT_ASSERT(sizeof(OxelHost) == 20, "OxelHost");
OXEL_LAYOUT_ASSERT(sizeof(tagOxelAPI) == 148, "tagOxelAPI");
OXEL_LAYOUT_ASSERT(offsetof(tagOxelAPI, getHostName) == 0x20, "tagOxelAPI.getHostName");
OXEL_LAYOUT_ASSERT(offsetof(tagOxelAPI, releaseTexture) == 0x90, "tagOxelAPI.releaseTexture");
OXEL_LAYOUT_ASSERT(sizeof(tagOxelExtensions) == 20, "tagOxelExtensions");
OXEL_LAYOUT_ASSERT(sizeof(tagOxelPluginInfo) == 60, "tagOxelPluginInfo");
OXEL_LAYOUT_ASSERT(sizeof(tagOxelNotifyInfo) == 12, "tagOxelNotifyInfo");
OXEL_LAYOUT_ASSERT(sizeof(tagOxelRenderContext) == 108, "tagOxelRenderContext");
OXEL_LAYOUT_ASSERT(offsetof(tagOxelRenderContext, instanceID) == 104, "tagOxelRenderContext.instanceID");
OXEL_LAYOUT_ASSERT(sizeof(tagOxelTransitionContext) == 76, "tagOxelTransitionContext");
OXEL_LAYOUT_ASSERT(sizeof(tagOxelAudioTransitionContext) == 56, "tagOxelAudioTransitionContext");
OXEL_LAYOUT_ASSERT(sizeof(tagOxelLayerInfo) == 84, "tagOxelLayerInfo");
OXEL_LAYOUT_ASSERT(sizeof(tagOxelPixelStage) == 12, "tagOxelPixelStage");
OXEL_LAYOUT_ASSERT(sizeof(tagOxelStageValues) == 16, "tagOxelStageValues");
#endif
