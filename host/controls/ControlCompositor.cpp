#include "host/controls/ControlCompositor.h"

#include <array>

#include "foundation/log/Log.h"
#include "platform/GLDevice.h"

namespace talvo::host {

namespace {

// A quad from four corners made in the shader; y grows downward, as rows do.
constexpr const char* kVertexShader = R"(#version 330 core
uniform vec4 u_rect;  // x0, y0, x1, y1 in clip space
out vec2 v_uv;
void main() {
    vec2 corner = vec2(float(gl_VertexID & 1), float((gl_VertexID >> 1) & 1));
    v_uv = corner;
    gl_Position = vec4(mix(u_rect.xy, u_rect.zw, corner), 0.0, 1.0);
}
)";

constexpr const char* kFragmentShader = R"(#version 330 core
uniform sampler2D u_picture;
uniform float u_alpha;
in vec2 v_uv;
out vec4 o_colour;
void main() { o_colour = texture(u_picture, v_uv) * u_alpha; }
)";

GLuint Compile(GLenum kind, const char* source) {
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == 0) {
        std::array<char, 1024> text{};
        glGetShaderInfoLog(shader, static_cast<GLsizei>(text.size()), nullptr, text.data());
        log::Error("ControlCompositor: a shader did not compile: %s", text.data());
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// The GL state the composite changes, put back afterwards.
struct SavedState {
    GLint program, vao, texture, activeTexture, sampler, framebuffer, blendSrcRgb, blendDstRgb, blendSrcAlpha,
        blendDstAlpha, rowLength, unpackAlignment;
    std::array<GLint, 4> viewport;
    GLboolean blend, scissor, depth, stencil, cull;
    std::array<GLboolean, 4> colourMask;

    SavedState() {
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
        glActiveTexture(GL_TEXTURE0);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
        glGetIntegerv(GL_SAMPLER_BINDING, &sampler);
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
        glGetIntegerv(GL_BLEND_SRC_RGB, &blendSrcRgb);
        glGetIntegerv(GL_BLEND_DST_RGB, &blendDstRgb);
        glGetIntegerv(GL_BLEND_SRC_ALPHA, &blendSrcAlpha);
        glGetIntegerv(GL_BLEND_DST_ALPHA, &blendDstAlpha);
        glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpackAlignment);
        glGetIntegerv(GL_VIEWPORT, viewport.data());
        blend = glIsEnabled(GL_BLEND);
        scissor = glIsEnabled(GL_SCISSOR_TEST);
        depth = glIsEnabled(GL_DEPTH_TEST);
        stencil = glIsEnabled(GL_STENCIL_TEST);
        cull = glIsEnabled(GL_CULL_FACE);
        glGetBooleanv(GL_COLOR_WRITEMASK, colourMask.data());
    }
    ~SavedState() {
        auto set = [](GLenum cap, GLboolean on) { on ? glEnable(cap) : glDisable(cap); };
        set(GL_BLEND, blend);
        set(GL_SCISSOR_TEST, scissor);
        set(GL_DEPTH_TEST, depth);
        set(GL_STENCIL_TEST, stencil);
        set(GL_CULL_FACE, cull);
        glColorMask(colourMask[0], colourMask[1], colourMask[2], colourMask[3]);
        glBlendFuncSeparate(static_cast<GLenum>(blendSrcRgb), static_cast<GLenum>(blendDstRgb),
                            static_cast<GLenum>(blendSrcAlpha), static_cast<GLenum>(blendDstAlpha));
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
        glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignment);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
        glBindSampler(0, static_cast<GLuint>(sampler));
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
        glActiveTexture(static_cast<GLenum>(activeTexture));
        glBindVertexArray(static_cast<GLuint>(vao));
        glUseProgram(static_cast<GLuint>(program));
    }
};

}  // namespace

bool ControlCompositor::EnsureProgram() {
    const uint64_t generation = platform::GLDevice::Get().GetGeneration();
    if (generation != generation_) {
        // Made under another device: those objects are gone with it.
        program_ = 0;
        vao_ = 0;
        textures_.clear();
        generation_ = generation;
    }
    if (program_ != 0) return true;
    const GLuint vertex = Compile(GL_VERTEX_SHADER, kVertexShader);
    const GLuint fragment = Compile(GL_FRAGMENT_SHADER, kFragmentShader);
    if (vertex == 0 || fragment == 0) return false;
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked == 0) {
        log::Error("ControlCompositor: the control program did not link");
        glDeleteProgram(program);
        return false;
    }
    program_ = program;
    rectLocation_ = glGetUniformLocation(program_, "u_rect");
    alphaLocation_ = glGetUniformLocation(program_, "u_alpha");
    glUseProgram(program_);
    glUniform1i(glGetUniformLocation(program_, "u_picture"), 0);
    glGenVertexArrays(1, &vao_);
    return true;
}

ControlCompositor::Texture& ControlCompositor::Upload(Control& control) {
    Texture& texture = textures_[control.GetId()];
    cairo_surface_t* surface = control.GetSurface();
    if (surface == nullptr || (texture.id != 0 && texture.version == control.GetPictureVersion())) return texture;
    const int32_t width = cairo_image_surface_get_width(surface);
    const int32_t height = cairo_image_surface_get_height(surface);
    if (texture.id == 0) {
        glGenTextures(1, &texture.id);
        glBindTexture(GL_TEXTURE_2D, texture.id);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    } else {
        glBindTexture(GL_TEXTURE_2D, texture.id);
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, cairo_image_surface_get_stride(surface) / 4);
    // Cairo's ARGB32 is one native 32-bit word per pixel: B, G, R, A in memory on this machine.
    if (width != texture.width || height != texture.height) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                     cairo_image_surface_get_data(surface));
    } else {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE,
                        cairo_image_surface_get_data(surface));
    }
    texture.width = width;
    texture.height = height;
    texture.version = control.GetPictureVersion();
    ++uploads_;
    return texture;
}

int32_t ControlCompositor::Composite(ControlLayer& layer, GLuint framebuffer, int32_t width, int32_t height,
                                     float scale) {
    layer.PaintInvalid();
    if (width <= 0 || height <= 0) return 0;
    const std::vector<Control*> order = layer.GetDrawOrder();
    const SavedState saved;
    if (!EnsureProgram()) return 0;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_CULL_FACE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(program_);
    glBindVertexArray(vao_);
    glActiveTexture(GL_TEXTURE0);
    glBindSampler(0, 0);
    int32_t drawn = 0;
    for (Control* control : order) {
        if (control->GetAlpha() == 0) continue;
        const Texture& texture = Upload(*control);
        if (texture.id == 0) continue;
        const ControlRect& r = control->GetRect();
        // Row 0 is the top: client y 0 is clip y -1.
        const float x0 = static_cast<float>(r.x) * scale / static_cast<float>(width) * 2.0f - 1.0f;
        const float x1 = static_cast<float>(r.x + r.width) * scale / static_cast<float>(width) * 2.0f - 1.0f;
        const float y0 = static_cast<float>(r.y) * scale / static_cast<float>(height) * 2.0f - 1.0f;
        const float y1 = static_cast<float>(r.y + r.height) * scale / static_cast<float>(height) * 2.0f - 1.0f;
        glBindTexture(GL_TEXTURE_2D, texture.id);
        glUniform4f(rectLocation_, x0, y0, x1, y1);
        glUniform1f(alphaLocation_, static_cast<float>(control->GetAlpha()) / 255.0f);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        ++drawn;
    }
    return drawn;
}

void ControlCompositor::Release() {
    if (generation_ == platform::GLDevice::Get().GetGeneration()) {
        for (auto& [id, texture] : textures_) glDeleteTextures(1, &texture.id);
        if (vao_ != 0) glDeleteVertexArrays(1, &vao_);
        if (program_ != 0) glDeleteProgram(program_);
    }
    textures_.clear();
    program_ = 0;
    vao_ = 0;
}

}  // namespace talvo::host
