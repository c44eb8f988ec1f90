# cmake -DMODULES=<module files, comma-separated> -P CheckModuleShaderTexts.cmake
# Effect modules carry the shared colour-space shader functions only: none may carry the render
# engine's basic programs or its sampling helpers, which the shared shader header also defines.
cmake_minimum_required(VERSION 3.25)
string(REPLACE "," ";" MODULES "${MODULES}")
set(engine_texts
  "gl_FragDepth = texture2D(textureMap, ex_TexCoord).r;"
  "uniform vec2 baseTextureDim;"
  "gl_FragColor = vec4(1.0,1.0,1.0,1.0);"
  "BilinearInterpPreMult(vec2 texCoord"
  "NearestInterpPreMult(vec2 texCoord")
set(failures "")
set(checked 0)
foreach(module ${MODULES})
  if(NOT EXISTS "${module}")
    message(FATAL_ERROR "no module at ${module}")
  endif()
  file(STRINGS "${module}" carried)
  foreach(text ${engine_texts})
    string(FIND "${carried}" "${text}" at)
    if(NOT at EQUAL -1)
      string(APPEND failures "${module} carries \"${text}\"\n")
    endif()
  endforeach()
  math(EXPR checked "${checked} + 1")
endforeach()
if(checked EQUAL 0)
  message(FATAL_ERROR "no module given")
endif()
if(failures)
  message(FATAL_ERROR "modules carrying the render engine's shader texts:\n${failures}")
endif()
message(STATUS "${checked} modules checked: none carries the render engine's shader texts")
