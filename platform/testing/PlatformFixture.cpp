/*
 * Test helpers: a window that pairs an SDL OpenGL window with its GLWindow and tears them down in
 * reverse order, plus helpers that upload and read back RGBA8 pixels through the current OpenGL
 * context.
 */
#include "platform/testing/PlatformFixture.h"

#include <SDL2/SDL.h>

#include <algorithm>

namespace talvo::platform::test {

TestWindow::TestWindow(int width, int height, uint32_t flags) {
    native = SDL_CreateWindow("test", 0, 0, width, height, SDL_WINDOW_OPENGL | flags);
    EXPECT_NE(native, nullptr) << SDL_GetError();
    window = CreateGLWindow(native);
    EXPECT_EQ(window->GetSDLWindow(), native);
}

TestWindow::~TestWindow() {
    // Detaching comes before the object and the SDL window are destroyed, so no event reaches a
    // freed object.
    DetachGLWindow(*window);
    window.reset();
    SDL_DestroyWindow(native);
}

GLuint MakeTexture(GLenum internalFormat, GLenum format, int width, int height, const void* pixels) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Alignment 1 lets rows of any width be packed tightly, e.g. a 3-pixel RGB row of 9 bytes with
    // no padding.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

std::vector<RGBA> ReadTexture(GLuint texture, int width, int height) {
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    // The texture is read by attaching it to a temporary framebuffer, which is deleted afterwards.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    std::vector<RGBA> pixels(static_cast<size_t>(width * height));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    return pixels;
}

std::vector<RGBA> ReadWindowFramebuffer(int width, int height) {
    std::vector<RGBA> pixels(static_cast<size_t>(width * height));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // Framebuffer 0 counts rows from the bottom.
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
        std::swap_ranges(pixels.begin() + top * width, pixels.begin() + (top + 1) * width, pixels.begin() + bottom * width);
    }
    return pixels;
}

}  // namespace talvo::platform::test
