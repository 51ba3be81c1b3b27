// The OpenGL entry points the renderer uses: OpenGL 3.3 core as the desktop's libGL exports it, or
// OpenGL ES 3.0 in the browser (WebGL2), which has every call the renderer makes.
#pragma once

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>
#endif
