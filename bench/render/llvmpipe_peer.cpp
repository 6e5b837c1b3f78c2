/*
 * Opens an OpenGL 3.3 context on Mesa's software driver without any window, fills it with a
 * repeatable set of textured grids and draws them into an offscreen framebuffer.
 * LlvmpipeScene::open makes a Peer and runs its start(), which checks the driver and then builds
 * the program, targets, picture, geometry and query in turn; a failure on the way leaves a reason
 * in why and yields null. After that draw() can be called repeatedly, and shadedPixels() reads the
 * count of the latest one. The context is current on the thread that called open, so the drawing
 * calls belong on that thread too.
 */
#include "llvmpipe_peer.hpp"

#if VARNEL_HAVE_LLVMPIPE
#include <EGL/egl.h>
#include <EGL/eglext.h>
// Must come before glcorearb.h, which declares the OpenGL functions themselves only when this is
// defined and otherwise gives just their pointer types.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>
#endif

namespace varnel::bench {

#if !VARNEL_HAVE_LLVMPIPE

std::unique_ptr<LlvmpipeScene> LlvmpipeScene::open(const PeerCounts&, unsigned, std::string& why) {
    why = "built without EGL and OpenGL";
    return nullptr;
}

#else

namespace {

// Positions are already in clip space, with w fixed at 1, so no matrix is applied. The xy half of
// drawShift moves the grid and the zw half moves its texture coordinates; motion comes from the
// position before the shift.
const char* const kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec2 uv;
layout(location = 2) in vec4 colour;
uniform vec4 drawShift;
out vec2 texel;
out vec4 tint;
out vec2 motion;
void main() {
    gl_Position = vec4(position.xy + drawShift.xy, position.z, 1.0);
    texel = uv + drawShift.zw;
    tint = colour;
    motion = position.xy * 0.01;
}
)";

// The three output locations follow the order given to glDrawBuffers in makeTargets. Picture and
// vertex alpha are both 255, so c.a is 1 and the discard test is evaluated without removing any
// pixel.
const char* const kFragmentShader = R"(#version 330 core
uniform sampler2D picture;
in vec2 texel;
in vec4 tint;
in vec2 motion;
layout(location = 0) out vec4 sceneColour;
layout(location = 1) out vec2 sceneMotion;
layout(location = 2) out float reactive;
void main() {
    vec4 c = texture(picture, texel) * tint;
    if (c.a < 0.05) discard;
    sceneColour = c;
    sceneMotion = motion;
    reactive = c.a;
}
)";

// Five floats and four bytes make 24 bytes, with uv at offset 12 and colour at 20. The attribute
// pointers in makeGeometry carry these offsets as plain numbers, so a change of layout must be
// made in both places.
struct Vertex {
    float x, y, z, u, v;
    std::uint8_t colour[4];
};

class Peer final : public LlvmpipeScene {
public:
    // Also runs after a start() that failed halfway, hence the tests for what was reached. The
    // context is released first because EGL puts off destroying one that is still current; the
    // OpenGL objects go with it.
    ~Peer() override {
        if (display_ == EGL_NO_DISPLAY) return;
        if (context_ != EGL_NO_CONTEXT) {
            eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            eglDestroyContext(display_, context_);
        }
        eglTerminate(display_);
    }

    // The order matters: the environment before the display, the API before the context, and a
    // current context before any OpenGL call.
    bool start(const PeerCounts& counts, unsigned threads, std::string& why) {
        counts_ = counts;
        // The software driver, with its rasteriser threads: Mesa reads these
        // when the display makes its screen.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        // The variables are set for the whole process, replace existing values and stay set after
        // the peer is gone.
        setenv("GALLIUM_DRIVER", "llvmpipe", 1);
        setenv("LP_NUM_THREADS", std::to_string(threads).c_str(), 1);
        const auto platformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (platformDisplay == nullptr) return fail(why, "EGL has no platform displays");
        display_ = platformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        EGLint major = 0, minor = 0;
        if (display_ == EGL_NO_DISPLAY || !eglInitialize(display_, &major, &minor))
            return fail(why, "no surfaceless Mesa display");
        // EGL creates OpenGL ES contexts unless told otherwise, so the desktop API has to be bound
        // before eglCreateContext.
        if (!eglBindAPI(EGL_OPENGL_API)) return fail(why, "EGL has no desktop OpenGL");
        const EGLint attributes[] = {
            EGL_CONTEXT_MAJOR_VERSION,           3,       EGL_CONTEXT_MINOR_VERSION, 3, EGL_CONTEXT_OPENGL_PROFILE_MASK,
            EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
        context_ = eglCreateContext(display_, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
        // No surface is bound, since all drawing goes to a framebuffer object.
        if (context_ == EGL_NO_CONTEXT || !eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_))
            return fail(why, "no OpenGL 3.3 context");
        const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        renderer_ = name != nullptr ? name : "?";
        // Setting the variables does not prove that the driver was chosen, so the name is checked.
        // A null name became "?" above and is refused here as well.
        if (renderer_.find("llvmpipe") == std::string::npos) return fail(why, "the driver is " + renderer_);
        if (!makeProgram(why)) return false;
        makeTargets();
        makePicture();
        makeGeometry();
        glGenQueries(1, &query_);
        // OpenGL keeps an error until it is asked for, so this one test covers the set-up calls
        // above.
        return glGetError() == GL_NO_ERROR || fail(why, "OpenGL reported an error in the set-up");
    }

    void draw() override {
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glViewport(0, 0, static_cast<GLsizei>(counts_.width), static_cast<GLsizei>(counts_.height));
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        // glClear leaves the depth buffer alone while depth writes are off, so the mask is set
        // before clearing.
        glDepthMask(GL_TRUE);
        glClearColor(0.1f, 0.2f, 0.3f, 1.0f);
        glClearDepth(1.0);
        glClearStencil(0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glUseProgram(program_);
        glBindVertexArray(vertexArray_);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, picture_);
        // The query counts samples that pass the depth test when they are drawn, so a pixel
        // covered again by a nearer grid counts again. The clear lies outside it.
        glBeginQuery(GL_SAMPLES_PASSED, query_);
        const GLsizei indices = static_cast<GLsizei>(counts_.trianglesPerDraw * 3);
        for (std::uint32_t d = 0; d < counts_.draws; ++d) {
            const float* shift = &shifts_[d * 4];
            glUniform4f(shiftAt_, shift[0], shift[1], shift[2], shift[3]);
            // All draws share one grid of indices, and the base vertex selects the grid: with 30
            // vertices a draw, draw 3 starts at vertex 90.
            glDrawElementsBaseVertex(GL_TRIANGLES, indices, GL_UNSIGNED_INT, nullptr,
                                     static_cast<GLint>(d * verticesPerDraw_));
        }
        glEndQuery(GL_SAMPLES_PASSED);
        // Waits for the rasteriser, so that a caller's timing covers the drawing and not just the
        // queueing of commands.
        glFinish();
    }

    std::uint64_t shadedPixels() override {
        GLuint64 samples = 0;
        // Asking for GL_QUERY_RESULT blocks until the count is ready. The single query object is
        // reused, so each draw() replaces the previous count.
        glGetQueryObjectui64v(query_, GL_QUERY_RESULT, &samples);
        return samples;
    }

    std::string renderer() const override { return renderer_; }

private:
    // Returns false so that a caller can set the reason and leave in one statement.
    static bool fail(std::string& why, std::string text) {
        why = std::move(text);
        return false;
    }

    bool makeProgram(std::string& why) {
        const auto compile = [&](GLenum kind, const char* text) {
            const GLuint shader = glCreateShader(kind);
            glShaderSource(shader, 1, &text, nullptr);
            glCompileShader(shader);
            GLint ok = 0;
            glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
            return ok != 0 ? shader : 0u;
        };
        const GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader);
        const GLuint fs = compile(GL_FRAGMENT_SHADER, kFragmentShader);
        if (vs == 0 || fs == 0) return fail(why, "the peer's shaders did not compile");
        program_ = glCreateProgram();
        glAttachShader(program_, vs);
        glAttachShader(program_, fs);
        glLinkProgram(program_);
        GLint ok = 0;
        glGetProgramiv(program_, GL_LINK_STATUS, &ok);
        if (ok == 0) return fail(why, "the peer's program did not link");
        glUseProgram(program_);
        // A sampler uniform holds a texture unit, not a texture name; 0 matches the GL_TEXTURE0
        // that draw() activates.
        glUniform1i(glGetUniformLocation(program_, "picture"), 0);
        shiftAt_ = glGetUniformLocation(program_, "drawShift");
        return true;
    }

    void makeTargets() {
        const auto w = static_cast<GLsizei>(counts_.width), h = static_cast<GLsizei>(counts_.height);
        glGenFramebuffers(1, &framebuffer_);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        const GLenum formats[3] = {GL_RGBA16F, GL_RG16F, GL_R8};
        GLuint colours[3];
        glGenTextures(3, colours);
        for (int i = 0; i < 3; ++i) {
            glBindTexture(GL_TEXTURE_2D, colours[i]);
            glTexStorage2D(GL_TEXTURE_2D, 1, formats[i], w, h);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i), GL_TEXTURE_2D,
                                   colours[i], 0);
        }
        GLuint depth = 0;
        glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
        const GLenum buffers[3] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2};
        // A new framebuffer object writes only its first colour attachment, so without this the
        // motion and reactive outputs would be dropped.
        glDrawBuffers(3, buffers);
    }

    // A 256 x 256 picture with its mip levels, sampled trilinearly and
    // repeating, as the course's textures are.
    void makePicture() {
        constexpr int size = 256;
        std::vector<std::uint8_t> texels(size * size * 4);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                std::uint8_t* t = &texels[static_cast<std::size_t>(y * size + x) * 4];
                t[0] = static_cast<std::uint8_t>(x);
                t[1] = static_cast<std::uint8_t>(y);
                // A checkerboard of 16-texel squares: x = 20, y = 5 gives 1 ^ 0 = 1 and so 220,
                // while x = 20, y = 20 gives 0 and so 40.
                t[2] = static_cast<std::uint8_t>(((x / 16) ^ (y / 16)) & 1 ? 220 : 40);
                t[3] = 255;
            }
        glGenTextures(1, &picture_);
        glBindTexture(GL_TEXTURE_2D, picture_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    }

    // Each draw is a grid of quads (two triangles each) over a square whose
    // side gives the asked overdraw over the whole target, at a depth and
    // place of its own from a fixed sequence.
    void makeGeometry() {
        // across is the largest whole number whose square fits in quads, and down rounds up so
        // that every quad has a row. 36 triangles give 18 quads, so across is 4, down is 21 / 4 =
        // 5 and a draw has 5 * 6 = 30 vertices.
        const std::uint32_t quads = std::max<std::uint32_t>(1, counts_.trianglesPerDraw / 2);
        std::uint32_t across = 1;
        while ((across + 1) * (across + 1) <= quads) ++across;
        const std::uint32_t down = (quads + across - 1) / across;
        verticesPerDraw_ = (across + 1) * (down + 1);
        // The side is in pixels and turns into clip units by 2 / width and 2 / height. With the
        // default counts the area is 3 * 640 * 448 / 670, about 1284 pixels, so the side is about
        // 35.8 and sx about 0.112.
        const double area = static_cast<double>(counts_.overdraw) * counts_.width * counts_.height / counts_.draws;
        const double side = std::sqrt(area);
        const float sx = static_cast<float>(2.0 * side / counts_.width);
        const float sy = static_cast<float>(2.0 * side / counts_.height);
        // A fixed seed gives the same scene in every run. The multiplication wraps at 32 bits by
        // design, and the upper 24 bits over 2^24 give a float from 0 up to but not including 1.
        std::uint32_t seed = 0x2545F491u;
        const auto next = [&] {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<float>(seed >> 8) / 16777216.0f;
        };
        std::vector<Vertex> vertices;
        std::vector<std::uint32_t> indices;
        for (std::uint32_t d = 0; d < counts_.draws; ++d) {
            const float x0 = -1.0f + next() * (2.0f - sx), y0 = -1.0f + next() * (2.0f - sy);
            const float z = next() * 1.8f - 0.9f;
            for (std::uint32_t j = 0; j <= down; ++j)
                for (std::uint32_t i = 0; i <= across; ++i) {
                    Vertex v{};
                    v.x = x0 + sx * static_cast<float>(i) / static_cast<float>(across);
                    v.y = y0 + sy * static_cast<float>(j) / static_cast<float>(down);
                    v.z = z + 0.01f * static_cast<float>(i);
                    v.u = static_cast<float>(i) * 0.5f;
                    v.v = static_cast<float>(j) * 0.5f;
                    v.colour[0] = v.colour[1] = v.colour[2] = 200;
                    v.colour[3] = 255;
                    vertices.push_back(v);
                }
            // The grid's place is already in its vertices, so only the texture shift varies. A
            // braced list is evaluated from left to right, which keeps the sequence repeatable.
            shifts_.insert(shifts_.end(), {0.0f, 0.0f, next(), next()});
        }
        for (std::uint32_t q = 0; q < quads; ++q) {
            const std::uint32_t i = q % across, j = q / across;
            // The corners of one cell: with across = 4, quad 5 has i = 1 and j = 1, so a = 6, b =
            // 7, c = 11 and e = 12, giving triangles 6, 7, 12 and 6, 12, 11.
            const std::uint32_t a = j * (across + 1) + i, b = a + 1, c = a + across + 1, e = c + 1;
            indices.insert(indices.end(), {a, b, e, a, e, c});
        }
        // draw() takes its index count from here, so the field must hold what was really built: an
        // odd 37 becomes 36, and 1 becomes 2.
        counts_.trianglesPerDraw = quads * 2;
        glGenVertexArrays(1, &vertexArray_);
        glBindVertexArray(vertexArray_);
        GLuint buffers[2];
        glGenBuffers(2, buffers);
        glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(),
                     GL_STATIC_DRAW);
        // The vertex array object records this binding, so it must be bound first; draw() then
        // binds only the vertex array.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 4), indices.data(),
                     GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(12));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), reinterpret_cast<void*>(20));
    }

    PeerCounts counts_;
    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLContext context_ = EGL_NO_CONTEXT;
    std::string renderer_;
    GLuint program_ = 0, framebuffer_ = 0, picture_ = 0, vertexArray_ = 0, query_ = 0;
    GLint shiftAt_ = -1;
    std::uint32_t verticesPerDraw_ = 0;
    std::vector<float> shifts_;
};

} // namespace

std::unique_ptr<LlvmpipeScene> LlvmpipeScene::open(const PeerCounts& counts, unsigned threads, std::string& why) {
    auto peer = std::make_unique<Peer>();
    // On failure the unique_ptr destroys the half-started peer, whose destructor releases what it
    // had obtained.
    if (!peer->start(counts, threads, why)) return nullptr;
    return peer;
}

#endif

} // namespace varnel::bench
