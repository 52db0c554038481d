// Every pipeline builds on the context, and its uniform blocks put each field at the byte offset the
// draw code writes it to.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "render/gl/testing/GLFixture.h"
#include "foundation/log/LogCapture.h"
#include "render/gl/GatheredShader.h"
#include "render/gl/RenderPipelineStateGL.h"
#include "render/gl/ShaderSources.h"

namespace talvo::render::test {
namespace {

struct Field {
    bool vertex;  // the vertex shader's block, else the pixel shader's
    int32_t shader;
    const char* name;
    GLint offset;
};

const Field kFields[] = {
    {true, 0, "vsu_mvp_matrix", 0}, {true, 0, "vsu_texture_matrix_s", 64}, {true, 0, "vsu_texture_matrix_t", 80},
    {true, 1, "vsu_texture_matrix_t", 80},
    {true, 2, "vsu_grad_inv_base", 64}, {true, 2, "vsu_grad_inv_offset", 80}, {true, 2, "vsu_grad_p0", 88},
    {true, 2, "vsu_grad_p1", 96},
    {true, 3, "vsu_grad_inv_base", 64}, {true, 3, "vsu_grad_inv_offset", 80},
    {true, 4, "vsu_clip_rect", 64}, {true, 4, "vsu_image_size", 80}, {true, 4, "vsu_num_tiles", 88},
    {true, 4, "vsu_edge_uv_scale", 96}, {true, 4, "vsu_tile", 112},
    {true, 5, "vsu_base_tile", 104}, {true, 5, "vsu_tile", 112}, {true, 5, "vsu_clamp_tex_coords", 116},
    {true, 6, "vsu_uv_matrix_0", 64}, {true, 6, "vsu_uv_matrix_1", 80}, {true, 6, "vsu_uv_matrix_2", 96},
    {true, 7, "vsu_mvp_matrix", 0}, {true, 8, "vsu_mvp_matrix", 0}, {true, 12, "vsu_mvp_matrix", 0},
    {true, 10, "vsu_inv_mvp", 64}, {true, 10, "vsu_viewport_scale", 80}, {true, 10, "vsu_inv_viewport_scale", 88},
    {true, 10, "vsu_stroke_width", 96}, {true, 10, "vsu_dash_offset", 100}, {true, 10, "vsu_dash_scale", 104},
    {true, 11, "vsu_dash_offset", 64}, {true, 11, "vsu_dash_scale", 68},
    {true, 13, "vsu_subrect_scale", 64}, {true, 13, "vsu_subrect_offset", 72},
    {true, 14, "vsu_model_matrix", 0}, {true, 14, "vsu_vp_matrix", 64}, {true, 14, "vsu_inv_vp_matrix", 128},
    {true, 14, "vsu_clip_rect", 192}, {true, 14, "vsu_image_size", 208}, {true, 14, "vsu_viewport_scale", 224},
    {true, 14, "vsu_radius", 228},
    {true, 15, "vsu_color_scales[0]", 240}, {true, 15, "vsu_color_offsets[0]", 304},
    {false, 1, "fsu_color_scale", 0}, {false, 1, "fsu_color_offset", 16},
    {false, 2, "fsu_color_offset", 16}, {false, 7, "fsu_color_offset", 16}, {false, 8, "fsu_color_scale", 0},
    {false, 3, "fsu_sample_count", 0}, {false, 3, "fsu_start_offset", 8}, {false, 3, "fsu_sample_dist", 16},
    {false, 3, "fsu_sample_weight", 24}, {false, 3, "fsu_color_scale", 32}, {false, 3, "fsu_color_offset", 48},
    {false, 4, "fsu_grad_colors[0]", 0}, {false, 4, "fsu_grad_steps_begin", 32}, {false, 4, "fsu_grad_steps_end", 36},
    {false, 4, "fsu_alpha", 40},
    {false, 5, "fsu_grad_p0", 0}, {false, 5, "fsu_grad_p1", 8}, {false, 5, "fsu_grad_colors[0]", 16},
    {false, 5, "fsu_grad_steps_begin", 48}, {false, 5, "fsu_grad_steps_end", 52}, {false, 5, "fsu_radius", 56},
    {false, 5, "fsu_alpha", 60},
    {false, 6, "fsu_grad_p1", 8}, {false, 6, "fsu_radius", 16}, {false, 6, "fsu_alpha", 20},
    {false, 6, "fsu_ramp_v", 24}, {false, 6, "fsu_grad_linear", 28}, {false, 6, "fsu_spread", 32},
    {false, 9, "fsu_color", 0}, {false, 9, "fsu_alpha", 16}, {false, 10, "fsu_alpha", 16},
    {false, 12, "fsu_palette_offsets", 0}, {false, 12, "fsu_palette_dim", 8},
    {false, 12, "fsu_color_index_multiplier", 16}, {false, 12, "fsu_transparent_color_index", 24},
    {false, 12, "fsu_reference_color_index", 32}, {false, 12, "fsu_palette_texel_center", 40},
    {false, 12, "fsu_alpha", 48},
    {false, 13, "fsu_step_size", 0}, {false, 13, "fsu_steps", 16},
    {false, 14, "fsu_center", 0}, {false, 14, "fsu_axis_a", 8}, {false, 14, "fsu_axis_b", 16},
    {false, 14, "fsu_extents", 24}, {false, 14, "fsu_radius", 32}, {false, 14, "fsu_color_scale", 48},
    {false, 14, "fsu_color_offset", 64},
    {false, 15, "fsu_paletteRow", 0}, {false, 15, "fsu_transparentColor", 4},
    {false, 16, "fsu_alpha", 0}, {false, 16, "fsu_radius", 4}, {false, 16, "fsu_opaque_pass", 8},
    {false, 16, "fsu_color_scale", 16}, {false, 16, "fsu_color_offset", 32}, {false, 16, "fsu_tex_offset", 48},
    {false, 16, "fsu_tex_scale", 56}, {false, 16, "fsu_aspect_ratio", 64},
    {false, 17, "fsu_aspect_ratio", 64},
    {false, 19, "fsu_keyColorLab", 0}, {false, 19, "fsu_sampleDist", 16}, {false, 19, "fsu_spillFactor", 24},
    {false, 19, "fsu_dampeningFactor", 28},
    {false, 20, "fsu_texelsize", 0}, {false, 21, "fsu_texelsize", 0}, {false, 22, "fsu_texelsize", 0},
    {false, 23, "fsu_step_size", 0}, {false, 23, "fsu_steps", 16},
    {false, 24, "fsu_mode", 0},
    {false, 25, "fsu_red", 0}, {false, 25, "fsu_alpha", 48}, {false, 25, "fsu_offset", 64},
    {false, 26, "fsu_offset", 0}, {false, 26, "fsu_ramp_v", 12}, {false, 26, "fsu_bevel", 16},
    {false, 27, "fsu_default_color", 912}, {false, 27, "fsu_step", 944}, {false, 27, "fsu_preserve_alpha", 972},
};

class GLPipelineTest : public GLTest {};

TEST_F(GLPipelineTest, UniformFieldsSitAtTheirByteOffsets) {
    // The first pipeline that uses each shader.
    std::map<int32_t, GLuint> vertexPrograms;
    std::map<int32_t, GLuint> pixelPrograms;
    for (int32_t i = kPipelineCount - 1; i >= 0; --i) {
        const GLuint program = static_cast<RenderPipelineStateGL*>(pipelines.GetPipeline(static_cast<PipelineIndex>(i)))->GetProgram();
        vertexPrograms[static_cast<int32_t>(GetPipelineRow(i).vertexShader)] = program;
        pixelPrograms[static_cast<int32_t>(GetPipelineRow(i).pixelShader)] = program;
    }
    EXPECT_EQ(vertexPrograms.size(), 16u);
    EXPECT_EQ(pixelPrograms.size(), 28u);
    for (const Field& field : kFields) {
        const GLuint program = field.vertex ? vertexPrograms[field.shader] : pixelPrograms[field.shader];
        GLuint index = GL_INVALID_INDEX;
        glGetUniformIndices(program, 1, &field.name, &index);
        ASSERT_NE(index, GL_INVALID_INDEX) << field.name << " of shader " << field.shader;
        GLint offset = -1;
        glGetActiveUniformsiv(program, 1, &index, GL_UNIFORM_OFFSET, &offset);
        EXPECT_EQ(offset, field.offset) << field.name << " of " << (field.vertex ? "VS " : "PS ") << field.shader;
    }
}

// Every pipeline whose vertex shader has a uniform block can draw runs as instances: its instanced
// program builds, and one instance's block lies one std140 block size after the previous one.
TEST_F(GLPipelineTest, EveryPipelineWithAVertexBlockHasAnInstancedProgram) {
    for (int32_t i = 0; i < kPipelineCount; ++i) {
        auto* pipeline = static_cast<RenderPipelineStateGL*>(pipelines.GetPipeline(static_cast<PipelineIndex>(i)));
        const GLuint block = glGetUniformBlockIndex(pipeline->GetProgram(), "Vertex");
        GLint size = 0;
        if (block != GL_INVALID_INDEX) {
            glGetActiveUniformBlockiv(pipeline->GetProgram(), block, GL_UNIFORM_BLOCK_DATA_SIZE, &size);
        }
        EXPECT_EQ(pipeline->GetInstancedProgram() != 0, size > 0) << GetPipelineRow(i).name;
        EXPECT_EQ(pipeline->GetInstanceStride(), size) << GetPipelineRow(i).name;
        EXPECT_GE(pipeline->GetMaxInstances(), size > 0 ? 2 : 0) << GetPipelineRow(i).name;
    }
}

// The gathered form reads each block member at the std140 offset it computes itself: that layout
// must be the one the compiler gives the block, member by member, for every pipeline's shaders.
TEST_F(GLPipelineTest, GatheredBlockLayoutsMatchTheCompilers) {
    for (int32_t i = 0; i < kPipelineCount; ++i) {
        auto* pipeline = static_cast<RenderPipelineStateGL*>(pipelines.GetPipeline(static_cast<PipelineIndex>(i)));
        const GLuint program = pipeline->GetProgram();
        const PipelineRow& row = GetPipelineRow(i);
        const std::pair<const char*, const char*> blocks[] = {{"Vertex", GetVertexShaderText(row.vertexShader)},
                                                              {"Fragment", GetPixelShaderText(row.pixelShader)}};
        bool fragmentFits = true;  // passed on as flat varyings only up to a size
        for (const auto& [name, source] : blocks) {
            const GLuint index = glGetUniformBlockIndex(program, name);
            Std140Block parsed;
            const bool found = ParseStd140Block(source, name, &parsed);
            if (index == GL_INVALID_INDEX) continue;  // declared but unused, or absent
            ASSERT_TRUE(found) << row.name << " " << name;
            GLint size = 0;
            glGetActiveUniformBlockiv(program, index, GL_UNIFORM_BLOCK_DATA_SIZE, &size);
            EXPECT_EQ(parsed.sizeBytes, size) << row.name << " " << name;
            if (std::string(name) == "Fragment") fragmentFits = size <= kMaxGatheredFragmentUnits * 16;
            for (const Std140Member& member : parsed.members) {
                const std::string uniform = member.arrayCount > 0 ? member.name + "[0]" : member.name;
                const char* names[] = {uniform.c_str()};
                GLuint uniformIndex = GL_INVALID_INDEX;
                glGetUniformIndices(program, 1, names, &uniformIndex);
                if (uniformIndex == GL_INVALID_INDEX) continue;  // optimised away
                GLint offset = -1;
                glGetActiveUniformsiv(program, 1, &uniformIndex, GL_UNIFORM_OFFSET, &offset);
                EXPECT_EQ(member.offset, offset) << row.name << " " << member.name;
            }
        }
        if (backend->CanGatherDraws()) {
            EXPECT_EQ(pipeline->GetGatheredProgram(47, 8) != 0, fragmentFits) << row.name;
        }
    }
    // The image pipeline spreads a run's textures over units; the solid fill samples none.
    if (backend->CanGatherDraws()) {
        EXPECT_EQ(static_cast<RenderPipelineStateGL*>(pipelines.GetPipeline(PipelineIndex::Texture2D))->GetGatheredTextureUnits(), 8);
        EXPECT_EQ(static_cast<RenderPipelineStateGL*>(pipelines.GetPipeline(PipelineIndex::SolidFill))->GetGatheredTextureUnits(), 1);
    }
}

// Quads of the solid-fill and image pipelines are streamed: placed on the CPU, carrying their
// blocks' other members, fragment units and (images) texture unit; a pipeline placed some other
// way keeps to the shader's own placement.
TEST_F(GLPipelineTest, QuadPipelinesHaveAStreamedProgram) {
    struct Case {
        PipelineIndex index;
        bool streams;
        std::vector<int32_t> memberOffsets;
        int32_t fragmentUnits;
        int32_t textureUnits;
    };
    const Case cases[] = {
        {PipelineIndex::SolidFill, true, {}, 2, 1},
        {PipelineIndex::Texture2D, true, {64, 80}, 2, 8},
        {PipelineIndex::FullscreenTexture, false, {}, 0, 1},
    };
    for (const Case& c : cases) {
        auto* pipeline = static_cast<RenderPipelineStateGL*>(pipelines.GetPipeline(c.index));
        const char* name = GetPipelineRow(static_cast<int32_t>(c.index)).name;
        EXPECT_EQ(pipeline->GetStreamedProgram(8, false) != 0, c.streams) << name;
        if (!c.streams) continue;
        const StreamedLayout& layout = pipeline->GetStreamedLayout();
        EXPECT_EQ(layout.matrixOffset, 0) << name;
        EXPECT_EQ(layout.memberOffsets, c.memberOffsets) << name;
        EXPECT_EQ(layout.fragmentUnits, c.fragmentUnits) << name;
        EXPECT_EQ(layout.carriesTextureUnit, c.textureUnits > 1) << name;
        EXPECT_EQ(pipeline->GetStreamedTextureUnits(), c.textureUnits) << name;
    }
}

// A run samples through the narrowest program that holds its textures, since a software rasteriser
// compiles sampling code for every unit of the program's array, for each state it is drawn with:
// the next power of two of the units used (streamed: two at least, so its vertices keep carrying
// their unit), the widest beyond that, and each narrow program made once.
TEST_F(GLPipelineTest, RunsSampleThroughTheNarrowestProgramThatHoldsTheirTextures) {
    auto* image = static_cast<RenderPipelineStateGL*>(pipelines.GetPipeline(PipelineIndex::Texture2D));
    auto* solid = static_cast<RenderPipelineStateGL*>(pipelines.GetPipeline(PipelineIndex::SolidFill));
    ASSERT_NE(image->GetStreamedProgram(8, true), 0u);
    ASSERT_NE(solid->GetStreamedProgram(8, true), 0u);
    struct Case {
        int32_t used;
        int32_t streamedUnits;
        int32_t gatheredUnits;
    };
    const Case cases[] = {{1, 2, 1}, {2, 2, 2}, {3, 4, 4}, {4, 4, 4}, {5, 8, 8}, {8, 8, 8}, {12, 8, 8}};
    const bool gathers = backend->CanGatherDraws() && image->GetGatheredProgram(47, 8, true) != 0;
    std::set<GLuint> streamedPrograms;
    std::set<GLuint> gatheredPrograms;
    for (const Case& c : cases) {
        const RunProgram streamed = image->GetStreamedProgramFor(c.used);
        EXPECT_NE(streamed.program, 0u) << c.used;
        EXPECT_EQ(streamed.textureUnits, c.streamedUnits) << c.used;
        EXPECT_EQ(streamed.program == image->GetStreamedProgram(8, true), c.streamedUnits == 8) << c.used;
        EXPECT_EQ(image->GetStreamedProgramFor(c.used).program, streamed.program) << c.used;
        streamedPrograms.insert(streamed.program);
        // A pipeline that samples no texture has one program whatever the run.
        EXPECT_EQ(solid->GetStreamedProgramFor(c.used).program, solid->GetStreamedProgram(8, true)) << c.used;
        EXPECT_EQ(solid->GetStreamedProgramFor(c.used).textureUnits, 1) << c.used;
        if (!gathers) continue;
        const RunProgram gathered = image->GetGatheredProgramFor(47, c.used);
        EXPECT_NE(gathered.program, 0u) << c.used;
        EXPECT_EQ(gathered.textureUnits, c.gatheredUnits) << c.used;
        EXPECT_EQ(gathered.program == image->GetGatheredProgram(47, 8, true), c.gatheredUnits == 8) << c.used;
        gatheredPrograms.insert(gathered.program);
    }
    EXPECT_EQ(streamedPrograms.size(), 3u);  // 2, 4 and 8 units
    if (gathers) {
        EXPECT_EQ(gatheredPrograms.size(), 4u);  // 1, 2, 4 and 8 units
    }
}

TEST_F(GLPipelineTest, ShaderThatDoesNotBuildIsAFailureWithTheCompilerMessage) {
    PipelineDesc desc = MakePipelineDesc(0);
    desc.pixelShader = static_cast<PixelShaderId>(kPixelShaderCount);
    log::LogCapture capture;
    EXPECT_EQ(backend->CreatePipelineState(desc), nullptr);
    const auto errors = capture.Messages(log::LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("RenderPipelineStateGL:"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("Failed to compile shader"), std::string::npos) << errors[0];

    // A layout that lacks an input the shader reads: the program is built on first use, and fails
    // then, once, with the message; draws with it draw nothing.
    desc = MakePipelineDesc(0);
    desc.layout.attributeCount = 1;
    capture.Clear();
    auto pipeline = backend->CreatePipelineState(desc);
    ASSERT_NE(pipeline, nullptr);
    EXPECT_TRUE(capture.Messages(log::LogLevel::Error).empty());
    auto& gl = static_cast<RenderPipelineStateGL&>(*pipeline);
    EXPECT_EQ(gl.GetProgram(), 0u);
    EXPECT_EQ(gl.GetProgram(), 0u);
    ASSERT_EQ(capture.Messages(log::LogLevel::Error).size(), 1u);
    EXPECT_NE(capture.Messages()[0].find("a_texcoord is not in the vertex layout"), std::string::npos);
}

}  // namespace
}  // namespace talvo::render::test
