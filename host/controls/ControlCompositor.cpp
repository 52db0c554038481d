/*
 * Draws the layer's controls onto a framebuffer in one pass. Composite paints what is invalid and
 * keeps the controls that have a surface and alpha above zero. It makes sure the program and
 * buffers exist for the current device, then either repacks every picture into the atlas or
 * uploads only the pictures whose version moved. It builds six vertices per control and issues one
 * draw. SavedState brackets all GL work so that the caller's state returns on every exit, and
 * Release deletes the objects only while their device lives.
 */
#include "host/controls/ControlCompositor.h"

#include <algorithm>
#include <array>

#include "foundation/log/Log.h"
#include "platform/GLDevice.h"

namespace talvo::host {

namespace {

// Clip-space corners (y grows downward, as rows do), atlas coordinates and the control's alpha.
constexpr const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in float a_alpha;
out vec2 v_uv;
out float v_alpha;
void main() {
    v_uv = a_uv;
    v_alpha = a_alpha;
    gl_Position = vec4(a_position, 0.0, 1.0);
}
)";

// The atlas holds premultiplied pixels, so the control's alpha scales all four channels, matching
// the ONE, ONE_MINUS_SRC_ALPHA blend.
constexpr const char* kFragmentShader = R"(#version 330 core
uniform sampler2D u_atlas;
in vec2 v_uv;
in float v_alpha;
out vec4 o_colour;
void main() { o_colour = texture(u_atlas, v_uv) * v_alpha; }
)";

// Per vertex: clip x, clip y, atlas u, atlas v and the control's alpha.
constexpr int32_t kFloatsPerVertex = 5;
// The atlas is at least this wide, and wider only when one control is wider.
constexpr int32_t kAtlasMinWidth = 2048;

// On a failed compile it logs at most 1023 characters of the driver's message and returns 0.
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
    GLint program, vao, arrayBuffer, texture, activeTexture, sampler, framebuffer, blendSrcRgb, blendDstRgb, blendSrcAlpha,
        blendDstAlpha, rowLength, unpackAlignment;
    std::array<GLint, 4> viewport;
    GLboolean blend, scissor, depth, stencil, cull;
    std::array<GLboolean, 4> colourMask;

    SavedState() {
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao);
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
        // The binding read next belongs to unit 0, the unit the composite draws with. The
        // destructor binds it back while unit 0 is still active, and only then restores the saved
        // active unit.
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
        glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer));
        glUseProgram(static_cast<GLuint>(program));
    }
};

}  // namespace

bool ControlCompositor::EnsureProgram() {
    const uint64_t generation = platform::GLDevice::Get().GetGeneration();
    // A new device generation means every handle held here names an object of the lost device. The
    // handles are dropped without being deleted, and everything is made again.
    if (generation != generation_) {
        // Made under another device: those objects are gone with it.
        program_ = 0;
        vao_ = 0;
        vertexBuffer_ = 0;
        atlas_ = 0;
        atlasWidth_ = 0;
        atlasHeight_ = 0;
        slots_.clear();
        generation_ = generation;
    }
    if (program_ != 0) return true;
    const GLuint vertex = Compile(GL_VERTEX_SHADER, kVertexShader);
    const GLuint fragment = Compile(GL_FRAGMENT_SHADER, kFragmentShader);
    // Compile has already logged the cause; without a program nothing is drawn.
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
    glUseProgram(program_);
    // The sampler reads texture unit 0, where the atlas is bound.
    glUniform1i(glGetUniformLocation(program_, "u_atlas"), 0);
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vertexBuffer_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    // Each vertex takes 20 bytes: the position at offset 0, the uv at 8 and the alpha at 16.
    const GLsizei stride = kFloatsPerVertex * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(2 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(4 * sizeof(float)));
    return true;
}

void ControlCompositor::UploadSlot(Control& control, Slot& slot) {
    cairo_surface_t* surface = control.GetSurface();
    if (surface == nullptr) return;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Cairo rows may be padded, so the row length is the stride in pixels: a stride of 4096 bytes
    // gives 1024.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, cairo_image_surface_get_stride(surface) / 4);
    // Cairo's ARGB32 is one native 32-bit word per pixel: B, G, R, A in memory on this machine.
    glTexSubImage2D(GL_TEXTURE_2D, 0, slot.x, slot.y, slot.width, slot.height, GL_BGRA, GL_UNSIGNED_BYTE,
                    cairo_image_surface_get_data(surface));
    // The slot records which picture it holds, so later composites skip it until the control
    // paints again.
    slot.version = control.GetPictureVersion();
    ++uploads_;
}

bool ControlCompositor::Repack(const std::vector<Control*>& order) {
    int32_t width = kAtlasMinWidth;
    for (const Control* control : order) width = std::max(width, cairo_image_surface_get_width(control->GetSurface()));
    // Shelves: controls side by side until the row is full, rows as high as their highest control.
    slots_.clear();
    int32_t x = 0;
    int32_t y = 0;
    int32_t shelf = 0;
    for (const Control* control : order) {
        const int32_t w = cairo_image_surface_get_width(control->GetSurface());
        const int32_t h = cairo_image_surface_get_height(control->GetSurface());
        // A control that would cross the right edge starts a new shelf below the tallest control
        // of the current one. With width 2048, a 1200x40 control and then a 1000x30 control get
        // slots at (0,0) and (0,40), and the content height is 70.
        if (x + w > width) {
            x = 0;
            y += shelf;
            shelf = 0;
        }
        slots_[control->GetId()] = Slot{x, y, w, h, 0};
        x += w;
        shelf = std::max(shelf, h);
    }
    // The height is the next power of two at or above the content, so 70 becomes 128; the width is
    // not rounded.
    int32_t height = 1;
    while (height < y + shelf) height *= 2;
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (width > maxSize || height > maxSize) {
        log::Error("ControlCompositor: the controls need a %sx%s atlas, more than the device's %s", width, height,
                   maxSize);
        // With no slots left, the next composite attempts a repack again.
        slots_.clear();
        return false;
    }
    // Made once per device; nearest filtering copies texels without blending them with their
    // neighbours.
    if (atlas_ == 0) {
        glGenTextures(1, &atlas_);
        glBindTexture(GL_TEXTURE_2D, atlas_);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    glBindTexture(GL_TEXTURE_2D, atlas_);
    // Storage is reallocated only when the size changes; its old contents do not matter, since
    // every slot is uploaded next.
    if (width != atlasWidth_ || height != atlasHeight_) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        atlasWidth_ = width;
        atlasHeight_ = height;
    }
    for (Control* control : order) UploadSlot(*control, slots_[control->GetId()]);
    return true;
}

int32_t ControlCompositor::Composite(ControlLayer& layer, GLuint framebuffer, int32_t width, int32_t height,
                                     float scale) {
    // Painting comes first, even when nothing is drawn, so pictures and versions stay current.
    layer.PaintInvalid();
    if (width <= 0 || height <= 0) return 0;
    std::vector<Control*> order;
    for (Control* control : layer.GetDrawOrder()) {
        if (control->GetAlpha() > 0 && control->GetSurface() != nullptr) order.push_back(control);
    }
    // With nothing to draw, the GL state is not touched at all.
    if (order.empty()) return 0;
    // Constructed before any GL change, so its destructor puts the caller's state back on every
    // return below.
    const SavedState saved;
    if (!EnsureProgram()) return 0;
    glActiveTexture(GL_TEXTURE0);
    // Unbinding any sampler object lets the atlas's own nearest, clamped parameters apply.
    glBindSampler(0, 0);
    // Pack again when a control came, went or changed size; otherwise upload only new pictures.
    bool repack = atlas_ == 0;
    // One control without a slot, or whose surface size differs from its slot, is enough to repack
    // every control.
    for (const Control* control : order) {
        const auto it = slots_.find(control->GetId());
        repack = repack || it == slots_.end() ||
                 it->second.width != cairo_image_surface_get_width(control->GetSurface()) ||
                 it->second.height != cairo_image_surface_get_height(control->GetSurface());
    }
    if (repack) {
        if (!Repack(order)) return 0;
    } else {
        glBindTexture(GL_TEXTURE_2D, atlas_);
        for (Control* control : order) {
            Slot& slot = slots_[control->GetId()];
            if (slot.version != control->GetPictureVersion()) UploadSlot(*control, slot);
        }
    }

    vertices_.clear();
    // Client units become clip space as x * scale * 2 / width - 1. With a width of 800 pixels and
    // a scale of 2, client x 100 gives 100 * 2 * 2 / 800 - 1 = -0.5.
    const float sx = scale / static_cast<float>(width) * 2.0f;
    const float sy = scale / static_cast<float>(height) * 2.0f;
    for (const Control* control : order) {
        const Slot& slot = slots_[control->GetId()];
        const ControlRect& r = control->GetRect();
        // Row 0 is the top: client y 0 is clip y -1.
        const float x0 = static_cast<float>(r.x) * sx - 1.0f;
        const float x1 = static_cast<float>(r.x + r.width) * sx - 1.0f;
        const float y0 = static_cast<float>(r.y) * sy - 1.0f;
        const float y1 = static_cast<float>(r.y + r.height) * sy - 1.0f;
        // Atlas coordinates are the slot's pixel edges divided by the atlas size: a slot at x 1200
        // in a 2048-wide atlas starts at u 0.5859375.
        const float u0 = static_cast<float>(slot.x) / static_cast<float>(atlasWidth_);
        const float u1 = static_cast<float>(slot.x + slot.width) / static_cast<float>(atlasWidth_);
        const float v0 = static_cast<float>(slot.y) / static_cast<float>(atlasHeight_);
        const float v1 = static_cast<float>(slot.y + slot.height) / static_cast<float>(atlasHeight_);
        const float a = static_cast<float>(control->GetAlpha()) / 255.0f;
        // Each control is two triangles, six vertices of five floats, so three controls add 90
        // floats.
        for (const auto& [x, y, u, v] : {std::array<float, 4>{x0, y0, u0, v0}, {x1, y0, u1, v0}, {x0, y1, u0, v1},
                                         {x1, y0, u1, v0}, {x1, y1, u1, v1}, {x0, y1, u0, v1}}) {
            vertices_.insert(vertices_.end(), {x, y, u, v, a});
        }
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, width, height);
    // Tests the caller may have left on are switched off so that every quad reaches the
    // framebuffer in full.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_CULL_FACE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glEnable(GL_BLEND);
    // Premultiplied over: the destination keeps 1 minus the source alpha of itself, for colour and
    // alpha alike.
    glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(program_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    // The buffer is specified anew each frame with the vertices built above.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(float)), vertices_.data(),
                 GL_STREAM_DRAW);
    glBindTexture(GL_TEXTURE_2D, atlas_);
    // One draw call covers all controls in draw order, so later controls blend over earlier ones.
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices_.size() / kFloatsPerVertex));
    return static_cast<int32_t>(order.size());
}

void ControlCompositor::Release() {
    // Objects are deleted only while the device that made them still exists; otherwise the handles
    // are just forgotten.
    if (generation_ == platform::GLDevice::Get().GetGeneration()) {
        if (atlas_ != 0) glDeleteTextures(1, &atlas_);
        if (vertexBuffer_ != 0) glDeleteBuffers(1, &vertexBuffer_);
        if (vao_ != 0) glDeleteVertexArrays(1, &vao_);
        if (program_ != 0) glDeleteProgram(program_);
    }
    // With program_ at 0, the next composite builds everything again.
    slots_.clear();
    program_ = 0;
    vao_ = 0;
    vertexBuffer_ = 0;
    atlas_ = 0;
    atlasWidth_ = 0;
    atlasHeight_ = 0;
}

}  // namespace talvo::host
