#pragma once
// The streamed form of a pipeline's shaders, with which the GL back end draws a run of small draws
// (quads) that differ in their uniform blocks and textures as one plain indexed draw. The back end
// copies each draw's vertices into one vertex stream with the position already transformed by the
// draw's model-view-projection matrix and everything else the draw's blocks hold carried as vertex
// attributes: the other members of the "Vertex" block, the "Fragment" block's 16-byte units and
// the texture unit the draw samples. The pixel stage is the gathered one (GatheredShader.h): it
// reads the fragment block and the texture unit as flat inputs.
//
// Only vertex shaders that place the vertex with "gl_Position = vsu_mvp_matrix * vec4(a_position,
// 0.0, 1.0);" and read the matrix nowhere else have a streamed form; the position a_position must
// be the two floats of attribute 0.

#include <cstdint>
#include <string>
#include <vector>

namespace talvo::render {

// What one streamed vertex holds after the source vertex's own attributes 1 and up.
struct StreamedLayout {
    int32_t matrixOffset = 0;  // byte offset of the matrix in the vertex block
    // Byte offsets in the vertex block of the other members (float, vec2 to vec4), one attribute
    // of four floats each, read from location `firstLocation` on.
    std::vector<int32_t> memberOffsets;
    int32_t fragmentUnits = 0;  // 16-byte units of the fragment block, one attribute each
    bool carriesTextureUnit = false;  // a last, integer attribute
    int32_t firstLocation = 0;
};

struct StreamedSources {
    std::string vertex;
    std::string pixel;
    StreamedLayout layout;
    int32_t textureUnits = 1;  // as GatheredSources::textureUnits
    bool hasFragmentBlock = false;
};

// Empty texts when the shaders have no streamed form. `sourceAttributes` is the number of
// attributes the pipeline's vertex layout has (the carried ones follow them); the others as in
// MakeGatheredShaders.
StreamedSources MakeStreamedShaders(const std::string& vertexSource, const std::string& pixelSource,
                                    int32_t sourceAttributes, int32_t maxTextureUnits, bool indexSamplers);

}  // namespace talvo::render
