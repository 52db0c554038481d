#pragma once
// The gathered form of a pipeline's shaders, with which the GL back end draws a run of draws that
// differ in their uniform blocks and (for one-texture pixel shaders) their texture as one
// multi-draw. Each draw of the run becomes one instance of an indirect command whose base instance
// picks its record: the vertex attribute "talvo_draw" (location kGatheredDrawLocation, divisor 1)
// holds the 16-byte unit offsets of the draw's "Vertex" and "Fragment" blocks in the uniform pool
// buffer and the texture unit it samples. The vertex shader reads both blocks from the pool buffer
// through a buffer texture ("talvo_blocks", RGBA32F texels, one per std140 unit) and hands the
// fragment block on as flat varyings; the block members become plain globals filled before the
// shader's own main runs, so the shader's code is compiled unchanged.

#include <cstdint>
#include <string>
#include <vector>

namespace talvo::render {

inline constexpr int32_t kGatheredDrawLocation = 15;
// The largest fragment block passed on as flat varyings, in 16-byte units.
inline constexpr int32_t kMaxGatheredFragmentUnits = 8;

// One member of a std140 block: its declaration ("type name" or "type name[n]") and byte offset.
struct Std140Member {
    std::string type;
    std::string name;
    int32_t arrayCount = 0;  // 0: not an array
    int32_t offset = 0;
};

struct Std140Block {
    size_t begin = 0;  // where "layout(std140) uniform Name {" starts in the source
    size_t end = 0;    // just past its closing "};"
    std::vector<Std140Member> members;
    int32_t sizeBytes = 0;
};

// Finds the block `name` in `source` and lays its members out by the std140 rules. False when the
// block is absent or holds a type the gathered form does not read (anything but float, int, vec2-4,
// ivec2-4 and mat4, or arrays of them).
bool ParseStd140Block(const std::string& source, const std::string& name, Std140Block* block);

struct GatheredSources {
    std::string vertex;
    std::string pixel;
    // Units the run's draws may sample through, 1 when the pixel shader samples no texture or
    // more than one (the run then keeps one texture).
    int32_t textureUnits = 1;
    bool hasVertexBlock = false;
    bool hasFragmentBlock = false;
};

// Empty texts when the shaders cannot be gathered (a block of unknown layout, a fragment block
// above kMaxGatheredFragmentUnits). `maxTextureUnits` bounds the units a one-texture pixel shader
// selects among; its sampler must be read only through texture(name, ...).
// `indexSamplers`: the pixel shader indexes its sampler array with the draw's unit (GLSL 4.00),
// for a rasteriser that shades each primitive on its own, where the unit is the same for every
// fragment an invocation shades; otherwise it switches over the units with constant indices.
GatheredSources MakeGatheredShaders(const std::string& vertexSource, const std::string& pixelSource,
                                    int32_t maxTextureUnits, bool indexSamplers = false);

}  // namespace talvo::render
